"""Pseudo-terminal runs of the formatter's syntax help: the pause between its two pages."""
import os
import shutil
import tempfile

from ptyrun import PtyRun

PAUSE = b"-- more -- -- press any key, Esc to abort"
PAGE_ONE_END = b"(R=right, L=left, C=center); initially defaults to /ALIGNN=R"
PAGE_TWO_START = b"/ALIGNS=c specifies"
PAGE_TWO_END = b"/?&H gives you help with hexadecimal and decimal codes"


def run_help(bin_dir, key):
    """Shows the help on a terminal, types `key` at its pause; returns the run and its status."""
    work = tempfile.mkdtemp(prefix="pty-options-")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "TERM": "xterm",
               "LC_ALL": "C.UTF-8"}
        run = PtyRun([os.path.join(bin_dir, "boxgrid"), "/?"], cwd=work, env=env)
        assert run.wait_for(PAUSE), run.output[-2000:]
        # The first page is complete and the run waits: the second page has not come yet.
        run.read_for(0.3)
        assert PAGE_ONE_END in run.output, run.output[-2000:]
        assert PAGE_TWO_START not in run.output, run.output[-2000:]
        run.send(key)
        return run, run.exit_code()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_help_pause_key_shows_the_second_page(bin_dir):
    run, code = run_help(bin_dir, b" ")
    assert code == 255, (code, run.output[-2000:])
    after = run.output[run.output.index(PAUSE):]
    assert PAGE_TWO_START in after and PAGE_TWO_END in after, after[-2000:]
    assert b"Escape pressed." not in run.output


def test_help_pause_escape_aborts_with_status_0(bin_dir):
    run, code = run_help(bin_dir, b"\x1b")
    assert code == 0, (code, run.output[-2000:])
    assert b"Escape pressed.  Aborting..." in run.output, run.output[-2000:]
    assert PAGE_TWO_START not in run.output, run.output[-2000:]
