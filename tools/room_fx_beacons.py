#!/usr/bin/env python3
"""Monsters of the joint-beacon rooms running their programs, for the
end-to-end room-program tests (the probe room of tools/room_fx_programs.py).
Importing this module registers its fixtures with room_build.

- "fx-123": room 123 lists its rule of slot 143 (the pulse ring); the
  monster never configures it.
- "fx-5": room 5 lists its rule of slot 117; the monster does not
  configure it until its frame 200, where it stores +2 in variable 300 and
  sends command 0 with value 0 = 1 (the signal).
"""
import room_build as rb
from room_fx_programs import probe_fixture

SIGNAL_FRAME = 200


def fixture_fx_123():
    return probe_fixture(123, 143, 0x801955D4)


def fixture_fx_5():
    return probe_fixture(5, 117, 0x80190B44, SIGNAL_FRAME)


rb.FIXTURES['fx-123'] = fixture_fx_123
rb.FIXTURES['fx-5'] = fixture_fx_5
