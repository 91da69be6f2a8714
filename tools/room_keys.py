#!/usr/bin/env python3
"""A field room whose script hands the player a key item, for the end-to-end
run of the key-item pocket.

Importing this module registers its fixture with room_build.

- "keys": room 431's player script gives key item 56 (opcode 167, the result
  in variable 222), stores the answer of inventory command 1102 (count an
  item by value) for item 56 in variable 221 (opcode 233), then shows the
  received key (opcode 232), whose panel a confirm closes. The player then
  stands in the field. The facts give the key, the variable and the scene.
"""
import room_build as rb
from room_build import VAR
from room_floors import walker_room

GIVE_ITEM, SHOW_RECEIVED_ITEM, RUN_INV_COMMAND = 167, 232, 233
COUNT_BY_VALUE = 1102
KEY, COUNT_VAR, GIVE_VAR, SPARE_VAR = 56, 221, 222, 223


def fixture_keys():
    script = (rb.Script().op('wait', 30)
              .op(GIVE_ITEM, KEY, (VAR, GIVE_VAR))
              .op(RUN_INV_COMMAND, COUNT_BY_VALUE, KEY, 0, (VAR, COUNT_VAR), (VAR, SPARE_VAR))
              .op(SHOW_RECEIVED_ITEM, KEY)
              .op('wait', 0))
    room = walker_room(scripts=[script], spawn=[(0, 0)])
    return {431: room}, {'room': 431, 'scene': 2819109064, 'status': 0, 'key': KEY,
                         'count_var': COUNT_VAR}


rb.FIXTURES['keys'] = fixture_keys
