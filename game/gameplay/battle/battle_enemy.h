// The enemies' battle frame and their attacks on the player.
#pragma once

#include <cstdint>

struct EnemyCombatRecord;
struct FieldActor;

/// Highlight level of a struck enemy: 255 when the hit lands, then 8 lower a
/// frame while the highlight fades. Game thread.
extern int32_t g_BattleFadeLevel;

/// Sets the player's weapon-dependent values (gauge speed, action table,
/// weapon animation values) and passes the weapon kind to the scene.
void Battle_SetupEnemyAnims(void);
/// One enemy step: gauge, stun and poison timers, hit reaction, damage
/// number and, at HP 0 or less, the death that fits the enemy's kind.
void Battle_UpdateEnemy(FieldActor *actor);
/// The hit-state step of one enemy: 1 when it has nothing left to show, 0
/// while its hit is still being shown.
int Battle_ProcessActionSlot(FieldActor *actor);
/// Applies the effect of the enemy's current attack to the player.
void Battle_ApplyEnemyAttack(EnemyCombatRecord *record);
