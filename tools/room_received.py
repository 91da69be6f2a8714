#!/usr/bin/env python3
"""A room whose player script shows a received item, for the end-to-end run
of the received-item panel.

Importing this module registers its fixture with room_build.

- "received": room 431's player script runs opcode 232 (show a received
  item) with item 6, the new game's kind-14 item, so the panel shows its row
  and name only. The facts hold the item and its kind.
"""
import boot_disc
import room_build as rb
from room_floors import walker_room

SHOW_RECEIVED_ITEM = 232
RECEIVED_ITEM = 6
ITEM_KIND_BYTE = 6


def fixture_received():
    script = rb.Script().op(SHOW_RECEIVED_ITEM, RECEIVED_ITEM).op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)])
    facts = {
        'room': 431,
        'item': RECEIVED_ITEM,
        'kind': boot_disc.item_record(RECEIVED_ITEM)[ITEM_KIND_BYTE],
    }
    return {431: room}, facts


rb.FIXTURES['received'] = fixture_received
