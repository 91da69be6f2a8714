#!/usr/bin/env python3
"""The dialogue font page of synthetic boot discs: a 4-bit TIM with its CLUT.

Written from the page's layout alone: 256 x 256 texels of 4 bits (128 bytes
a row, the low nibble the left texel), 21 cells of 12 x 12 a row, cell n at
column (n mod 21) x 12, row (n / 21) x 12. In VRAM the page sits at x 320,
y 0 (64 x 256 sixteen-bit units) and its CLUT at x 320, y 252, in the rows
below the last row of cells. Texel 0 is clear, 1 ink, 2 shadow.

The game's own letters are not ours to ship: each of the 77 letter cells
(0-76) holds a box outline with the cell number's bits inside it, so that a
test can tell letters apart on screen. Used by boot_disc.py.
"""
import struct

PAGE_X, PAGE_Y, PAGE_UNITS, PAGE_ROWS = 320, 0, 64, 256
CLUT_X, CLUT_Y = 320, 252
CELL, CELLS_PER_ROW, LETTER_CELLS = 12, 21, 77
CLEAR, INK, SHADOW = 0, 1, 2
# 15-bit colours: clear (transparent black), white ink, dark grey shadow.
CLUT = [0x0000, 0x7FFF, 0x0C63] + [0x0000] * 13


def cell_texels(n):
    """12 x 12 texel values of letter cell n: an outline at columns and rows
    1-10, a shadow one texel right and below, and bit k of n as a 2 x 2
    square at (3 + 2 (k mod 3), 3 + 2 (k / 3)) inside."""
    t = [[CLEAR] * CELL for _ in range(CELL)]
    for i in range(1, 11):
        for x, y in ((i, 1), (i, 10), (1, i), (10, i)):
            t[y][x] = INK
        t[11][i + 1 if i < 10 else 11] = SHADOW
        t[i + 1 if i < 10 else 11][11] = SHADOW
    for k in range(7):
        if (n >> k) & 1:
            x, y = 3 + 2 * (k % 3), 3 + 2 * (k // 3)
            for dy in (0, 1):
                for dx in (0, 1):
                    t[y + dy][x + dx] = INK
    return t


def page_texels():
    rows = [[CLEAR] * (4 * PAGE_UNITS) for _ in range(PAGE_ROWS)]
    for n in range(LETTER_CELLS):
        cx, cy = (n % CELLS_PER_ROW) * CELL, (n // CELLS_PER_ROW) * CELL
        for y, row in enumerate(cell_texels(n)):
            rows[cy + y][cx:cx + CELL] = row
    return rows


def font_tim():
    """The TIM: id 16, flags 8 (4-bit texels with a CLUT), the CLUT block and
    the texel block, each after a 12-byte header."""
    clut = b''.join(struct.pack('<H', c) for c in CLUT)
    texels = bytearray()
    for row in page_texels():
        texels += bytes(row[i] | (row[i + 1] << 4) for i in range(0, len(row), 2))
    out = struct.pack('<II', 16, 8)
    out += struct.pack('<IhhHH', 12 + len(clut), CLUT_X, CLUT_Y, len(CLUT), 1) + clut
    out += struct.pack('<IhhHH', 12 + len(texels), PAGE_X, PAGE_Y, PAGE_UNITS, PAGE_ROWS) + bytes(texels)
    return out
