#!/usr/bin/env python3
"""Builds the Debian package of this build with CPack into a temporary folder and checks
its control fields, its file list (dpkg-deb -c) and boxgrid's logo block inside it."""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

from installed_tree import check_logo_block, expected_files, files_under


def run(argv):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=300)
    assert result.returncode == 0, result
    return result.stdout.decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="package-") as scratch:
        run([args.cpack, "-G", "DEB", "-B", scratch,
             "--config", os.path.join(args.build, "CPackConfig.cmake")])
        debs = glob.glob(os.path.join(scratch, "*.deb"))
        assert len(debs) == 1, debs
        deb = debs[0]
        arch = run(["dpkg", "--print-architecture"]).strip()
        assert os.path.basename(deb) == "boxgrid_%s_%s.deb" % (args.version, arch), deb
        fields = {
            field: run(["dpkg-deb", "-f", deb, field]).strip()
            for field in ("Package", "Version", "Architecture", "Depends", "Maintainer")
        }
        assert fields["Package"] == "boxgrid", fields
        assert fields["Version"] == args.version, fields
        assert fields["Architecture"] == arch, fields
        assert "libc6" in fields["Depends"] and "libstdc++6" in fields["Depends"], fields
        assert fields["Maintainer"], fields
        # Lines of dpkg-deb -c end in the path, "./usr/bin/boxgrid"; directories end in "/".
        listed = {line.split(" ./", 1)[1] for line in run(["dpkg-deb", "-c", deb]).splitlines()}
        files = {path for path in listed if not path.endswith("/")}
        assert files == {"usr/" + f for f in expected_files(args.source)}, sorted(files)
        unpacked = os.path.join(scratch, "unpacked")
        run(["dpkg-deb", "-x", deb, unpacked])
        assert files_under(unpacked) == files
        check_logo_block(os.path.join(unpacked, "usr", "bin", "boxgrid"), args.source)
    print("package checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
