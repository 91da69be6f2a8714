#!/usr/bin/env python3
"""A monster running a shared room task program, for the end-to-end program
test. Importing this module registers its fixture with room_build.

- "fx-programs": room 431 goes to room 145, which lists its rule of slot 187
  (the timed rings). Monster type 2 at the origin takes a combat record
  (tools/room_monster.py) and runs probe 0 on the timed rings every frame
  until the probe has read the end (+3 non-zero), four frames more, and
  then sets variable 241 := 1.
Facts: "scene", "variables" (the numbers above), "slots" (probe -> slot).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

ROOM, START_ROOM = 145, 431
TIMED_RINGS, ADDRESS = 187, 0x801932C0
SPAWN = 8
SCRATCH, DONE = 240, 241
TAIL_FRAMES = 4


def fixture_fx_programs():
    probe = mon.Probe(0)
    t = (VAR, SCRATCH)
    monster = mon.take_record(rb.Script())
    probe.create(monster, TIMED_RINGS)
    monster.label('running')
    probe.frame(monster)
    (monster.op('eval', mon.EQ, t, probe.var(3), 0).op('jump_if_zero', t, 'ended')
            .op('wait', 1).op('jump', 'running').label('ended'))
    for _ in range(TAIL_FRAMES):
        monster.op('wait', 1)
        probe.frame(monster)
    monster.op('assign', (VAR, DONE), 1).op('wait', 0)
    placer = rb.Script().op(SPAWN, 2, 0, 0, 0, 0).op('wait', 0)
    room = mon.monster_room([None, placer, monster], [(1, 0)], [2],
                            modules=[(TIMED_RINGS, ADDRESS)])
    start = rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % ROOM))
                                   .op('wait', 0)], spawn=[(1, 0)])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % ROOM),
             'slots': {'0': TIMED_RINGS},
             'variables': {'probes': mon.PROBE_BASE, 'done': DONE}}
    return {START_ROOM: start, ROOM: room}, facts


rb.FIXTURES['fx-programs'] = fixture_fx_programs
