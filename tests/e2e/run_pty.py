#!/usr/bin/env python3
"""Runs every test_* function of the modules in pty/ (pseudo-terminal tests).

Each test takes one argument, the folder of the built programs."""
import importlib.util
import os
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def main():
    bin_dir = sys.argv[1]
    passed = failed = 0
    folder = os.path.join(HERE, "pty")
    for file in sorted(os.listdir(folder)):
        if not (file.startswith("pty_") and file.endswith(".py")):
            continue
        spec = importlib.util.spec_from_file_location(file[:-3], os.path.join(folder, file))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for name in sorted(dir(module)):
            if not name.startswith("test_"):
                continue
            try:
                getattr(module, name)(bin_dir)
                passed += 1
            except Exception:
                failed += 1
                print("FAIL %s.%s" % (file, name))
                traceback.print_exc()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
