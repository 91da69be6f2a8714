#!/usr/bin/env python3
"""A room whose player script runs the script inventory commands, for the
end-to-end inventory test.

Importing this module registers its fixture with room_build.

- "inventory": room 431's player script waits 30 frames, then runs opcode 233
  (game command) with 1101, 1105 80, 1101, 1102 68, 1112 63, 1112 63,
  1119 500, 1100 and 1117, each result into script variable 210 + n. The
  facts hold the results worked out by hand from the boot disc's new game
  ("vars"), the base records 68 and 150 as hexadecimal text ("records"),
  level row 0's maximum HP ("level0") and the stat tables' first thresholds
  ("thresholds").
- "storage": room 431's player script waits 30 frames, then runs opcode 238
  (the storage screen) with 0, the storage. The facts name the widgets
  (command list "commands", bag view "bag_view", storage "storage") and the
  item on the bag view's first row ("first_item", the new game's 63: the
  view lists kinds 10 and 12-15, and the plain items are kind 14).
"""
import boot_disc
import room_backdrop
import room_build as rb
from room_build import VAR
from room_floors import walker_room

GAME_COMMAND = 233
OPEN_STORAGE = 238
FIRST_VAR = 210
WAIT_FRAMES = 30
U32 = 1 << 32

# The new game's bag: 68 and 150 as records 256 and 257, then 63, 1 and 6;
# level row 0 gives a bag of 10 (10 + 0 // 10) and 45 HP.
BAG_BASE = 10
LEVEL0_MAX_HP = 45

# (command, a, result): the bag holds 10; 80 is cut to 50; the weapon 68 is
# one record; 63 goes, then is not found (-1); 500 is not in the storage (1);
# four items are left; the new game with carried items gives 0.
COMMANDS = [
    (1101, 0, BAG_BASE),
    (1105, 80, 0),
    (1101, 0, 50),
    (1102, boot_disc.STARTING_WEAPON, 1),
    (1112, 63, 0),
    (1112, 63, -1),
    (1119, 500, 1),
    (1100, 0, 4),
    (1117, 0, 0),
]


def fixture_inventory():
    script = rb.Script().op('wait', WAIT_FRAMES)
    for n, (command, a, _) in enumerate(COMMANDS):
        script = script.op(GAME_COMMAND, command, a, 0, (VAR, FIRST_VAR + n), 0)
    script = script.op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)], **room_backdrop.walker_parts())
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        'vars': {str(FIRST_VAR + n): r % U32 for n, (_, _, r) in enumerate(COMMANDS)},
        'records': {str(i): boot_disc.item_record(i).hex()
                    for i in (boot_disc.STARTING_WEAPON, boot_disc.STARTING_ARMOR)},
        'level0': LEVEL0_MAX_HP,
        'thresholds': [int.from_bytes(boot_disc.growth_table(k)[:4], 'little', signed=True)
                       for k in range(7)],
    }
    return {431: room}, facts


rb.FIXTURES['inventory'] = fixture_inventory


def fixture_storage():
    script = rb.Script().op('wait', WAIT_FRAMES).op(OPEN_STORAGE, 0).op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)], **room_backdrop.walker_parts())
    facts = {'room': 431, 'status': 0, 'wait_frames': WAIT_FRAMES,
             'commands': 50, 'bag_view': 51, 'storage': 52, 'first_item': 63}
    return {431: room}, facts


rb.FIXTURES['storage'] = fixture_storage
