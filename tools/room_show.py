#!/usr/bin/env python3
"""A disc to watch: room 431's player script tours the game's screens.

Importing this module registers the fixture "show" with room_build. A new
game on it, in a window, shows the screens one after another; the person
watching closes each with the confirm or cancel button (Triangle opens the
main menu and its status panel at any time in the field):
1. the field: the player and two enemies, and a dialogue box (page 1);
2. after it closes, the fight: the battle with its command menu, HUD and
   range ring; the enemies fall after FIGHT_FRAMES, and the review and the
   level-up panel follow;
3. back in the field: the name entry, then the save dialog;
4. last, the travel map (the scene the travel fixtures leave for).
Every screen after the first waits for the one before it to close.
"""
import room_battle as rbat
import room_build as rb
import room_messages
from room_build import VAR
from room_travel import GO_TO_SCENE, ROOM_LEFT, DESTINATIONS, STORY_STAGE, ALL_DESTINATIONS, token

OPEN_BOX, WAIT_PAGE = 13, 34
# Opcode 237's sub-command 2300: the dialogue's darkening band on (a box
# opened while the player cannot move shows its text without it).
GAME_COMMAND, DIALOGUE_BAND = 237, 2300
RENAME, OPEN_SAVE_DIALOG = 239, 231
FIGHT_ON = 130         # script variable set when the dialogue has closed
SETTLE = 60            # frames in the field before the dialogue
FIGHT_FRAMES = 300     # frames the enemies stand before they fall
AFTER_FIGHT = 900      # frames the player's script gives the fight and its review
PAGES = {1: 'Welcome to the show.{page}A fight is next.'}


def fixture_show():
    player = rb.Script().op(rbat.SET_MENU_ROWS, rbat.ALL_MENU_ROWS)
    for sub, (x, z) in enumerate(rbat.FIGHT_SPOTS):
        player.op(rbat.SPAWN, rbat.ENEMY_TYPE, sub, x << 16, 0, z << 16)
    player = (player.op('wait', SETTLE)
              .op(GAME_COMMAND, DIALOGUE_BAND, 1)
              .op(OPEN_BOX, 1).op(WAIT_PAGE, 1)
              .op('assign', (VAR, FIGHT_ON), 1)
              .op(rbat.START_BATTLE, rbat.HUD_CORNER).op(rbat.LET_TIME_RUN)
              .op('wait', AFTER_FIGHT)
              .op(RENAME, 0)
              .op(OPEN_SAVE_DIALOG)
              .op('assign', (VAR, ROOM_LEFT), 290)
              .op('assign', (VAR, DESTINATIONS), ALL_DESTINATIONS)
              .op('assign', (VAR, STORY_STAGE), 300)
              .op(GO_TO_SCENE, token('M0000I'))
              .op('wait', 0))
    # The enemies fall once the dialogue has had its time and the fight its frames.
    enemy = rb.Script().op(rbat.TAKE_SLOT)
    for field, value in rbat.ENEMY.items():
        enemy.op(rbat.SET_FIELD, field, value)
    enemy = (enemy.label('idle').op('wait', 1).op('jump_if_zero', (VAR, FIGHT_ON), 'idle')
             .op('wait', FIGHT_FRAMES).op(rbat.SET_FIELD, rbat.FIELD_HP, 0).op('wait', 0))
    block = room_messages.message_block(PAGES)
    room = rbat.battle_room(player, enemy, spawn=[(0, 0)], messages=[block, block])
    return {431: room}, {'room': 431, 'status': 0, 'scene': token('M0000I')}


rb.FIXTURES['show'] = fixture_show
