#!/usr/bin/env python3
"""A plain field room, for the end-to-end runs of the mods.

Importing this module registers its fixture with room_build.

- "field": room 431 holds only the player, whose script waits; nothing
  changes the bag, starts a screen or plays music, so a run stands in the
  field with the new game's inventory for as long as it likes.
"""
import room_build as rb
from room_floors import walker_room


def fixture_field():
    script = rb.Script().op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)])
    return {431: room}, {'room': 431, 'scene': 2819109064, 'status': 0}


rb.FIXTURES['field'] = fixture_field
