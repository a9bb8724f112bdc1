#!/usr/bin/env python3
"""Generates the benchmark inputs, deterministically from a seed.

One table of 5 columns (words, amounts and counts with "," and ".", some long cells, some
cells of several lines) is written in several forms and sizes:

  table-<size>-count.txt    one cell per line for `boxgrid /5`; a long cell goes on over
                            lines ending in "__", a cell's own line breaks are "\\013\\010"
  table-<size>-markup.txt   <TABLE>, <CAPTION>, a <TH> header row, <TR><TD> rows, some
                            ALIGN= attributes, <BR> inside cells of several lines
  table-<size>.tsv          the same cells as tab-separated text (lines joined by blanks)
  table-<size>-utf8-count.txt  the column-count table with mixed UTF-8 text for
                            `boxgrid /5 /UTF8`: syllables swapped for accented, combining,
                            Greek, Cyrillic, CJK, kana, Hangul and emoji text of the same
                            display width, so its layout is the ASCII table's
  table-<size>.csv          the same cells as comma-separated values, every field quoted,
                            a cell's lines joined by CR LF inside its quotes
  table-<size>.html         the same table as an HTML page for `boxgrid /HTML` (10k and
                            100k rows): <caption>, <thead>, <tbody>, align= attributes,
                            <br> in cells of several lines, character references
  doc-<size>.bin            extractor documents: the same cells, each behind the 8-byte
                            cell start marker and ended by DC, dressed in formatting codes,
                            with other document bytes between them
  table-10cell-count.txt    a table of 10 cells (2 rows) for the start-up measurement

Sizes: 10k, 100k and 1m rows; documents of 10, 50 and 200 MB (10^6 bytes). Files go to
bench/data/ (or --data-dir) and are reused while manifest.json says they were made by the
same generator version and seed and their sizes match.

Speed: a pool of distinct rows is drawn once and rendered once per form; the large files
are sequences of pool rows, so writing them costs little more than the bytes themselves.
"""

import argparse
import json
import os
import random
import sys
import time

GENERATOR_VERSION = 5
DEFAULT_SEED = 20240521
POOL_ROWS = 1 << 15
COLUMNS = 5

TABLE_SIZES = {"10k": 10_000, "100k": 100_000, "1m": 1_000_000}
DOC_SIZES = {"10mb": 10_000_000, "50mb": 50_000_000, "200mb": 200_000_000}
QUICK_TABLES = ("10k",)
# The HTML page is parsed into a tree as a whole, so it is made up to 100k rows only.
HTML_TABLES = ("10k", "100k")
QUICK_DOCS = ("10mb",)

HEADER = ("Item", "Description", "Amount", "Category", "Count")
CAPTION_TEXT = "Stock list, {rows} rows"

CELL_START_MARKER = b"\x00\x00\x00\x20\x0f\x00\x00\xdc"
CELL_END_BYTE = b"\xdc"
# Formatting codes that the extractor removes or converts.
BOLD_ON = b"\xc3\x0c\xc3"
BOLD_OFF = b"\xc4\x0c\xc4"
UNDERLINE_ON = b"\xc5\x1a\xc5"
UNDERLINE_OFF = b"\xc6\x1a\xc6"
TAB_CODE = b"\xc2\x09\xc2"
HARD_HYPHEN = b"\xa9"
SOFT_HYPHEN = b"\xaa"
REMOVED_BYTES = (b"\x83", b"\x90")
REMOVED_SEQUENCE = b"\xde\x36\x04\x00\x04\x00\x36\xde"
CUT_CODE = b"\xd4"

SYLLABLES = ("ba", "ce", "di", "fo", "gu", "ka", "le", "mi", "no", "pu", "ra", "se", "ti",
             "vo", "wa", "ze", "lan", "mor", "tep", "vic", "dun", "sor", "ket", "pal", "rin",
             "bel", "cor", "dis", "fen", "gar", "hol", "str", "ex", "qua")

# ASCII syllables and the UTF-8 text of the same display width put in their place.
UTF8_SWAPS = (("ce", "\u00e7e"), ("di", "d\u00ef"), ("ka", "\u30ab"), ("mi", "\u30df"),
              ("se", "\uc11c"), ("ra", "r\u00e1"), ("vo", "v\u00f6"), ("no", "no\u0301"),
              ("ze", "\u03b6e"), ("wa", "\u6771"), ("lan", "\u043b\u0430n"),
              ("pu", "\U0001f44d"))

COUNT_WRAP = 60  # longest text piece of a column-count line before it is continued
CONTINUATION = "__"


def make_words(rng, count):
    """Returns `count` distinct pseudo-words, some capitalised, never a null word."""
    words = []
    seen = set()
    while len(words) < count:
        word = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))
        if word.upper() in ("NULL", "NONE") or word in seen:
            continue
        seen.add(word)
        if rng.random() < 0.2:
            word = word.capitalize()
        words.append(word)
    return words


def make_amount(rng):
    value = 10 ** rng.uniform(-2, 7)
    text = f"{value:,.2f}"
    return "-" + text if rng.random() < 0.1 else text


def make_count(rng):
    roll = rng.random()
    if roll < 0.5:
        return f"{int(10 ** rng.uniform(0, 7)):,}"
    if roll < 0.8:
        return f"{rng.uniform(0, 100):.{rng.randint(1, 3)}f}"
    if roll < 0.9:
        return f"{rng.uniform(0, 100):.1f}%"
    return f"2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"


def make_row(rng, words):
    """Returns the five cells of one row; a cell is the list of its lines."""
    def phrase(low, high):
        return " ".join(rng.choice(words) for _ in range(rng.randint(low, high)))

    item = [phrase(1, 2)]
    roll = rng.random()
    if roll < 0.08:
        description = [phrase(14, 30)]
    elif roll < 0.14:
        description = [phrase(2, 5) for _ in range(rng.randint(2, 3))]
    else:
        description = [phrase(2, 9)]
    category = [phrase(1, 2)] if rng.random() > 0.03 else [phrase(1, 1), phrase(1, 2)]
    return [item, description, [make_amount(rng)], category, [make_count(rng)]]


def split_at_blanks(text, width):
    """Cuts text into pieces of at most `width` characters at blanks (longer words whole)."""
    pieces = []
    while len(text) > width:
        cut = text.rfind(" ", 0, width + 1)
        if cut <= 0:
            cut = text.find(" ", width)
            if cut < 0:
                break
        pieces.append(text[:cut])
        text = text[cut + 1:]
    pieces.append(text)
    return pieces


def render_count(row):
    """One row in column-count form: one cell per line, continued lines ending in "__"."""
    out = []
    for lines in row:
        if len(lines) > 1:
            pieces = [line + "\\013\\010" for line in lines[:-1]] + [lines[-1]]
        else:
            pieces = split_at_blanks(lines[0], COUNT_WRAP)
        out.append((CONTINUATION + "\n  ").join(pieces) + "\n")
    return "".join(out)


def render_markup(rng, row, header=False):
    """One row in markup form; a long cell is spread over two input lines."""
    tag = "TH" if header else "TD"
    closed = header or rng.random() < 0.5
    out = ["<TR>"]
    for column, lines in enumerate(row):
        align = ""
        if column == 2 or (column == 4 and header):
            align = " ALIGN=RIGHT"
        elif column == 3 and rng.random() < 0.33:
            align = " ALIGN=CENTER"
        elif column == 1 and len(lines[0]) > COUNT_WRAP and rng.random() < 0.3:
            align = " ALIGN=JUSTIFY"
        text = "<BR>".join(lines)
        if len(text) > COUNT_WRAP:
            middle = text.find(" ", len(text) // 2)
            if middle > 0:
                text = text[:middle] + "\n" + text[middle + 1:]
        out.append(f"<{tag}{align}>{text}")
        if closed:
            out.append(f"</{tag}>")
    if closed:
        out.append("</TR>")
    out.append("\n")
    return "".join(out)


def to_utf8(text):
    """The ASCII text with syllables swapped for UTF-8 text of the same display width."""
    for ascii_text, utf8_text in UTF8_SWAPS:
        text = text.replace(ascii_text, utf8_text)
    return text


def render_html(rng, row, header=False):
    """One row as HTML: a cell's lines parted by <br>, some align= attributes."""
    tag = "th" if header else "td"
    out = ["<tr>"]
    for column, lines in enumerate(row):
        align = ""
        if column == 2 or (column == 4 and header):
            align = ' align="right"'
        elif column == 3 and rng.random() < 0.33:
            align = ' style="text-align: center"'
        text = "<br>".join(line.replace("&", "&amp;") for line in lines)
        out.append(f"<{tag}{align}>{text}</{tag}>")
    out.append("</tr>\n")
    return "".join(out)


def render_tsv(row):
    return "\t".join(" ".join(lines) for lines in row) + "\n"


def render_csv(row):
    fields = ('"' + "\r\n".join(lines).replace('"', '""') + '"' for lines in row)
    return ",".join(fields) + "\r\n"


def dress_text(rng, text):
    """Cell text as the word processor stores it: codes around and inside words."""
    out = []
    for index, word in enumerate(text.split(" ")):
        raw = word.encode("ascii")
        roll = rng.random()
        if roll < 0.05:
            raw = BOLD_ON + raw + BOLD_OFF
        elif roll < 0.08:
            raw = UNDERLINE_ON + raw + UNDERLINE_OFF
        elif roll < 0.10 and len(raw) > 3:
            raw = raw[:2] + rng.choice((HARD_HYPHEN, SOFT_HYPHEN)) + raw[2:]
        elif roll < 0.13:
            raw = raw + rng.choice(REMOVED_BYTES)
        if index:
            out.append(TAB_CODE if rng.random() < 0.02 else b" ")
        out.append(raw)
    return b"".join(out)


def junk(rng, low, high):
    """Document bytes outside cells: never the start marker, often a near miss of it.

    The leading 01 byte occurs nowhere in the marker, so no marker can form across the
    joint of two pieces either."""
    while True:
        data = b"\x01" + bytes(rng.choice(b"\x00\x00\x00\x01\x02\x0f\x1f\x20\xdc\xff\x80AZ")
                               for _ in range(rng.randint(low, high)))
        if rng.random() < 0.3:
            data += CELL_START_MARKER[:rng.randint(1, 7)] + b"\x01"
        if CELL_START_MARKER not in data:
            return data


def render_doc(rng, row):
    """One row of an extractor document: five cells with their markers and codes."""
    out = [junk(rng, 8, 48)]
    for lines in row:
        newline = b"\r\n" if rng.random() < 0.2 else b"\n"
        cell = newline.join(dress_text(rng, line) for line in lines)
        roll = rng.random()
        if roll < 0.02:
            cell += REMOVED_SEQUENCE
        elif roll < 0.04:
            cell += CUT_CODE + b"\x01\x00ab\x1f"
        if rng.random() < 0.1:
            cell = b" " + cell
        out.append(CELL_START_MARKER + cell + CELL_END_BYTE + junk(rng, 0, 6))
    return b"".join(out)


class Pool:
    """The distinct rows and their renderings, and the order in which rows are used."""

    def __init__(self, seed):
        rng = random.Random(seed)
        words = make_words(rng, 2000)
        rows = [make_row(rng, words) for _ in range(POOL_ROWS)]
        self.header = [[text] for text in HEADER]
        self.count = [render_count(row).encode("ascii") for row in rows]
        self.utf8_count = [to_utf8(text.decode("ascii")).encode("utf-8") for text in self.count]
        self.markup = [render_markup(rng, row).encode("ascii") for row in rows]
        self.tsv = [render_tsv(row).encode("ascii") for row in rows]
        self.csv = [render_csv(row).encode("ascii") for row in rows]
        self.html = [render_html(rng, row).encode("ascii") for row in rows]
        self.doc = [render_doc(rng, row) for row in rows]
        self.doc_header = render_doc(rng, self.header)
        self.order = rng.choices(range(POOL_ROWS), k=max(TABLE_SIZES.values()))

    def rows(self, count):
        """Pool indexes of the first `count` body rows (the order repeats past its end)."""
        order = self.order
        whole, rest = divmod(count, len(order))
        return order * whole + order[:rest]


CHUNK_ROWS = 65536


def write_rows(path, head, parts, indexes, tail=b""):
    with open(path, "wb") as out:
        out.write(head)
        for start in range(0, len(indexes), CHUNK_ROWS):
            out.write(b"".join(map(parts.__getitem__, indexes[start:start + CHUNK_ROWS])))
        out.write(tail)


def make_table_files(pool, data_dir, name, rows):
    """Writes the four forms of a table of `rows` body rows; returns their manifest entries."""
    indexes = pool.rows(rows)
    header_rng = random.Random(rows)
    caption = CAPTION_TEXT.format(rows=f"{rows:,}")
    entries = {}

    path = os.path.join(data_dir, f"table-{name}-count.txt")
    write_rows(path, render_count(pool.header).encode("ascii"), pool.count, indexes)
    entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}

    path = os.path.join(data_dir, f"table-{name}-utf8-count.txt")
    write_rows(path, to_utf8(render_count(pool.header)).encode("utf-8"), pool.utf8_count,
               indexes)
    entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}

    path = os.path.join(data_dir, f"table-{name}-markup.txt")
    head = (f"<TABLE>\n<CAPTION>{caption}</CAPTION>\n" +
            render_markup(header_rng, pool.header, header=True)).encode("ascii")
    write_rows(path, head, pool.markup, indexes, b"</TABLE>\n")
    entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}

    path = os.path.join(data_dir, f"table-{name}.tsv")
    write_rows(path, render_tsv(pool.header).encode("ascii"), pool.tsv, indexes)
    entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}

    path = os.path.join(data_dir, f"table-{name}.csv")
    write_rows(path, render_csv(pool.header).encode("ascii"), pool.csv, indexes)
    entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}

    if name in HTML_TABLES:
        path = os.path.join(data_dir, f"table-{name}.html")
        head = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"
                f"  <title>{caption}</title>\n</head>\n<body>\n<h1>{caption}</h1>\n"
                f"<table class=\"stock\">\n<caption>{caption}</caption>\n<thead>\n" +
                render_html(header_rng, pool.header, header=True) + "</thead>\n<tbody>\n")
        write_rows(path, head.encode("ascii"), pool.html, indexes,
                   b"</tbody>\n</table>\n</body>\n</html>\n")
        entries[os.path.basename(path)] = {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}
    return entries


def make_doc_file(pool, data_dir, name, size):
    """Writes an extractor document of about `size` bytes, cut at a row; returns its entry."""
    preamble = b"\xdbWPC\x01\x00\x00\x00" + bytes(range(256)) * 2
    written = len(preamble) + len(pool.doc_header)
    indexes = []
    order = pool.order
    while written < size:
        index = order[len(indexes) % len(order)]
        indexes.append(index)
        written += len(pool.doc[index])
    rows = len(indexes)
    path = os.path.join(data_dir, f"doc-{name}.bin")
    # A cell whose end byte never comes is dropped by the extractor: the tail holds one.
    write_rows(path, preamble + pool.doc_header, pool.doc, indexes,
               CELL_START_MARKER + b"unfinished cell")
    return {os.path.basename(path): {"rows": rows + 1, "cells": (rows + 1) * COLUMNS}}


def make_tiny_file(data_dir):
    path = os.path.join(data_dir, "table-10cell-count.txt")
    cells = list(HEADER) + ["lamp", "desk lamp, brass", "1,234.50", "lights", "12"]
    with open(path, "wb") as out:
        out.write(("\n".join(cells) + "\n").encode("ascii"))
    return {os.path.basename(path): {"rows": 2, "cells": 10}}


def load_manifest(path):
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    except (OSError, ValueError):
        return {}


def ensure_inputs(data_dir, seed=DEFAULT_SEED, quick=False, force=False, log=print,
                  tables=None, docs=None):
    """Makes the inputs that are missing or stale; returns the manifest (file -> facts).
    `tables` and `docs` name the sizes wanted (default: all, or the quick ones)."""
    os.makedirs(data_dir, exist_ok=True)
    manifest_path = os.path.join(data_dir, "manifest.json")
    manifest = load_manifest(manifest_path)
    if force or manifest.get("version") != GENERATOR_VERSION or manifest.get("seed") != seed:
        manifest = {"version": GENERATOR_VERSION, "seed": seed, "files": {}}
    files = manifest["files"]

    def fresh(names):
        for name in names:
            entry = files.get(name)
            path = os.path.join(data_dir, name)
            if entry is None or not os.path.exists(path) or os.path.getsize(path) != entry["bytes"]:
                return False
        return True

    def record(entries):
        for name, entry in entries.items():
            entry["bytes"] = os.path.getsize(os.path.join(data_dir, name))
            files[name] = entry
        with open(manifest_path, "w", encoding="utf-8") as out:
            json.dump(manifest, out, indent=1, sort_keys=True)

    pool = None

    def get_pool():
        nonlocal pool
        if pool is None:
            started = time.perf_counter()
            pool = Pool(seed)
            log(f"generated the row pool in {time.perf_counter() - started:.1f} s")
        return pool

    if not fresh(["table-10cell-count.txt"]):
        record(make_tiny_file(data_dir))
    for name in tables if tables is not None else (QUICK_TABLES if quick else TABLE_SIZES):
        names = [f"table-{name}-count.txt", f"table-{name}-markup.txt", f"table-{name}.tsv",
                 f"table-{name}-utf8-count.txt", f"table-{name}.csv"]
        if name in HTML_TABLES:
            names.append(f"table-{name}.html")
        if not fresh(names):
            rows = get_pool()
            started = time.perf_counter()
            record(make_table_files(rows, data_dir, name, TABLE_SIZES[name]))
            log(f"wrote the {name}-row tables in {time.perf_counter() - started:.1f} s")
    for name in docs if docs is not None else (QUICK_DOCS if quick else DOC_SIZES):
        if not fresh([f"doc-{name}.bin"]):
            rows = get_pool()
            started = time.perf_counter()
            record(make_doc_file(rows, data_dir, name, DOC_SIZES[name]))
            log(f"wrote the {name} document in {time.perf_counter() - started:.1f} s")
    return files


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", default=os.path.join(here, "data"))
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--quick", action="store_true", help="the smallest sizes only")
    parser.add_argument("--force", action="store_true", help="remake every file")
    args = parser.parse_args()
    files = ensure_inputs(args.data_dir, args.seed, args.quick, args.force)
    for name in sorted(files):
        entry = files[name]
        print(f"{name:28} {entry['bytes']:>12,} bytes {entry['cells']:>10,} cells")
    return 0


if __name__ == "__main__":
    sys.exit(main())
