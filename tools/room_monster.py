#!/usr/bin/env python3
"""Builders for the room-effect fixtures: the monster and the probes.

- The monster: a model of 30 joints (one small cube each) with a clip of 60
  frames for each of the actions 0-24. `monster_room` lays out a room of
  monsters on a flat floor, seen by a camera 2000 units off, and
  `take_record` is the monster's usual start: it takes a combat record
  (opcode 111), sets its hit points (field 44) to 30 and goes to action 2.
  A room without a battle: the record only lets effects mark and hold the
  monster.
- Probe K watches an effect that its actor creates: every game frame script
  variable 200 + 8K + i holds
    0  the create result (the slot, or the runner's error),
    1  the state (opcode 110),
    2  the frames seen in state 1 or 2,
    3  that count plus 1 when the state first reads 4 or more (0 before),
    4  the owner's highest hold count (opcode 89, field 82) while its hit
       points are above 0,
    5  the owner's trigger state (field 48),
    6  the owner's hold count now;
  variable 200 + 8K + 7 is the probe's scratch word. The probe reads fields
  of the actor it runs in, so it belongs in the owner's script.
"""
import struct

import room_build as rb
import room_models as rm
from room_build import VAR
from room_floors import box_floor

JOINTS, CLIP_FRAMES, ACTIONS = 30, 60, range(25)
CAMERA_DISTANCE = 2000
RECORD_HP = 30
CREATE, GET_STATE, GET_FIELD, SET_FIELD, TAKE_RECORD, SET_ACTION = 106, 110, 89, 90, 111, 46
FIELD_HP, FIELD_TRIGGER, FIELD_HOLD = 44, 48, 82
# Operators of 'eval'.
ADD, SUB, AND, GT, EQ, GE = 0, 1, 3, 9, 11, 12
PROBE_BASE, PROBE_WORDS = 200, 8


def monster_model():
    """30 groups, one 16-unit cube each, stacked 20 units apart."""
    groups = [rm.Group(*rm.cube(8, (0, -20 * j, 0))) for j in range(JOINTS)]
    return rm.model_block(groups, rm.GOURAUD)


def monster_clip():
    still = [[[0], [0], [0]] for _ in range(JOINTS)]
    return rm.anim_clip(CLIP_FRAMES, [[0], [0], [0]], still)


def camera(distance=CAMERA_DISTANCE):
    """Identity rotation, the scene pushed `distance` ahead, scroll pinned."""
    out = struct.pack('<H9h3i', rm.PROJECTION, 4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, distance)
    return out + bytes(8) + struct.pack('<hh4h', 320, 224, 160, 160, 112, 112)


def monster_room(scripts, spawn, monster_types, modules=(), floor=(-4096, 4096, -4096, 4096)):
    """Room parts whose actor types `monster_types` wear the monster; the
    floor is a flat walled rectangle (x0, x1, z0, z1) at height 0."""
    model, clip = monster_model(), monster_clip()
    return rb.room_parts(scripts=scripts, spawn=spawn, modules=modules,
                         models=[(t, model) for t in monster_types],
                         clips=[(t, a, clip) for t in monster_types for a in ACTIONS],
                         collision=box_floor(*floor),
                         geometry_block=rb.background_geometry([], [camera()]))


def take_record(script, hp=RECORD_HP):
    """The monster takes a combat record, hit points `hp`, action 2."""
    return script.op(TAKE_RECORD).op(SET_FIELD, FIELD_HP, hp).op(SET_ACTION, 2)


class Probe:
    """Probe K: see the module text."""

    def __init__(self, k):
        self.k = k
        self.emitted = 0  # frames emitted: each needs labels of its own
        self.base = PROBE_BASE + PROBE_WORDS * k

    def var(self, i):
        return (VAR, self.base + i)

    @property
    def slot(self):
        """The created effect's slot, for commands to it."""
        return self.var(0)

    def create(self, script, effect_type):
        return script.op(CREATE, effect_type, self.var(0))

    def frame(self, script):
        """This frame's readings; run once a game frame after `create`."""
        v, t = self.var, self.var(7)
        self.emitted += 1
        skip, dead = ('probe%d_%s_%d' % (self.k, what, self.emitted) for what in ('seen', 'dead'))
        script.op(GET_STATE, v(0), v(1))
        # State 1 or 2: (state - 1) with bit 0 cleared is 0.
        (script.op('eval', SUB, t, v(1), 1).op('eval', AND, t, t, 0xFFFFFFFE)
               .op('eval', EQ, t, t, 0).op('eval', ADD, v(2), v(2), t))
        (script.op('eval', EQ, t, v(3), 0).op('jump_if_zero', t, skip)
               .op('eval', GE, t, v(1), 4).op('jump_if_zero', t, skip)
               .op('eval', ADD, v(3), v(2), 1).label(skip))
        (script.op(GET_FIELD, FIELD_HP, t).op('jump_if_zero', t, dead)
               .op(GET_FIELD, FIELD_HOLD, v(6)).op('eval', GT, t, v(6), v(4))
               .op('jump_if_zero', t, dead).op('assign', v(4), v(6)).label(dead))
        return script.op(GET_FIELD, FIELD_TRIGGER, v(5)).op(GET_FIELD, FIELD_HOLD, v(6))


def self_test():
    """take_record's script: the record first (effects read it to hold the
    monster), then its hit points, then action 2; the script goes on after
    it."""
    failed = 0
    for hp in (RECORD_HP, 7):
        script = rb.Script()
        if take_record(script, hp) is not script:
            print('take_record(hp=%d) does not hand back its script' % hp)
            failed += 1
        script.op('wait', 0)
        want = [(TAKE_RECORD, ()), (SET_FIELD, (FIELD_HP, hp)), (SET_ACTION, (2,)),
                (rb.OP['wait'], (0,))]
        if script.items != want:
            print('take_record(hp=%d): %r, want %r' % (hp, script.items, want))
            failed += 1
        code = script.assemble()
        words = struct.unpack('<%dI' % (len(code) // 4), code)
        # Opcode and operand count of each instruction, in order.
        heads, at = [], 0
        while at < len(words):
            heads.append((words[at] & 0x1FFF, (words[at] >> 13) & 0xF))
            at += 2 + heads[-1][1]
        if heads != [(TAKE_RECORD, 0), (SET_FIELD, 2), (SET_ACTION, 1), (rb.OP['wait'], 1)]:
            print('take_record(hp=%d) assembles to %r' % (hp, heads))
            failed += 1
        if words[2 + 2 + 1] != hp:
            print('take_record(hp=%d) sets hit points %d' % (hp, words[5]))
            failed += 1
    return failed


if __name__ == '__main__':
    import sys
    if sys.argv[1:] == ['--self-test']:
        sys.exit(self_test())
    sys.exit('usage: room_monster.py --self-test')
