// Targets, evasion and escape.
#pragma once

#include <cstdint>

struct FieldActor;

enum { BATTLE_TARGETS = 7 };

/// One entry of the target list (16 bytes): the enemy, its ground distance
/// to the player and the bearing of its aim point (4096 a full turn).
struct BattleTarget {
    FieldActor *actor;
    int32_t distance;
    int16_t bearing;
    int16_t zero;
};
static_assert(sizeof(BattleTarget) == 16);

/// Up to seven targets, nearest first, ended by a null actor. Game thread.
extern BattleTarget g_BattleTargetList[BATTLE_TARGETS + 1];
/// The target cursor. Game thread.
extern int8_t g_BattleTargetIndex;

/// Queues an attack on `enemy` outside the command menu (the counterattack).
void Battle_SetupEntityTarget(FieldActor *enemy);
/// Decides whether the player's shot reaches `enemy`: result[0] 0 miss,
/// 1 hit, 255 the enemy cannot be hit; result[1] the hit kind.
void Battle_CheckEvasion(FieldActor *enemy, uint8_t *result, int type);
/// Creates the effect modules of the player's weapon for an attack.
void Battle_DispatchEntityEffect(void);
