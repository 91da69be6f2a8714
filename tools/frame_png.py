#!/usr/bin/env python3
"""Writes or checks a golden frame: an RGB888 capture as a PNG file.

usage: frame_png.py write|check RAW WIDTH HEIGHT PNG
write: stores RAW as an 8-bit RGB PNG at PNG.
check: exits 1 unless PNG holds exactly the pixels of RAW (8-bit RGB,
       unfiltered or any of the five standard row filters).
"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rgb, width, height, level=9):
    """`level`: zlib's, 1 for a screen kept only to look at (a fortieth of
    the time of 9 for a few per cent more bytes)."""
    rows = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(rows, level)) + chunk(b"IEND", b""))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError("only 8-bit RGB PNG files are golden frames")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line[i] = (line[i] + pred) & 0xFF
        out += line
        prev = line
    return width, height, bytes(out)


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    mode, raw_path, width, height, png = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    rgb = open(raw_path, "rb").read()
    if len(rgb) != width * height * 3:
        sys.stderr.write("capture is %d bytes, expected %d\n" % (len(rgb), width * height * 3))
        return 1
    if mode == "write":
        write_png(png, rgb, width, height)
        return 0
    try:
        gw, gh, pixels = read_png(png)
    except (OSError, ValueError, zlib.error) as e:
        sys.stderr.write("cannot read golden frame %s: %s\n" % (png, e))
        return 1
    if (gw, gh) != (width, height) or pixels != rgb:
        sys.stderr.write("frame differs from golden frame %s\n" % png)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
