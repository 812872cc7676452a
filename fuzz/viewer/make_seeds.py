#!/usr/bin/env python3
"""Writes seed inputs for the analysis fuzzer: ext selector, options byte, file bytes."""
import struct
import sys
from pathlib import Path


def bmp(w, h, bits, comp, offset, extra=b"", data_len=None):
    head = b"BM" + struct.pack("<IHHI", 0, 0, 0, offset)
    head += struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, comp, 0, 2835, 2835, 0, 0)
    body = head + extra
    body = body.ljust(offset, b"\0")
    stride = (w * bits // 8 + 3) // 4 * 4
    body += bytes((i * 37) & 0xFF for i in range(data_len if data_len is not None else stride * abs(h)))
    return body[:2] + struct.pack("<I", len(body)) + body[6:]


masks565 = struct.pack("<III", 0xF800, 0x7E0, 0x1F)
masks4444 = struct.pack("<III", 0xF00, 0xF0, 0xF)
seeds = {
    "bmp8": (0, 0, bmp(4, 3, 8, 0, 1078)),
    "bmp24": (0, 0, bmp(5, -3, 24, 0, 54)),
    "bmp16plain": (0, 0, bmp(3, 2, 16, 0, 74)),
    "bmp16bf66": (0, 0, bmp(3, 2, 16, 3, 66, masks565)),
    "bmp16fs70": (0, 0, bmp(3, -2, 16, 3, 86, masks4444 + b"FS70")),
    "raw": (2, 3, b"\x01\x02\x03"),
    "rawchoose": (3, 1, b""),
    "bmcopy": (6, 0, b"BM" + bytes(40)),
    "gif": (4, 0, b"GIF89a"),
}
out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name, (ext, opts, body) in seeds.items():
    (out / name).write_bytes(bytes([ext, opts]) + body)
