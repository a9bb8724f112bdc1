#!/usr/bin/env python3
"""Writes the formatter's logo block (SIGLOGO.ADD): three 8x16 glyphs under the codes
DDh, DEh and E0h that, side by side, draw a small ruled table with a shaded heading, and
the text: a blank, the three codes, a blank.

Usage: make_logo.py [OUTPUT]   (default: SIGLOGO.ADD beside this script)
"""
import os
import struct
import sys

# One string per scan line, top first; "#" is a lit pixel, the leftmost one the top bit.
GLYPHS = [
    (0xDD, [
        "........",
        "........",
        "########",
        "########",
        "########",
        "########",
        "#.......",
        "#.####..",
        "#.......",
        "########",
        "#.......",
        "#.###...",
        "#.......",
        "########",
        "........",
        "........",
    ]),
    (0xDE, [
        "........",
        "........",
        "########",
        "########",
        "########",
        "########",
        "#.......",
        "#.##.#..",
        "#.......",
        "########",
        "#.......",
        "#.#.##..",
        "#.......",
        "########",
        "........",
        "........",
    ]),
    (0xE0, [
        "........",
        "........",
        "########",
        "########",
        "########",
        "########",
        "#......#",
        "#...##.#",
        "#......#",
        "########",
        "#......#",
        "#..###.#",
        "#......#",
        "########",
        "........",
        "........",
    ]),
]


def block():
    entries = b""
    for code, lines in GLYPHS:
        assert len(lines) == 16 and all(len(line) == 8 for line in lines)
        entries += bytes([code]) + bytes(int(line.replace("#", "1").replace(".", "0"), 2)
                                         for line in lines)
    text = b" " + bytes(code for code, _ in GLYPHS) + b" "
    length = 4 + 2 + len(entries) + len(text)
    return struct.pack("<IBB", length, len(text), len(GLYPHS)) + entries + text


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "SIGLOGO.ADD")
    data = block()
    assert len(data) == 62
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
