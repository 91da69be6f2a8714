#!/usr/bin/env python3
"""The swing, VRAM-snapshot and oscillation rooms, for the end-to-end room
module tests. Importing this module registers its fixtures with room_build.

Each starts in room 431, which goes to the room under test.
- "fx-256": monster type 2 in room 256 creates the swing class (slot 76),
  sends durations (command 257: 10, 20, 30) and angles (256: 512, -512),
  binds its flag to variable 150 (command 25 by opcode 108), goes to action
  11 and counts in 151 the frames 150 reads 1; once it reads 0, 158 := 1.
- "fx-272": room 272's texture pack puts pattern A at VRAM (320, 256, 192,
  256) and pattern B at (768, 256, 192, 256); its actor sets 298 := 1 on
  entry and, 30 frames later, creates class 15 (a snapshot in phase 0,
  which parks the first block on the second) and sets 300 := 1.
- "fx-273": monster type 2 in room 273 creates the oscillation class (slot
  82), sends command 1 (amplitude 64, period 0, base its start y) and 0
  (enabled); then command 2 by opcode 108 with 150/151 holding the point
  (300, 400) units off its start: the distance goes to 152 and is copied to
  157; 152 := 7 and the same command by opcode 107 (values); command 4
  (108: bearing 153, distance 154) and command 3 (108) with row 9 in 155:
  the choice goes to 156; 158 := 1.
Facts: "start" (type -> 16.16 position), "variables" (the numbers above).
"""
import struct

import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

START_ROOM = 431
COMMAND0, COMMAND1, SPAWN = 107, 108, 8
SLOT, FLAG, FRAMES, DONE = 200, 150, 151, 158
MONSTER = 2
START = (0, 0, 0)


def start_room(room):
    return rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % room))
                                  .op('wait', 0)], spawn=[(1, 0)])


def placer():
    return rb.Script().op(SPAWN, MONSTER, 0, START[0] << 16, START[1] << 16, START[2] << 16).op('wait', 0)


def monster_fixture(room, modules, script, variables):
    scripts = [None, placer(), script]
    parts = mon.monster_room(scripts, [(1, 0)], [MONSTER], modules=modules)
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % room),
             'start': {str(MONSTER): [c << 16 for c in START]}, 'variables': variables}
    return {START_ROOM: start_room(room), room: parts}, facts


def fixture_fx_256():
    slot = (VAR, SLOT)
    s = rb.Script().op(mon.SET_ACTION, 2).op(mon.CREATE, 76, slot)
    s.op(COMMAND0, slot, 257, 10, 20, 30).op(COMMAND0, slot, 256, 512, -512, 0)
    s.op(COMMAND1, slot, 25, (VAR, FLAG), 0, 0).op(mon.SET_ACTION, 11)
    s.label('swinging').op('wait', 1)
    (s.op('jump_if_zero', (VAR, FLAG), 'done').op('eval', mon.ADD, (VAR, FRAMES), (VAR, FRAMES), 1)
      .op('jump', 'swinging'))
    s.label('done').op('assign', (VAR, DONE), 1).op('wait', 0)
    return monster_fixture(256, [(76, 0x80195DA8)], s,
                           {'flag': FLAG, 'frames': FRAMES, 'done': DONE, 'slot': SLOT})


PATTERN_A, PATTERN_B = (320, 256), (768, 256)
ENTERED, SNAPPED, SNAP_FRAME = 298, 300, 30


def pattern(seed, x, y):
    """Two 192 x 128 images making one 192 x 256 block."""
    def half(k):
        return b''.join(struct.pack('<H', (seed * 977 + i * 13 + k * 5) & 0x7FFF)
                        for i in range(192 * 128))
    return [(x, y, 192, 128, half(0)), (x, y + 128, 192, 128, half(1))]


def fixture_fx_272():
    s = rb.Script().op('assign', (VAR, ENTERED), 1).op('wait', SNAP_FRAME)
    s.op(mon.CREATE, 15, (VAR, SLOT)).op('assign', (VAR, SNAPPED), 1).op('wait', 0)
    room = rb.room_parts(scripts=[None, s], spawn=[(1, 0)], modules=[(15, 0x8018F1A8)],
                         images=pattern(3, *PATTERN_A) + pattern(11, *PATTERN_B))
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M0272I'),
             'variables': {'entered': ENTERED, 'snapped': SNAPPED},
             'rects': [[*PATTERN_A, 192, 256], [*PATTERN_B, 192, 256]]}
    return {START_ROOM: start_room(272), 272: room}, facts


DISTANCE, COPY, BEARING, DIST_PTR, ROW, CHOICE = 152, 157, 153, 154, 155, 156


def fixture_fx_273():
    slot = (VAR, SLOT)
    s = rb.Script().op(mon.SET_ACTION, 2).op(mon.CREATE, 82, slot)
    s.op(COMMAND0, slot, 1, 64, 0, START[1] << 16).op(COMMAND0, slot, 0, 1, 1, 0).op('wait', 4)
    s.op('assign', (VAR, 150), (START[0] + 300) << 16).op('assign', (VAR, 151), (START[2] + 400) << 16)
    s.op(COMMAND1, slot, 2, (VAR, 150), (VAR, 151), (VAR, DISTANCE))
    s.op('assign', (VAR, COPY), (VAR, DISTANCE)).op('assign', (VAR, DISTANCE), 7)
    s.op(COMMAND0, slot, 2, (VAR, 150), (VAR, 151), (VAR, DISTANCE)).op('wait', 1)
    s.op(COMMAND1, slot, 4, (VAR, BEARING), (VAR, DIST_PTR), 0).op('assign', (VAR, ROW), 9)
    s.op(COMMAND1, slot, 3, (VAR, ROW), (VAR, CHOICE), 0).op('wait', 4)
    s.op('assign', (VAR, DONE), 1).op('wait', 0)
    return monster_fixture(273, [(82, 0x8019A900)], s,
                           {'distance': DISTANCE, 'copy': COPY, 'choice': CHOICE, 'done': DONE})


rb.FIXTURES['fx-256'] = fixture_fx_256
rb.FIXTURES['fx-272'] = fixture_fx_272
rb.FIXTURES['fx-273'] = fixture_fx_273
