#!/usr/bin/env python3
"""Runs the built programs on the fixture folders under cases/ and compares exit status,
standard output and the files left in the working directory, byte for byte.

A case folder holds:
  args             one command-line argument per line (optional; no file: no arguments)
  program          "boxgrid" (default) or "cellpull"
  env              NAME=VALUE lines added to the environment (optional)
  in/              files copied into the working directory before the run (optional)
  input-from       the name of another case whose in/ is used instead (optional), so that
                   runs of one input with other options share it
  stdin            bytes given on standard input through a pipe (optional; else /dev/null)
  expected/status  the exit status
  expected/stdout  standard output
  expected/stderr  standard error (optional; compared only when present)
  expected/files/  every file the working directory must hold afterwards besides in/'s
                   files (which must be unchanged); no other file may appear
In args, env and expected texts, @DIR@ stands for the working directory.  Every run gets
its own empty TMPDIR, which must be empty again afterwards (no scratch store left).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(root):
    out = {}
    for base, _, files in os.walk(root):
        for name in files:
            full = os.path.join(base, name)
            if os.path.islink(full):  # compared by target, never read (it may be a device)
                out[os.path.relpath(full, root)] = b"-> " + os.fsencode(os.readlink(full))
                continue
            out[os.path.relpath(full, root)] = read(full)
    return out


def show(data, limit=2000):
    text = data[:limit].decode("cp437")
    return text + ("..." if len(data) > limit else "")


def run_case(case_dir, bin_dir, update):
    name = os.path.basename(case_dir)
    failures = []
    with tempfile.TemporaryDirectory(prefix="e2e-") as scratch:
        work = os.path.join(scratch, "work")
        tmp = os.path.join(scratch, "tmp")
        os.makedirs(tmp)
        in_dir = os.path.join(case_dir, "in")
        shared = os.path.join(case_dir, "input-from")
        if os.path.isfile(shared):
            with open(shared) as f:
                in_dir = os.path.join(os.path.dirname(case_dir), f.read().strip(), "in")
        if os.path.isdir(in_dir):
            shutil.copytree(in_dir, work, symlinks=True)
        else:
            os.makedirs(work)
        given = tree(work)
        sub = lambda b: b.replace(b"@DIR@", work.encode())
        args = []
        if os.path.exists(os.path.join(case_dir, "args")):
            raw = read(os.path.join(case_dir, "args"))
            args = [sub(a) for a in raw.split(b"\n")]
            if args and args[-1] == b"":
                args.pop()
        program = "boxgrid"
        if os.path.exists(os.path.join(case_dir, "program")):
            program = read(os.path.join(case_dir, "program")).decode().strip()
        env = {k: v for k, v in os.environ.items()
               if k not in ("BOXGRID", "OQ", "XDG_CONFIG_HOME")}
        env["TMPDIR"] = tmp
        env["HOME"] = scratch  # no init file from the user's configuration folder
        if os.path.exists(os.path.join(case_dir, "env")):
            for line in read(os.path.join(case_dir, "env")).split(b"\n"):
                if b"=" in line:
                    k, v = line.split(b"=", 1)
                    env[k.decode()] = sub(v).decode("latin-1")
        exe = os.path.join(os.path.abspath(bin_dir), program)
        stdin_path = os.path.join(case_dir, "stdin")
        feed = {"input": read(stdin_path)} if os.path.exists(stdin_path) else {
            "stdin": subprocess.DEVNULL}
        proc = subprocess.run([exe.encode()] + args, cwd=work, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120, **feed)
        after = tree(work)
        produced = {k: v for k, v in after.items() if k not in given or after[k] != given[k]}
        for k in given:
            if k in after and after[k] != given[k] and not update:
                failures.append("input file %s was changed" % k)
            if k not in after:
                failures.append("input file %s was removed" % k)
        if os.listdir(tmp):
            failures.append("scratch files left in TMPDIR: %s" % os.listdir(tmp))
        exp_dir = os.path.join(case_dir, "expected")
        if update:
            if os.path.isdir(exp_dir):
                shutil.rmtree(exp_dir)
            os.makedirs(os.path.join(exp_dir, "files"))
            with open(os.path.join(exp_dir, "status"), "w") as f:
                f.write("%d\n" % proc.returncode)
            with open(os.path.join(exp_dir, "stdout"), "wb") as f:
                f.write(proc.stdout.replace(work.encode(), b"@DIR@"))
            if proc.stderr or os.path.exists(stdin_path):
                with open(os.path.join(exp_dir, "stderr"), "wb") as f:
                    f.write(proc.stderr.replace(work.encode(), b"@DIR@"))
            for k, v in produced.items():
                target = os.path.join(exp_dir, "files", k)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(v.replace(work.encode(), b"@DIR@"))
            return name, failures
        status = int(read(os.path.join(exp_dir, "status")).decode().strip())
        if proc.returncode != status:
            failures.append("status %d, expected %d" % (proc.returncode, status))
        want_out = sub(read(os.path.join(exp_dir, "stdout")))
        if proc.stdout != want_out:
            failures.append("stdout differs:\n--- got\n%s\n--- expected\n%s\n--- stderr\n%s" %
                            (show(proc.stdout), show(want_out), show(proc.stderr)))
        stderr_path = os.path.join(exp_dir, "stderr")
        if os.path.exists(stderr_path):
            want_err = sub(read(stderr_path))
            if proc.stderr != want_err:
                failures.append("stderr differs:\n--- got\n%s\n--- expected\n%s" %
                                (show(proc.stderr), show(want_err)))
        want_files = {}
        files_dir = os.path.join(exp_dir, "files")
        if os.path.isdir(files_dir):
            want_files = {k: sub(v) for k, v in tree(files_dir).items()}
        for k, v in want_files.items():
            if k not in produced:
                failures.append("file %s was not written" % k)
            elif produced[k] != v:
                failures.append("file %s differs:\n--- got\n%s\n--- expected\n%s" %
                                (k, show(produced[k]), show(v)))
        for k in produced:
            if k not in want_files and k not in given:
                failures.append("unexpected file %s" % k)
    return name, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--cases", required=True, help="folder of the case folders")
    parser.add_argument("--update", action="store_true",
                        help="rewrite expected/ from the actual runs (check every change by hand)")
    parser.add_argument("only", nargs="*", help="case names to run (default: all)")
    opts = parser.parse_args()
    names = sorted(d for d in os.listdir(opts.cases) if os.path.isdir(os.path.join(opts.cases, d)))
    if opts.only:
        names = [n for n in names if n in opts.only]
    passed = failed = 0
    for n in names:
        name, failures = run_case(os.path.join(opts.cases, n), opts.bin, opts.update)
        if failures:
            failed += 1
            print("FAIL %s" % name)
            for f in failures:
                print("  " + f.replace("\n", "\n  "))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
