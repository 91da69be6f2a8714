#!/usr/bin/env python3
"""Tours of the rooms that name room modules, for the end-to-end registry
tests. Importing this module registers its fixtures with room_build.

- "tour" (with --tour-slots LIST): room 431 goes to the lowest room with a
  rule of a listed slot; every such room, in ascending order, lists exactly
  its rules of the listed slots (game/rooms/room_modules.def). Its actor
  creates each listed slot (opcode 106; +1 to variable 300 when the result
  is 0 or more, else to 301) and sends it command 0 with zeros; then it
  creates once a listed slot only the previous room installed (+1 to 302
  when that is refused with -8), waits 8 frames, stops every module
  (opcode 153), adds 1 to 303 and goes on to the next room (opcode 49). The
  last room sets 304 := 1. Facts: "rooms", "triples" (rules listed),
  "foreign" (rooms that try a previous room's slot), "last_scene".
- "tour-bad": room 431 goes to room 418, which lists slot 47 with the
  address of slot 46: a triple no rule has, so the load is refused.
"""
import os
import re

import room_build as rb
from room_build import VAR
from room_travel import GO_TO_SCENE, token

CREATE, COMMAND0, STOP_ALL = 106, 107, 153
GE, LT, EQ = 12, 10, 11  # operators of 'eval'
CREATED, REFUSED, FOREIGN, VISITED, ENDED = 300, 301, 302, 303, 304
RESULT, TEST = 310, 311
NO_CLASS = -8 & 0xFFFFFFFF
START_ROOM = 431

# The slots a "tour" visits, set from --tour-slots before the fixture runs.
TOUR_SLOTS = ()

DEF = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'game', 'rooms',
                   'room_modules.def')


def rules():
    """The registry's rules: [(room, slot, console address)]."""
    with open(DEF) as f:
        found = re.findall(r'^ROOM_MODULE\((\d+), (\d+), (0x[0-9A-Fa-f]+), \w+\)', f.read(), re.M)
    return [(int(r), int(s), int(a, 16)) for r, s, a in found]


def parse_slots(text):
    """'69,70,72-75' -> (69, 70, 72, 73, 74, 75)."""
    slots = set()
    for part in filter(None, text.split(',')):
        first, _, last = part.partition('-')
        slots.update(range(int(first), int(last or first) + 1))
    return tuple(sorted(slots))


def scene(room):
    return token('M%04dI' % room)


def count_if(script, operator, value, variable):
    (script.op('eval', operator, (VAR, TEST), (VAR, RESULT), value)
           .op('eval', rb.ADD, (VAR, variable), (VAR, variable), (VAR, TEST)))


def tour_room(entries, foreign, next_room):
    actor = rb.Script()
    for slot, _ in entries:
        actor.op(CREATE, slot, (VAR, RESULT))
        count_if(actor, GE, 0, CREATED)
        count_if(actor, LT, 0, REFUSED)
        actor.op(COMMAND0, (VAR, RESULT), 0, 0, 0, 0)
    if foreign is not None:
        actor.op(CREATE, foreign, (VAR, RESULT))
        count_if(actor, EQ, NO_CLASS, FOREIGN)
    actor.op('wait', 8).op(STOP_ALL)
    actor.op('eval', rb.ADD, (VAR, VISITED), (VAR, VISITED), 1)
    if next_room is None:
        actor.op('assign', (VAR, ENDED), 1)
    else:
        actor.op(GO_TO_SCENE, scene(next_room))
    actor.op('wait', 0)
    return rb.room_parts(scripts=[None, actor], spawn=[(1, 0)], modules=entries)


def start_room(first):
    actor = rb.Script().op(GO_TO_SCENE, scene(first)).op('wait', 0)
    return rb.room_parts(scripts=[None, actor], spawn=[(1, 0)])


def fixture_tour():
    listed = {}
    for room, slot, address in rules():
        if slot in TOUR_SLOTS:
            listed.setdefault(room, []).append((slot, address))
    order = sorted(listed)
    assert order and START_ROOM not in listed, 'no room to visit'
    rooms = {START_ROOM: start_room(order[0])}
    foreign_rooms, previous = 0, set()
    for k, room in enumerate(order):
        entries = sorted(listed[room])
        mine = {slot for slot, _ in entries}
        only_before = sorted(previous - mine)
        foreign = only_before[0] if only_before else None
        foreign_rooms += foreign is not None
        next_room = order[k + 1] if k + 1 < len(order) else None
        rooms[room] = tour_room(entries, foreign, next_room)
        previous = mine
    facts = {'room': START_ROOM, 'status': 0, 'slots': list(TOUR_SLOTS), 'rooms': len(order),
             'triples': sum(len(e) for e in listed.values()), 'foreign': foreign_rooms,
             'last_scene': scene(order[-1])}
    return rooms, facts


def fixture_tour_bad():
    rooms = {START_ROOM: start_room(418),
             418: rb.room_parts(scripts=[], modules=[(47, 0x801986AC)])}
    return rooms, {'room': START_ROOM, 'status': 1,
                   'stderr': ['Scene_LoadRoom: native descriptor missing for M418 slot 47 '
                              '(console 801986ac)',
                              'Scene frame startup failed: -2']}


rb.FIXTURES['tour'] = fixture_tour
rb.FIXTURES['tour-bad'] = fixture_tour_bad
