#!/usr/bin/env python3
"""The stock battle effects in a whole game, for the end-to-end stock test.
Importing this module registers its fixture with room_build.

- "fx-stock": room 431 holds the player and actor 2 (no combat record).
  The player's script sets variable 318 := 1, waits 60 frames, then
  creates the stock programs 85 to 107 on itself one after another, each
  once the last has ended: variable 319 holds the running id, probe 0
  (tools/room_monster.py) watches it and its word 3 (frames seen running,
  plus 1) goes to variable 320 + (id - 85). Then variable 343 := 1.
  Actor 2 waits for that, gets class 7 with variable 0 = 0 (probe 1), then
  class 7 with variable 0 = 1 (probe 2), then sets 344 := 1. The player
  then gets class 2 (probe 3): shots (variable 0 := 1) at its frames 10, 20
  and 30, and 2 at frame 40; once probe 3 reads the end, 345 := 1.
Facts: "variables" (the numbers above), "probes" (the probe base).
"""
import room_build as rb
import room_monster as mon
from room_build import VAR

ROOM = 431
COMMAND0 = 107
STARTED, RUNNING, RESULTS = 318, 319, 320
PROGRAMS_DONE, POINT_DONE, GLOW_DONE = 343, 344, 345
FIRST, LAST = 85, 107
SHOTS = {10: 1, 20: 1, 30: 1, 40: 2}


def until_ended(s, probe, tag):
    """Runs the probe every frame until its word 3 is set."""
    loop, waiting, done = ('%s_%s' % (tag, w) for w in ('loop', 'wait', 'done'))
    s.label(loop)
    probe.frame(s)
    s.op('jump_if_zero', probe.var(3), waiting).op('jump', done)
    s.label(waiting).op('wait', 1).op('jump', loop)
    return s.label(done)


def wait_for(s, variable, tag):
    s.label(tag).op('jump_if_zero', (VAR, variable), tag + '_wait').op('jump', tag + '_go')
    s.label(tag + '_wait').op('wait', 1).op('jump', tag)
    return s.label(tag + '_go')


def idle(s, tag):
    return s.label(tag).op('wait', 1).op('jump', tag)


def restart(s, probe):
    for i in range(1, 7):
        s.op('assign', probe.var(i), 0)


def player_script():
    s = rb.Script().op('assign', (VAR, STARTED), 1).op('wait', 60)
    probe = mon.Probe(0)
    for type_ in range(FIRST, LAST + 1):
        restart(s, probe)
        s.op('assign', (VAR, RUNNING), type_)
        probe.create(s, type_)
        until_ended(s, probe, 'program%d' % type_)
        s.op('assign', (VAR, RESULTS + type_ - FIRST), probe.var(3))
    s.op('assign', (VAR, PROGRAMS_DONE), 1)
    wait_for(s, POINT_DONE, 'point')
    glow = mon.Probe(3)
    glow.create(s, 2)
    for frame in range(1, max(SHOTS) + 1):
        glow.frame(s)
        if frame in SHOTS:
            s.op(COMMAND0, glow.slot, 0, SHOTS[frame], 0, 0)
        s.op('wait', 1)
    until_ended(s, glow, 'glow')
    s.op('assign', (VAR, GLOW_DONE), 1)
    return idle(s, 'player_idle')


def actor_script():
    s = rb.Script()
    wait_for(s, PROGRAMS_DONE, 'programs')
    for k, value in ((1, 0), (2, 1)):
        probe = mon.Probe(k)
        probe.create(s, 7)
        s.op(COMMAND0, probe.slot, 0, value, 0, 0)
        until_ended(s, probe, 'point%d' % k)
    s.op('assign', (VAR, POINT_DONE), 1)
    return idle(s, 'actor_idle')


def fixture_fx_stock():
    scripts = [player_script(), None, actor_script()]
    room = mon.monster_room(scripts, [(0, 0), (2, 0)], [2])
    facts = {'room': ROOM, 'status': 0,
             'variables': {'started': STARTED, 'running': RUNNING, 'results': RESULTS,
                           'programs_done': PROGRAMS_DONE, 'point_done': POINT_DONE,
                           'glow_done': GLOW_DONE},
             'probes': mon.PROBE_BASE, 'probe_words': mon.PROBE_WORDS}
    return {ROOM: room}, facts


rb.FIXTURES['fx-stock'] = fixture_fx_stock
