#!/usr/bin/env python3
"""The dialogue font page of synthetic boot discs: a 4-bit TIM with its CLUT.

Written from the page's layout alone: 256 x 256 texels of 4 bits (128 bytes
a row, the low nibble the left texel), 21 cells of 12 x 12 a row, cell n at
column (n mod 21) x 12, row (n / 21) x 12. In VRAM the page sits at x 320,
y 0 (64 x 256 sixteen-bit units) and its CLUT at x 320, y 252, in the rows
below the last row of cells. Texel 0 is clear, 1 ink, 2 shadow.

The game's own letters are not ours to ship: the 77 letter cells (0-76)
hold the characters the text engine names for them, drawn from a free font
(tools/disc_fonts.py); texel 3 is half ink. The menu font reads the same
cells through its own palette. Used by boot_disc.py.
"""
import struct

import disc_fonts

PAGE_X, PAGE_Y, PAGE_UNITS, PAGE_ROWS = 320, 0, 64, 256
CLUT_X, CLUT_Y = 320, 252
CELL, CELLS_PER_ROW, LETTER_CELLS = 12, 21, 77
CLUT = disc_fonts.DIALOGUE_CLUT


def cell_texels(n):
    """12 x 12 texel values of letter cell n."""
    return disc_fonts.letter_cell(disc_fonts.GLYPH_CHARS[n])


def page_texels():
    rows = [[disc_fonts.CLEAR] * (4 * PAGE_UNITS) for _ in range(PAGE_ROWS)]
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
