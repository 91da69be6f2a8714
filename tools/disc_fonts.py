#!/usr/bin/env python3
"""Legible letters for the synthetic discs: the dialogue and menu font cells,
the menu font's metrics and palette, and the credits font.

The game's own letters are not ours to ship; these are drawn at build time
from DejaVu Sans Condensed (tools/ttf_raster.py). Rules kept here:
- Font page cells 0-76 carry the character the text engine names for them
  (GLYPH_CHARS); 10.5 pixels to the em, baseline on row 9 of the 12 x 12
  cell, inked from the cell's first column. The dialogue font's metrics
  (DIALOGUE_ADVANCES: every letter starts at the pen, left 0, and moves
  the pen by its advance) leave a clear column after each letter, where
  its shadow falls: a letter inked wider than its advance less 1 is
  narrowed to fit.
  Texel 1 is ink (coverage of at least 0.55), 3 half ink (0.25 to 0.55), 2
  the shadow one texel right and below.
- The menu font reads the same cells through its own palette, in which the
  shadow is clear; its metrics byte per cell is the first inked column (low
  nibble) and the inked width (high nibble); the space is 3 wide.
- The credits font: 16 x 16 cells, capitals and small letters of style 0 and
  of the other styles, digits and punctuation where the credits reader looks
  for them, 14 pixels to the em, baseline on row 12. Each letter starts at
  the cell's first column and is narrowed to one column less than the
  reader's advance for it (style 0's; style 1's for the cells only the other
  styles read), so letters keep a clear column between them.
"""
import functools
import struct

import ttf_raster

GLYPH_CHARS = ('0123456789+-\0\0% ABCDEFGHIJKLMNOPQRSTUVWXYZ&!?"\'.'
               'abcdefghijklmnopqrstuvwxyz:,/')
assert len(GLYPH_CHARS) == 77
CLEAR, INK, SHADOW, HALF = 0, 1, 2, 3
CELL = 12
MENU_CELLS = 441
SPACE_CELL = 15
# Palettes (15-bit colours): the dialogue font keeps a dark shadow, the menu
# font shows no shadow; half ink is a mid grey in both.
DIALOGUE_CLUT = [0x0000, 0x7FFF, 0x0C63, 0x4210] + [0x0000] * 12
MENU_CLUT = [0x0000, 0x7FFF, 0x0000, 0x4210] + [0x0000] * 12


@functools.lru_cache(maxsize=None)
def font():
    return ttf_raster.Font()


def level(v):
    return INK if v >= 0.55 else HALF if v >= 0.25 else CLEAR


def inked_columns(cov):
    return [x for x in range(len(cov[0])) if any(level(r[x]) for r in cov)]


# The dialogue font's advances by character (its metrics): 3 for the
# one-stroke signs and letters, 5 for the slim ones, 6 for the narrow ones,
# 8 for the broad ones, 10 for the widest, 12 for the space and the cells
# without a character, 7 for the rest.
DIALOGUE_ADVANCE_CLASSES = (("ijlI!'.,:", 3), ('frtJEFL"-/?', 5), ('BKPRacksvxyz', 6),
                            ('GMOQVw&', 8), ('%Wm', 10))
DIALOGUE_ADVANCE_OTHERS = 7


def dialogue_advance(ch):
    if ch in '\0 ':
        return CELL
    for chars, advance in DIALOGUE_ADVANCE_CLASSES:
        if ch in chars:
            return advance
    return DIALOGUE_ADVANCE_OTHERS


DIALOGUE_ADVANCES = [dialogue_advance(ch) for ch in GLYPH_CHARS]


@functools.lru_cache(maxsize=None)
def letter_cell(ch):
    """12 x 12 texels of character ch (blank for '\\0' and the space)."""
    t = [[CLEAR] * CELL for _ in range(CELL)]
    if ch in '\0 ':
        return t
    fit, stretch = dialogue_advance(ch) - 1, 1.0
    for _ in range(8):
        cov = ttf_raster.coverage(font(), ch, 10.5, CELL + 4, CELL - 1, 9, 1, stretch)
        cols = inked_columns(cov)
        if not cols or max(cols) - min(cols) + 1 <= fit:
            break
        stretch *= (fit - 0.3) / (max(cols) - min(cols) + 1)
    shift = -min(cols) if cols else 0
    for y, row in enumerate(cov):
        for x, v in enumerate(row):
            if 0 <= x + shift < fit:
                t[y][x + shift] = level(v)
    for y in range(CELL - 1, 0, -1):
        for x in range(CELL - 1, 0, -1):
            if t[y][x] == CLEAR and t[y - 1][x - 1] == INK:
                t[y][x] = SHADOW
    return t


def menu_metrics():
    """One byte per menu cell: bearing in the low nibble, width in the high."""
    out = bytearray(MENU_CELLS)
    for n, ch in enumerate(GLYPH_CHARS):
        if n == SPACE_CELL:
            out[n] = 3 << 4
            continue
        cols = [x for x in range(CELL) if any(r[x] in (INK, HALF) for r in letter_cell(ch))]
        if cols:
            out[n] = min(cols) | min(15, max(cols) - min(cols) + 1) << 4
    return bytes(out)


def clut_bytes(colours):
    return b''.join(struct.pack('<H', c) for c in colours)


CREDIT_CELL = 16
CREDIT_EM, CREDIT_INK = 12, 0.35
CREDIT_PUNCTUATION = '~!@#&()-\',./?:'


def credit_cells():
    """{cell: character} of the credits font page, as the credits reader
    looks letters up (style 0 capitals from 40, small letters from 66; the
    other styles' capitals from 0, small letters from 65; digits from 106;
    punctuation from 92 and 26)."""
    cells = {}
    # The two styles' small letters are one cell apart on the one page; the
    # credits scroll in style 0, so its letters are placed last and win.
    for k in range(26):
        cells[k] = chr(65 + k)
        cells[65 + k] = chr(97 + k)
    for k in range(26):
        cells[40 + k] = chr(65 + k)
        cells[66 + k] = chr(97 + k)
    for k, ch in enumerate(CREDIT_PUNCTUATION):
        cells[26 + k] = ch
        cells[92 + k] = ch
    for k in range(10):
        cells[106 + k] = chr(48 + k)
    return cells


# The credits reader's advances of the letters A-Z: (capitals of style 0,
# small letters of styles 0 and 1 and capitals of style 1).
CREDIT_LETTER_ADVANCES = ((9, 6), (7, 6), (8, 6), (9, 7), (7, 6), (7, 5), (9, 6), (10, 7), (5, 4),
                          (7, 5), (9, 6), (8, 4), (10, 10), (9, 7), (9, 6), (7, 7), (10, 6), (8, 5),
                          (6, 5), (9, 4), (9, 7), (9, 6), (11, 9), (9, 7), (8, 6), (7, 5))
CREDIT_PUNCTUATION_ADVANCES = {'!': 2, '.': 2, ':': 2, '&': 9, '@': 9, "'": 3, ',': 3, '(': 4,
                               ')': 4, '-': 4, '/': 4, '?': 4}


def credit_advance(cell, ch):
    """The advance the credits reader gives `ch` read from `cell`."""
    if 'A' <= ch <= 'Z':
        return CREDIT_LETTER_ADVANCES[ord(ch) - 65][0 if 40 <= cell <= 65 else 1]
    if 'a' <= ch <= 'z':
        return CREDIT_LETTER_ADVANCES[ord(ch) - 97][1]
    return CREDIT_PUNCTUATION_ADVANCES.get(ch, 6)


def credit_letter(ch, advance):
    """16 x 16 ink (1) of `ch`, from column 0 and at most `advance` - 1
    columns wide. A narrowed letter is inked at lower coverage, so that its
    thinned stems stay."""
    fit, stretch = max(1, advance - 1), 1.0
    for _ in range(8):
        cov = ttf_raster.coverage(font(), ch, CREDIT_EM, CREDIT_CELL + 4, CREDIT_CELL, 12, 2,
                                  stretch)
        ink = CREDIT_INK * max(0.5, stretch)
        cols = [x for x in range(len(cov[0])) if any(r[x] >= ink for r in cov)]
        if not cols:
            return [[0] * CREDIT_CELL for _ in range(CREDIT_CELL)]
        wide = max(cols) - min(cols) + 1
        if wide <= fit:
            break
        stretch *= (fit - 0.3) / wide
    return [[1 if x < len(row) and row[x] >= ink else 0
             for x in range(min(cols), min(cols) + CREDIT_CELL)] for row in cov]


def credits_texels(width, height):
    """Rows of 4-bit texels of the credits font page: ink 1 on clear 0."""
    rows = [[0] * width for _ in range(height)]
    for cell, ch in credit_cells().items():
        cx, cy = (cell % 16) * CREDIT_CELL, (cell // 16) * CREDIT_CELL
        if cy + CREDIT_CELL > height:
            continue
        for y, row in enumerate(credit_letter(ch, credit_advance(cell, ch))):
            rows[cy + y][cx:cx + CREDIT_CELL] = row
    return rows


def pack_4bit(rows):
    return b''.join(bytes(r[i] | (r[i + 1] << 4) for i in range(0, len(r), 2)) for r in rows)
