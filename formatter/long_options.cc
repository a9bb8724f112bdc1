/*
 * Pairs each long spelling with the "/" spelling it stands for, so an option has its meaning
 * defined only in the "/" form.
 */
#include "formatter/long_options.h"

namespace formatter {

// The size is repeated in the header and both must change together: one entry too many fails to
// compile, one too few leaves a default entry at the end.
const std::array<common::LongOption, 31> LONG_OPTIONS = {{
    {"--columns=", "/"},
    {"--adjust=", "/"},
    {"--border=", "/BORDER="},
    {"--rule=", "/RULE="},
    {"--align=", "/ALIGN="},
    {"--align-header=", "/ALIGNH="},
    {"--align-numbers=", "/ALIGNN="},
    {"--align-stubs=", "/ALIGNS="},
    {"--width=", "/WIDTH="},
    {"--page=", "/PAGE="},
    {"--page-width=", "/PAGEW="},
    {"--eject", "/EJECT"},
    {"--no-eject", "/-EJECT"},
    {"--buffer=", "/BUFF="},
    {"--continuation=", "/CONT="},
    {"--ext=", "/EXT="},
    {"--debug", "/DEBUG"},
    {"--no-debug", "/-DEBUG"},
    {"--init=", "/I"},
    {"--no-init", "/-I"},
    {"--help", "/?"},
    {"--help=codes", "/?&H"},
    {"--utf8", "/UTF8"},
    {"--no-utf8", "/-UTF8"},
    {"--lf", "/LF"},
    {"--no-lf", "/-LF"},
    {"--tsv", "/TSV"},
    {"--csv", "/CSV"},
    {"--csv=", "/CSV="},
    {"--html", "/HTML"},
    {"--quiet", "/QUIET"},
}};

}  // namespace formatter
