#!/usr/bin/env python3
"""Three monsters moved by actor controllers, for the end-to-end controller
test. Importing this module registers its fixture with room_build.

- "fx-controllers": room 431 goes to room 14, which lists its rules of the
  slots 70 (class D), 73 (class C) and 75 (class E). A model-less actor
  places monster types 2, 3 and 4 (no combat record) 1500 units apart on a
  flat floor; each goes to action 2 and creates its controller with probe K
  = type - 2 (tools/room_monster.py):
  - 2: class E to 100 units +x at the default speed (1 unit a frame);
  - 3: class C jumping to 160 units +x at its start height (16 frames);
  - 4: class D looping at speed 0x80000 to a target 400 units +z.
  Each binds its report word (command 25) in 150, 152 or 154, counts the
  frames it reads 1 in 151, 153 or 155 and, once it reads 0, runs its probe
  four frames more and adds 1 to 158. Type 4 also keeps the highest phase
  byte (command 19) in 156 and its highest 16.16 z in 157.
Facts: "start" (type -> 16.16 position), "variables" (the numbers above),
"slots" (type -> class slot).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR
from room_travel import GO_TO_SCENE, token

ROOM, START_ROOM = 14, 431
COMMAND0, COMMAND1 = 107, 108
GET_VECTOR, SPAWN = 12, 8
TARGET, SPEED, PHASE, REPORT = 17, 4, 19, 25
SLOTS = {2: 75, 3: 73, 4: 70}
ADDRESSES = {70: 0x8019316C, 73: 0x801931DC, 75: 0x801931A4}
START_X = {2: -1500, 3: 0, 4: 1500}
REPORTS = {2: 150, 3: 152, 4: 154}
HIGHEST_PHASE, HIGHEST_Z, DONE = 156, 157, 158
PHASE_READ, POSITION_READ, SCRATCH = 166, 168, 159  # 166-167 and 168-170 are read targets
TAIL_FRAMES = 4


def target(monster):
    x = START_X[monster] << 16
    return {2: (x + (100 << 16), 0, 0), 3: (x + (160 << 16), 0, 0), 4: (x, 0, 400 << 16)}[monster]


def keep_highest(script, read, highest, label):
    (script.op('eval', mon.GT, (VAR, SCRATCH), (VAR, read), (VAR, highest))
           .op('jump_if_zero', (VAR, SCRATCH), label)
           .op('assign', (VAR, highest), (VAR, read)).label(label))


def monster_script(monster):
    probe = mon.Probe(monster - 2)
    report, frames = (VAR, REPORTS[monster]), (VAR, REPORTS[monster] + 1)
    s = rb.Script().op(mon.SET_ACTION, 2)
    probe.create(s, SLOTS[monster])
    s.op(COMMAND0, probe.slot, TARGET, *target(monster))
    if monster == 4:
        s.op(COMMAND0, probe.slot, SPEED, 0x80000, 0, 0)
    s.op(COMMAND1, probe.slot, REPORT, report, 0, 0)
    s.label('moving')
    probe.frame(s)
    s.op('eval', mon.EQ, (VAR, SCRATCH), report, 1).op('eval', mon.ADD, frames, frames, (VAR, SCRATCH))
    if monster == 4:
        s.op(COMMAND1, probe.slot, PHASE, (VAR, PHASE_READ), (VAR, PHASE_READ + 1), 0)
        keep_highest(s, PHASE_READ, HIGHEST_PHASE, 'phase_kept')
        s.op(GET_VECTOR, 0, *[(VAR, POSITION_READ + i) for i in range(3)])
        keep_highest(s, POSITION_READ + 2, HIGHEST_Z, 'z_kept')
    s.op('jump_if_zero', report, 'stopped').op('wait', 1).op('jump', 'moving')
    s.label('stopped')
    for _ in range(TAIL_FRAMES):
        s.op('wait', 1)
        probe.frame(s)
    return s.op('eval', mon.ADD, (VAR, DONE), (VAR, DONE), 1).op('wait', 0)


def fixture_fx_controllers():
    placer = rb.Script()
    for monster in sorted(SLOTS):
        placer.op(SPAWN, monster, 0, START_X[monster] << 16, 0, 0)
    placer.op('wait', 0)
    scripts = [None, placer] + [monster_script(m) for m in sorted(SLOTS)]
    modules = [(slot, ADDRESSES[slot]) for slot in sorted(ADDRESSES)]
    room = mon.monster_room(scripts, [(1, 0)], sorted(SLOTS), modules=modules)
    start = rb.room_parts(scripts=[None, rb.Script().op(GO_TO_SCENE, token('M%04dI' % ROOM))
                                   .op('wait', 0)], spawn=[(1, 0)])
    facts = {'room': START_ROOM, 'status': 0, 'scene': token('M%04dI' % ROOM),
             'start': {str(m): [START_X[m] << 16, 0, 0] for m in sorted(SLOTS)},
             'slots': {str(m): SLOTS[m] for m in sorted(SLOTS)},
             'variables': {'reports': [REPORTS[m] for m in sorted(SLOTS)],
                           'highest_phase': HIGHEST_PHASE, 'highest_z': HIGHEST_Z,
                           'done': DONE, 'probes': mon.PROBE_BASE}}
    return {START_ROOM: start, ROOM: room}, facts


rb.FIXTURES['fx-controllers'] = fixture_fx_controllers
