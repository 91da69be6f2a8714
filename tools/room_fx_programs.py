#!/usr/bin/env python3
"""A monster running a room task program, for the end-to-end program tests.
Importing this module registers its fixture with room_build.

`probe_fixture(room, slot, address)`: room 431 goes to `room`, which lists
its rule of `slot`. Monster type 2 at the origin takes a combat record
(tools/room_monster.py), creates the program with probe 0 and runs the
probe every frame, counting its frames in variable 242, until the probe
has read the end (+3 non-zero); four frames more, then variable 241 := 1.
With `signal_at` it stores +2 in variable 300 at that frame and sends the
program command 0 with value 0 = 1.
- "fx-programs": room 145 and slot 187 (the timed rings).
Facts: "scene", "variables" (the numbers above), "slots" (probe -> slot).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

START_ROOM = 431
SPAWN, COMMAND0 = 8, 107
SCRATCH, DONE, FRAME, SIGNALLED = 240, 241, 242, 300
TAIL_FRAMES = 4


def probe_fixture(room, slot, address, signal_at=None):
    probe = mon.Probe(0)
    t = (VAR, SCRATCH)
    monster = mon.take_record(rb.Script())
    probe.create(monster, slot)
    monster.label('running')
    probe.frame(monster)
    monster.op('eval', mon.ADD, (VAR, FRAME), (VAR, FRAME), 1)
    if signal_at is not None:
        (monster.op('eval', mon.EQ, t, (VAR, FRAME), signal_at).op('jump_if_zero', t, 'quiet')
                .op('eval', mon.ADD, (VAR, SIGNALLED), probe.var(2), 0)
                .op(COMMAND0, probe.slot, 1, 0, 0, 0).label('quiet'))
    (monster.op('eval', mon.EQ, t, probe.var(3), 0).op('jump_if_zero', t, 'ended')
            .op('wait', 1).op('jump', 'running').label('ended'))
    for _ in range(TAIL_FRAMES):
        monster.op('wait', 1)
        probe.frame(monster)
    monster.op('assign', (VAR, DONE), 1).op('wait', 0)
    placer = rb.Script().op(SPAWN, 2, 0, 0, 0, 0).op('wait', 0)
    parts = mon.monster_room([None, placer, monster], [(1, 0)], [2], modules=[(slot, address)])
    start = rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % room))
                                   .op('wait', 0)], spawn=[(1, 0)])
    variables = {'probes': mon.PROBE_BASE, 'done': DONE, 'frame': FRAME}
    if signal_at is not None:
        variables.update(signalled=SIGNALLED, signal_frame=signal_at)
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % room),
             'slots': {'0': slot}, 'variables': variables}
    return {START_ROOM: start, room: parts}, facts


def fixture_fx_programs():
    return probe_fixture(145, 187, 0x801932C0)


rb.FIXTURES['fx-programs'] = fixture_fx_programs
