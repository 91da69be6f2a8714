// What items and spells do to their target in and out of battle.
#pragma once

struct FieldActor;

/// Uses item `item` (an ItemId) on the player.
void Battle_ApplyDamage(int item);
/// Applies spell `type` (0..19) to `target`.
void Battle_ApplySpellEffect(int type, FieldActor *target);
