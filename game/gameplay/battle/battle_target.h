// Targets, evasion and escape.
#pragma once

#include "game/runtime/battle_numbers.h"

#include <cstdint>

struct FieldActor;
struct WeaponCombatBlock;

/// One entry of the target list (16 bytes): the enemy, its ground distance
/// to the player and the bearing of its aim point (4096 a full turn).
struct BattleTarget {
    FieldActor *actor;
    int32_t distance;
    int16_t bearing;
    int16_t zero;
};
static_assert(sizeof(BattleTarget) == 16);

/// Cursor modes of Battle_CycleTarget.
enum {
    BATTLE_CURSOR_ONE = 0,    // one target
    BATTLE_CURSOR_RANDOM = 1, // random fire
    BATTLE_CURSOR_ALL = 2,    // attack all
    BATTLE_CURSOR_MELEE = 3,  // melee weapon (kind 8)
    BATTLE_CURSOR_SPELL = 4,  // 4 to 7: a spell's target step
    BATTLE_CURSOR_NONE = 8,   // nothing to target
};

/// Targeting modes of the weapon (WeaponEffectFlags bits 6-7).
enum {
    WEAPON_TARGET_ONE = 0,
    WEAPON_TARGET_RANDOM = 1,
    WEAPON_TARGET_BURST = 2,
    WEAPON_TARGET_ALL = 3,
};

/// The range every target is measured against while the player is dark.
enum { BATTLE_DARK_RANGE = 200 };

// Target state. Game thread.
/// Up to seven targets, nearest first, ended by a null actor.
extern BattleTarget g_BattleTargetList[BATTLE_TARGETS + 1];
/// The target cursor.
extern int8_t g_BattleTargetIndex;
/// The cursor mode of a spell's target step.
extern uint8_t g_BattleTargetCycleMode;
/// The highlight pulse's step: +8, -8, or 0 while stopped.
extern int8_t g_BattleFadeStep;

/// Sorts entries first..last of `list` by distance, nearest first.
void Battle_SortTargets(BattleTarget *list, int first, int last);
/// One frame of the target cursor in `mode`: moves it on a newly pressed
/// 0x10 or 0x40, draws the marker and steps the highlight pulse; the grey
/// level applied (0 without targets).
int Battle_CycleTarget(int mode);
/// Every actor the selection at `index` covers gets its colours restored,
/// and the pulse stops.
void Battle_MarkActiveEntities(BattleTarget *list, int index);
/// Restarts the pulse (level 128, falling) when targets exist.
void Battle_InitFadeVars(void);
/// Steps the pulse and fades the actors the selection covers in `mode` to
/// its grey level; that level, or 0 without targets.
int Battle_StepPlayerTurn(BattleTarget *list, int index, int mode);
/// The player's weapon block, or null.
WeaponCombatBlock *Battle_PlayerWeapon(void);
/// The player's weapon range (200 while dark); 0 without a weapon.
int32_t Battle_GetWeaponRange(void);

/// Queues an attack on `enemy` outside the command menu (the counterattack).
void Battle_SetupEntityTarget(FieldActor *enemy);
/// Decides whether the player's shot reaches `enemy`: result[0] 0 miss,
/// 1 hit, 255 the enemy cannot be hit; result[1] the hit kind.
void Battle_CheckEvasion(FieldActor *enemy, uint8_t *result, int type);
/// Creates the effect modules of the player's weapon for an attack.
void Battle_DispatchEntityEffect(void);

/// The command menu's state for the diagnostics (laid out as
/// BATTLE_CONTROL_* say).
/// Fills `out` (BATTLE_CONTROL_VALUES entries); the number of values written.
int Battle_DescribeControl(int32_t *out);
