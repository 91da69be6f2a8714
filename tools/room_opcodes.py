#!/usr/bin/env python3
"""Rooms that run the game-flow script opcodes, for the end-to-end tests.

Importing this module registers its fixtures with room_build.

- "floors": archive entry 79 holds 20 identical map-order records (a count
  byte, then records of 328 bytes: 2 reserved bytes, the code count, 24
  codes, the list count, 100 code indices, 100 link keys, 100 unused bytes).
  Room 431's one actor runs opcode 177 (next map of the map order, kind 20):
  the order starts on its first floor (floor index 2) at the entrance, code
  2, and the scene changes to the map that entrance names.
- "motion": room 431 is a walled floor x -256..256, z -1024..1024 with the
  room's own player, put at (0, 0, -600) by its script. Type 1 walks from
  the origin to (100, -100) (opcode 68), then turns to a quarter turn
  (opcode 118); type 2, put at (0, 0, -500), drifts +x at 4 units a frame into the
  wall and watches for its move being refused; type 3 starts the countdown timer (opcode 103) and reads it back
  (opcode 210), asks for an effect of a class the room does not install
  (opcode 106, type 75) and, put at (-100, 0, 300), counts its contacts in a
  contact script; type 4 walks from (-100, 0, 600) into it; type 5 runs
  every sound sub-command of opcode 234 once. The player is a
  small cube, so it can come within 64 units of the wall. Each marks a script
  variable when its step is done.
"""
import room_build as rb
from room_build import IMM, VAR
from room_floors import map_record, walker_room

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


SET_VECTOR, WALK_TO_POINT, TURN_TO_ANGLE = 11, 68, 118
START_TIMER, READ_TIMER, TEST_FLAGS = 103, 210, 74
CREATE_EFFECT, CONTACT_ENTRY = 106, 1
SOUND = 234
# Every sound sub-command, in the order of their numbers.
SOUND_SUBS = ([100, 101, 200, 201, 203] + list(range(204, 218)) + list(range(300, 315)) +
              [350, 351, 352, 353, 400, 401, 402, 405, 406, 407, 408, 409, 410])
# The actor flag the floor step sets when it puts a mover back at a wall.
MOVE_REFUSED = 0x80000


def units(n):
    return (n << 16) & 0xFFFFFFFF


def fixture_motion():
    player = (rb.Script()
              .op(SET_VECTOR, 0, 0, 0, units(-600))
              .op('wait', 0))
    walker = (rb.Script()
              .op(WALK_TO_POINT, units(100), units(-100), 64)
              .op('assign', (VAR, 110), 1)
              .op(TURN_TO_ANGLE, 1024, 100)
              .op('assign', (VAR, 113), 1)
              .op('wait', 0))
    into_wall = (rb.Script()
                 .op(SET_VECTOR, 0, 0, 0, units(-500))
                 .op(SET_VECTOR, 2, units(4), 0, 0)
                 .label('loop')
                 .op(TEST_FLAGS, MOVE_REFUSED, (VAR, 111))
                 .op('jump_if_zero', (VAR, 111), 'again')
                 .op('wait', 0)
                 .label('again')
                 .op('wait', 1)
                 .op('jump', 'loop'))
    timer = (rb.Script()
             .op('entry', CONTACT_ENTRY, 'touched')
             .op(SET_VECTOR, 0, units(-100), 0, units(300))
             .op(START_TIMER, 0, 1, 30, 1)
             .op(READ_TIMER, 3, (VAR, 116))
             .op(CREATE_EFFECT, 75, (VAR, 115))
             .op('wait', 0)
             .label('touched')
             .op('eval', rb.ADD, (VAR, 112), (VAR, 112), 1)
             .op('wait', 0))
    toucher = (rb.Script()
               .op(SET_VECTOR, 0, units(-100), 0, units(600))
               .op(WALK_TO_POINT, units(-100), units(300), 64)
               .op('wait', 0))
    sound = rb.Script()
    for sub in SOUND_SUBS:
        sound.op(SOUND, sub, 0, 0, 0, 0, (VAR, 117))
    sound.op('assign', (VAR, 114), 1).op('wait', 0)
    room = walker_room(scripts=[player, walker, into_wall, timer, toucher, sound],
                       spawn=[(0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (5, 0)],
                       model=rb.cube_model(24),
                       actor_models=[(t, rb.cube_model()) for t in (1, 2, 3, 4)])
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        'wall_x': 256,
        'player_start': [0, 0, -600],
        # Walked to and turned there; (0 + 1) hours and 30 seconds in ticks.
        # var[115]: -8, no class for effect type 75.
        'variables': {'110': 1, '111': 1, '113': 1, '114': 1, '115': 4294967288,
                      '116': 217800},
        # The touch thread has run by the frame limit.
        'variables_at_limit': {'112': 1},
        'walker': {'type': 1, 'position': [100, -100], 'yaw': 1024},
        # Drifting 4 a frame from x 0 with the cube's radius of 128 it is
        # refused the step to x 128, whose circle reaches the wall at 256.
        'blocked': {'type': 2, 'position': [124, -500], 'flag': MOVE_REFUSED},
        # The player holds right from vblank 20, then up and right from the
        # control point: it reaches the wall, then slides along it.
        'player': {'near_wall': 64, 'slide_x': 2, 'slide_z': 100, 'move_lock': 0x8},
    }
    return {431: room}, facts


rb.FIXTURES['floors'] = fixture_floors
rb.FIXTURES['motion'] = fixture_motion
