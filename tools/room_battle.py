#!/usr/bin/env python3
"""Rooms whose scripts start a battle, for the end-to-end battle tests.

Importing this module registers its fixtures with room_build.

- "battle": room 431 holds the player and two enemies (type 1, subs 0 and
  1), each model with clips of 12 frames for actions 0-24. The player's
  script waits 30 frames, starts a battle with HUD corner 0 (opcode 85) and
  lets active time run (opcode 207). Each enemy takes a combat slot
  (opcode 111), sets hp and maxHp 30, level 3, gaugeSpeed 20, expReward 15,
  energyReward 5 and dropItem 6 (opcode 90), and sets its hp to 0 after
  the battle has run 400 frames: the player's gauge (25 a frame) is full
  by then.
- "battle-end8": the same enemies live on; 200 frames into the battle the
  player's script ends the enemy turn (opcode 150, state 8), then stores the
  battle state (opcode 148) in script variable 220 every frame.
The facts give the room, the player's maximum HP on a new game
("max_hp"), the rewards two enemies pay ("exp", "vq_bonus", "rolled"), the
state left by state 8 ("end_state" in variable "state_var") and the title's
scene token ("title_scene").
"""
import room_build as rb
import room_models as rm
from room_build import VAR
from room_floors import box_floor
from room_travel import token

START_BATTLE, LET_TIME_RUN, TAKE_SLOT, SET_FIELD = 85, 207, 111, 90
END_ENEMY_TURN, READ_STATE = 150, 148
HUD_CORNER = 0
START_AFTER = 30       # frames before the player's script starts the battle
BATTLE_FRAMES = 200    # frames the battle runs before state 8 ends it
FIGHT_FRAMES = 400     # frames before the enemies of "battle" fall
ACTIONS, CLIP_FRAMES = range(25), 12
STATE_VAR, END_STATE = 220, 12
ENEMY_TYPE = 1

# Enemy combat field types.
FIELD_EXP, FIELD_LEVEL, FIELD_HP, FIELD_MAX_HP = 40, 41, 44, 60
FIELD_GAUGE_SPEED, FIELD_ENERGY_REWARD, FIELD_DROP_ITEM = 62, 90, 92
ENEMY = {FIELD_HP: 30, FIELD_MAX_HP: 30, FIELD_LEVEL: 3, FIELD_GAUGE_SPEED: 20,
         FIELD_EXP: 15, FIELD_ENERGY_REWARD: 5, FIELD_DROP_ITEM: 6}
# A new game's level row 0.
NEW_GAME_MAX_HP = 45


PLAYER_BANK = 10


def player_entries():
    """Bank 10's archive entries as room_models gives them, with the player's
    clips for every battle action: a battle waits for the bank's textures."""
    entries, model = rm.player_entries()
    still = [[[0], [0], [0]], [[0], [0], [0]]]
    clip = rm.anim_clip(CLIP_FRAMES, [[0], [0], [0]], still)
    entries[18] = rm.pack_of({}, {
        3: (12, [rb.pointer_entry(model)]),
        4: (12, [rb.pointer_entry(clip, index=a) for a in ACTIONS]),
    })
    return entries


def battle_room(player_script, enemy_script):
    rb.ARCHIVE_ENTRIES.update(player_entries())
    clips = [(ENEMY_TYPE, a, rb.clip(CLIP_FRAMES)) for a in ACTIONS]
    return rb.room_parts(scripts=[player_script, enemy_script],
                         spawn=[(0, 0), (ENEMY_TYPE, 0), (ENEMY_TYPE, 1)],
                         models=[(ENEMY_TYPE, rb.cube_model(32))],
                         clips=clips, bank=PLAYER_BANK,
                         collision=box_floor(-256, 256, -1024, 1024))


def enemy_script(dies):
    script = rb.Script().op(TAKE_SLOT)
    for field, value in ENEMY.items():
        script.op(SET_FIELD, field, value)
    if dies:
        script.op('wait', START_AFTER + FIGHT_FRAMES).op(SET_FIELD, FIELD_HP, 0)
    return script.op('wait', 0)


def starting_script():
    return rb.Script().op('wait', START_AFTER).op(START_BATTLE, HUD_CORNER).op(LET_TIME_RUN)


def facts(**more):
    return dict({'room': 431, 'status': 0, 'max_hp': NEW_GAME_MAX_HP,
                 'title_scene': token('M5000I')}, **more)


def fixture_battle():
    room = battle_room(starting_script().op('wait', 0), enemy_script(dies=True))
    return {431: room}, facts(exp=2 * ENEMY[FIELD_EXP], vq_bonus=2 * ENEMY[FIELD_ENERGY_REWARD],
                              rolled=[ENEMY[FIELD_DROP_ITEM]] * 2)


def fixture_battle_end8():
    player = (starting_script().op('wait', BATTLE_FRAMES).op(END_ENEMY_TURN)
              .label('watch').op(READ_STATE, (VAR, STATE_VAR)).op('wait', 1).op('jump', 'watch'))
    room = battle_room(player, enemy_script(dies=False))
    return {431: room}, facts(state_var=STATE_VAR, end_state=END_STATE)


rb.FIXTURES['battle'] = fixture_battle
rb.FIXTURES['battle-end8'] = fixture_battle_end8
