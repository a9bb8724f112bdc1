"""Both programs on streams: a FIFO that never gets a writer, signals while boxgrid copies
its input aside, a copy that cannot be written, the table on a terminal, standard input
typed at a terminal, standard output that is the input, and every long option against the
"/" form it stands for."""
import os
import re
import resource
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from ptyrun import PtyRun  # noqa: E402
from pty_faults import DOCUMENT, SAME_FILE, TABLE_INPUT, Folder, input_for, run  # noqa: E402

BIG_TABLE = b"".join(b"row %d of a long table with words\n" % i for i in range(40000))


def program_path(bin_dir, program):
    return os.path.abspath(os.path.join(bin_dir, program))


def spool_files(folder):
    return [os.path.join(folder.tmp, n) for n in folder.scratch_left()]


def wait_until(condition, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def test_fifo_without_a_writer_waits_until_interrupted(bin_dir):
    for program in ("boxgrid", "cellpull"):
        folder = Folder()
        try:
            os.mkfifo(folder.path("fifo"))
            args = ["fifo", "out.tab"] + (["/2"] if program == "boxgrid" else [])
            proc = subprocess.Popen([program_path(bin_dir, program)] + args, cwd=folder.work,
                                    env=folder.env(), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(0.5)
            assert proc.poll() is None, program + ": did not wait for a writer"
            proc.send_signal(signal.SIGINT)
            proc.communicate(timeout=20)
            assert proc.returncode == -signal.SIGINT, "%s: %r" % (program, proc.returncode)
            assert not folder.scratch_left() and not os.path.exists(folder.path("out.tab")), \
                program
        finally:
            folder.remove()


def test_signal_while_the_input_is_copied_leaves_no_file(bin_dir):
    """The writer sends part of the table and keeps the pipe open, so boxgrid is in the
    middle of its copy when the signal comes."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        folder = Folder()
        try:
            proc = subprocess.Popen([program_path(bin_dir, "boxgrid"), "-", "out.tab", "/2"],
                                    cwd=folder.work, env=folder.env(), stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            proc.stdin.write(BIG_TABLE[:len(BIG_TABLE) // 2])
            proc.stdin.flush()

            def copying():
                files = spool_files(folder)
                return files and os.path.getsize(files[0]) > 0
            wait_until(copying, 20, "the copy")
            assert os.stat(spool_files(folder)[0]).st_mode & 0o777 == 0o600
            proc.send_signal(sig)
            proc.communicate(timeout=20)
            label = signal.Signals(sig).name
            assert proc.returncode == -sig, "%s: status %r" % (label, proc.returncode)
            assert not folder.scratch_left(), label + ": copy left behind"
            assert not os.path.exists(folder.path("out.tab")), label
        finally:
            folder.remove()


def test_copy_that_cannot_be_written(bin_dir):
    """A write refused while copying (a file-size limit stands in for a full disk) names
    the copy; nothing is left behind and no output is created."""
    folder = Folder()
    try:
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 16, 1 << 16))
        proc = subprocess.run([program_path(bin_dir, "boxgrid"), "-", "out.tab", "/2"],
                              cwd=folder.work, env=folder.env(), input=BIG_TABLE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit,
                              timeout=60)
        assert proc.returncode == 1, proc.stdout[-300:]
        last = proc.stdout.splitlines()[-1].decode()
        pattern = r"Cannot write %s/boxgrid-\w{6}: File too large" % re.escape(folder.tmp)
        assert re.fullmatch(pattern, last), last
        assert b"Done." not in proc.stdout
        assert not folder.scratch_left() and not os.path.exists(folder.path("out.tab"))
    finally:
        folder.remove()


def test_standard_output_that_is_the_input_is_refused(bin_dir):
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        args = [name, "-"] + (["/2"] if program == "boxgrid" else [])
        folder = Folder()
        try:
            folder.write(name, data)
            with open(folder.path(name), "ab") as same:
                proc = run(bin_dir, program, args, folder, stdout=same)
            assert proc.returncode == (255 if program == "boxgrid" else 0), program
            assert SAME_FILE in proc.stderr, proc.stderr[-400:]
            assert folder.read(name) == data and not folder.scratch_left(), program
        finally:
            folder.remove()


def test_table_into_a_closed_pipe(bin_dir):
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        args = [name, "-"] + (["/2"] if program == "boxgrid" else [])
        folder = Folder()
        try:
            folder.write(name, data)
            reader, writer = os.pipe()
            os.close(reader)
            try:
                proc = run(bin_dir, program, args, folder, stdout=writer)
            finally:
                os.close(writer)
            assert proc.returncode == 1, program
            assert proc.stderr.endswith(b"\nCannot write standard output: Broken pipe\n"), \
                proc.stderr[-300:]
            assert not folder.scratch_left(), program
        finally:
            folder.remove()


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
                assert b"\xc9\xcd" in shown, shown[:300]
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
