"""Faults from outside, for both programs: a full disk, outputs that cannot be created, a
scratch folder that cannot be used, inputs that are no regular files, input and output one
file through a link, signals in the middle of a run, closed standard descriptors and a
standard output whose reader has gone; and on streams: a FIFO that never gets a writer,
signals and refused writes while boxgrid copies its input aside, standard output that is
the input, a table into a closed pipe.  Each run must end with the message and status that
the platform rules give, leave no scratch store behind and leave its input as it was.

Run as a script with --child, this file is the small parent that the signal tests start on a
pseudo-terminal: it runs the program in the terminal's foreground and reports how it ended.
"""
import fcntl
import json
import os
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from ptyrun import PtyRun  # noqa: E402

CELL_START = b"\x00\x00\x00\x20\x0f\x00\x00\xdc"
TABLE_INPUT = b"".join(b"cell %d of the table\n" % i for i in range(12))
DOCUMENT = b"header" + b"".join(CELL_START + b"cell %d\xdc" % i for i in range(12))
SAME_FILE = b"Input file and output file are the same.  Rejected request.\n"
BROKEN_PIPE = b"Cannot write standard output: Broken pipe\n"


class Folder:
    """A private work folder, a private TMPDIR beside it, and the files put there."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="faults-")
        self.work = os.path.join(self.root, "work")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.work)
        os.makedirs(self.tmp)

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("BOXGRID", "OQ")}
        env["TMPDIR"] = self.tmp
        env.update(extra)
        return env

    def scratch_left(self):
        return [n for n in os.listdir(self.tmp) if n.startswith("boxgrid-")]

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run(bin_dir, program, args, folder, env=None, stdout=subprocess.PIPE, preexec_fn=None,
        timeout=60):
    return subprocess.run([os.path.abspath(os.path.join(bin_dir, program))] + args, cwd=folder.work,
                          env=env or folder.env(), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, preexec_fn=preexec_fn, timeout=timeout)


def input_for(program):
    return ("in.txt", TABLE_INPUT) if program == "boxgrid" else ("in.doc", DOCUMENT)


def check_ending(proc, status, last_line, folder, label):
    """The run ended with `status` and its standard output with the line `last_line`."""
    assert proc.returncode == status, "%s: status %d, expected %d\n%r\n%r" % (
        label, proc.returncode, status, proc.stdout[-600:], proc.stderr[-600:])
    assert proc.stdout.endswith(last_line), "%s: output ends %r, expected %r" % (
        label, proc.stdout[-300:], last_line)
    assert b"Done." not in proc.stdout and b"Cells written" not in proc.stdout, label
    assert not folder.scratch_left(), "%s: scratch store left: %r" % (label, folder.scratch_left())


def test_refused_outputs(bin_dir):
    """Outputs the platform refuses: a full disk, a missing folder, a directory."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        options = ["/2"] if program == "boxgrid" else []
        cases = [
            # output name, how to prepare it, reported line (NAME as "Outfile:"/"Writing:")
            ("full.out", lambda f: os.symlink("/dev/full", f.path("full.out")),
             "Cannot write %s/full.out: No space left on device\n"),
            ("nodir/x.out", lambda f: None,
             "Cannot create %s/nodir/x.out: No such file or directory\n"),
            ("d", lambda f: os.mkdir(f.path("d")), "Cannot create %s/d/*: Is a directory\n"),
        ]
        for output, prepare, line in cases:
            folder = Folder()
            try:
                folder.write(name, data)
                prepare(folder)
                label = "%s %s" % (program, output)
                proc = run(bin_dir, program, [name, output] + options, folder)
                check_ending(proc, 1, (line % folder.work).encode(), folder, label)
                assert folder.read(name) == data, label + ": input changed"
                assert os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode)
                if output == "d":
                    assert os.listdir(folder.path("d")) == [], label + ": created in the folder"
                assert not os.path.exists(folder.path("nodir")), label
            finally:
                folder.remove()


def test_unusable_scratch_folder(bin_dir):
    """A TMPDIR that does not exist or is a regular file: the store cannot be created, and
    that is found before the output is created.  The extractor keeps no store."""
    for kind in ("missing", "file"):
        folder = Folder()
        try:
            folder.write("in.txt", TABLE_INPUT)
            tmpdir = os.path.join(folder.root, "gone") if kind == "missing" else folder.write(
                "plain", b"not a folder")
            reason = "No such file or directory" if kind == "missing" else "Not a directory"
            proc = run(bin_dir, "boxgrid", ["in.txt", "/2"], folder, env=folder.env(TMPDIR=tmpdir))
            check_ending(proc, 1, ("Cannot create %s: %s\n" % (tmpdir, reason)).encode(), folder,
                         "TMPDIR " + kind)
            assert not os.path.exists(folder.path("in.TAB")), "output created without a store"
            assert folder.read("in.txt") == TABLE_INPUT

            folder.write("in.doc", DOCUMENT)
            proc = run(bin_dir, "cellpull", ["in.doc"], folder, env=folder.env(TMPDIR=tmpdir))
            assert proc.returncode == 0 and b"Cells written:  12 " in proc.stdout, proc.stdout
        finally:
            folder.remove()


def test_inputs_that_are_no_files(bin_dir):
    """A directory (directly and through a link) takes the missing-file path and is never
    opened."""
    for program in ("boxgrid", "cellpull"):
        folder = Folder()
        try:
            os.mkdir(folder.path("d"))
            os.symlink("d", folder.path("d.txt"))
            for given in ("d", "d.txt"):
                shown = ("%s/%s/*" % (folder.work, given)).encode()
                label = "%s %s" % (program, given)
                if program == "boxgrid":
                    proc = run(bin_dir, program, [given, "/2"], folder, timeout=20)
                    check_ending(proc, 254, b"InFile:  " + shown + b"  Could not find infile\n",
                                 folder, label)
                else:
                    proc = run(bin_dir, program, [given], folder, timeout=20)
                    check_ending(proc, 0, b"Reading: " + shown + b"\nCould not find " + shown +
                                 b"\n", folder, label)
            assert sorted(os.listdir(folder.work)) == ["d", "d.txt"], os.listdir(folder.work)
        finally:
            folder.remove()


def test_inputs_read_as_they_come(bin_dir):
    """A FIFO, a character device and a link to one are read like a file: the output is the
    one the same bytes in a regular file give, and boxgrid's copy of them is gone after."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        options = ["/2"] if program == "boxgrid" else []
        folder = Folder()
        try:
            folder.write(name, data)
            assert run(bin_dir, program, [name, "ref.out"] + options, folder).returncode == 0
            expected = folder.read("ref.out")
            os.mkfifo(folder.path("fifo"))
            os.symlink("/dev/null", folder.path("null.txt"))
            for given, want in (("fifo", expected), ("/dev/null", b""), ("null.txt", b"")):
                label = "%s %s" % (program, given)
                if given == "fifo":
                    # The writer opens the FIFO once the program waits for one.
                    feeder = subprocess.Popen(["sh", "-c", 'cat "$1" > "$2"', "sh",
                                               folder.path(name), folder.path("fifo")])
                proc = run(bin_dir, program, [given, "out.tab"] + options, folder, timeout=20)
                if given == "fifo":
                    feeder.wait(timeout=20)
                assert proc.returncode == 0, "%s: status %d %r" % (label, proc.returncode,
                                                                   proc.stdout[-300:])
                if want or program == "boxgrid":
                    assert folder.read("out.tab") == want, label + ": output differs"
                    os.remove(folder.path("out.tab"))
                assert not folder.scratch_left(), label + ": scratch files left"
        finally:
            folder.remove()


def test_output_is_input_through_a_link(bin_dir):
    """A symbolic or a hard link to the input as output is refused, the input untouched."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        for link in ("symbolic", "hard"):
            folder = Folder()
            try:
                folder.write(name, data)
                if link == "symbolic":
                    os.symlink(name, folder.path("other"))
                else:
                    os.link(folder.path(name), folder.path("other"))
                args = [name, "other"] + (["/2"] if program == "boxgrid" else [])
                proc = run(bin_dir, program, args, folder)
                label = "%s %s link" % (program, link)
                status = 255 if program == "boxgrid" else 0
                assert proc.returncode == status, "%s: status %d" % (label, proc.returncode)
                assert SAME_FILE in proc.stdout, label + ": " + repr(proc.stdout[-400:])
                assert proc.stdout.index(SAME_FILE) > proc.stdout.index(
                    b"Outfile: " if program == "boxgrid" else b"Writing: "), label
                assert folder.read(name) == data and folder.read("other") == data, label
                assert sorted(os.listdir(folder.work)) == sorted([name, "other"]), label
                assert not folder.scratch_left(), label
            finally:
                folder.remove()


def test_closed_standard_descriptors(bin_dir):
    """With standard input, output or error closed the run works as usual: the output file
    is the one a normal run writes (no message lands in it)."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        output = "in.TAB" if program == "boxgrid" else "in.TST"
        args = [name] + (["/2"] if program == "boxgrid" else [])
        folder = Folder()
        try:
            folder.write(name, data)
            reference = run(bin_dir, program, args, folder)
            assert reference.returncode == 0, reference.stdout
            expected = folder.read(output)
            os.remove(folder.path(output))
            for fd in (0, 1, 2):
                proc = run(bin_dir, program, args, folder,
                           stdout=None if fd == 1 else subprocess.PIPE,
                           preexec_fn=lambda fd=fd: os.close(fd))
                label = "%s with descriptor %d closed" % (program, fd)
                assert proc.returncode == 0, "%s: status %d %r" % (label, proc.returncode,
                                                                   proc.stderr)
                assert folder.read(output) == expected, label + ": output differs"
                if fd != 1:
                    assert proc.stdout == reference.stdout, label
                assert folder.read(name) == data and not folder.scratch_left(), label
                os.remove(folder.path(output))
        finally:
            folder.remove()


def test_standard_output_into_a_closed_pipe(bin_dir):
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        args = [name] + (["/2"] if program == "boxgrid" else [])
        folder = Folder()
        try:
            folder.write(name, data)
            reader, writer = os.pipe()
            os.close(reader)
            try:
                proc = run(bin_dir, program, args, folder, stdout=writer)
            finally:
                os.close(writer)
            label = program + " into a closed pipe"
            assert proc.returncode == 1, "%s: status %d" % (label, proc.returncode)
            assert proc.stderr == BROKEN_PIPE, "%s: %r" % (label, proc.stderr)
            assert folder.read(name) == data and not folder.scratch_left(), label
        finally:
            folder.remove()


BIG_TABLE = b"".join(b"row %d of a long table with words\n" % i for i in range(40000))


def program_path(bin_dir, program):
    return os.path.abspath(os.path.join(bin_dir, program))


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
                files = [os.path.join(folder.tmp, n) for n in folder.scratch_left()]
                return files and os.path.getsize(files[0]) > 0
            wait_for(copying, 20, "the copy")
            assert os.stat(os.path.join(folder.tmp, folder.scratch_left()[0])).st_mode & 0o777 == 0o600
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


def inputs_to_standard_output():
    """For each program: its input written in a new folder and the arguments that send its
    table to standard output; the folder is removed after each."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        folder = Folder()
        try:
            folder.write(name, data)
            yield program, name, data, [name, "-"] + (["/2"] if program == "boxgrid" else []), \
                folder
        finally:
            folder.remove()


def test_standard_output_that_is_the_input_is_refused(bin_dir):
    for program, name, data, args, folder in inputs_to_standard_output():
        with open(folder.path(name), "ab") as same:
            proc = run(bin_dir, program, args, folder, stdout=same)
        assert proc.returncode == (255 if program == "boxgrid" else 0), program
        assert SAME_FILE in proc.stderr, proc.stderr[-400:]
        assert folder.read(name) == data and not folder.scratch_left(), program


def test_table_into_a_closed_pipe(bin_dir):
    for program, _, _, args, folder in inputs_to_standard_output():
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


def test_closed_standard_streams_named_as_files(bin_dir):
    """"-" on a descriptor closed at start (reopened on /dev/null) is an I/O failure, not
    a table lost without a word or an empty input taken for a real one."""
    for program in ("boxgrid", "cellpull"):
        name, data = input_for(program)
        options = ["/2"] if program == "boxgrid" else []
        for fd, args, line in (
                (1, [name, "-"], b"Cannot write standard output: Bad file descriptor\n"),
                (0, ["-", "out.tab"], b"Cannot read standard input: Bad file descriptor\n")):
            folder = Folder()
            try:
                folder.write(name, data)
                proc = run(bin_dir, program, args + options, folder,
                           stdout=None if fd == 1 else subprocess.PIPE,
                           preexec_fn=lambda fd=fd: os.close(fd))
                label = "%s with descriptor %d closed" % (program, fd)
                shown = proc.stderr if fd == 1 else proc.stdout
                assert proc.returncode == 1, "%s: status %d" % (label, proc.returncode)
                assert shown.endswith(line), "%s: %r" % (label, shown[-300:])
                assert sorted(os.listdir(folder.work)) == [name], label
                assert not folder.scratch_left(), label
            finally:
                folder.remove()


def child_main(argv):
    """The parent on the pseudo-terminal: runs argv[1:] in the foreground and writes, into
    the file argv[0], the program's pid and terminal, then how it ended and the terminal
    settings before and after."""
    report = argv[0]
    before = termios.tcgetattr(0)
    pid = os.fork()
    if pid == 0:
        try:
            os.execv(argv[1], argv[1:])
        finally:
            os._exit(127)
    write_json(report + ".pid", {"pid": pid, "tty": os.ttyname(0)})
    _, status = os.waitpid(pid, 0)
    after = termios.tcgetattr(0)
    write_json(report, {"status": status, "before": before[:6], "after": after[:6]})
    return 0


def write_json(path, value):
    """Writes `value` so that a reader never sees half of it."""
    with open(path + ".part", "w") as f:
        json.dump(value, f)
    os.rename(path + ".part", path)


def pending(fd):
    """Bytes waiting in the pipe behind `fd`."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wait_for(condition, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def test_signals_in_the_middle_of_a_run(bin_dir):
    """SIGINT, SIGTERM and SIGHUP while the program is writing its output (held up by a FIFO
    that nobody reads): the process ends by that signal, the terminal mode it changed is
    put back, no scratch store is left and the input is unchanged."""
    big_table = b"".join(b"row %d of a long table with words\n" % i for i in range(20000))
    big_document = b"".join(CELL_START + b"cell number %d\xdc" % i for i in range(20000))
    for program in ("boxgrid", "cellpull"):
        name, data = ("in.txt", big_table) if program == "boxgrid" else ("in.doc", big_document)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            folder = Folder()
            label = "%s %s" % (program, signal.Signals(sig).name)
            reader = slave = session = None
            try:
                folder.write(name, data)
                os.mkfifo(folder.path("out.fifo"))
                reader = os.open(folder.path("out.fifo"), os.O_RDONLY | os.O_NONBLOCK)
                report = os.path.join(folder.root, "report")
                args = [name, "out.fifo"] + (["/2"] if program == "boxgrid" else [])
                session = PtyRun([sys.executable, os.path.abspath(__file__), "--child", report,
                                  os.path.abspath(os.path.join(bin_dir, program))] + args,
                                 cwd=folder.work, env=folder.env())
                wait_for(lambda: os.path.exists(report + ".pid"), 20, label + " start")
                with open(report + ".pid") as f:
                    started = json.load(f)
                slave = os.open(started["tty"], os.O_RDWR | os.O_NOCTTY)
                # The program is in the middle of its output once the FIFO stops filling.
                filled = []

                def stalled():
                    session.read_for(0.05)
                    filled.append(pending(reader))
                    return len(filled) > 5 and filled[-1] > 0 and filled[-1] == filled[-5]
                wait_for(stalled, 30, label + " output")
                if program == "boxgrid":
                    assert folder.scratch_left(), label + ": no scratch store while running"
                    lflag = termios.tcgetattr(slave)[3]
                    assert not lflag & (termios.ICANON | termios.ECHO), label + ": mode not set"
                os.kill(started["pid"], sig)
                assert session.exit_code(timeout=30) == 0, label + ": parent failed"
                with open(report) as f:
                    ended = json.load(f)
                status = ended["status"]
                assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, \
                    "%s: wait status %r" % (label, status)
                assert ended["after"] == ended["before"], label + ": terminal mode not restored"
                assert not folder.scratch_left(), label + ": scratch store left"
                assert folder.read(name) == data, label + ": input changed"
            finally:
                for fd in (reader, slave):
                    if fd is not None:
                        os.close(fd)
                if session is not None and session.status is None:
                    session.kill(signal.SIGKILL)
                    session.wait()
                folder.remove()


if __name__ == "__main__" and len(sys.argv) > 2 and sys.argv[1] == "--child":
    sys.exit(child_main(sys.argv[2:]))
