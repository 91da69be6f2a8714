#!/usr/bin/env python3
"""Rooms that run the game-flow script opcodes, for the end-to-end tests.

Importing this module registers its fixtures with room_build.

- "floors": archive entry 79 holds 20 identical map-order records (a count
  byte, then records of 328 bytes: 2 reserved bytes, the code count, 24
  codes, the list count, 100 code indices, 100 link keys, 100 unused bytes).
  Room 431's one actor runs opcode 177 (next map of the map order, kind 20):
  the order starts on its first floor (floor index 2) at the entrance, code
  2, and the scene changes to the map that entrance names.
"""
import room_build as rb
from room_floors import map_record

MAP_ORDER_ENTRY = 79
SELECT_MAP = 177


def fixture_floors():
    codes = [2, 3, 1, 0, 24]
    record = map_record(codes, [0, 1, 2, 3, 4], [0, 0, 1, 1, 2])
    rb.ARCHIVE_ENTRIES[MAP_ORDER_ENTRY] = bytes([20]) + record * 20
    walker = (rb.Script()
              .op(SELECT_MAP, 20)
              .op('wait', 0))
    rooms = {431: rb.room_parts(scripts=[None, walker], spawn=[(1, 0)])}
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        'glyph_selection': {'active': 1, 'code_index': 2, 'selected': 0,
                            'codes': codes + [0] * (24 - len(codes))},
    }
    return rooms, facts


rb.FIXTURES['floors'] = fixture_floors
