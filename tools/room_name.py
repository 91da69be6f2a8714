#!/usr/bin/env python3
"""A room whose player script opens the name-entry screen, for the
end-to-end naming test.

Importing this module registers its fixture with room_build.

- "name": room 431's player script waits 60 frames, then runs opcode 239
  (rename) with mode 0: the player's name. The facts give the default name
  and the first three letters of the grid's page (menu text 117).
"""
import boot_disc
import room_backdrop
import room_build as rb
from room_floors import walker_room

RENAME = 239
WAIT_FRAMES = 60


def fixture_name():
    script = rb.Script().op('wait', WAIT_FRAMES).op(RENAME, 0).op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)], **room_backdrop.walker_parts())
    facts = {
        'room': 431,
        'default_name': boot_disc.DEFAULT_NAME[:-1].hex(),
        'grid_letters': boot_disc.LETTER_PAGES[2][:3].hex(),
    }
    return {431: room}, facts


rb.FIXTURES['name'] = fixture_name
