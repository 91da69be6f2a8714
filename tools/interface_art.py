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
- The HUD page (4-bit, the page's v 224-255): digits in the cells the HUD
  reads, small words for its labels and the target panel's captions, the
  command and gauge marks, the rounds icons and the pointer's ring; its
  palette at (304, 504) (and 505), the rounds icons' at 506-509.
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
HUD_V = 224            # the page's v of the image's first row
# Palette indices of the HUD page (row 504; row 505 the same; rows 506-509
# give the rounds icons' index 1 their colours).
HUD_INK, HUD_DIM, HUD_DARK, HUD_RED = 1, 2, 3, 4
HUD_PALETTE = [0, WHITE, rgb15(150, 150, 160), rgb15(30, 30, 40), rgb15(230, 60, 50)]
ROUND_COLOURS = ((240, 210, 80), (240, 140, 50), (230, 70, 60), (90, 160, 240))

# Letters of the HUD's words, 3 wide: 5 rows (captions) and 4 rows (the
# small labels); '1' a set texel.
LETTERS5 = {'A': ('010', '101', '111', '101', '101'), 'D': ('110', '101', '101', '101', '110'),
            'E': ('111', '100', '110', '100', '111'), 'G': ('011', '100', '101', '101', '011'),
            'I': ('111', '010', '010', '010', '111'), 'M': ('101', '111', '111', '101', '101'),
            'N': ('101', '111', '111', '111', '101'), 'O': ('010', '101', '101', '101', '010'),
            'R': ('110', '101', '110', '101', '101'), 'S': ('011', '100', '010', '001', '110'),
            'T': ('111', '010', '010', '010', '010'), ' ': ('000',) * 5}
LETTERS4 = {'A': ('010', '101', '111', '101'), 'T': ('111', '010', '010', '010'),
            'H': ('101', '111', '101', '101'), 'P': ('110', '101', '110', '100'),
            'E': ('111', '110', '100', '111'), 'N': ('101', '111', '111', '101'),
            'M': ('101', '111', '101', '101'), 'O': ('111', '101', '101', '111'),
            'D': ('110', '101', '101', '110'), '3': ('111', '011', '001', '111')}
for _n, _rows in enumerate(DIGITS):
    LETTERS5[str(_n)] = tuple(''.join('1' if r >> (2 - x) & 1 else '0' for x in range(3))
                              for r in _rows)

# What the HUD reads where (u, v in the page): target panel captions by mode
# ("nothing to target" for mode 8), the labels, and the small words.
HUD_CAPTIONS = {1: (0, 248), 2: (212, 240), 4: (144, 232), 5: (40, 248), 6: (180, 239),
                7: (80, 248), 8: (88, 232)}
HUD_WORDS5 = [((88, 239), 'AMMO'), ((124, 239), 'TARGET'), ((80, 225), 'MISS')]
HUD_WORDS4 = [((80, 244), 'AT'), ((88, 244), 'HP'), ((96, 244), 'EN'), ((104, 244), 'MODE3')]


class HudPage:
    """The 4-bit HUD image: 256 texels a row from v 224, HUD_ROWS rows."""

    def __init__(self):
        self.texels = [[0] * 256 for _ in range(HUD_ROWS)]

    def put(self, u, v, value):
        if 0 <= u < 256 and HUD_V <= v < HUD_V + HUD_ROWS:
            self.texels[v - HUD_V][u] = value

    def glyph(self, u, v, rows, value=HUD_INK, w=None, h=None):
        """rows of '0'/'1' scaled (nearest texel) to w x h at (u, v)."""
        gw, gh = len(rows[0]), len(rows)
        w, h = w or gw, h or gh
        for y in range(h):
            for x in range(w):
                if rows[y * gh // h][x * gw // w] == '1':
                    self.put(u + x, v + y, value)

    def word(self, u, v, text, letters):
        for ch in text:
            self.glyph(u, v, letters[ch])
            u += 4

    def box(self, u, v, w, h, value, edge=None):
        for y in range(h):
            for x in range(w):
                on_edge = x in (0, w - 1) or y in (0, h - 1)
                self.put(u + x, v + y, edge if (edge is not None and on_edge) else value)


def hud_art():
    p = HudPage()
    for n in range(10):
        p.glyph(8 * n + 1, 224, LETTERS5[str(n)], w=6, h=7)      # pop-up digits 8 x 8
        p.glyph(8 * n, 232, LETTERS5[str(n)], w=5, h=9)          # HP digits 6 x 10
        p.glyph(8 * n, 242, LETTERS5[str(n)], w=5, h=6)          # ammunition digits 6 x 6
    p.glyph(80, 232, ('001', '001', '010', '100', '100'), w=5, h=9)  # the HP separator
    for mode, (u, v) in HUD_CAPTIONS.items():
        p.word(u, v + 1, 'NO TARGET' if mode == 8 else 'MODE%d' % mode, LETTERS5)
    for (u, v), text in HUD_WORDS5:
        p.word(u, v, text, LETTERS5)
    for (u, v), text in HUD_WORDS4:
        p.word(u, v, text, LETTERS4)
    for k, u in enumerate((104, 128, 152)):                     # command marks 24 x 8
        p.box(u, 224, 24, 8, HUD_DIM, edge=HUD_INK)
        p.glyph(u + 10, 225, LETTERS5[str(k + 1)], HUD_DARK, w=3, h=6)
    p.box(176, 224, 24, 8, HUD_DARK, edge=HUD_DIM)
    p.box(200, 224, 4, 8, HUD_INK)                              # the gauge's marker
    for u in (212, 216, 220):                                   # rounds icons 4 x 16
        p.box(u + 1, 226, 2, 12, HUD_INK)
    p.box(225, 226, 6, 12, HUD_INK)                             # 8 x 16
    for y in range(24):                                         # the pointer's ring
        for x in range(24):
            d = ((x - 11.5) ** 2 + (y - 11.5) ** 2) ** 0.5
            if 8.5 <= d <= 11:
                p.put(232 + x, 224 + y, HUD_INK)
    return p


def hud_page():
    """The HUD image at (HUD_X, HUD_Y): 4-bit texels (the page the HUD reads,
    256 a row, four a unit) with its palette rows written over rows 504-511
    from unit 304, as the HUD reads them."""
    rows = hud_art().texels
    units = []
    for row in rows:
        units += [row[i] | row[i + 1] << 4 | row[i + 2] << 8 | row[i + 3] << 12
                  for i in range(0, 256, 4)]
        units += [0] * (HUD_UNITS - 64)
    palette = HUD_PALETTE + [rgb15(40 + 12 * k, 50 + 12 * k, 70 + 11 * k) for k in range(5, 16)]
    span = HUD_UNITS - (HUD_CLUT_X - HUD_X)
    for row in range(HUD_CLUT_Y - HUD_Y, HUD_ROWS):
        at = row * HUD_UNITS + (HUD_CLUT_X - HUD_X)
        k = row - (HUD_CLUT_Y - HUD_Y) - 2
        colours = [0, rgb15(*ROUND_COLOURS[k])] + [0] * 14 if 0 <= k < 4 else palette
        units[at:at + span] = (colours + [0] * span)[:span]
    return struct.pack('<%dH' % len(units), *units)
