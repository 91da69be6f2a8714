#!/usr/bin/env python3
"""Room 430's hover orb in a whole game, for its end-to-end test.
Importing this module registers its fixture with room_build.

- "fx-430": room 431 goes to room 430, which lists its rule of slot 188
  (the hover orb). A model-less actor places monster type 2 at the origin;
  it takes a combat record with hit points 1,000,000 (field 44), creates
  the orb with probe 0 (tools/room_monster.py) and sends it no configure
  command. It counts its frames in variable 250; at its frame 120 it
  stores the probe's word 2 (frames seen running) in variable 300 and sets
  its hit points to 100. It runs the probe every frame until the probe has
  read the end, four frames more, and then sets variable 241 := 1.
Facts: "scene", "variables" (the numbers above), "slots" (probe -> slot).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

START_ROOM, ROOM, SLOT, ADDRESS = 431, 430, 188, 0x80190824
SPAWN = 8
LIFE, LOW_LIFE, LOW_AT = 1000000, 100, 120
FRAMES, SEEN, SCRATCH, DONE = 250, 300, 240, 241
TAIL_FRAMES = 4


def monster_script():
    p, t, frames = mon.Probe(0), (VAR, SCRATCH), (VAR, FRAMES)
    s = mon.take_record(rb.Script(), LIFE)
    p.create(s, SLOT)
    s.label('running')
    p.frame(s)
    s.op('eval', mon.ADD, frames, frames, 1)
    (s.op('eval', mon.EQ, t, frames, LOW_AT).op('jump_if_zero', t, 'not_yet')
      .op('assign', (VAR, SEEN), p.var(2)).op(mon.SET_FIELD, mon.FIELD_HP, LOW_LIFE)
      .label('not_yet'))
    (s.op('eval', mon.EQ, t, p.var(3), 0).op('jump_if_zero', t, 'ended')
      .op('wait', 1).op('jump', 'running').label('ended'))
    for _ in range(TAIL_FRAMES):
        s.op('wait', 1)
        p.frame(s)
    s.op('assign', (VAR, DONE), 1)
    return s.label('idle').op('wait', 1).op('jump', 'idle')


def fixture_fx_430():
    placer = rb.Script().op(SPAWN, 2, 0, 0, 0, 0).op('wait', 0)
    parts = mon.monster_room([None, placer, monster_script()], [(1, 0)], [2],
                             modules=[(SLOT, ADDRESS)])
    start = rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % ROOM))
                                   .op('wait', 0)], spawn=[(1, 0)])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % ROOM),
             'slots': {'0': SLOT},
             'variables': {'probes': mon.PROBE_BASE, 'frames': FRAMES, 'seen': SEEN,
                           'done': DONE, 'low_at': LOW_AT}}
    return {START_ROOM: start, ROOM: parts}, facts


rb.FIXTURES['fx-430'] = fixture_fx_430
