#!/usr/bin/env python3
"""The interface pictures of synthetic boot discs: the sprite page at
(448, 0) with the descriptor sprites, the window fill pattern, the small
digits and the palettes that live inside the page, and the battle HUD's
8-bit page at (256, 480). Simple shapes drawn here; nothing is copied.

Rules (the game's own pictures are the user's disc data):
- Descriptor sprite n is an 8 x 12 badge at (8 (n mod 32), 36 + 12 (n / 32)):
  a dark edge top and bottom, a fill of one of eight colours (n mod 8) and
  n mod 100 in white 3 x 5 digits, so that the sprites a screen shows can
  be told apart.
- The small signs and the clock's colons are sprites of their own sizes:
  descriptors 79 and 155 (colons, 5 x 6 and 3 x 6), 82 and 137 (minus and
  plus, 5 x 6) and 76 (the bag count's slash, 5 x 12), drawn in white from
  (0, 140) on.
- The stat bar: descriptor 72 is its six texel columns (green,
  6 x 12 at (48, 140)), 73 its frame (a 12 x 12 outline at (56, 140)).
- The play time's clock: descriptor 140, a dark 40 x 7 plate at (0, 176)
  that lies under the time's digits.
- The window fill is a 32 x 32 navy pattern of faint diagonals at (0, 0).
- The small digits: 5 x 6 cells at v 164, font 0 from u 132, font 1 from
  u 204, the blank cell at u 88.
- Palettes inside the page (unit x, row): the menu font's (448, 34), the
  window fill's (448, 228), digit fonts 0 and 1 at (464, 229) and (448, 232),
  the badges' (448, 240).
- The HUD page: bands of slate, lighter every 8 rows down; its palette at (304, 504): index k a slate grey of k.
"""
import struct

import disc_fonts

PAGE_X, PAGE_Y, UNITS, ROWS = 448, 0, 64, 256
BADGE, BADGE_W, BADGES_PER_ROW, BADGE_V = 12, 8, 32, 36
DESCRIPTORS = 160
DIGIT_V, DIGIT_FONT_U = 164, (132, 204)  # the blank cell at u 88 stays clear
MENU_CLUT_ROW, FILL_CLUT_ROW, BADGE_CLUT_ROW = 34, 228, 240
DIGIT_CLUTS = ((16, 229), (0, 232))  # (unit offset in the page, row)


def rgb15(r, g, b):
    return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10


WHITE = rgb15(255, 255, 255)
BADGE_FILLS = [rgb15(*c) for c in ((200, 60, 60), (60, 160, 70), (60, 100, 210), (210, 170, 40),
                                   (160, 70, 190), (40, 170, 180), (220, 120, 40), (120, 120, 130))]
BADGE_CLUT = [0, WHITE, rgb15(16, 16, 24)] + BADGE_FILLS + [0] * 5
FILL_CLUT = [rgb15(20, 28, 70), rgb15(28, 38, 92), rgb15(36, 48, 110)] + [0] * 13
DIGIT_CLUT = [0, WHITE, rgb15(40, 40, 40)] + [0] * 13

# 3 x 5 digits, rows top first, bit 2 the left column.
DIGITS = ((7, 5, 5, 5, 7), (2, 6, 2, 2, 7), (7, 1, 7, 4, 7), (7, 1, 3, 1, 7), (5, 5, 7, 1, 1),
          (7, 4, 7, 1, 7), (7, 4, 7, 5, 7), (7, 1, 1, 2, 2), (7, 5, 7, 5, 7), (7, 5, 7, 1, 7))


class Page:
    """A 4-bit page of UNITS x ROWS sixteen-bit units."""

    def __init__(self):
        self.units = [[0] * UNITS for _ in range(ROWS)]

    def texel(self, u, v, value):
        shift = 4 * (u % 4)
        unit = self.units[v][u // 4]
        self.units[v][u // 4] = (unit & ~(0xF << shift)) | (value << shift)

    def clut(self, unit, row, colours):
        self.units[row][unit:unit + len(colours)] = colours

    def digit(self, u, v, n, ink=1):
        for y, bits in enumerate(DIGITS[n]):
            for x in range(3):
                if bits >> (2 - x) & 1:
                    self.texel(u + x, v + y, ink)

    def data(self):
        return b''.join(struct.pack('<%dH' % UNITS, *row) for row in self.units)


# Descriptor: (width, rows of bits, left column first).
SIGNS = {79: (5, ('00000', '00100', '00000', '00000', '00100', '00000')),
         155: (3, ('000', '010', '000', '000', '010', '000')),
         82: (5, ('00000', '00000', '11111', '00000', '00000', '00000')),
         137: (5, ('00000', '00100', '01110', '00100', '00000', '00000')),
         76: (5, ('00000', '00000', '00001', '00010', '00010', '00100', '00100', '01000',
                  '01000', '10000', '00000', '00000'))}
SIGN_V = 140


def sign_place(n):
    return 8 * sorted(SIGNS).index(n), SIGN_V


BAR_COLUMNS_SPRITE, BAR_FRAME_SPRITE = 72, 73
BAR_COLUMNS, BAR_FRAME = (48, SIGN_V), (56, SIGN_V)  # below the badges (v 36-95)
# The play time's clock sprite lies under the time's digits from 2 pixels
# left of them (it is drawn after them, so it is linked under them): a dark
# plate with rounded ends, wide enough for hh:mm:ss.
CLOCK_SPRITE, CLOCK_PLATE, CLOCK_SIZE = 140, (0, 176), (40, 7)


def badge_place(n):
    return BADGE_W * (n % BADGES_PER_ROW), BADGE_V + BADGE * (n // BADGES_PER_ROW)


def sprite_page():
    p = Page()
    for v in range(32):
        for u in range(32):
            p.texel(u, v, 2 if (u + v) % 8 == 0 else 1 if (u - v) % 16 == 0 else 0)
    for n in range(DESCRIPTORS):
        u0, v0 = badge_place(n)
        for y in range(BADGE):
            for x in range(BADGE_W):
                edge = y in (0, BADGE - 1)
                corner = x in (0, BADGE_W - 1) and edge
                p.texel(u0 + x, v0 + y, 0 if corner else 2 if edge else 3 + n % 8)
        digits = '%d' % (n % 100)
        x = u0 + (BADGE_W - (4 * len(digits) - 1)) // 2
        for ch in digits:
            p.digit(x, v0 + 4, int(ch))
            x += 4
    for n, (w, rows) in SIGNS.items():
        u0, v0 = sign_place(n)
        for y, bits in enumerate(rows):
            for x in range(w):
                if bits[x] == '1':
                    p.texel(u0 + x, v0 + y, 1)
    u0, v0 = BAR_COLUMNS
    for x in range(6):
        for y in range(BADGE):
            p.texel(u0 + x, v0 + y, 4)
    u0, v0 = BAR_FRAME
    for y in range(BADGE):
        for x in range(BADGE):
            if x in (0, BADGE - 1) or y in (0, BADGE - 1):
                p.texel(u0 + x, v0 + y, 1)
    u0, v0 = CLOCK_PLATE
    w, h = CLOCK_SIZE
    for y in range(h):
        for x in range(w):
            if x in (0, w - 1) and y in (0, h - 1):
                continue
            p.texel(u0 + x, v0 + y, 2)
    for font_u in DIGIT_FONT_U:
        for k in range(10):
            p.digit(font_u + 5 * k + 1, DIGIT_V, k)
    p.clut(0, MENU_CLUT_ROW, disc_fonts.MENU_CLUT)
    p.clut(0, FILL_CLUT_ROW, FILL_CLUT)
    p.clut(0, BADGE_CLUT_ROW, BADGE_CLUT)
    for unit, row in DIGIT_CLUTS:
        p.clut(unit, row, DIGIT_CLUT)
    return p.data()


def clut_word(x, y):
    return (y << 6) | (x >> 4)


def glyph_descriptor(n):
    """Descriptor n: the badge's u, v, the badges' palette, 8 x 12, 4-bit
    (a sign or a part of the stat bar: its own place and size)."""
    if n in SIGNS:
        w, rows = SIGNS[n]
        (u, v), size = sign_place(n), (w, len(rows))
    elif n == BAR_COLUMNS_SPRITE:
        (u, v), size = BAR_COLUMNS, (6, BADGE)
    elif n == BAR_FRAME_SPRITE:
        (u, v), size = BAR_FRAME, (BADGE, BADGE)
    elif n == CLOCK_SPRITE:
        (u, v), size = CLOCK_PLATE, CLOCK_SIZE
    else:
        (u, v), size = badge_place(n), (BADGE_W, BADGE)
    return bytes([u, v]) + struct.pack('<H', clut_word(PAGE_X, BADGE_CLUT_ROW)) + bytes(size + (0, 0))


HUD_X, HUD_Y, HUD_UNITS, HUD_ROWS = 256, 480, 128, 32
HUD_CLUT_X, HUD_CLUT_Y = 304, 504


def hud_page():
    """The HUD's 8-bit texels (256 x 32, two a unit) with its palette rows
    written over rows 504-511 from unit 304, as the HUD reads them."""
    texels = bytearray()
    for v in range(HUD_ROWS):
        for u in range(2 * HUD_UNITS):
            texels.append(6 + v // 8)
    units = list(struct.unpack('<%dH' % (HUD_UNITS * HUD_ROWS), bytes(texels)))
    palette = [0] + [rgb15(40 + 12 * k, 50 + 12 * k, 70 + 11 * k) for k in range(1, 16)] + [0] * 240
    for row in range(HUD_CLUT_Y - HUD_Y, HUD_ROWS):
        at = row * HUD_UNITS + (HUD_CLUT_X - HUD_X)
        span = HUD_UNITS - (HUD_CLUT_X - HUD_X)
        units[at:at + span] = palette[:span]
    return struct.pack('<%dH' % len(units), *units)
