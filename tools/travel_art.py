#!/usr/bin/env python3
"""The travel map's pictures on synthetic boot discs: the label page at
(960, 0), the model and ground page at (896, 0) and their palettes. Simple
shapes and words drawn here; nothing is copied.

Rules (the game's own pictures are the user's disc data):
- Label i sits in rows 13 i to 13 i + 12 of the label page: its name
  ("PLACE i + 1", as text set A names the destinations) in ink 1 in the
  left 128 texels, a box of ink 1 behind the name's width in the right 128
  (drawn subtracted, it darkens the map under the name).
- Palettes: (960, 143) the label's light grey, (960, 144) the chosen
  label's yellow, (960, 145) the box's dark grey. Entries 2-15 of the first
  two are the model and ground colours (TEXTURE_COLOURS).
- The model page: rows 0-31 three 32 x 32 faces (red and orange squares,
  blue and white bands, yellow with dark dots), rows 64-95 a green and dark
  checker, rows 96-127 three 32 x 32 grass tiles with a darker edge.
"""
import title_art
from interface_art import rgb15

WIDTH, ROWS, LABEL_ROWS, LABELS = 256, 128, 13, 10
TEXTURE_COLOURS = [(40, 110, 50), (70, 150, 70), (190, 170, 110), (40, 80, 170),
                   (70, 120, 210), (200, 60, 50), (230, 140, 40), (235, 235, 235),
                   (50, 90, 200), (240, 210, 60), (30, 30, 40), (60, 170, 90),
                   (120, 80, 40), (140, 140, 150)]
GRASS_DARK, GRASS, RED, ORANGE, WHITE, BLUE, YELLOW, DARK, GREEN = 2, 3, 7, 8, 9, 10, 11, 12, 13
TEXTURES = [rgb15(*c) for c in TEXTURE_COLOURS]
LABEL_CLUT = [0, rgb15(210, 210, 220)] + TEXTURES
CHOSEN_CLUT = [0, rgb15(255, 220, 80)] + TEXTURES
BOX_CLUT = [0, rgb15(90, 90, 90)] + [0] * 14


def label_page():
    rows = [[0] * WIDTH for _ in range(LABEL_ROWS * LABELS)]
    for i in range(LABELS):
        cov = title_art.words('PLACE %d' % (i + 1), 11, LABEL_ROWS, 10)
        top = LABEL_ROWS * i
        width = min(len(cov[0]), 124)
        for y, row in enumerate(cov):
            for x in range(width):
                if row[x] >= 0.45:
                    rows[top + y][2 + x] = 1
            for x in range(width + 4):
                rows[top + y][128 + x] = 1
    return rows


def model_page():
    rows = [[0] * WIDTH for _ in range(ROWS)]
    for y in range(32):
        for x in range(32):
            rows[y][x] = RED if (x // 8 + y // 8) % 2 else ORANGE
            rows[y][32 + x] = BLUE if y // 4 % 2 else WHITE
            rows[y][64 + x] = DARK if x % 8 in (3, 4) and y % 8 in (3, 4) else YELLOW
            rows[64 + y][x] = GREEN if (x // 4 + y // 4) % 2 else DARK
            for k in range(3):
                edge = x in (0, 31) or y in (0, 31)
                speck = (x * 7 + y * 13 + k * 5) % 23 == 0
                rows[96 + y][32 * k + x] = GRASS_DARK if edge or speck else GRASS
    return rows
