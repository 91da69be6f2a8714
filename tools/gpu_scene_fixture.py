#!/usr/bin/env python3
"""Expected VRAM and display frame of the headless GPU scene test.

Computes every pixel of the scene straight from the console's drawing rules
(fill, top-left triangle coverage, dither offsets, texture and CLUT lookups,
blending, line and rectangle coverage), independently of the renderer.

usage: gpu_scene_fixture.py OUT_DIR
writes OUT_DIR/scene_vram.bin (1024x512 little-endian 16-bit pixels) and
OUT_DIR/scene_frame.rgb (320x240 RGB888).
"""
import os
import struct
import sys

W, H = 1024, 512
DITHER = [[-4, 0, -3, 1], [2, -2, 3, -1], [-3, 1, -4, 0], [3, -1, 2, -2]]


def rgb15(r, g, b):
    return r | g << 5 | b << 10


def clut4(i):
    return 0 if i == 0 else (i | (31 - i) << 5 | ((2 * i) & 31) << 10)


def clut8(i):
    return (i & 31) | ((i >> 3) & 31) << 5 | 1 << 10


def tex15(u, v):
    value = (u & 31) | (v & 31) << 5 | ((u >> 5) + 1) << 10
    if v >= 16 and (u & 15) >= 8:
        value |= 0x8000
    return value


def pattern(x, y):
    return (y + 1) | (x + 1) << 5


def build():
    vram = [0] * (W * H)

    def put(x, y, v):
        vram[y * W + x] = v

    def get(x, y):
        return vram[y * W + x]

    # Uploaded textures and CLUTs.
    for i in range(16):
        put(640 + i, 256, clut4(i))
    for v in range(16):
        for k in range(4):
            word = 0
            for n in range(4):
                word |= ((4 * k + n + v) & 15) << (4 * n)
            put(640 + k, v, word)
    for i in range(256):
        put(640 + i, 257, clut8(i))
    for v in range(16):
        for k in range(8):
            lo = (2 * k * 16 + v) & 255
            hi = ((2 * k + 1) * 16 + v) & 255
            put(704 + k, v, lo | hi << 8)
    for v in range(32):
        for u in range(256):
            put(768 + u, v, tex15(u, v))
    for y in range(8):
        for x in range(8):
            put(400 + x, 100 + y, pattern(x, y))

    # The draw environment clears its area first.
    bg = rgb15(16 >> 3, 32 >> 3, 64 >> 3)
    for y in range(240):
        for x in range(320):
            put(x, y, bg)

    # Flat triangle (10,10),(14,10),(10,14): x + y < 4, hypotenuse left out.
    for j in range(4):
        for i in range(4 - j):
            put(10 + i, 10 + j, rgb15(31, 0, 0))
    # Two additive triangles sharing a diagonal: each pixel blended once.
    for y in range(10, 18):
        for x in range(20, 28):
            b = get(x, y)
            put(x, y, rgb15(min((b & 31) + 5, 31), min(((b >> 5) & 31) + 5, 31),
                            min(((b >> 10) & 31) + 5, 31)))
    # Gouraud triangle of one colour (102, 97, 0), dithered.
    for j in range(8):
        for i in range(8 - j):
            x, y = 60 + i, 30 + j
            d = DITHER[y & 3][x & 3]
            ch = [max(0, min(31, (c + d) >> 3)) for c in (102, 97, 0)]
            put(x, y, rgb15(*ch))
    # Gouraud quad, red 0 to 128 across 16 pixels, undithered: red = dx.
    for y in range(10, 26):
        for x in range(40, 56):
            put(x, y, rgb15(x - 40, 0, 0))
    # Raw 4-bit textured quad: texel (i, j) through the CLUT, index 0 clear.
    for j in range(16):
        for i in range(16):
            idx = (i + j) & 15
            if idx:
                put(80 + i, 10 + j, clut4(idx))
    # 8-bit textured quad modulated by 128: texels unchanged.
    for j in range(16):
        for i in range(16):
            put(100 + i, 10 + j, clut8((i * 16 + j) & 255))
    # Raw semi-transparent sprite, average mode, texels with bit 15 blend.
    for j in range(16):
        for i in range(16):
            t = tex15(i, 16 + j)
            x, y = 120 + i, 10 + j
            if t & 0x8000:
                b = get(x, y)
                t = rgb15(((b & 31) + (t & 31)) >> 1, (((b >> 5) & 31) + ((t >> 5) & 31)) >> 1,
                          (((b >> 10) & 31) + ((t >> 10) & 31)) >> 1) | 0x8000
            put(x, y, t)
    # Sprite from u = 250: columns 250..255 then 0..9.
    for j in range(16):
        for i in range(16):
            put(140 + i, 10 + j, tex15((250 + i) & 255, j))
    # Tile 8x8 green and a 1x1 white tile.
    for y in range(10, 18):
        for x in range(160, 168):
            put(x, y, rgb15(0, 31, 0))
    put(170, 10, 0x7FFF)
    # Lines: 4 pixels across, 5 down, 4 diagonal.
    for k in range(4):
        put(180 + k, 10, 0x7FFF)
    for k in range(5):
        put(190, 10 + k, 0x7FFF)
    for k in range(4):
        put(200 + k, 10 + k, 0x7FFF)
    # Polyline with its terminator; the one with a wrong terminator draws nothing.
    for k in range(5):
        put(210 + k, 10, 0x7FFF)
        put(214, 10 + k, 0x7FFF)
    # VRAM copy (400,100,8,8) -> (400,104), top row first: rows 0..3 twice.
    for i in range(8):
        for x in range(8):
            put(400 + x, 104 + i, get(400 + x, 100 + i))
    return vram


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    vram = build()
    with open(os.path.join(out, "scene_vram.bin"), "wb") as f:
        f.write(struct.pack("<%dH" % len(vram), *vram))
    frame = bytearray()
    for y in range(240):
        for x in range(320):
            p = vram[y * W + x]
            for c in range(3):
                frame.append((((p >> (5 * c)) & 31) * 255 + 15) // 31)
    with open(os.path.join(out, "scene_frame.rgb"), "wb") as f:
        f.write(frame)
    return 0


if __name__ == "__main__":
    sys.exit(main())
