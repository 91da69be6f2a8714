// Enemy reactions, removal and the player's status in battle.
#pragma once

struct FieldActor;

/// The enemy's current attack lands on the player.
void Entity_ResolveDropTable(FieldActor *enemy);
/// The player's reaction to a hit from the enemy: the relative angle used,
/// or 0 when no reaction plays.
int Entity_ApplyHitAndSetAnim(FieldActor *enemy);
/// The player's ailment timers, once per battle frame.
void Entity_UpdateTimers(void);
/// The counterattack roll against the enemy.
void Battle_RollEnemySpawn(FieldActor *enemy);
/// At battle start: "Quickdraw" may fill the player's gauge.
void Battle_CheckDropChance(void);
