"""Pseudo-terminal runs of the formatter's syntax help: the pauses between its pages."""
import os
import time
import shutil
import tempfile

from ptyrun import PtyRun

PAUSE = b"-- more -- -- press any key, Esc to abort"
PAGE_ONE_END = b"(R=right, L=left, C=center); initially defaults to /ALIGNN=R"
PAGE_TWO_START = b"/ALIGNS=c specifies"
PAGE_TWO_END = b"/?&H gives you help with hexadecimal and decimal codes"


def start_help(bin_dir, work):
    """Starts the help on a terminal and waits for its first pause."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "TERM": "xterm",
           "LC_ALL": "C.UTF-8"}
    run = PtyRun([os.path.join(bin_dir, "boxgrid"), "/?"], cwd=work, env=env)
    assert run.wait_for(PAUSE), run.output[-2000:]
    return run


def run_help(bin_dir, key):
    """Shows the help on a terminal, types `key` at its pause; returns the run and its status."""
    work = tempfile.mkdtemp(prefix="pty-options-")
    try:
        run = start_help(bin_dir, work)
        # The first page is complete and the run waits: the second page has not come yet.
        run.read_for(0.3)
        assert PAGE_ONE_END in run.output, run.output[-2000:]
        assert PAGE_TWO_START not in run.output, run.output[-2000:]
        run.send(key)
        return run, run.exit_code()
    finally:
        shutil.rmtree(work, ignore_errors=True)


PAGE_THREE_START = b"/UTF8 says input and output are UTF-8 text"


def test_help_pause_key_shows_the_second_and_third_pages(bin_dir):
    work = tempfile.mkdtemp(prefix="pty-options-")
    try:
        run = start_help(bin_dir, work)
        run.send(b" ")
        end = time.time() + 10
        while run.output.count(PAUSE) < 2 and time.time() < end:
            run.read_for(0.05)
        assert run.output.count(PAUSE) == 2, run.output[-2000:]
        # The second page is complete and the run waits: the third has not come yet.
        run.read_for(0.3)
        after = run.output[run.output.index(PAUSE):]
        assert PAGE_TWO_START in after and PAGE_TWO_END in after, after[-2000:]
        assert PAGE_THREE_START not in run.output, run.output[-2000:]
        run.send(b" ")
        code = run.exit_code()
        assert code == 255, (code, run.output[-2000:])
        assert PAGE_THREE_START in run.output, run.output[-2000:]
        assert b"Escape pressed." not in run.output
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_help_pause_escape_aborts_with_status_0(bin_dir):
    run, code = run_help(bin_dir, b"\x1b")
    assert code == 0, (code, run.output[-2000:])
    assert b"Escape pressed.  Aborting..." in run.output, run.output[-2000:]
    assert PAGE_TWO_START not in run.output, run.output[-2000:]
