"""A document through cellpull, then its cells through boxgrid in column-count mode.

The table is read back from boxgrid's output by its vertical borders, so the check does not
depend on the column widths the layout chooses: every cell must come back in its row and
column, its line break and tab decoded, its continued lines joined."""
import os
import re
import subprocess
import tempfile

START = b"\x00\x00\x00\x20\x0f\x00\x00\xdc"
END = b"\xdc"
VERTICAL = re.compile(b"[\xba\xb3]")  # the double and single vertical borders

# Raw cells as the word processor stores them, and what each must read as in the table
# (its lines, blanks folded).
LONG = (b"A description long enough to be wrapped by the extractor, continued on a second "
        b"line and joined again by the formatter")
CELLS = [
    (b"Item", ["Item"]),
    (b"\xc3\x0c\xc3Qty\xc4\x0c\xc4", ["Qty"]),
    (b"Notes", ["Notes"]),
    (b"Apple\xc2\x0c\xc2pie", ["Apple pie"]),
    (b"12", ["12"]),
    (b"Pear\r\nWilliams", ["Pear", "Williams"]),
    (b"Plum\xd4 cut off here", ["Plum"]),
    (b"7", ["7"]),
    (LONG, None),  # wrapped by the formatter: only its words in order are checked
]


def build_document():
    parts = [b"\xffWPC" + b"\x00" * 30]
    for raw, _ in CELLS:
        parts.append(START + raw + END + b"\x01\x02\xdc")
    return b"".join(parts)


def run(exe, args, cwd, env):
    proc = subprocess.run([exe] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    assert proc.returncode == 0, (exe, proc.returncode, proc.stdout, proc.stderr)
    return proc.stdout


def table_rows(table):
    """The rows of a drawn table: for each, the list of its columns' text lines."""
    rows, current = [], None
    for line in table.split(b"\r\n"):
        if line.startswith(b"\xba") or line.startswith(b"\xb3"):
            columns = [c.strip() for c in VERTICAL.split(line)[1:-1]]
            if current is None:
                current = [[] for _ in columns]
            for lines, text in zip(current, columns):
                if text:
                    lines.append(text.decode("cp437"))
        elif current is not None:
            rows.append(current)
            current = None
    return rows


def fold(text):
    return " ".join(text.split())


def test_roundtrip(bin_dir):
    with tempfile.TemporaryDirectory(prefix="roundtrip-") as work:
        env = {k: v for k, v in os.environ.items() if k not in ("BOXGRID", "OQ")}
        env["TMPDIR"] = work
        with open(os.path.join(work, "sales.wp"), "wb") as f:
            f.write(build_document())
        report = run(os.path.join(bin_dir, "cellpull"), ["sales.wp"], work, env)
        assert b"Cells written:  9   Maximum width: %d \n" % len(LONG) in report, report
        shapes = re.findall(rb"   Columns +(\d+)  Rows +(\d+)\n", report)
        assert shapes == [(b"1", b"9"), (b"3", b"3"), (b"9", b"1")], shapes

        with open(os.path.join(work, "sales.TST"), "rb") as f:
            cells = f.read()
        assert b"\\013\\010" in cells and b"\\009" in cells and b"__\r\n  " in cells, cells

        run(os.path.join(bin_dir, "boxgrid"), ["sales.TST", "/3"], work, env)
        with open(os.path.join(work, "sales.TAB"), "rb") as f:
            table = f.read()
        assert b"\\013" not in table and b"\\009" not in table and b"__" not in table, table

        rows = table_rows(table)
        assert len(rows) == 3 and all(len(r) == 3 for r in rows), rows
        for index, (_, expected) in enumerate(CELLS):
            lines = rows[index // 3][index % 3]
            if expected is None:
                assert fold(" ".join(lines)) == LONG.decode(), lines
                assert len(lines) > 1, lines
            else:
                assert [fold(line) for line in lines] == expected, (index, lines)
