// The enemies' battle frame and their attacks on the player.
#pragma once

struct EnemyCombatRecord;
struct FieldActor;

/// Sets the player's weapon-dependent values (gauge speed, action table,
/// weapon animation values).
void Battle_SetupEnemyAnims(void);
/// One enemy step.
void Battle_UpdateEnemy(FieldActor *actor);
/// Applies the effect of the enemy's current attack to the player.
void Battle_ApplyEnemyAttack(EnemyCombatRecord *record);
/// The hit-state step of one enemy: 1 when it has nothing left to show, 0
/// while its hit is still shown.
int Battle_ProcessActionSlot(FieldActor *actor);
