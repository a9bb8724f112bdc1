"""Pseudo-terminal runs of the formatter's help screens: the code table and the logo."""
import os
import shutil
import subprocess
import tempfile
import time

from ptyrun import PtyRun

INTRO_END = b"this program either by &H3D or \\061."
FIRST_PAUSE = b"--more--  The three-part table follows -- press any key, Esc to abort"
PAGE_PAUSE = b"--more--  -- press any key, Esc to abort"
ERASE = b"\r\x1b[K"
TOP_LINE = "\u250c" + "\u2500" * 13 + "\u252c"  # 218, 196..., 194 as UTF-8
LAST_NOTE = b"  Invisible space      \\255  &HFF"
LOGO_UTF8 = " \u258c\u2590\u03b1 ".encode()  # the block's text: blank, DDh, DEh, E0h, blank


def env_for(home, locale="C.UTF-8"):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm",
            "LC_ALL": locale}


def run_in_temp(argv, locale="C.UTF-8"):
    work = tempfile.mkdtemp(prefix="pty-console-")
    return work, PtyRun(argv, cwd=work, env=env_for(work, locale))


def expect(run, text, what, count=1, timeout=10):
    """Reads until `text` has been shown `count` times."""
    end = time.time() + timeout
    while run.output.count(text) < count and time.time() < end:
        run.read_for(0.05)
    assert run.output.count(text) >= count, "%s not shown; output:\n%r" % (
        what, run.output[-3000:])


def test_code_table_pages_wait_for_keys(bin_dir):
    work, run = run_in_temp([os.path.join(bin_dir, "boxgrid"), "/?&H"])
    try:
        expect(run, FIRST_PAUSE, "first pause")
        intro = run.output.find(INTRO_END)
        assert 0 <= intro < run.output.find(FIRST_PAUSE), run.output
        run.read_for(0.3)
        assert TOP_LINE.encode() not in run.output, "went on without a key"
        seen = run.output.find(FIRST_PAUSE) + len(FIRST_PAUSE)
        for page in range(3):
            run.send(b" ")
            expect(run, PAGE_PAUSE, "pause after page %d" % page, page + 1)
            end = run.output.rfind(PAGE_PAUSE)
            shown = run.output[seen:end]
            # The screen was cleared, the heading lines printed, then the rows painted in
            # place at rows 4-23 with the cursor saved and restored, the prompt on row 24.
            assert shown.startswith(b"\x1b[0m" + ERASE + b"\x1b[2J\x1b[H"), shown[:200]
            top = shown.find(TOP_LINE.encode())
            assert top >= 0, shown[:300]
            at = top
            for row in range(4, 24):
                move = b"\x1b7\x1b[%d;1H\xe2\x94\x82" % row
                nxt = shown.find(move, at)
                assert nxt > at, "row %d of page %d: %r" % (row, page, shown[at:at + 300])
                at = nxt
            assert shown.count(b"\x1b7") == 20 and shown.count(b"\x1b8") == 20, shown
            assert shown.find(b"\x1b[24;1H", at) > at, shown[at:]
            first_code = 100 * page
            assert (" \\%03d &H%02X " % (first_code, first_code)).encode() in shown, shown
            if page == 2:
                assert b" \\219 &HDB \xe2\x96\x88 \xe2\x94\x82 \\239 &HEF \xe2\x88\xa9 " \
                       b"\xe2\x94\x82" + b" " * 13 + b"\xe2\x94\x82" in shown, shown
            run.read_for(0.2)
            assert run.output.count(PAGE_PAUSE) == page + 1, "went on without a key"
            seen = end + len(PAGE_PAUSE)
        run.send(b"x")
        expect(run, LAST_NOTE, "note")
        assert b"Note:  Special codes:" in run.output[seen:]
        assert run.exit_code() == 255
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_code_table_escape_at_first_pause_ends_with_status_0(bin_dir):
    work, run = run_in_temp([os.path.join(bin_dir, "boxgrid"), "/?&H"])
    try:
        expect(run, FIRST_PAUSE, "first pause")
        run.send(b"\x1b")
        assert run.exit_code() == 0
        tail = run.output[run.output.find(FIRST_PAUSE):]
        assert ERASE + b"Escape pressed.  Aborting..." in tail, tail
        assert TOP_LINE.encode() not in run.output and b"Note:" not in run.output
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_code_table_redirected_paints_rows_on_the_terminal_only(bin_dir):
    work = tempfile.mkdtemp(prefix="pty-console-")
    try:
        out = os.path.join(work, "out.txt")
        run = PtyRun(["/bin/sh", "-c", 'exec "$0" "/?&H" > "$1"',
                      os.path.join(bin_dir, "boxgrid"), out], cwd=work, env=env_for(work))
        assert run.exit_code() == 255
        with open(out, "rb") as f:
            text = f.read()
        assert b"\x1b" not in text, text
        assert INTRO_END + b"\n\n" in text
        top = b"\xda" + b"\xc4" * 13 + (b"\xc2" + b"\xc4" * 13) * 4 + b"\xbf\n"
        titles = (b"\xb3 dec  hex ch ") * 5 + b"\xb3\n"
        rule = b"\xc3" + b"\xc4" * 13 + (b"\xc5" + b"\xc4" * 13) * 4 + b"\xb4\n"
        assert text.count(top + titles + rule) == 3, text
        assert b"&H3D = " not in text and b"-- press any key" not in text
        assert text.endswith(LAST_NOTE + b"\n"), text[-200:]
        # The rows went to the terminal, in place, as glyphs.
        for row in range(4, 24):
            assert run.output.count(b"\x1b[%d;1H" % row) == 3, (row, run.output[:500])
        assert b" \\061 &H3D = " in run.output
    finally:
        shutil.rmtree(work, ignore_errors=True)


def syntax_help(bin_dir, locale, program=None):
    work = tempfile.mkdtemp(prefix="pty-console-")
    try:
        if program is None:
            program = os.path.join(bin_dir, "boxgrid")
        else:
            program = program(work)
        run = PtyRun([program, "/?"], cwd=work, env=env_for(work, locale))
        expect(run, b"Command syntax:", "notice line")
        expect(run, b"-- more -- -- press any key", "help pause")
        run.send(b" ")
        expect(run, b"-- more -- -- press any key", "second help pause", 2)
        run.send(b" ")
        assert run.exit_code() == 255
        return run.output
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_syntax_help_shows_the_logo_on_a_terminal(bin_dir):
    shown = syntax_help(bin_dir, "C.UTF-8")
    assert b"BOXGRID table formatter" + LOGO_UTF8 + b"  Command syntax:" in shown, shown[:800]
    shown = syntax_help(bin_dir, "C")
    assert b"BOXGRID table formatter \xdd\xde\xe0   Command syntax:" in shown, shown[:800]


def test_the_logo_travels_with_the_program(bin_dir):
    # A copy of the program alone, without SIGLOGO.ADD beside it, still shows the logo.
    def lone_copy(work):
        folder = os.path.join(work, "alone")
        os.makedirs(folder)
        return shutil.copy(os.path.join(bin_dir, "boxgrid"), folder)

    shown = syntax_help(bin_dir, "C.UTF-8", lone_copy)
    assert b"BOXGRID table formatter" + LOGO_UTF8 + b"  Command syntax:" in shown, shown[:800]


def test_syntax_help_redirected_has_no_logo(bin_dir):
    with tempfile.TemporaryDirectory(prefix="pty-console-") as work:
        result = subprocess.run([os.path.join(bin_dir, "boxgrid"), "/?"], cwd=work,
                                env=env_for(work), stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL)
        assert result.returncode == 255
        assert b"BOXGRID table formatter  Command syntax:" in result.stdout, result.stdout[:800]
