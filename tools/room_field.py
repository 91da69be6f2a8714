#!/usr/bin/env python3
"""A plain field room, for the end-to-end runs of the mods.

Importing this module registers its fixture with room_build.

- "field": room 431 holds only the player, whose script waits; nothing
  changes the bag, starts a screen or plays music, so a run stands in the
  field with the new game's inventory for as long as it likes.
- "wexler": room 431 with the player and Wexler, who talks every 120
  frames (see fixture_wexler).
- "leave": the same room 431, whose player script goes on after 300 frames
  to M0002I (room 2), which holds the player too and waits.
"""
import room_build as rb
from room_floors import walker_room


def fixture_field():
    script = rb.Script().op('wait', 0)
    room = walker_room(scripts=[script], spawn=[(0, 0)])
    return {431: room}, {'room': 431, 'scene': 2819109064, 'status': 0}


GO_TO_SCENE = 49
ROOM_2 = 0xA8000148  # M0002I


def fixture_leave():
    leave = rb.Script().op('wait', 300).op(GO_TO_SCENE, ROOM_2).op('wait', 0)
    stay = rb.Script().op('wait', 0)
    rooms = {431: walker_room(scripts=[leave], spawn=[(0, 0)]),
             2: walker_room(scripts=[stay], spawn=[(0, 0)])}
    return rooms, {'room': 431, 'scene': 2819109064, 'status': 0, 'next_scene': ROOM_2}


rb.FIXTURES['field'] = fixture_field


# Diraz's choice list as the game shows it: its box and its page, whose
# answers the shops mod recognises; answer 2 ("Leave") is the game's last.
DIRAZ_BOX = (20, 120, 200, 58)
DIRAZ_TEXT = 'What now?\n{choice 3}    Hold equipment\n    Discard junk\n    Leave'
DIRAZ_LEAVE = 2


def diraz_talk(script, page):
    """Adds to `script` Diraz's choice list on `page` in a framed box, and
    the wait until it closes."""
    from room_messages import BOX_RECT, OPEN_FRAMED, WAIT_PAGE
    return script.op(BOX_RECT, *DIRAZ_BOX).op(OPEN_FRAMED, page).op(WAIT_PAGE, page)


def fixture_diraz():
    """Room 431 with the player and an actor of type 1 that opens Diraz's
    choice list on page 1 (DIRAZ_TEXT: "Hold equipment", "Discard junk" and
    "Leave"); it waits until the box closes, sets var[130] to the answer's
    arrival and sleeps. The facts name the box ("box_rect") and the page
    ("diraz_page")."""
    from room_messages import message_block
    talk = (diraz_talk(rb.Script(), 1)
            .op('assign', (rb.VAR, 130), 1)
            .label('sleep')
            .op('wait', 1)
            .op('jump', 'sleep'))
    block = message_block({1: DIRAZ_TEXT})
    room = walker_room(scripts=[rb.Script().op('wait', 0), talk], spawn=[(0, 0), (1, 0)],
                       messages=[block, block])
    return {431: room}, {'room': 431, 'scene': 2819109064, 'status': 0,
                         'box_rect': list(DIRAZ_BOX), 'diraz_page': 1}


def fixture_wexler():
    """Room 431 with the player and Wexler, an actor of type 4 whose script
    (wexler_script.py) talks every 120 frames: page 30, then page 31, each
    waiting for the confirm button, and waits while the supplies menu
    shows before the next talk."""
    import wexler_script
    from room_messages import message_block
    pages = {30: "Wexler here. Nothing gets past this door.",
             31: "Ocampo keeps us stocked. Ask if you need anything."}
    block = message_block(pages)
    scripts = [rb.Script().op('wait', 0), None, None, None, wexler_script.fixture_script()]
    room = walker_room(scripts=scripts, spawn=[(0, 0), (4, 0)], messages=[block, block])
    return {431: room}, {'room': 431, 'scene': 2819109064, 'status': 0,
                         'pages': [30, 31], 'menu_page': wexler_script.MENU_PAGE}


rb.FIXTURES['diraz'] = fixture_diraz
rb.FIXTURES['wexler'] = fixture_wexler
rb.FIXTURES['leave'] = fixture_leave
