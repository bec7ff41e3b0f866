#!/usr/bin/env python3
"""Writes the seed of fuzz_font_face: the smallest TrueType font FreeType
accepts with one real glyph (a triangle) mapped from "A" and U+3042, plus a
post table with underline metrics. Usage: make_tiny_font.py OUTPUT"""
import struct
import sys


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font():
    triangle = struct.pack(">hhhhh", 1, 100, 0, 900, 700)      # one contour, box
    triangle += struct.pack(">HH", 2, 0)                          # last point 2, no instructions
    triangle += bytes([0x01, 0x01, 0x01])                         # three on-curve points, 2-byte coordinates
    triangle += struct.pack(">hhh", 100, 400, 400)                # x deltas
    triangle += struct.pack(">hhh", 0, 700, -700)                 # y deltas
    triangle += b"\0" * (-len(triangle) % 4)
    segments = [(0x41, 0x41, 1 - 0x41), (0x3042, 0x3042, 1 - 0x3042), (0xFFFF, 0xFFFF, 1)]
    cmap4 = struct.pack(">HHHH", 6, 4, 1, 2)
    cmap4 += b"".join(struct.pack(">H", end) for _, end, _ in segments) + b"\0\0"
    cmap4 += b"".join(struct.pack(">H", start) for start, _, _ in segments)
    cmap4 += b"".join(struct.pack(">h", delta if delta < 0x8000 else delta - 0x10000) for *_, delta in segments)
    cmap4 += b"\0\0" * len(segments)
    cmap4 = struct.pack(">HHH", 4, 6 + len(cmap4), 0) + cmap4
    tables = {
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12) + cmap4,
        b"glyf": triangle,
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, 0, 900, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhh" "Hhhh" "hhh" "hhhh" "hH", 0x10000, 800, -200, 0, 1000, 0, 0, 900,
                             1, 0, 0, 0, 0, 0, 0, 0, 2),
        b"hmtx": struct.pack(">HhHh", 500, 0, 1000, 100),
        b"loca": struct.pack(">HHH", 0, 0, len(triangle) // 2),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 2, 3, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    count = len(tables)
    out = struct.pack(">IHHHH", 0x10000, count, 128, 3, count * 16 - 128)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(font())
