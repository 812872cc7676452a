#!/usr/bin/env python3
"""Small seed files for the imaging fuzzers: one file per row of the texture table, R8
streams, DXT containers and map bitmaps. Usage: make_seeds.py OUT_DIR"""
import os
import struct
import sys


def bmp(width, height, bits, comp=0, off=None, extra=b"", pixels=b"", clr_used=0):
    if off is None:
        off = 54 + len(extra)
    comp_value = 0 if isinstance(comp, bytes) else comp
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, comp_value, len(pixels), 2834, 2834, clr_used, 0)
    if isinstance(comp, bytes):
        info = info[:16] + comp + info[20:]
    body = info + extra
    head = b"BM" + struct.pack("<IHHI", 14 + len(body) + len(pixels), 0, 0, off)
    return head + body + pixels


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def plain(width, height, bits, extra=b"", comp=0, fill=0x5A):
    rows = bytes(((x * 13 + fill) & 0xFF) for x in range(stride(width, bits))) * abs(height)
    return bmp(width, height, bits, comp=comp, extra=extra, pixels=rows)


def tokens_to_bytes(tokens):
    bits = "".join(format(t, "09b") for t in tokens)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def r8_stream():
    toks = []
    for _ in range(516):
        toks += [127, 9]
    toks += [4, 9, 511]
    return tokens_to_bytes(toks)


def main(out):
    table = [(0x40 + i) & 0xFF for i in range(256 * 4)]
    ct = bytes(table)
    fs70 = b"FS70" + bytes(16)
    seeds = {
        "texture": {
            "short": b"BM" + bytes(40),
            "raw_r8": bytes((i * 31) & 0xFF for i in range(65536)),
            "r8_example": bytes([0x20, 0x90, 0xA0, 0x1F, 0xF0]) + bytes(49),
            "r8_full": r8_stream() + bytes(max(0, 54 - len(r8_stream()))),
            "bmp8": plain(5, 3, 8, extra=ct),
            "bmp8_ext": plain(4, 2, 8, extra=ct + fs70),
            "dxt1": bmp(8, 8, 16, comp=b"DXT1", extra=fs70, pixels=bytes(range(32))),
            "dxt3": bmp(4, 4, 16, comp=b"DXT3", extra=fs70, pixels=bytes(range(16))),
            "bmp16": plain(3, 2, 16),
            "bmp16_ext": plain(3, 2, 16, extra=fs70),
            "bmp16_444": plain(2, 2, 16, comp=3, extra=struct.pack("<III", 0xF00, 0xF0, 0xF)),
            "bmp16_565_ext": plain(2, 2, 16, comp=3, extra=struct.pack("<III", 0xF800, 0x7E0, 0x1F) + fs70),
            "bmp24": plain(3, -2, 24),
            "bmp32": plain(2, 2, 32),
            "bmp32_ext": plain(2, 2, 32, extra=fs70),
        },
        "r8": {"example": bytes([0x20, 0x90, 0xA0, 0x1F, 0xF0]), "full": r8_stream()},
        "dxt": {
            "dxt1": bmp(8, 8, 16, comp=b"DXT1", extra=fs70, pixels=bytes(range(32))),
            "dxt3_odd": bmp(5, 3, 16, comp=b"DXT3", extra=fs70, pixels=bytes(range(32))),
        },
        "map_headers": {
            "map8": plain(7, 5, 8, extra=ct) + b"\x03",
            "map24": plain(9, 4, 24) + b"\x02",
            "map24_top_down": plain(5, -6, 24) + b"\x01",
            "map8_few_colours": bmp(3, 2, 8, extra=ct[:16], clr_used=4, pixels=bytes(8)) + b"\x00",
        },
    }
    for target, files in seeds.items():
        d = os.path.join(out, "corpus_" + target)
        os.makedirs(d, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
