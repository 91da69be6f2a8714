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
- "fight": as "battle", but the player's script places the two enemies
  itself (opcode 8) at different distances inside the starting weapon's
  range, and they keep hp 40 and defense 4: no script makes them fall. The
  script first enables all nine main-menu rows (opcode 166; a new game has
  mask 61, without the spell row), so the battle command is row 4.
- "junkfight": as "fight", but both enemies drop item 20 (Junk).
The facts give the room, the player's maximum HP on a new game
("max_hp"), the rewards two enemies pay ("exp", "vq_bonus", "rolled"), the
state left by state 8 ("end_state" in variable "state_var") and the title's
scene token ("title_scene"); "fight" gives the damage of a normal and of a
strong hit ("damage"), the weapon's range ("range"), the enemies' hp and
defense ("enemy_hp", "enemy_defense") and their distances ("distances").

--self-test checks the damage rule against worked examples and the fight
fixture against its promises.
"""
import math
import struct
import sys

import boot_disc
import room_backdrop
import room_build as rb
import room_models as rm
from room_build import VAR
from room_floors import box_floor
from room_travel import token

START_BATTLE, LET_TIME_RUN, TAKE_SLOT, SET_FIELD = 85, 207, 111, 90
END_ENEMY_TURN, READ_STATE = 150, 148
SET_MENU_ROWS, ALL_MENU_ROWS = 166, 511
HUD_CORNER = 0
START_AFTER = 30       # frames before the player's script starts the battle
BATTLE_FRAMES = 200    # frames the battle runs before state 8 ends it
FIGHT_FRAMES = 400     # frames before the enemies of "battle" fall
ACTIONS, CLIP_FRAMES = range(25), 12
STATE_VAR, END_STATE = 220, 12
ENEMY_TYPE = 1

# Enemy combat field types.
FIELD_EXP, FIELD_LEVEL, FIELD_HP, FIELD_MAX_HP = 40, 41, 44, 60
FIELD_DEFENSE, FIELD_GAUGE_SPEED, FIELD_ENERGY_REWARD, FIELD_DROP_ITEM = 61, 62, 90, 92
ENEMY = {FIELD_HP: 30, FIELD_MAX_HP: 30, FIELD_LEVEL: 3, FIELD_GAUGE_SPEED: 20,
         FIELD_EXP: 15, FIELD_ENERGY_REWARD: 5, FIELD_DROP_ITEM: 6}
# A new game's level row 0.
NEW_GAME_MAX_HP = 45


PLAYER_BANK = 10
# The battle seen from above and aside: the camera turned CAMERA_YAW from
# +x toward -z and pitched down CAMERA_PITCH, CAMERA_DEPTH from the player,
# who stands CAMERA_OFFSET (x, y) from the picture's centre. The line of the
# enemies then runs from the near one low on the left (its target panel
# below the player) to the far one high on the right.
CAMERA_YAW, CAMERA_PITCH = math.radians(60), math.radians(30)
CAMERA_DEPTH, CAMERA_OFFSET = 1500, (-100, 60)
# The player a textured figure, the enemies textured cubes standing on the
# floor, their bounds radius (the ground shadow spans twice it each way).
ENEMY_SIZE, ENEMY_RADIUS = 64, 56
PLAYER_COLOURS = ((60, 110, 220), (230, 230, 240), (20, 30, 80))
ENEMY_COLOURS = ((200, 50, 40), (240, 160, 50), (70, 20, 10))
ENEMY_ATTRIBUTES = rm.attribute_word(ENEMY_TYPE, 640, 0, 2)
PLAYER_CLUT_ROW = 448  # the player's textures sit at (960, 256), its CLUT on this row
# Where the start-up block's effect images go (x, y, w, h).
EFFECT_IMAGES = (896, 256, 64, 256)


def enemy_model():
    vertices, faces = rm.cube(ENEMY_SIZE, centre=(0, -ENEMY_SIZE, 0))
    return rm.model_block([rm.Group(vertices, faces)], rm.TEXTURED, radius=ENEMY_RADIUS)


def player_entries():
    """Bank 10's archive entries as room_models gives them with the battle's
    player model, patterned, and its clips for every battle action: a battle
    waits for the bank's textures."""
    entries, _ = rm.player_entries()
    entries[13] = rm.pattern_textures(960, 256, PLAYER_CLUT_ROW, PLAYER_COLOURS, cell=32)
    model = rm.figure_model()
    still = [[[0], [0], [0]], [[0], [0], [0]]]
    clip = rm.anim_clip(CLIP_FRAMES, [[0], [0], [0]], still)
    entries[18] = rm.pack_of({}, {
        3: (12, [rb.pointer_entry(model)]),
        4: (12, [rb.pointer_entry(clip, index=a) for a in ACTIONS]),
    })
    return entries


def battle_room(player_script, enemy_script, spawn=((0, 0), (ENEMY_TYPE, 0), (ENEMY_TYPE, 1)),
                messages=()):
    rb.ARCHIVE_ENTRIES.update(player_entries())
    clips = [(ENEMY_TYPE, a, rb.clip(CLIP_FRAMES)) for a in ACTIONS]
    page_x, page_y, clut_row = rm.texture_place(ENEMY_ATTRIBUTES)
    return rb.room_parts(scripts=[player_script, enemy_script], spawn=list(spawn),
                         models=[(ENEMY_TYPE, enemy_model())],
                         attributes={ENEMY_TYPE: ENEMY_ATTRIBUTES},
                         model_textures=rm.pattern_textures(page_x, page_y, clut_row, ENEMY_COLOURS,
                                                              cell=16),
                         clips=clips, bank=PLAYER_BANK,
                         **room_backdrop.parts(room_backdrop.camera(CAMERA_YAW, CAMERA_PITCH,
                                                                    CAMERA_DEPTH, CAMERA_OFFSET)),
                         collision=box_floor(-256, 256, -1024, 1024), messages=messages)


def enemy_script(dies, fields=ENEMY):
    script = rb.Script().op(TAKE_SLOT)
    for field, value in fields.items():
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


# The fight: enemies that take every hit without falling, placed by the
# player's script at (x, z) around the player's spawn point at the origin.
FIGHT = {**ENEMY, FIELD_HP: 40, FIELD_MAX_HP: 40, FIELD_DEFENSE: 4}
FIGHT_SPOTS = ((0, 500), (0, -900))
SPAWN = 8
# Percent of a round's damage by rounds per command.
SHOT_DAMAGE_SCALE = (0, 100, 60, 41, 0, 25, 0, 18, 0, 0, 13, 27, 30, 18, 24, 12)
HIT_NORMAL, HIT_STRONG = 2, 3
DEFAULT_ROUNDS = 1  # a weapon without rate mods fires one round a command


def shot_damage(attack, offense, rounds, defense, hit_kind, kind=1):
    """A plain shot's damage to an enemy: base (attack + offense / 5) scaled
    by the rounds, less the defense shared by the rounds (whole for weapon
    kind 8), half again for a strong hit, at least 1 (2 when strong)."""
    a = (attack + offense // 5) * SHOT_DAMAGE_SCALE[rounds] // 100
    d = a - (defense if kind == 8 else defense // rounds)
    if d > 0 and hit_kind == HIT_STRONG:
        d += d // 2
    return d if d > 0 else (2 if hit_kind == HIT_STRONG else 1)


def starting_weapon():
    """(attack, range stat, kind) of the new game's weapon record."""
    rec = boot_disc.item_record(boot_disc.STARTING_WEAPON)
    return rec[7], rec[8], rec[6]


def new_game_offense():
    return struct.unpack_from('<HH', boot_disc.level_row(0))[1]


def fixture_fight(drop=ENEMY[FIELD_DROP_ITEM]):
    player = rb.Script().op(SET_MENU_ROWS, ALL_MENU_ROWS)
    for sub, (x, z) in enumerate(FIGHT_SPOTS):
        player.op(SPAWN, ENEMY_TYPE, sub, x << 16, 0, z << 16)
    player = player.op('wait', START_AFTER).op(START_BATTLE, HUD_CORNER).op(LET_TIME_RUN)
    fields = {**FIGHT, FIELD_DROP_ITEM: drop}
    room = battle_room(player.op('wait', 0), enemy_script(dies=False, fields=fields),
                       spawn=[(0, 0)])
    attack, range_stat, kind = starting_weapon()
    damage = [shot_damage(attack, new_game_offense(), DEFAULT_ROUNDS, FIGHT[FIELD_DEFENSE],
                          hit, kind) for hit in (HIT_NORMAL, HIT_STRONG)]
    return {431: room}, facts(damage=damage, range=math.isqrt(range_stat * 22500),
                              enemy_hp=FIGHT[FIELD_HP], enemy_defense=FIGHT[FIELD_DEFENSE],
                              distances=[math.hypot(x, z) for x, z in FIGHT_SPOTS])


JUNK = 20


def fixture_junkfight():
    rooms, promised = fixture_fight(drop=JUNK)
    return rooms, dict(promised, rolled=[JUNK] * 2)


rb.FIXTURES['battle'] = fixture_battle
rb.FIXTURES['battle-end8'] = fixture_battle_end8
rb.FIXTURES['fight'] = fixture_fight
rb.FIXTURES['junkfight'] = fixture_junkfight


def self_test():
    cases = [
        # (attack, offense, rounds, defense, hit kind, weapon kind), damage
        ((100, 50, 3, 30, HIT_NORMAL, 1), 35),   # 110 x 41 % = 45, less 30 / 3
        ((100, 50, 3, 30, HIT_STRONG, 1), 52),   # 35 + 17
        ((100, 50, 3, 30, HIT_NORMAL, 8), 15),   # kind 8 takes the whole defense
        ((10, 0, 1, 50, HIT_NORMAL, 1), 1),      # nothing left still takes 1
        ((10, 0, 1, 50, HIT_STRONG, 1), 2),      # 2 when strong
        ((30, 20, 1, 4, HIT_NORMAL, 1), 30),     # the fight: 34 less 4
    ]
    failed = 0
    for args, want in cases:
        got = shot_damage(*args)
        if got != want:
            print('shot_damage%r = %d, want %d' % (args, got, want))
            failed += 1
    rb.ARCHIVE_ENTRIES.clear()
    rooms, promised = fixture_fight()
    if promised['damage'] != [30, 45] or promised['range'] != 1500:
        print('fight facts: %r' % promised)
        failed += 1
    d = promised['distances']
    if len(set(d)) != len(d) or max(d) >= promised['range']:
        print('fight distances not distinct inside the range: %r' % d)
        failed += 1
    if 431 not in rooms or len(rooms[431]) != 3:
        print('fight room missing')
        failed += 1
    # A battle's set-up loads the start-up block's effect images over this
    # rectangle; a figure's CLUT inside it would lose its colours there.
    ex, ey, ew, eh = EFFECT_IMAGES
    for who, row in (('player', PLAYER_CLUT_ROW), ('enemy', rm.texture_place(ENEMY_ATTRIBUTES)[2])):
        if ex - 16 < rm.CLUT_X < ex + ew and ey <= row < ey + eh:
            print('the %s CLUT (%d, %d) lies under the effect images' % (who, rm.CLUT_X, row))
            failed += 1
    print('%d passed, %d failed' % (len(cases) + 6 - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    if sys.argv[1:] == ['--self-test']:
        sys.exit(self_test())
    sys.exit('usage: room_battle.py --self-test')
