#!/usr/bin/env python3
"""A room that asks for an effect module of the task class, for the
end-to-end effects test.

Importing this module registers its fixture with room_build.

- "effects": room 431's one actor runs opcode 106 (create an effect module)
  with type 85, the first stock program of the task class, into script
  variable 120.
  Creating it sets up the scene's effect classes first: the task class sends
  effect image 0 of the start-up block (archive entry 3, key 0x57D40D84: 64
  x 256 pixels) to VRAM at (896, 256).
- "effect-draw": the models room (room_models.py), whose placing script also
  creates an effect module of type 108 (the ring burst of the player's
  action sequence) into script variable 120; its glow covers the picture
  around the cubes while it runs.
"""
import boot_disc
import room_build as rb
import room_models
from room_build import VAR

CREATE_EFFECT, TASK_TYPE = 106, 85
IMAGE_SEED = 3  # boot_disc.entries: the start-up block's image 0


def fixture_effects():
    actor = (rb.Script()
             .op(CREATE_EFFECT, TASK_TYPE, (VAR, 120))
             .op('assign', (VAR, 121), 1)
             .op('wait', 0))
    room = rb.room_parts(scripts=[None, actor], spawn=[(1, 0)])
    image = boot_disc.pixels(64, 256, IMAGE_SEED)
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        # Type 85 is the first stock program: it takes the first free slot.
        'variables': {'120': 0, '121': 1},
        'image_rect': [896, 256, 64, 256],
        # A few of the image's pixels: [x, y, 16-bit value].
        'image_pixels': [[x, y, image[2 * (64 * y + x)] | image[2 * (64 * y + x) + 1] << 8]
                         for x, y in ((0, 0), (1, 0), (63, 0), (0, 1), (17, 100), (63, 255))],
    }
    return {431: room}, facts


RING_BURST_TYPE = 108


def fixture_effect_draw():
    rooms, facts = room_models.fixture_models(effect=RING_BURST_TYPE)
    # The module takes the first free slot.
    facts['variables'] = {'120': 0}
    return rooms, facts


rb.FIXTURES['effects'] = fixture_effects
rb.FIXTURES['effect-draw'] = fixture_effect_draw
