#!/usr/bin/env python3
"""Two bosses of scene room 429 trying to seize the player, for the
end-to-end grab test. Importing this module registers its fixture with
room_build.

- "fx-429": room 431 goes to room 429, which lists its class E (slot 75)
  and grab class (slot 80). A model-less actor places monster types 2 and 3
  (tools/room_monster.py) on a flat floor: 2 at -1500 units with a life of
  1,000,000, 3 at +3000 units (out of reach) with a life of 2,000,000. Each
  takes a combat record, creates the grab class with probe K = type - 2,
  binds its out flag (command 25) in 150 resp. 152, goes to action 16 (the
  seize) and, every frame for 90 frames, keeps the highest out flag seen in
  151 resp. 153 and runs its probe; then it adds 1 to 158.
Facts: "scene", "variables" (the numbers above).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

ROOM, START_ROOM = 429, 431
COMMAND1, SPAWN = 108, 8
OUT_FLAG = 25
GRAB, CLASS_E = 80, 75
ADDRESSES = {CLASS_E: 0x8019B28C, GRAB: 0x8019B324}
LIFE = {2: 1000000, 3: 2000000}
START_X = {2: -1500, 3: 3000}
OUTS = {2: 150, 3: 152}
DONE, SCRATCH = 158, 159
FRAMES = 90


def boss_script(monster):
    probe = mon.Probe(monster - 2)
    out, highest = (VAR, OUTS[monster]), (VAR, OUTS[monster] + 1)
    s = mon.take_record(rb.Script(), LIFE[monster])
    probe.create(s, GRAB)
    s.op(COMMAND1, probe.slot, OUT_FLAG, out, 0, 0)
    s.op(mon.SET_ACTION, 16)
    for n in range(FRAMES):
        kept = 'kept_%d' % n
        (s.op('eval', mon.GT, (VAR, SCRATCH), out, highest)
          .op('jump_if_zero', (VAR, SCRATCH), kept)
          .op('assign', highest, out).label(kept))
        probe.frame(s)
        s.op('wait', 1)
    return s.op('eval', mon.ADD, (VAR, DONE), (VAR, DONE), 1).op('wait', 0)


def fixture_fx_429():
    placer = rb.Script()
    for monster in sorted(LIFE):
        placer.op(SPAWN, monster, 0, START_X[monster] << 16, 0, 0)
    placer.op('wait', 0)
    scripts = [None, placer] + [boss_script(m) for m in sorted(LIFE)]
    modules = [(slot, ADDRESSES[slot]) for slot in sorted(ADDRESSES)]
    room = mon.monster_room(scripts, [(1, 0)], sorted(LIFE), modules=modules,
                            floor=(-6000, 6000, -4096, 4096))
    start = rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % ROOM))
                                   .op('wait', 0)], spawn=[(1, 0)])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % ROOM),
             'variables': {'outs': [OUTS[m] for m in sorted(LIFE)], 'done': DONE,
                           'probes': mon.PROBE_BASE}}
    return {START_ROOM: start, ROOM: room}, facts


rb.FIXTURES['fx-429'] = fixture_fx_429
