#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

The targets read their settings through FuzzedDataProvider, which takes integers and flags
from the end of the input and texts from its front.  Data builds inputs the same way, so
that each seed below states its settings by name.  Run this again whenever a target changes
the order in which it reads its data.  Files it does not write (regression inputs that a
fuzzing run found) are left as they are.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

CELL_START = b"\x00\x00\x00\x20\x0f\x00\x00\xdc"
ALIGN_LEFT, ALIGN_JUSTIFY, ALIGN_CENTER, ALIGN_RIGHT = 2, 3, 4, 5


class Data:
    """An input as FuzzedDataProvider reads it: texts in front, integers from the end."""

    def __init__(self):
        self.front = b""
        self.tail = []  # bytes in the order they are taken from the end

    def int(self, lo, hi, value):
        """What ConsumeIntegralInRange(lo, hi) returns as `value`."""
        span, offset, count = hi - lo, value - lo, 0
        while count < 8 and span >> (8 * count) > 0:
            count += 1
        self.tail += [(offset >> (8 * (count - 1 - i))) & 0xFF for i in range(count)]
        return self

    def bool(self, value):
        self.tail.append(1 if value else 0)
        return self

    def text(self, data):
        """Bytes taken from the front (ConsumeBytesAsString, the remaining bytes)."""
        self.front += data
        return self

    def random_length_text(self, data):
        """What ConsumeRandomLengthString returns as `data`."""
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"
        return self

    def build(self):
        return self.front + bytes(reversed(self.tail))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def split_arguments():
    seeds = {
        "blank-runs": b"  A   B C  ", "quoted-value": b'/CONT "a b" /PAGE=60',
        "single-quotes": b"'x y' z", "unclosed-quote": b"say 'hello",
        "parentheses": b"(A B) C", "closing-parentheses": b"X)) Y", "lone-closing": b") Q",
        "empty-quotes": b'A "" B', "quote-then-letter": b"'A'B C",
        "quote-inside": b'A"B F(1)X F(1)', "opening-parentheses": b"((A",
        "over-twenty": b" ".join(b"W%d" % i for i in range(1, 23)),
        "parentheses-at-limit": b" ".join(b"W%d" % i for i in range(1, 20)) + b" X))) Y",
        "tabs": b"A\tB  C",
    }
    for name, text in seeds.items():
        write("split_arguments_fuzz", name,
              Data().int(0, 7, 0).bool(True).text(text).build())
    # Choice 6 takes a one-byte separator from the front.
    write("split_arguments_fuzz", "comma-separator",
          Data().int(0, 7, 6).text(b",").bool(True).text(b'A, B,,"C,D" E').build())


def decode_text():
    seeds = {
        "hex-pairs": b"A&H4142B", "hex-pairs-odd": b"A&H4142BC", "hex-blank-end": b"&H41 BC",
        "hex-at-end": b"BC&H41", "hex-odd-digit": b"&H414", "hex-twice": b"&H41&H42 &H41 &H42",
        "decimal": b"\\065BC", "decimal-short": b"\\65", "decimal-then-digit": b"\\0659",
        "hex-then-decimal": b"&H41\\066", "hex-tab": b"Tab:&H09end",
        "hex-inside-word": b"Smith&Hughes", "null-word": b"null", "null-word-parens": b"(None)",
        "null-word-coded": b"&H4E554C4C", "breaks": b"x<br>y<BR>z<bR>",
        "null-word-break": b"NULL<BR>", "null-words-joined": b"NULL^NONE",
        "break-coded": b"&H3C42523E", "decimal-above-255": b"\\256&H41\\999x",
        "hex-no-digits": b"&HZZ&h",
    }
    for name, text in seeds.items():
        write("decode_text_fuzz", name, text)


def file_spec():
    names = {
        "bare-name": b"report", "directory": b"a", "directory-slash": b"a/", "root": b"/",
        "dot": b".", "dot-dot": b"..", "up-then-file": b"../x.doc", "missing-directory": b"q/b.c",
        "doubled-slash": b"a//b", "above-root": b"/..", "through-link": b"ln/b",
        "dangling-link": b"dangling/", "blank": b"sp ace/f", "wildcard": b"*.doc",
        "dots-resolved": b"a/./b/../g.txt", "file-as-directory": b"f/", "dotted-directory": b"x.y/z",
        "delete-byte": b"ab\x7fc", "control-byte": b"a\x01", "empty": b"",
        "backslash-colon": b"c:\\work\\f+x", "absolute-deep": b"/tmp/../tmp/./x",
    }
    for name, text in names.items():
        write("file_spec_fuzz", name, Data().bool(False).text(text).build())
    for name, ext in (("default-extension", b".TXT"), ("default-extension-no-dot", b"txt")):
        write("file_spec_fuzz", name,
              Data().bool(True).int(1, 4, len(ext)).text(ext + b"report").build())


def cell_line():
    def seed(name, text, width, align=ALIGN_LEFT, numeric=ALIGN_RIGHT, rule=b""):
        d = Data().int(0, 7, align).int(0, 7, numeric)
        d.int(-3, 700 if align == ALIGN_JUSTIFY else 40000, width)
        d.int(0, 4, len(rule)).text(rule).text(text)
        write("cell_line_fuzz", name, d.build())

    seed("hard-cuts", b"abcdefghij", 4)
    seed("break-beyond-width", b"aaa bbb\x01ccc", 5)
    seed("empty-line-between-breaks", b"abc\x01\x01def", 5)
    seed("blank-search-in-width", b"ab cd ef", 5)
    seed("break-right-after-width", b"abcde\x01f", 5)
    seed("rule-repeated", b"x\x01\x02\x01y", 7, rule=b"=-")
    seed("rule-empty", b"\x02", 7)
    seed("rule-with-text", b"a\x02b", 7, rule=b"-")
    seed("justify-gaps", b"a b c d e f", 12, ALIGN_JUSTIFY)
    seed("justify-two-words", b"one two three", 12, ALIGN_JUSTIFY)
    seed("justify-sentence", b"The quick brown fox jumps over", 20, ALIGN_JUSTIFY)
    seed("justify-before-break", b"a b\x01c d", 9, ALIGN_JUSTIFY)
    seed("numbers", b"-12 1,234.50 $1,000 12-34 .5 - $ 12$ 1.2.3 (5) 5%", 8)
    seed("centre-widths", b"abc", 9, ALIGN_CENTER)
    seed("right", b"abc def", 6, ALIGN_RIGHT)
    seed("width-zero", b"abc de", 0, ALIGN_CENTER)
    seed("blanks-only", b"     ", 3)


BORDERS = ["D", "S", "T", "DV", "SV", "TV", "B", "N"]
CONTINUATIONS = ["__", "_", "", "x_"]


def pipeline_input(text, big, words=False, columns=0, width=80, page_width=None, buffer=1,
                   page=0, eject=True, debug=False, border="D", rule=None,
                   aligns=(ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT, ALIGN_LEFT), cont="__",
                   adjust=None, caption=None, utf8=False, lf=False):
    d = Data()

    def pick(lo, hi, big_hi, value):
        if big and big_hi > hi:
            d.int(0, 7, 0 if value > hi else 1)
            d.int(lo, big_hi if value > hi else hi, value)
        else:
            d.int(lo, hi, value)

    d.int(0, 3, 0 if words else 1)
    d.int(1, 20, columns) if words else d.int(0, 21, columns)
    if width <= 0:
        d.int(0, 15, 0).int(-3, 0, max(width, -3))
        pick(0, 0, 32765, max(width, -3) - width)
    else:
        d.int(0, 15, 1)
        pick(1, 160, 32767, width)
    page_width = width if page_width is None else page_width
    pick(0, 40, 32767 - width, page_width - width)
    pick(0, 4, 32767, buffer)
    if not words:
        d.bool(page == 0)
        if page:
            pick(1, 60, 32767, page)
    d.bool(eject).bool(debug)
    d.int(0, 2 if words else 7, BORDERS.index(border))
    d.bool(rule is None)
    if rule is not None:
        d.int(0, 3, len(rule)).text(rule)
    for index, align in enumerate(aligns):
        # The numeric alignment draws 2..6, 6 standing for D.
        d.int(2, 6 if index == 2 else 5, align)
    if words:
        d.int(0, 3, CONTINUATIONS.index(cont))
    elif cont == "":
        d.int(0, 3, 0)
    elif cont == "__":
        d.int(0, 3, 2)
    else:
        d.int(0, 3, 1).int(1, 3, len(cont)).text(cont)
    d.bool(adjust is not None)
    if adjust is not None:
        d.int(1, 22, len(adjust))
        for sign, negative, value in adjust:
            d.int(0, 2, "+-@".index(sign)).int(0, 7, 0 if negative else 1)
            pick(0, 60, 32767, value)
    d.bool(caption is not None)
    if caption is not None:
        d.int(1, 40, len(caption)).text(caption)
    if not words:
        d.int(0, 3, 0 if utf8 else 1)
        if utf8:
            d.bool(lf)
    return d.text(text).build()


def pipeline_seed(name, text, **settings):
    # Inputs below 1024 bytes may draw big values, which takes one more flag per value.
    data = pipeline_input(text, True, **settings)
    if len(data) >= 1024:
        data = pipeline_input(text, False, **settings)
    write("formatter_pipeline_fuzz", name, data)


def formatter_pipeline():
    s = pipeline_seed
    s("words-three-columns", b"alpha beta\ngamma__\ndelta\n\nepsilon zeta eta\ntheta\n"
      b"iota kappa lambda mu nu xi omicron pi rho", words=True, columns=3)
    s("words-narrow", b"ab cd ef gh\nij\nkl mn__\n op\nqr st uv wx yz ab cd ef\n" * 3,
      words=True, columns=7, width=60)
    s("words-continued-at-end", b"one two\nthree__", words=True, columns=2, border="T",
      caption=b"cap")
    s("words-single-row", b"a\nb\nc", words=True, columns=5, border="S", buffer=0)
    s("markup-table", b"<TABLE>\n<CAPTION>Q1 sales</CAPTION>\n<TR><TH>Region<TH ALIGN=RIGHT>Total\n"
      b"<TR><TD>North<TD>1,234.50\n<TR><TD>South west<BR>coast<TD ALIGN=JUSTIFY>"
      b"a b c d e f g h i j k l m n o p q r s\n<TR><TD ALIGN=CENTER>x<HR>y<TD>\\065&H42 &H09tab\n"
      b"</TABLE>after the table\n<VERBATIM>\n  verbatim line\n;comment\n</VERBATIM>\ntext\n"
      b"<TABLE><TR><TD>second<TD>table</TABLE>", width=60, page_width=80, border="S")
    s("paging", b"\n".join(b"cell %d with some words to wrap" % i for i in range(40)), columns=3,
      width=50, page=8, border="T", caption=b"Long table")
    s("paging-markup", b"<TABLE>\n<TR><TH>h1<TH>h2\n" +
      b"".join(b"<TR><TD>r%d<TD>x<BR>y<BR>z\n" % i for i in range(12)) +
      b"</TABLE>\n<VERBATIM>\n" + b"v\n" * 12 +
      b"</VERBATIM>\n<TABLE><CAPTION>two</CAPTION><TR><TD>a</TABLE>",
      page=6, eject=False, border="DV", caption=b"first")
    s("adjustments", b"\n".join(b"column %d text" % i for i in range(10)), columns=5,
      adjust=[("@", False, 10), ("+", False, 5), ("-", False, 3), ("-", False, 3)])
    s("adjust-minus-sign", b"\n".join(b"cell%d" % i for i in range(6)), columns=3,
      adjust=[("+", True, 3), ("@", False, 0), ("-", False, 50)])
    s("twenty-columns", b"\n".join(b"w%d" % i for i in range(45)), columns=20, width=40)
    s("markup-text-before-cell", b"<TABLE>\n<TR>text<TD>x\n</TABLE>")
    s("markup-too-many-columns", b"<TABLE><TR>" + b"<TD>x" * 21 + b"</TABLE>")
    s("tabs-and-blanks", b"a\tb\n\tc\n   \nd  \x01e", columns=2)
    s("borders-blank-debug", b"<TABLE><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE>x", border="B",
      debug=True)
    s("borders-none", b"<TABLE><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE>", border="N", rule=b"=-")
    s("big-values", b"a\nb\nc", columns=2, width=32767, buffer=300, page=32767)
    s("negative-width", b"<TABLE><CAPTION>c</CAPTION><TR><TD>abc<TD>de f</TABLE>", width=-40,
      page_width=-40)
    s("markup-unclosed", b"<table>\n<tr><td>a<td>b <x\n<tr><td>c", border="SV")
    s("caption-wrapped", b"<TABLE><TR><TD>a</TABLE>", caption=b"a caption long enough to wrap",
      width=10, page_width=12)
    s("no-column-count-plain", b"plain line\n<TABLE><TR><TD>x</TABLE>")
    mixed = "\n".join(["K\u00f6ln", "\u6771\u4eac \u5927\u962a", "Seoul \uc11c\uc6b8",
                       "\U0001f1ef\U0001f1f5 \U0001f468\u200d\U0001f469\u200d\U0001f467",
                       "e\u0301 \u2764\ufe0f \uff21\uff22", "caf\x82 \xe2\x94 \x1b[1m\tx"])
    s("utf8-mixed", mixed.encode("utf-8", "surrogateescape"), columns=3, width=30, utf8=True)
    s("utf8-paging-lf", (mixed * 3).encode("utf-8", "surrogateescape"), columns=2, width=20,
      page=6, border="T", rule=b"\xe2\x95", utf8=True, lf=True)
    s("utf8-narrow-wide", "\u6771\u4eac\u90fd\n\U0001f600\U0001f600".encode(), columns=2,
      width=4, buffer=0, border="S", utf8=True)
    s("decimal-points", b"Item\nAmount\nRent\n1,250.00\nPower\n84.17\nFee\n.5\nSum\n"
      b"1234567.5\\013\\0109.5\nNone\n-", columns=2, page=7, border="T",
      aligns=(ALIGN_LEFT, ALIGN_CENTER, 6, ALIGN_LEFT))


def option_parsing():
    def seed(name, args, boxgrid=None, oq=None, path=None, init=None, text=b""):
        d = Data().int(0, 24, len(args))
        for arg in args:
            d.random_length_text(arg)
        for value in (boxgrid, oq, path):
            d.bool(value is not None)
            if value is not None:
                d.random_length_text(value)
        d.bool(init is not None)
        if init is not None:
            d.random_length_text(init)
        write("option_parsing_fuzz", name, d.text(text).build())

    seed("plain", [b"in.txt", b"/3"], text=b"a\nb\nc\n")
    seed("markup-input", [b"in.txt"],
         text=b"/=Caption one__\n/=  two\n/=/WIDTH=60 /BORDER=S\n<TABLE>\n<TR><TD>x\n")
    seed("many-options", [b"in.txt", b"out.lst", b"/2", b"/align=r", b"/ALIGNH=J", b"/ALIGNN=C",
                          b"/ALIGNS=L", b"/BORDERS=TV", b"/BUFF=2", b"/CONT", b"a b", b"/DEBUG",
                          b"/-EJECT", b"/EXT=.lst", b"/LEN=70.5", b"/PAGE=60", b"/PAGEW=132",
                          b"/RULE", b"/WIDTH=90", b"/@10+5-3"], text=b"x\n")
    seed("help", [b"/?"])
    seed("help-word", [b"in.txt", b"HELP"])
    seed("no-input", [])
    seed("missing-input", [b"nothere.txt", b"/2"])
    seed("directory-input", [b"d", b"/2"])
    seed("same-file", [b"in.txt", b"IN.TXT", b"/2"], text=b"x")
    seed("same-file-exact", [b"in.txt", b"in.txt", b"/2"], text=b"x")
    seed("column-count-missing", [b"in.txt"], text=b"<table>\n")
    seed("too-many-columns", [b"in.txt", b"/21"])
    seed("range-refused", [b"in.txt", b"/PAGE=-40000", b"/2"])
    seed("page-width-below-width", [b"in.txt", b"/2", b"/WIDTH=90", b"/PAGEW=80"])
    seed("bad-adjustment", [b"in.txt", b"/2", b"/+5X-"])
    seed("environment", [b"in.txt"], boxgrid=b"/BUFF=2 /3 /Q", oq=b"other.ini", path=b"d:.")
    seed("init-file", [b"in.txt"],
         init=b"/WIDTH=70\n[OTHER]\n/PAGE=10\n[boxgrid]\n/BUFF=2 /4\n;comment\n")
    seed("init-file-chosen", [b"in.txt", b"/IBOXGRID.INI", b"/-I"], init=b"/5\n")
    seed("no-init-file", [b"/-I", b"in.txt", b"/INULL"], init=b"/5\n")
    seed("double-dash", [b"/2", b"--", b"in.txt", b"/CONT"], text=b"a\n")
    seed("file-word", [b"/2", b"./in.txt"], text=b"a\n")
    seed("option-line-output-path", [b"in.txt", b"/2"], text=b"/=/WIDTH=60 d/out.tab\n")
    seed("option-line-ext-slash", [b"in.txt", b"/2"], text=b"/=/EXT=./x\n")
    seed("quoted-cont", [b"in.txt", b"/2"], boxgrid=b'/CONT="a b" /RULE=&H2D',
         text=b'/=/CONT "x y"\n')
    seed("twenty-one", [b"in.txt"] + [b"/DEBUG"] * 19 + [b"/21"])


def extract_cells():
    def cell(text):
        return CELL_START + text + b"\xdc"

    def seed(name, document, wrap=True, width=80, debug=False, cont=None, reads=None,
             weak=False, code=0xC1, all_markers=False):
        d = Data().int(0, 3, 1 if wrap else 0)
        d.bool(width <= 100)
        d.int(1, 100 if width <= 100 else 32767, width)
        d.bool(debug).bool(cont is not None)
        if cont is not None:
            d.int(0, 3, len(cont)).text(cont)
        d.bool(reads is not None)
        if reads is not None:
            d.int(1, 4, len(reads))
            for size in reads:
                d.int(1, 4000, size)
        d.bool(weak).int(0xC1, 0xC6, code).bool(all_markers)
        write("extract_cells_fuzz", name, d.text(document).build())

    def marker(attribute):
        return CELL_START[:3] + bytes([attribute]) + CELL_START[4:]

    def code(lead, inner):
        n = len(inner) + 4
        return bytes([lead, 5, n % 256, n // 256]) + inner + bytes([n % 256, n // 256, 5, lead])

    align = code(0xD4, b"\x1f\x00\xdc\x0e")

    seed("two-cells", b"junk" + cell(b"first") + b"\x01\x02" + cell(b"second"))
    seed("code-pairs", cell(b"\xc3\x0c\xc3Total\xc4\x0c\xc4") + cell(b"a\xc2x\xc2b\xc1lone"),
         debug=True)
    seed("line-break-wrap", cell(b"Line one\nLine two"))
    seed("line-break-no-wrap", cell(b"Line one\nLine two\r\xa9\xaa\x83\x90"), wrap=False)
    seed("wrap-at-blank", cell(b"The quick brown fox"), width=10)
    seed("long-word", cell(b"x" * 100), cont=b"+")
    seed("empty-continuation", cell(b"aaa bbb ccc ddd"), width=5, cont=b"")
    seed("cut-byte", cell(b"keep\xd4drop"))
    seed("removed-code", cell(b"a\xde\x36\x04\x00\x04\x00\x36\xdeb"))
    seed("unfinished-cell", cell(b"done") + CELL_START + b"never ends")
    seed("seven-cells", b"".join(cell(b"c%d" % i) for i in range(7)))
    seed("empty-cells", cell(b"") + cell(b"   ") + cell(b"\xd4x"))
    seed("marker-split-across-reads", b"y" * 3996 + cell(b"split"), reads=[4000])
    seed("short-reads", b"".join(cell(b"cell number %d" % i) for i in range(20)), reads=[1, 7, 3])
    seed("nested-pairs", cell(b"\xc1a\xc1b\xc1a\xc1\xc2\xc2\xc2"), weak=True, code=0xC1)
    seed("weak-hash-collisions", cell(b"\xc5ab\xc5ba\xc5ab\xc5ba\xc5"), weak=True, code=0xC5)
    seed("break-then-blanks", cell(b"abc\n   def ghi jkl"), width=6)
    # The first read size also sets the segment size of the segmented scan (1 + size % 300).
    seed("marker-chain-segments", CELL_START * 40 + cell(b"after"), reads=[5])
    seed("long-cell-segments", cell(b"first") + cell(b"L" * 700) +
         b"".join(cell(b"c%d" % i) for i in range(30)), reads=[20])
    # /ALL: attribute bytes, leading codes whole, malformed and cut by the end.
    seed("all-attribute-bytes",
         b"".join(marker(a) + b"c%d\xdc" % a for a in (0x20, 0x23, 0, 0xdc, 0xff)),
         all_markers=True)
    seed("all-leading-codes",
         marker(0x23) + align + code(0xd8, b"\x01\x00Q_|\x09\x00") + b"Right\xdc" +
         marker(0x22) + align[:11] + b"\xd5broken\xdc" +
         marker(0x23) + code(0xd1, cell(b"in")) + b"out\xdc" + marker(0x22) + align[:9],
         all_markers=True)
    seed("all-codes-across-reads",
         b"y" * 3990 + marker(0x23) + align + code(0xe0, b"\xdc" * 5000) + b"split\xdc" +
         cell(b"next"), reads=[4000, 37], all_markers=True)
    seed("all-codes-across-segments",
         b"".join(marker(0x22) + align + code(0xd4, b"\xdc" * i + CELL_START) + b"c%d\xdc" % i
                  for i in range(20)), reads=[25], all_markers=True)


def delimited_reader():
    # Byte 0: even CSV, odd TSV; byte 1 the delimiter; byte 2 the chunk size (0: 64 KiB).
    def seed(name, data, tsv=False, delimiter=b",", chunk=0):
        write("delimited_reader_fuzz", name, bytes([1 if tsv else 0]) + delimiter +
              bytes([chunk]) + data)

    seed("csv-quotes", b'"a,b","say ""hi""",c\n"",x\n')
    seed("csv-line-breaks", b'"l1\nl2","l3\r\nl4","l5\rl6"\r\nnext\rlast', chunk=1)
    seed("csv-after-closing-quote", b'"ab"cd,ab"c,"x" y\n')
    seed("csv-ragged-blank", b'a\nb,c,d\n  , \n,,\n"\n"\n', chunk=3)
    seed("csv-unclosed", b'a,b\nc,"open\nstill', chunk=2)
    seed("csv-semicolon", b'a;"b;c";d\n', delimiter=b";")
    seed("csv-quote-delimiter", b'a"b""c"\n', delimiter=b'"')
    seed("csv-newline-delimiter", b'"a"\nb\n"c\n', delimiter=b"\n")
    seed("csv-wide", b"," * 40 + b"x\n" + b"\x01,\x02\x00,\xe9\n")
    seed("tsv-rows", b"a\tb\r\nc\rd\t\n\t \n\"q\te\"", tsv=True, chunk=1)
    seed("tsv-wide", b"\t" * 30 + b"x\ny\n", tsv=True)


def text_width():
    def seed(name, text, width, stop=False):
        write("text_width_fuzz", name, Data().int(0, 40, width).bool(stop).text(text).build())

    seed("ascii-words", b"ab cd ef gh", 5)
    seed("accents", "Jos\u00e9 Jose\u0301 cr\u00e8me".encode(), 6)
    seed("cjk-kana-hangul", "\u6771\u4eac \u30ab\u30bf \ud55c\uad6d \u1100\u1161\u11a8".encode(), 5)
    seed("fullwidth", "\uff21\uff22\uff76".encode(), 3)
    seed("emoji", "\u2764\ufe0f \U0001f44d\U0001f3fd \U0001f468\u200d\U0001f469\u200d\U0001f467".encode(), 4)
    seed("flags", "\U0001f1ef\U0001f1f5\U0001f1eb\U0001f1f7\U0001f1e9".encode(), 3)
    seed("invalid-bytes", b"\x82t\x82 \xe2\x94 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xff", 7)
    seed("controls", b"a\x01b\x1b[1m\x7f\x00\r\n\t", 4, stop=True)
    seed("marks-after-blank", " \u0301a \u0600 b\u200b".encode(), 3)
    seed("break-mark", "\u6771\x01\u4eac".encode(), 2, stop=True)


if __name__ == "__main__":
    split_arguments()
    decode_text()
    file_spec()
    cell_line()
    formatter_pipeline()
    option_parsing()
    extract_cells()
    text_width()
    delimited_reader()
