#!/usr/bin/env python3
"""Draws the Plovani logo and writes every icon file the host and its packages use.

Run from anywhere: python3 native/icons/make_icons.py. Only the standard library is used,
so the icons can be made again on any machine; the outputs are committed beside this file.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # supersampling per axis, for smooth edges

BACKGROUND = (0x0F, 0x76, 0x6E)  # deep teal
ACCENT = (0xF5, 0x9E, 0x0B)  # amber plate rim
INK = (0xFF, 0xFF, 0xFF)


def rounded_square(x, y, radius):
    """Inside test for the unit square with rounded corners."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def letter_p(x, y):
    """A bold "P": a stem and a bowl, in unit coordinates."""
    stem = 0.30 <= x <= 0.44 and 0.20 <= y <= 0.80
    bowl_cx, bowl_cy = 0.50, 0.40
    d = ((x - bowl_cx) ** 2 + (y - bowl_cy) ** 2) ** 0.5
    bowl = x >= 0.37 and 0.11 <= d <= 0.20 and y <= 0.60
    top = 0.37 <= x <= 0.50 and 0.20 <= y <= 0.29
    mid = 0.37 <= x <= 0.50 and 0.51 <= y <= 0.60
    return stem or bowl or top or mid


def shade(x, y):
    if not rounded_square(x, y, 0.22):
        return None
    d = ((x - 0.5) ** 2 + (y - 0.5) ** 2) ** 0.5
    if letter_p(x, y):
        return INK
    if 0.38 <= d <= 0.43:
        return ACCENT
    return BACKGROUND


def render(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = SAMPLES * SAMPLES
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // n))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + r for r in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico(images):
    """An icon file whose images are all stored as PNG, in the order given."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(d for _, d in images)


def icns(images):
    body = b"".join(kind + struct.pack(">I", 8 + len(d)) + d for kind, d in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    pngs = {size: png(render(size)) for size in (16, 24, 32, 48, 64, 128, 256, 512)}

    def write(name, data):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

    write("32x32.png", pngs[32])
    write("128x128.png", pngs[128])
    write("128x128@2x.png", pngs[256])
    write("icon.ico", ico([(s, pngs[s]) for s in (32, 16, 24, 48, 64, 256)]))
    write(
        "icon.icns",
        icns(
            [
                (b"ic11", pngs[32]),
                (b"ic12", pngs[64]),
                (b"ic07", pngs[128]),
                (b"ic13", pngs[256]),
                (b"ic08", pngs[256]),
                (b"ic09", pngs[512]),
            ]
        ),
    )


if __name__ == "__main__":
    main()
