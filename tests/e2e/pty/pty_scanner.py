"""Pseudo-terminal runs of the formatter's table scan: Escape stops a long scan."""
import os
import shutil
import tempfile

from ptyrun import PtyRun


def test_escape_during_long_scan_ends_with_253_and_leaves_no_store(bin_dir):
    work = tempfile.mkdtemp(prefix="pty-scanner-")
    tmp = os.path.join(work, "tmp")
    os.mkdir(tmp)
    try:
        # A million rows: far more than the run gets through before the key arrives.
        with open(os.path.join(work, "big.txt"), "w") as f:
            f.write("<TABLE>\n")
            row = "<TR><TD>row %d<TD>some text in the second column\n"
            f.writelines(row % i for i in range(1000000))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "TERM": "xterm",
               "LC_ALL": "C.UTF-8", "TMPDIR": tmp}
        run = PtyRun([os.path.join(bin_dir, "boxgrid"), "big.txt"], cwd=work, env=env)
        # The settings echo ends option parsing; the scan follows at once.
        assert run.wait_for(b"/RULE=", 20), run.output[-2000:]
        run.send(b"\x1b")
        code = run.exit_code(120)
        assert code == 253, (code, run.output[-2000:])
        assert b"Escape pressed.  Aborting..." in run.output, run.output[-2000:]
        assert b"Done." not in run.output, run.output[-2000:]
        left = [n for n in os.listdir(tmp) if n.startswith("boxgrid-")]
        assert not left, left
    finally:
        shutil.rmtree(work)
