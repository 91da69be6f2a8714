#!/usr/bin/env python3
"""A field background with visible layers for the fixture rooms, and the
actors' ground-shadow image. Simple shapes drawn here; nothing is copied.

The picture is 16 x 16 sprites of an 8-bit page at (PAGE_X, PAGE_Y) with
one CLUT at CLUT_AT, under one camera:
- the ground (deepest): a sky band of SKY_ROWS sprite rows darkening
  upwards, then flagstones in two tones framed by dark grout;
- the hills, a parallax entry over the sky's last row (it follows the
  camera's scroll at half rate);
- the clouds, a scrolled entry drifting right CLOUD_RATE (8.8 pixels a
  frame) across the sky, wrapping at the picture's width.
The shadow image is an 8-bit disc at (704, 64), 64 x 64 texels, whose
CLUT at (256, 456) subtracts a grey that falls off toward its rim (the
shadow quad is drawn subtractive and takes texels 0-63 x 64-127).
A room takes the picture with a camera looking down at the floor around
the origin (parts()).
"""
import math
import struct

import room_build as rb
from interface_art import rgb15

PAGE_X, PAGE_Y = 640, 256
CLUT_AT = (0, 500)
WIDTH, HEIGHT, CELL = 320, 224, 16
SKY_ROWS = 3
CLOUD_RATE = 0x80
GROUND_DEPTH, HILLS_DEPTH, CLOUDS_DEPTH = 4000, 3990, 3980

# Palette indices (0 stays clear).
SKY = (1, 2, 3)          # top to horizon
STONE, STONE_DARK, GROUT, FLECK = 4, 5, 6, 7
CLOUD, CLOUD_EDGE = 8, 9
HILL, HILL_DARK = 10, 11
# A dusk sky, dim clouds and dark hills: the menus' windows are frames
# over the field, so the band under them stays dark enough for white and
# dimmed text and for the highlight boxes added over it.
COLOURS = {1: (18, 26, 56), 2: (30, 44, 86), 3: (48, 68, 112),
           4: (120, 110, 90), 5: (95, 88, 74), 6: (50, 44, 38), 7: (150, 140, 118),
           8: (84, 92, 120), 9: (66, 74, 100), 10: (34, 74, 38), 11: (22, 52, 26)}


def sky(k):
    return lambda u, v: SKY[k]


def stone(tone):
    def texel(u, v):
        if u == 0 or v == 0:
            return GROUT
        return FLECK if (u * 7 + v * 13) % 29 == 0 else tone
    return texel


def cloud(u, v):
    # An ellipse 14 wide and 8 high around (8, 8).
    d = ((u - 7.5) / 7) ** 2 + ((v - 8.5) / 4) ** 2
    return 0 if d > 1 else (CLOUD_EDGE if d > 0.6 else CLOUD)


def hill(u, v):
    top = 8 - abs(u - 8) // 2
    return 0 if v < top else (HILL_DARK if v == top or (u + v) % 5 == 0 else HILL)


# The sprite designs, by u / 16 in the page.
DESIGNS = [sky(0), sky(1), sky(2), stone(STONE), stone(STONE_DARK), cloud, hill]
SKY_DESIGN, STONE_DESIGN, CLOUD_DESIGN, HILL_DESIGN = 0, 3, 5, 6


def page():
    """The designs side by side: 16 rows of 16 texels each (8-bit)."""
    return bytes(DESIGNS[u // CELL](u % CELL, v) for v in range(CELL)
                 for u in range(CELL * len(DESIGNS)))


def palette():
    return b''.join(struct.pack('<H', rgb15(*COLOURS[k]) if k in COLOURS else 0)
                    for k in range(256))


def images():
    """The room's background textures, for room_parts(images=...)."""
    return [(PAGE_X, PAGE_Y, CELL * len(DESIGNS) // 2, CELL, page()),
            (CLUT_AT[0], CLUT_AT[1], 256, 1, palette())]


def sprite(design, x, y, depth=0):
    return rb.BgSprite(x, y, depth, CELL * design, 0, page=(PAGE_X, PAGE_Y), clut=CLUT_AT)


def entries(camera=0):
    """The ground, the hills and the clouds (see the module text)."""
    cols, rows = WIDTH // CELL, HEIGHT // CELL
    ground = [sprite(SKY_DESIGN + min(r, 2) if r < SKY_ROWS else STONE_DESIGN + (r + c) % 2,
                     CELL * c, CELL * r) for r in range(rows) for c in range(cols)]
    hills = [sprite(HILL_DESIGN, CELL * c, CELL * (SKY_ROWS - 1)) for c in range(cols + 1)]
    clouds = [sprite(CLOUD_DESIGN, x, y) for x, y in ((20, 4), (100, 14), (180, 2), (260, 18))]
    return [rb.BgEntry(camera, ground, depth=GROUND_DEPTH),
            rb.BgEntry(camera, hills, depth=HILLS_DEPTH, parallax=True, rates=(0x80, 0)),
            rb.BgEntry(camera, clouds, depth=CLOUDS_DEPTH, scrolled=True, wrap=(WIDTH, HEIGHT),
                       rates=(CLOUD_RATE, 0))]


def camera(yaw=math.radians(60), pitch=math.radians(30), depth=1500, offset=(0, 40)):
    """A camera record turned `yaw` from +x toward -z and pitched down
    `pitch`, `depth` from the origin, which shows `offset` (x, y) from the
    picture's centre; scroll bounds pinned."""
    cy, sy = math.cos(yaw), math.sin(yaw)
    cp, sp = math.cos(pitch), math.sin(pitch)
    right = (-sy, 0, -cy)
    down = (-sp * cy, cp, sp * sy)
    ahead = (cp * cy, sp, -cp * sy)
    rows = tuple(tuple(round(4096 * v) for v in row) for row in (right, down, ahead))
    return rb.bg_camera(rotation=rows, translation=(*offset, depth))


def parts(view=None):
    """room_parts arguments: the picture under `view` (default camera())."""
    return {'geometry_block': rb.background_geometry(entries(), [view or camera()]),
            'images': images()}


# The menu rooms' player: a blue figure.
FIGURE_COLOUR = (70, 110, 200)


def walker_parts():
    """walker_room arguments: the picture and the player's figure."""
    import room_models
    return dict(parts(), model=room_models.figure_model(room_models.GOURAUD, FIGURE_COLOUR))


SHADOW_AT, SHADOW_CLUT_AT, SHADOW_SIZE = (704, 64), (256, 456), 64


def shadow_tim():
    """The shadow image as an 8-bit TIM with its 256-entry CLUT: index k
    subtracts grey 2k (5-bit, 0 clear), k falling from 15 at the centre to
    0 at the rim."""
    half = SHADOW_SIZE / 2

    def level(u, v):
        d = (((u + 0.5 - half) ** 2 + (v + 0.5 - half) ** 2) ** 0.5) / half
        return 0 if d >= 1 else max(1, round(15 * (1 - d * d)))
    texels = bytes(level(u, v) for v in range(SHADOW_SIZE) for u in range(SHADOW_SIZE))
    clut = b''.join(struct.pack('<H', 0 if k == 0 else 0x8000 | (min(31, 2 * k) * 0x421))
                    for k in range(256))
    cx, cy = SHADOW_CLUT_AT
    x, y = SHADOW_AT
    out = struct.pack('<II', 16, 0x9)
    out += struct.pack('<I4h', 12 + len(clut), cx, cy, 256, 1) + clut
    out += struct.pack('<I4h', 12 + len(texels), x, y, SHADOW_SIZE // 2, SHADOW_SIZE) + texels
    return out
