#!/usr/bin/env python3
"""A room whose player script opens the save dialog, for the end-to-end save
tests.

Importing this module registers its fixture with room_build.

- "save": room 431's player script waits 60 frames, then runs opcode 231
  (open the save dialog: the card port list in save mode). The facts name the
  card file a save of the new game into slot A of card 1 gets ("file", in the
  card folder "folder") and the dialog's widget ids: the port list
  ("port_list"), card 1's slot list ("slot_list"), the overwrite question
  ("question"), the progress window ("progress") and the notification
  ("notice") that shows text "saved" once the file is written.
"""
import room_backdrop
import room_build as rb
from room_floors import walker_room

OPEN_SAVE_DIALOG = 231
WAIT_FRAMES = 60


def fixture_save():
    script = rb.Script().op('wait', WAIT_FRAMES).op(OPEN_SAVE_DIALOG).op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)], **room_backdrop.walker_parts())
    facts = {
        'room': 431, 'status': 0, 'wait_frames': WAIT_FRAMES,
        'folder': 'bu00', 'file': 'VEDEZO-049130000000A',
        'port_list': 36, 'slot_list': 37, 'question': 41, 'progress': 39, 'notice': 40,
        'saved': 83,
    }
    return {431: room}, facts


rb.FIXTURES['save'] = fixture_save
