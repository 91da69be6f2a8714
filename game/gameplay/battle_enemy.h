// Enemy update and attacks.
#pragma once

struct EnemyCombatRecord;

/// Applies the added effect of the enemy's current attack to the player.
void Battle_ApplyEnemyAttack(EnemyCombatRecord *record);
