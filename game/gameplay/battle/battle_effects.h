// What items and spells do to their target in and out of battle.
#pragma once

#include <cstdint>

struct FieldActor;

/// Damage percentage of one round by rounds per command (16 entries).
extern const uint8_t g_ShotDamageScale[16];

/// Uses item `item` (an ItemId) on the player.
void Battle_ApplyDamage(int item);
/// Applies spell `type` (0..19) to `target`.
void Battle_ApplySpellEffect(int type, FieldActor *target);
/// Applies a marked shot's damage and added effects to an enemy.
void Battle_StepEnemyMovement(FieldActor *enemy);
/// Shows the weapon's added effect on a struck target.
void Battle_StartEnemyAttackEffect(FieldActor *target);
