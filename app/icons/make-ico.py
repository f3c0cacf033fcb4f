#!/usr/bin/env python3
"""Writes tintalo.ico, the Windows program's icon, from the committed PNGs (render.sh):
16, 24, 32 and 48 px at 8 bits per pixel for old screens and themes, and 16, 24, 32, 48 and
256 px at 32 bits per pixel. The 8-bit pictures take the nearest colour of one fixed palette
(a 6x6x6 cube and 40 greys); their transparency is the mask's, on where alpha is below half.
The 256 px picture is stored as PNG, as Windows reads it; the others as the bitmaps every
Windows reads. Standard library only, so it runs anywhere; its output is committed.
"""
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA, non-interlaced PNG."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 255
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        previous = line
    return width, height, rows


PALETTE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE += [(v, v, v) for v in (round(i * 255 / 39) for i in range(40))]


def nearest(colour):
    return min(range(256), key=lambda i: sum((a - b) ** 2 for a, b in zip(PALETTE[i], colour)))


def mask(width, rows):
    """The AND mask, bottom row first, each row padded to 4 bytes: 1 where transparent."""
    stride = (width + 31) // 32 * 4
    out = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return out


def bitmap(width, height, rows, bits):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0,
                         256 if bits == 8 else 0, 0)
    if bits == 8:
        stride = (width + 3) // 4 * 4
        cache = {}
        pixels = b""
        for row in reversed(rows):
            line = bytearray(stride)
            for x, (r, g, b, _) in enumerate(row):
                line[x] = cache.setdefault((r, g, b), nearest((r, g, b)))
            pixels += line
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
        return header + palette + pixels + mask(width, rows)
    pixels = b"".join(struct.pack("<BBBB", b, g, r, a) for row in reversed(rows)
                      for r, g, b, a in row)
    return header + pixels + mask(width, rows)


def main():
    images = []
    for bits, sizes in ((8, (16, 24, 32, 48)), (32, (16, 24, 32, 48, 256))):
        for size in sizes:
            path = HERE / f"tintalo-{size}.png"
            width, height, rows = read_png(path)
            assert (width, height) == (size, size), path
            data = path.read_bytes() if size == 256 else bitmap(width, height, rows, bits)
            images.append((size, bits, data))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "tintalo.ico"
    target.write_bytes(out)


if __name__ == "__main__":
    main()
