/*
 * Holds the text of two syntax help pages as fixed arrays, one element per screen line. The views
 * point at string literals, so the text lives as long as the program and nothing has to be built
 * or released before it is shown. The header must stay included: its `extern` declarations give
 * these `const` arrays external linkage, which they would otherwise lack. The option defaults
 * quoted here are plain words, so a changed default has to be edited by hand.
 */
#include "formatter/syntax_help.h"

namespace formatter {

// The size is part of the type and is repeated in the header, so adding a line means changing
// both. A surplus line fails to compile, but a missing one leaves an empty view at the end. The
// page stops after a complete entry, so the pause doesn't cut an explanation in two.
const std::array<std::string_view, 19> HELP_PAGE_ONE = {
    "  BOXGRID infile [ outfile ] [ /n ] [ /EXT=.xxx ] [ /BORDER=c ]",
    "    [ /ALIGN=c ] [ /ALIGNH=c ] [ /ALIGNN=c ] [ /ALIGNS=c ] [ /RULE=s ]",
    "    [ /WIDTH=n ] [ /PAGE=n ] [ /PAGEW=n ] [ /EJECT ] [ /BUFF=n ] [ /CONT=s ]",
    "    [ /{+n}{-n}{@n}... ] [ /DEBUG ] [ /Iinitfile | /-I ] [ /? ] [ /?&H ]",
    "where:",
    "  infile is the name of the input file to read",
    "  outfile is the name of the output file to create; defaults to input file",
    "    with an extension of /EXT=.xxx",
    "  /n specifies the number of data columns in the table (e.g. /1 to /10)",
    "  /EXT=.xxx specifies the extension of the outfile; defaults to /EXT=.TAB",
    "  /BORDER=c specifies the borders (D=double line, S=single line, T=text,",
    "    B=blanks, N=none; DV, SV, TV: no lines between rows); initially defaults",
    "    to /BORDER=D",
    "  /ALIGN=c specifies the alignment of all cells by default (R=right,",
    "    L=left, C=center, J=justify); initially defaults to /ALIGN=L",
    "  /ALIGNH=c specifies the alignment of the header cells",
    "    (R=right, L=left, C=center, J=justify); initially defaults to /ALIGNH=C",
    "  /ALIGNN=c specifies the alignment of the cells that hold numbers",
    "    (R=right, L=left, C=center); initially defaults to /ALIGNN=R",
};

// Continues with the entry after `/ALIGNN`. Backslashes are doubled for the compiler, so `\\ddd`
// is shown as `\ddd` and the line is one character shorter on screen than in the source. In the
// example `/@10+5-3-3` the first column is 10 wide, the second 5 above the average and the next
// two 3 below it.
const std::array<std::string_view, 22> HELP_PAGE_TWO = {
    "  /ALIGNS=c specifies the alignment of the stubs (the cells of the left column)",
    "    (R=right, L=left, C=center, J=justify); initially defaults to /ALIGNS=L",
    "  /RULE=s specifies the string repeated to draw a horizontal rule in a cell;",
    "    it may hold decimal (\\ddd) and hexadecimal (&Hhh) codes",
    "  /WIDTH=n specifies the width of the table in characters; it will be",
    "    adjusted if it's too wide for text; initially defaults to /WIDTH=80",
    "  /PAGE=n specifies the page length; defaults to /PAGE=0",
    "  /PAGEW=n specifies the width of the pages; defaults to the /WIDTH=n spec",
    "  /EJECT says to eject between pages; /-EJECT reverses; /EJECT is initially def",
    "  /BUFF=n specifies the number of spaces to allow on each side of vertical bars",
    "  /CONT=s specifies the string that ends a line whose cell goes on in the",
    "    next line; initially defaults to /CONT=__",
    "  /+n, /-n and /@n adjust the widths column by column from the average width:",
    "    +n adds n characters, -n takes n away, @n sets the width to n; the other",
    "    columns share what is left (e.g. /@10+5-3-3)",
    "  /DEBUG is for testing; it also shows the table on the screen while it is",
    "    being created",
    "  /Iinitfile specifies the init file of options to load instead of the default;",
    "    searches throughout your path for it; defaults to /IBOXGRID.INI",
    "  /-I says to skip loading the init file",
    "  /? or /HELP or HELP gives you this syntactical help",
    "  /?&H gives you help with hexadecimal and decimal codes",
};

}  // namespace formatter
