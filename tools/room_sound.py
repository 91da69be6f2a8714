#!/usr/bin/env python3
"""A room that plays sound, for the end-to-end sound test.

Importing this module registers its fixture with room_build.

- "sound": room 431 carries a music record (list 12: id 5, its sample bank
  in archive entry 8 of the boot disc, a sequence that loops one long note)
  and the sound entries 1000, 1001 and 2000 (list 11), each a short note of
  the resident instruments. The player's script waits 60 frames, then runs
  opcode 234: sub 200 starts music 5, sub 351 plays 2000 at the player, sub
  351 plays the missing id 2999 and sub 300 plays 2000 with pan 0; each
  result goes into script variable 200 + n.
"""
import boot_disc
import room_build as rb
from room_build import VAR
from room_floors import walker_room

SOUND = 234
START_MUSIC, PLAY_AT_SELF, PLAY_WITH_PAN = 200, 351, 300
MUSIC_ID, MISSING_ID = 5, 2999
WAIT_FRAMES = 60


def fixture_sound():
    player = (rb.Script()
              .op('wait', WAIT_FRAMES)
              .op(SOUND, START_MUSIC, MUSIC_ID, 0, 0, 0, (VAR, 200))
              .op(SOUND, PLAY_AT_SELF, 2000, 0, 0, 0, (VAR, 201))
              .op(SOUND, PLAY_AT_SELF, MISSING_ID, 0, 0, 0, (VAR, 202))
              .op(SOUND, PLAY_WITH_PAN, 2000, 0, 0, 127, (VAR, 203))
              .op('wait', 0))
    entries = [(ident, boot_disc.effect_entry(boot_disc.audible_stream(k % 2)))
               for k, ident in enumerate((1000, 1001, 2000))]
    music = [(MUSIC_ID, boot_disc.MUSIC_BANK, boot_disc.music_sequence(MUSIC_ID))]
    room = walker_room(scripts=[player], spawn=[(0, 0)], sound_entries=entries, music=music)
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        # Handles (>= 0) for the music and the two plays of 2000; -1 for 2999.
        'handles': [200, 201, 203], 'missing': {'202': 4294967295},
        'music_after_room_frames': WAIT_FRAMES,
    }
    return {431: room}, facts


rb.FIXTURES['sound'] = fixture_sound
