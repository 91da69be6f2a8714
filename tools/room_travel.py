#!/usr/bin/env python3
"""Rooms that leave for the travel map, for the end-to-end travel tests.

Importing this module registers its fixtures with room_build.

- "travel": room 431's player script waits 10 frames, sets script variable 1
  (the room left) to 290, variable 3 to every destination bit (14-23) and
  variable 74 (the story stage) to 300, then goes to the travel map's scene
  M0000I (opcode 49). Room 290 starts the map on destination 5, whose Right
  link is destination 7: its exit at stage 300 is M0046I.
- "travel-one": the same with only destination 5's bit (23): Left and Right
  find no other destination and the map keeps destination 5 (exit M0290I).
- "travel-intro": story stage 128, which plays the intro flight and leaves
  for M0351I.
The facts name the tokens as the JSON lines show them ("scene" the travel
map's, "exit" the scene the map leaves for, "right_exit" after one Right).
"""
import room_build as rb
from room_build import VAR
from room_floors import walker_room

GO_TO_SCENE = 49
ROOM_LEFT, DESTINATIONS, STORY_STAGE = 1, 3, 74
WAIT_FRAMES = 10
ALL_DESTINATIONS = sum(1 << bit for bit in range(14, 24))
DESTINATION_5 = 1 << 23


def token(text):
    """A scene token: six letters of 5 bits from the 32-letter alphabet."""
    alphabet = '0123456789abcdefghiklmnoprstuvwy'
    value = 0
    for k, c in enumerate(text.lower()):
        value |= alphabet.index(c) << (27 - 5 * k)
    return value


def travel_room(destinations, stage):
    script = (rb.Script().op('wait', WAIT_FRAMES)
              .op('assign', (VAR, ROOM_LEFT), 290)
              .op('assign', (VAR, DESTINATIONS), destinations)
              .op('assign', (VAR, STORY_STAGE), stage)
              .op(GO_TO_SCENE, token('M0000I'))
              .op('wait', 0))
    return {431: walker_room(scripts=[script], spawn=[(0, 0)])}


def facts(exit_token, **more):
    return dict({'room': 431, 'status': 0, 'scene': token('M0000I'), 'exit': token(exit_token)},
                **{k: token(v) for k, v in more.items()})


def fixture_travel():
    return travel_room(ALL_DESTINATIONS, 300), facts('M0290I', right_exit='M0046I')


def fixture_travel_one():
    return travel_room(DESTINATION_5, 300), facts('M0290I')


def fixture_travel_intro():
    return travel_room(ALL_DESTINATIONS, 128), facts('M0351I')


rb.FIXTURES['travel'] = fixture_travel
rb.FIXTURES['travel-one'] = fixture_travel_one
rb.FIXTURES['travel-intro'] = fixture_travel_intro
