#!/usr/bin/env python3
"""Writes Fs5.pal, the program's own 768-byte palette (256 entries of red, green, blue) for
textures made of palette indexes (R8). Made here from simple rules; it is not the
simulator's palette, which cannot be copied: textures that need that one show in these
colours unless the user puts the simulator's own Fs5.pal in the program folder.

Entries: 0-15 sixteen base colours (0 black, 15 white), 16-231 a 6 x 6 x 6 colour cube,
232-255 twenty-four greys. Usage: make_fs5_pal.py [OUT]  (default: Fs5.pal beside this file)"""
import os
import sys

BASE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]


def entries():
    out = list(BASE)
    levels = [0, 51, 102, 153, 204, 255]
    out += [(r, g, b) for r in levels for g in levels for b in levels]
    out += [(8 + 10 * k,) * 3 for k in range(24)]
    assert len(out) == 256
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Fs5.pal")
    data = bytes(c for rgb in entries() for c in rgb)
    assert len(data) == 768
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
