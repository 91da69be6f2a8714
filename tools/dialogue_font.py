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

The button icons and the choice cursor (font pages 2 and 3) are cut from a
second 4-bit image that the common texture pack (entry 9) uploads to a
fixed place: texels from (400, 240), which is u 64, v 240 of the texture
page at x 384, 20 units (80 texels) by 12 rows, its CLUT at (384, 252).
Icon n (0-3) is a round button at u 64 + 12 n: a white ring around a fill
of its own colour; the cursor at u 112 is a white pointer with a dark
shadow in the left 12 of its 24 texels, so the option text beside it stays
clear.
"""
import struct

import disc_fonts
import interface_art

PAGE_X, PAGE_Y, PAGE_UNITS, PAGE_ROWS = 320, 0, 64, 256
CLUT_X, CLUT_Y = 320, 252
CELL, CELLS_PER_ROW, LETTER_CELLS = 12, 21, 77
CLUT = disc_fonts.DIALOGUE_CLUT

ICONS_X, ICONS_Y, ICONS_UNITS, ICONS_ROWS = 400, 240, 20, 12
ICONS_CLUT_X, ICONS_CLUT_Y = 384, 252
ICON_COUNT, CURSOR_AT = 4, 48  # texel columns of the image; icons from 0
ICON_INK, ICON_SHADOW, ICON_FILL = 1, 2, 3
ICONS_CLUT = [0, interface_art.WHITE, interface_art.rgb15(24, 24, 32)] + [
    interface_art.rgb15(*c) for c in ((200, 60, 60), (60, 160, 70), (60, 100, 210), (210, 170, 40))
] + [0] * 9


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


def icons_texels():
    """12 rows of 80 texels: the four button icons, then the cursor."""
    rows = [[disc_fonts.CLEAR] * (4 * ICONS_UNITS) for _ in range(ICONS_ROWS)]
    for n in range(ICON_COUNT):
        for y in range(CELL):
            for x in range(CELL):
                d = (x - 5.5) ** 2 + (y - 5.5) ** 2
                if d <= 3.5 ** 2:
                    rows[y][CELL * n + x] = ICON_FILL + n
                elif d <= 5.5 ** 2:
                    rows[y][CELL * n + x] = ICON_INK
    # The pointer: a triangle from the left edge to its tip at column 9,
    # the shadow one texel right and down.
    def inside(x, y):
        return 1 <= y <= 10 and 1 <= x <= 9 and abs(y - 5.5) <= 4.5 - 4.5 * (x - 1) / 9
    for y in range(ICONS_ROWS):
        for x in range(CELL):
            if inside(x, y):
                rows[y][CURSOR_AT + x] = ICON_INK
            elif inside(x - 1, y - 1):
                rows[y][CURSOR_AT + x] = ICON_SHADOW
    return rows


def icons_images():
    """The image and its CLUT for a texture pack's images=: (x, y, units,
    rows, data) each."""
    clut = b''.join(struct.pack('<H', c) for c in ICONS_CLUT)
    return [(ICONS_X, ICONS_Y, ICONS_UNITS, ICONS_ROWS, disc_fonts.pack_4bit(icons_texels())),
            (ICONS_CLUT_X, ICONS_CLUT_Y, len(ICONS_CLUT), 1, clut)]
