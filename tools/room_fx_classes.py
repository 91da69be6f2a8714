#!/usr/bin/env python3
"""Monsters running the slot-script room classes, for the end-to-end class
tests. Importing this module registers its fixtures with room_build.

- "fx-classes": room 431 goes to room 186, which lists its rules of the
  slots 11 (twelve elements) and 36 (orbit set). A model-less actor places
  monster type 2 at the origin and type 3 1500 units to +x; type 2 takes
  a combat record (tools/room_monster.py), type 3 has none.
  - Type 2 runs probe 0 on the twelve-element class with variables 0, 1,
    3, 5, 6 = 20, 60, 100, 64, 4096, and probe 1 on the orbit set with
    variable 0 = 0.
  - Type 3 runs probe 2 on the twelve-element class (same variables).
  - The player runs probe 3 on the orbit set.
  Each runs its probes every frame until they have all read the end (+3
  non-zero), four frames more, and then adds 1 to variable 241.
- "fx-sequence": room 431 goes to room 49, which lists its rule of slot
  14 (effect sequence). Monster type 2 at the origin takes a record, runs
  probe 0 on the effect sequence with variable 0 = 6 and counts its frames
  in variable 250; 200 frames after the create it stops the effect
  (opcode 151) and sets variable 300 := 1, then goes on reading.
Facts: "scene", "variables" (the numbers above), "slots" (probe -> class
slot).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

START_ROOM = 431
COMMAND0, STOP, SPAWN = 107, 151, 8
TWELVE, ORBIT, SEQUENCE = 11, 36, 14
ADDRESSES = {186: [(TWELVE, 0x80194164), (ORBIT, 0x80194214)], 49: [(SEQUENCE, 0x80192BCC)]}
TWELVE_ARGS = [(0, 20), (1, 60), (3, 100), (5, 64), (6, 4096)]
SCRATCH, DONE = 240, 241
FRAMES, STOPPED, STOP_AFTER = 250, 300, 200
TAIL_FRAMES = 4
BARE_X = 1500


def create(script, probe, slot, args):
    probe.create(script, slot)
    for n, value in args:
        script.op(COMMAND0, probe.slot, n, value, 0, 0)


def watch(script, probes, name):
    """Every frame each probe reads until all have read the end, then four
    frames more; then variable DONE + 1."""
    t = (VAR, SCRATCH)
    script.label(name)
    for p in probes:
        p.frame(script)
    for k, p in enumerate(probes):
        seen = '%s_ended_%d' % (name, k)
        (script.op('eval', mon.EQ, t, p.var(3), 0).op('jump_if_zero', t, seen)
               .op('wait', 1).op('jump', name).label(seen))
    for _ in range(TAIL_FRAMES):
        script.op('wait', 1)
        for p in probes:
            p.frame(script)
    return script.op('eval', mon.ADD, (VAR, DONE), (VAR, DONE), 1).op('wait', 0)


def start_room(room):
    return rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % room))
                                  .op('wait', 0)], spawn=[(1, 0)])


def fixture_fx_classes():
    room = 186
    p0, p1, p2, p3 = (mon.Probe(k) for k in range(4))
    monster = mon.take_record(rb.Script())
    create(monster, p0, TWELVE, TWELVE_ARGS)
    create(monster, p1, ORBIT, [(0, 0)])
    watch(monster, [p0, p1], 'monster')
    bare = rb.Script().op(mon.SET_ACTION, 2)
    create(bare, p2, TWELVE, TWELVE_ARGS)
    watch(bare, [p2], 'bare')
    player = rb.Script()
    create(player, p3, ORBIT, [])
    watch(player, [p3], 'player')
    placer = (rb.Script().op(SPAWN, 2, 0, 0, 0, 0).op(SPAWN, 3, 0, BARE_X << 16, 0, 0)
              .op('wait', 0))
    scripts = [player, placer, monster, bare]
    parts = mon.monster_room(scripts, [(0, 0), (1, 0)], [2, 3], modules=ADDRESSES[room])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % room),
             'slots': {'0': TWELVE, '1': ORBIT, '2': TWELVE, '3': ORBIT},
             'variables': {'probes': mon.PROBE_BASE, 'done': DONE}}
    return {START_ROOM: start_room(room), room: parts}, facts


def fixture_fx_sequence():
    room = 49
    p0 = mon.Probe(0)
    frames, t = (VAR, FRAMES), (VAR, SCRATCH)
    monster = mon.take_record(rb.Script())
    create(monster, p0, SEQUENCE, [(0, 6)])
    monster.label('running')
    p0.frame(monster)
    monster.op('eval', mon.ADD, frames, frames, 1)
    (monster.op('eval', mon.EQ, t, frames, STOP_AFTER).op('jump_if_zero', t, 'not_yet')
            .op(STOP, p0.slot).op('assign', (VAR, STOPPED), 1).label('not_yet')
            .op('wait', 1).op('jump', 'running'))
    placer = rb.Script().op(SPAWN, 2, 0, 0, 0, 0).op('wait', 0)
    parts = mon.monster_room([None, placer, monster], [(1, 0)], [2], modules=ADDRESSES[room])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % room),
             'slots': {'0': SEQUENCE},
             'variables': {'probes': mon.PROBE_BASE, 'frames': FRAMES, 'stopped': STOPPED,
                           'stop_after': STOP_AFTER}}
    return {START_ROOM: start_room(room), room: parts}, facts


rb.FIXTURES['fx-classes'] = fixture_fx_classes
rb.FIXTURES['fx-sequence'] = fixture_fx_sequence
