"""Both programs on streams and terminals: the table on a terminal, standard input typed at
a terminal, and every long option against the "/" form it stands for.  The stream faults
are in pty_faults.py."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from ptyrun import PtyRun  # noqa: E402
from pty_faults import DOCUMENT, TABLE_INPUT, Folder, run  # noqa: E402

def program_path(bin_dir, program):
    return os.path.abspath(os.path.join(bin_dir, program))


def pty_env(folder, locale="C.UTF-8"):
    env = folder.env(TERM="xterm", LC_ALL=locale)
    env.pop("LANG", None)
    return env


def test_table_on_a_terminal_is_shown_in_glyphs(bin_dir):
    """On a terminal the box bytes show as their glyphs and the eject stays 0Ch; /UTF8 text
    goes out as it is."""
    folder = Folder()
    try:
        folder.write("in.txt", TABLE_INPUT)
        for extra, glyphs in (([], True), (["--utf8"], False)):
            session = PtyRun([program_path(bin_dir, "boxgrid"), "in.txt", "-", "/2", "/PAGE=6",
                              "--quiet"] + extra, cwd=folder.work, env=pty_env(folder))
            assert session.exit_code() == 0, session.output[-500:]
            shown = session.output
            label = "glyphs" if glyphs else "utf8"
            if glyphs:
                assert "\u2554\u2550".encode() in shown, shown[:300]  # C9h CDh
                assert b"\xc9" not in shown.replace("\u2554".encode(), b""), label
            else:
                # The file is UTF-8 already: its bytes go out as they are.
                assert "\u2554\u2550".encode() in shown, shown[:300]
            assert b"\r\n\x0c\r" in shown, label + ": eject changed"
            assert not folder.scratch_left(), label
    finally:
        folder.remove()


def test_standard_input_typed_at_a_terminal(bin_dir):
    """The lines typed at the terminal are the table: the terminal is left in its line mode
    so that they echo and Ctrl-D ends them."""
    folder = Folder()
    try:
        session = PtyRun([program_path(bin_dir, "boxgrid"), "-", "out.tab", "/2"],
                         cwd=folder.work, env=pty_env(folder))
        assert session.wait_for(b"Scanning..."), session.output
        session.send(b"Name\nCount\n")
        assert session.wait_for(b"Count"), "typed lines not echoed: %r" % session.output
        session.send(b"\x04")
        assert session.exit_code() == 0, session.output[-500:]
        assert b"Done." in session.output
        table = folder.read("out.tab")
        assert b"Name" in table and b"Count" in table, table
    finally:
        folder.remove()


# Every long form of both programs beside the "/" form it is read as.
LONG_FORM_PAIRS = {
    "boxgrid": [
        ("--columns=2", "/2"), ("--adjust=+5-3", "/+5-3"), ("--border=s", "/BORDER=S"),
        ("--rule==", "/RULE=="), ("--align=r", "/ALIGN=R"), ("--align-header=l", "/ALIGNH=L"),
        ("--align-numbers=c", "/ALIGNN=C"), ("--align-stubs=r", "/ALIGNS=R"),
        ("--width=60", "/WIDTH=60"), ("--page=9", "/PAGE=9"), ("--page-width=70", "/PAGEW=70"),
        ("--eject", "/EJECT"), ("--no-eject", "/-EJECT"), ("--buffer=2", "/BUFF=2"),
        ("--continuation=++", "/CONT=++"), ("--ext=.out", "/EXT=.OUT"), ("--debug", "/DEBUG"),
        ("--no-debug", "/-DEBUG"), ("--init=my.ini", "/Imy.ini"), ("--no-init", "/-I"),
        ("--help", "/?"), ("--help=codes", "/?&H"), ("--utf8", "/UTF8"),
        ("--no-utf8", "/-UTF8"), ("--lf", "/LF"), ("--no-lf", "/-LF"), ("--tsv", "/TSV"),
        ("--csv", "/CSV"), ("--csv=;", "/CSV=;"), ("--html", "/HTML"), ("--quiet", "/QUIET"),
    ],
    "cellpull": [
        ("--continuation=++", "/CONT=++"), ("--ext=.out", "/EXT=.OUT"), ("--width=20", "/WIDTH=20"),
        ("--wrap", "/WRAP"), ("--no-wrap", "/-WRAP"), ("--debug", "/DEBUG"),
        ("--no-debug", "/-DEBUG"), ("--all", "/ALL"), ("--quiet", "/QUIET"), ("--help", "/?"),
    ],
}


def test_each_long_form_gives_the_bytes_of_its_slash_form(bin_dir):
    for program, pairs in LONG_FORM_PAIRS.items():
        name, data = ("in.txt", TABLE_INPUT) if program == "boxgrid" else ("in.doc", DOCUMENT)
        base = ["/2"] if program == "boxgrid" else []
        for long_form, slash_form in pairs:
            results = []
            folder = Folder()
            try:
                folder.write(name, data)
                folder.write("my.ini", b"/BORDER=T\n")
                for form in (long_form, slash_form):
                    args = [name] + ([] if long_form == "--columns=2" else base) + [form]
                    proc = run(bin_dir, program, args, folder)
                    made = sorted(set(os.listdir(folder.work)) - {name, "my.ini"})
                    results.append((proc.returncode, proc.stdout, proc.stderr,
                                    [(n, folder.read(n)) for n in made]))
                    for n in made:
                        os.remove(folder.path(n))
            finally:
                folder.remove()
            assert results[0] == results[1], "%s %s differs from %s:\n%r\n%r" % (
                program, long_form, slash_form, results[0][1][-400:], results[1][1][-400:])
