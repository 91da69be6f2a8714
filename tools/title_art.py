#!/usr/bin/env python3
"""The title's pictures on synthetic boot discs: images 0-7 as 24-bit
pixels (R, G, B rows) and the logo's 4-bit texels. Simple shapes and words
drawn here, the letters from DejaVu Sans Condensed (tools/ttf_raster.py);
nothing is copied.

Rules (the game's own pictures are the user's disc data):
- Image 0, the backdrop: a night sky darkening upwards over a hill line,
  with a fixed scatter of stars; every channel stays at most 112, so the
  images blended over it by the brighter byte stand out.
- Image 1 is the name "VANTOR QEL" in gold over a thin rule; image 2 the
  prompt "PRESS START"; images 3-5 the menu rows "NEW GAME", "LOAD GAME"
  and "NEW ROAD" (the second new-game road); image 6 "CLEAR DATA"; image 7
  the cursor, a gold arrow pointing right. Their surroundings are black
  (all-zero words, which the blend leaves out).
- The logo (image 8): "SYNTHETIC DISC" in ink 1 inside a frame of ink 2 on
  clear 0, 256 x 64 texels.
"""
import functools
import math

import ttf_raster

GOLD, PALE, WHITE = (250, 204, 90), (200, 220, 255), (255, 255, 255)
LETTER_GAP, SPACE = 0.12, 0.3  # in ems


@functools.lru_cache(maxsize=None)
def font():
    return ttf_raster.Font()


def words(text, size, height, baseline):
    """Coverage rows of `text` at `size` pixels to the em: each letter as wide
    as its ink, LETTER_GAP ems apart, a space SPACE ems wide."""
    rows = [[] for _ in range(height)]
    box = int(size * 1.2) + 2
    for ch in text:
        if ch == ' ':
            for r in rows:
                r += [0.0] * int(size * SPACE)
            continue
        cov = ttf_raster.coverage(font(), ch, size, box, height, baseline, 1)
        cols = [x for x in range(box) if any(r[x] > 0.05 for r in cov)]
        for r, c in zip(rows, cov):
            r += c[min(cols):max(cols) + 1] + [0.0] * max(1, int(size * LETTER_GAP))
    return rows


def blank(w, h):
    return [[(0, 0, 0)] * w for _ in range(h)]


def stamp(picture, cov, x0, y0, colour):
    for y, row in enumerate(cov):
        for x, v in enumerate(row):
            if v > 0.05 and 0 <= y0 + y < len(picture) and 0 <= x0 + x < len(picture[0]):
                picture[y0 + y][x0 + x] = tuple(int(c * min(1.0, v)) for c in colour)


def centred_words(w, h, text, size, colour):
    """A w x h picture with `text` centred in `colour`."""
    p = blank(w, h)
    baseline = (h + int(size * 0.72)) // 2
    cov = words(text, size, h, baseline)
    stamp(p, cov, (w - len(cov[0])) // 2, 0, colour)
    return p


def backdrop(w=320, h=204):
    p = blank(w, h)
    for x in range(w):
        hill = int(150 + 12 * math.sin(x / 23) + 5 * math.sin(x / 7.3))
        for y in range(h):
            t = y / h
            p[y][x] = ((12, 44, 26) if y >= hill else
                       (int(8 + 40 * t), int(10 + 24 * t), int(40 + 70 * t)))
    for k in range(60):
        x, y = (k * 137 + 11) % w, (k * 71 + 5) % (h // 2)
        b = 80 + (k * 29) % 32
        p[y][x] = (b, b, b)
    return p


def name_image(w=192, h=64):
    p = centred_words(w, h - 8, 'VANTOR QEL', 26, GOLD) + blank(w, 8)
    for x in range(16, w - 16):
        p[h - 6][x] = GOLD
    return p


def cursor(w=16, h=16):
    p = blank(w, h)
    for y in range(3, 13):
        for x in range(3, 3 + int(2 * (5.5 - abs(y - 7.5)))):
            p[y][x] = GOLD
    return p


def images():
    """Images 0-7 as rows of (R, G, B)."""
    return [backdrop(), name_image(), centred_words(96, 16, 'PRESS START', 11, PALE),
            centred_words(96, 16, 'NEW GAME', 11, WHITE),
            centred_words(96, 16, 'LOAD GAME', 11, WHITE),
            centred_words(96, 16, 'NEW ROAD', 11, WHITE),
            centred_words(84, 24, 'CLEAR DATA', 12, GOLD), cursor()]


def rgb_bytes(picture):
    return bytes(c for row in picture for px in row for c in px)


def logo_texels(w=256, h=64):
    """Rows of 4-bit texels: the words in ink 1, the frame in ink 2."""
    rows = [[0] * w for _ in range(h)]
    cov = words('SYNTHETIC DISC', 24, h, 41)
    x0 = (w - len(cov[0])) // 2
    for y, row in enumerate(cov):
        for x, v in enumerate(row):
            if v >= 0.45:
                rows[y][x0 + x] = 1
    for x in range(8, w - 8):
        rows[6][x] = rows[h - 7][x] = 2
    for y in range(6, h - 6):
        rows[y][8] = rows[y][w - 9] = 2
    return rows
