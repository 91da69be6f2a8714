#!/usr/bin/env python3
"""Wexler's talk script, for the shops mod and the "wexler" fixture.

The shops mod recognises Wexler by 536 bytes of his field script, from
byte 340 of it on, and steers his talk by fixed byte offsets: the talk runs
at 600 to 875, can be taken over at 628 to 827, waits at 808 while his last
page (31) is read and ends at 868. This tool writes those bytes into
mods/builtin/shops/wexler_talk.bin, which the program compiles in and the
fixture's room carries; the bytes here are our own talk with those
offsets, and the game data's own bytes of Wexler's script replace the file
when they are at hand.

The talk (offsets from the script's start):
- 340: the touch entry: unless var[140] asks for a talk it ends at once;
  otherwise it clears var[140] and goes on at 600;
- 600: opens page 30, waits at 628 while it shows, opens page 31, waits
  at 808 while that shows, and ends at 868.

Run: wexler_script.py [--check] (default: write the file).
"""
import os
import struct
import sys

import room_build as rb

SCRIPT_AT, SCRIPT_BYTES = 340, 536
TALK_AT, FIRST_WAIT, LAST_WAIT, END_AT = 600, 628, 808, 868
PAGE_FIRST, PAGE_LAST, MENU_PAGE = 30, 31, 0x7F00
TALK_VAR = 140

OPEN_BOX, WAIT_PAGE, NOOP, SPAWN_THREAD = 13, 34, 76, 18
TOUCH_ENTRY = 1  # 'entry': the actor's touch (talk) script

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'mods', 'builtin', 'shops', 'wexler_talk.bin')


def _pad(script, at, to):
    """Noops from byte `at` up to byte `to` (8 bytes each, one 12-byte
    noop when the gap needs it)."""
    gap = to - at
    assert gap >= 0 and gap % 4 == 0, (at, to)
    if gap % 8:
        script.op(NOOP, 0)
        gap -= 12
    for _ in range(gap // 8):
        script.op(NOOP)
    return script


def _at(script):
    return len(script.assemble())


def whole_script(start):
    """The full script: `start` (a Script of the start thread, at most 340
    bytes, padded here) and the talk from byte 340 on."""
    s = start
    _pad(s, _at(s), SCRIPT_AT)
    s.op('jump_if_zero', (rb.VAR, TALK_VAR), END_AT // 2)
    s.op('assign', (rb.VAR, TALK_VAR), 0)
    s.op('jump', TALK_AT // 2)
    _pad(s, _at(s), TALK_AT)
    s.op(OPEN_BOX, PAGE_FIRST)
    _pad(s, _at(s), FIRST_WAIT)
    s.op(WAIT_PAGE, PAGE_FIRST)
    s.op(OPEN_BOX, PAGE_LAST)
    _pad(s, _at(s), LAST_WAIT)
    s.op(WAIT_PAGE, PAGE_LAST)
    _pad(s, _at(s), END_AT)
    s.op('end_thread')
    out = s.assemble()
    assert len(out) == SCRIPT_AT + SCRIPT_BYTES, len(out)
    return out


def talk_bytes():
    """The 536 bytes the program compares."""
    return whole_script(rb.Script())[SCRIPT_AT:]


class RawScript:
    """A script given as bytes, for room_build.script_block."""

    def __init__(self, data):
        self.data = data

    def assemble(self):
        return self.data


def fixture_script():
    """Wexler's script in the fixture: the start thread sets the touch
    entry to 340, then over and over waits 120 frames, asks for a talk and
    starts it in a thread of its own, and waits until his two pages and the
    supplies menu are gone. The talk bytes come from the data file."""
    with open(DATA, 'rb') as f:
        talk = f.read()
    start = (rb.Script()
             .op('entry', TOUCH_ENTRY, SCRIPT_AT // 2)
             .label('loop')
             .op('wait', 120)
             .op('assign', (rb.VAR, TALK_VAR), 1)
             .op(SPAWN_THREAD, SCRIPT_AT // 2)
             .op('wait', 3)
             .op(WAIT_PAGE, PAGE_FIRST)
             .op(WAIT_PAGE, PAGE_LAST)
             .op('wait', 3)
             .op(WAIT_PAGE, MENU_PAGE)
             .op('jump', 'loop'))
    head = whole_script(start)[:SCRIPT_AT]
    return RawScript(head + talk)


def main(argv):
    data = talk_bytes()
    if '--check' in argv:
        with open(DATA, 'rb') as f:
            same = f.read() == data
        print('wexler_talk.bin is %s' % ('current' if same else 'out of date'))
        return 0 if same else 1
    with open(DATA, 'wb') as f:
        f.write(data)
    print('wrote %d bytes to %s' % (len(data), os.path.normpath(DATA)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
