#!/usr/bin/env python3
"""Installs the build into a DESTDIR with `cmake --install` and checks the installed tree:
its files, boxgrid's logo block, runs of both installed programs, the completion."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from installed_tree import check_logo_block, expected_files, files_under

PREFIX = "/usr/local"

# fruit.txt laid out by `boxgrid fruit.txt /2 /WIDTH=20`.
FRUIT = b"Fruit\nPrice\nApple\n1.20\n"
FRUIT_TABLE = "\r\n".join([
    "╔═══════╦══════════╗",
    "║ Fruit ║ Price    ║",
    "╠═══════╬══════════╣",
    "║ Apple ║     1.20 ║",
    "╚═══════╩══════════╝",
    "",
]).encode("cp437")


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120, **kwargs)


def check_runs(bin_dir, source, scratch):
    """Both installed programs do a whole run from their installed place."""
    work = os.path.join(scratch, "work")
    tmp = os.path.join(scratch, "tmp")
    os.makedirs(work)
    os.makedirs(tmp)
    env = {k: v for k, v in os.environ.items() if k not in ("BOXGRID", "OQ")}
    env["TMPDIR"] = tmp
    with open(os.path.join(work, "fruit.txt"), "wb") as f:
        f.write(FRUIT)
    result = run([os.path.join(bin_dir, "boxgrid"), "fruit.txt", "/2", "/WIDTH=20"], cwd=work,
                 env=env)
    assert result.returncode == 0, result
    with open(os.path.join(work, "fruit.TAB"), "rb") as f:
        assert f.read() == FRUIT_TABLE
    case = os.path.join(source, "tests", "e2e", "cases", "ext-wrapped-cells")
    shutil.copy(os.path.join(case, "in", "Tables.wp"), work)
    result = run([os.path.join(bin_dir, "cellpull"), "Tables.wp", "/width=10"], cwd=work, env=env)
    assert result.returncode == 0, result
    with open(os.path.join(work, "Tables.TST"), "rb") as got, \
            open(os.path.join(case, "expected", "files", "Tables.TST"), "rb") as want:
        assert got.read() == want.read()
    assert os.listdir(tmp) == [], "scratch store left behind"


def check_logo_shown(bin_dir, source, scratch):
    """The installed boxgrid, with no SIGLOGO.ADD beside it, shows the logo on a terminal."""
    sys.path.insert(0, os.path.join(source, "tests", "e2e"))
    from ptyrun import PtyRun
    env = {"PATH": "/usr/bin:/bin", "HOME": scratch, "TERM": "xterm", "LANG": "C.UTF-8",
           "LC_ALL": "C.UTF-8", "TMPDIR": scratch}
    shown = PtyRun([os.path.join(bin_dir, "boxgrid"), "/?"], cwd=scratch, env=env)
    logo = " \u258c\u2590\u03b1 ".encode()  # the block's text: blank, DDh, DEh, E0h, blank
    try:
        assert shown.wait_for(b"BOXGRID table formatter" + logo + b"  Command syntax:"), \
            shown.output[:800]
    finally:
        shown.kill(9)
        shown.wait()


def check_completion(prefix, scratch):
    """The installed completion completes options, long options, their values, files."""
    completions = os.path.join(prefix, "share", "bash-completion", "completions")
    cases = [
        ("boxgrid --bor", ["--border="]),
        ("boxgrid --border=S", ["S", "SV"]),
        ("boxgrid /wid", ["/width=", "/wid="]),
        ("boxgrid fru", ["fruit.txt"]),
        ("boxgrid --init=fr", ["fruit.txt"]),
        ("boxgrid -- --", []),
        ("cellpull --no-w", ["--no-wrap"]),
    ]
    open(os.path.join(scratch, "fruit.txt"), "wb").close()
    for line, want in cases:
        program = line.split()[0]
        script = (
            'source "$1"\n'
            'COMP_LINE=$2 COMP_POINT=${#2}\n'
            'read -ra COMP_WORDS <<<"$2"\n'
            'COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n'
            '_boxgrid_complete "${COMP_WORDS[0]}"\n'
            '((${#COMPREPLY[@]} == 0)) || printf "%s\\n" "${COMPREPLY[@]}"\n')
        result = run(["bash", "--norc", "-c", script, "bash", os.path.join(completions, program),
                      line], cwd=scratch)
        got = result.stdout.decode().split("\n")[:-1]
        assert got == want, (line, got, result.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="install-") as scratch:
        root = os.path.join(scratch, "root")
        env = dict(os.environ, DESTDIR=root)
        result = run([args.cmake, "--install", args.build, "--prefix", PREFIX], env=env)
        assert result.returncode == 0, result
        prefix = root + PREFIX
        assert files_under(root) == {os.path.join(PREFIX[1:], f)
                                     for f in expected_files(args.source)}, files_under(root)
        bin_dir = os.path.join(prefix, "bin")
        for program in ("boxgrid", "cellpull"):
            assert os.access(os.path.join(bin_dir, program), os.X_OK), program
        check_logo_block(os.path.join(bin_dir, "boxgrid"), args.source)
        for page in ("boxgrid.1", "cellpull.1"):
            with open(os.path.join(prefix, "share", "man", "man1", page), "rb") as got, \
                    open(os.path.join(args.source, "man", page), "rb") as want:
                assert got.read() == want.read(), page
        check_runs(bin_dir, args.source, os.path.join(scratch, "runs"))
        check_logo_shown(bin_dir, args.source, scratch)
        check_completion(prefix, scratch)
    print("installed tree checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
