#!/usr/bin/env python3
"""A disc to watch: room 431's player script tours the game's screens.

Importing this module registers the fixture "show" with room_build. A new
game on it, in a window, shows the screens one after another; the person
watching answers each with the confirm or cancel button (Triangle opens the
main menu and its status panel at any time in the field):
1. the field: the player and two enemies, and a dialogue box (two pages);
   just before it the script gives key item 56 between two counts of the
   bag (opcode 228);
2. after it closes, the fight: the battle with its HUD and range ring; each
   time the player's gauge is full, confirm opens the command menu on the
   nearest target and further confirms queue the shots. The enemies fall to
   the shots (ENEMY_HP takes two normal hits each), and the experience
   review, the level-up panel and the reward pickup follow;
3. only when the bag's count stayed the same (the key-item pocket of the
   mods took the key: every mod on), the mods' stop: Diraz's choice list
   (page DIRAZ_PAGE, room_field's list), to which the shops mod adds the
   Workshop. "Leave" goes on; any other answer leaves the player in the
   free field, where the main menu holds the mods' screens (Key Items, Mod
   Catalog, Bestiary, Wardrobe, the bag's Junk counter) and the mods panel
   can ring a phone call, until a confirm press there (opcode 17) brings
   the list back;
4. back in the field, once the battle has ended after its rewards: the name
   entry, then the save dialog;
5. last, the travel map (the scene the travel fixtures leave for).
Every screen waits for the one before it to close: the player's script
reads the battle's state (opcode 148) until the rewards are done and
Diraz's answer (opcode 67) once his list has closed, and the game runs no
field script while a screen the script opened, or the main menu, is up.
The facts name the travel map ("scene") and Diraz's page ("diraz_page").
"""
import room_battle as rbat
import room_build as rb
import room_field
import room_messages
from room_build import VAR
from room_keys import GIVE_ITEM, KEY
from room_travel import GO_TO_SCENE, ROOM_LEFT, DESTINATIONS, STORY_STAGE, ALL_DESTINATIONS, token

OPEN_BOX, WAIT_PAGE = 13, 34
# Opcode 237's sub-command 2300: the dialogue's darkening band on (a box
# opened while the player cannot move shows its text without it).
GAME_COMMAND, DIALOGUE_BAND = 237, 2300
RENAME, OPEN_SAVE_DIALOG = 239, 231
STATE_VAR = 130        # script variable the player's script reads the battle's state into
ENDED_AFTER_REWARDS = 9
SETTLE = 60            # frames in the field before the dialogue
# Two normal hits of the starting weapon (34 each) fell an enemy.
ENEMY_HP = 60
# The mods' stop: the bag's item count around the key's gift (equal when the
# key-item pocket took it), Diraz's answer and the field's confirm press.
BAG_TOTAL, READ_PAD, MENU_CHOICE = 228, 17, 67
BAG_BEFORE, BAG_AFTER, GIFT_VAR, CHOICE_VAR, PRESS_VAR = 131, 132, 133, 134, 135
PRESSED, CONFIRM = 1, 0x100  # opcode 17: the buttons newly pressed; the game's confirm bit
DIRAZ_PAGE = 2
PAGES = {1: 'Welcome to the show.{page}A fight is next.', DIRAZ_PAGE: room_field.DIRAZ_TEXT}


def fixture_show():
    player = rb.Script().op(rbat.SET_MENU_ROWS, rbat.ALL_MENU_ROWS)
    for sub, (x, z) in enumerate(rbat.FIGHT_SPOTS):
        player.op(rbat.SPAWN, rbat.ENEMY_TYPE, sub, x << 16, 0, z << 16)
    player = (player.op('wait', SETTLE)
              .op(BAG_TOTAL, (VAR, BAG_BEFORE)).op(GIVE_ITEM, KEY, (VAR, GIFT_VAR))
              .op(BAG_TOTAL, (VAR, BAG_AFTER))
              .op(GAME_COMMAND, DIALOGUE_BAND, 1)
              .op(OPEN_BOX, 1).op(WAIT_PAGE, 1)
              .op(rbat.START_BATTLE, rbat.HUD_CORNER).op(rbat.LET_TIME_RUN)
              # The fight, the review, the level-up and the pickup.
              .label('fight').op('wait', 1).op(rbat.READ_STATE, (VAR, STATE_VAR))
              .op('branch_if_differ', (VAR, STATE_VAR), ENDED_AFTER_REWARDS, 'fight')
              # The key went into the bag: no mods' stop.
              .op('branch_if_differ', (VAR, BAG_BEFORE), (VAR, BAG_AFTER), 'named'))
    # Diraz's choice list until the player leaves; any other answer leaves
    # the player free in the field until a confirm press there brings it back.
    player = (room_field.diraz_talk(player.label('diraz'), DIRAZ_PAGE)
              .op(MENU_CHOICE, (VAR, CHOICE_VAR))
              .op('branch_if_differ', (VAR, CHOICE_VAR), room_field.DIRAZ_LEAVE, 'roam')
              .op('jump', 'named')
              .label('roam').op('wait', 1).op(READ_PAD, PRESSED, CONFIRM, (VAR, PRESS_VAR))
              .op('jump_if_zero', (VAR, PRESS_VAR), 'roam')
              .op('jump', 'diraz')
              .label('named').op(RENAME, 0)
              # The save dialog opens and the script goes on; its turn ends
              # here, so the scene changes once the dialog has closed.
              .op(OPEN_SAVE_DIALOG).op('wait', 1)
              .op('assign', (VAR, ROOM_LEFT), 290)
              .op('assign', (VAR, DESTINATIONS), ALL_DESTINATIONS)
              .op('assign', (VAR, STORY_STAGE), 300)
              .op(GO_TO_SCENE, token('M0000I'))
              .op('wait', 0))
    fields = {**rbat.ENEMY, rbat.FIELD_HP: ENEMY_HP, rbat.FIELD_MAX_HP: ENEMY_HP}
    block = room_messages.message_block(PAGES)
    room = rbat.battle_room(player, rbat.enemy_script(dies=False, fields=fields),
                            spawn=[(0, 0)], messages=[block, block])
    return {431: room}, {'room': 431, 'status': 0, 'scene': token('M0000I'),
                         'diraz_page': DIRAZ_PAGE}


rb.FIXTURES['show'] = fixture_show
