// The player's combat record and its equipment blocks: the records
// themselves (laid out in the runtime's combat_records.h), the stats derived
// into them and the calls that keep them in step with the equipment.
#pragma once

#include "game/runtime/actors/combat_records.h"

#include <cstdint>

struct FieldActor;

enum { STAT_SCALES = 7 };

/// The player's combat record. Game thread.
extern CombatRecord g_EzuBattleState;
/// The record a new game starts from.
extern const CombatRecord g_EzuBattleStateInitial;
/// The weapon combat block the record refers to. Game thread.
extern WeaponCombatBlock g_SavedBattleStateTail;
/// The armour combat block the record refers to. Game thread.
extern ArmorCombatBlock g_BattleEquipStateBlock;
/// The armor's stat adjustments: [0] max-HP bonus (x (20 + v) / 20), [1..5]
/// row offsets of offense, defense, energy, recovery, gauge. Game thread.
extern int32_t g_StatScaleBase[STAT_SCALES];

/// Start-up: the record from its initial image, both blocks cleared.
void Save_InitSystem(void);
/// Gives the player actor the record (and the record its two blocks), then
/// derives the stats and both blocks from the equipment.
void Battle_InitEquipLists(FieldActor *actor);
/// Recomputes the derived stats from the stat levels and level rows.
void Inv_RecalcSlotStats(void);
/// Inv_RecalcSlotStats, then a full heal when the player has a record.
void Battle_SyncEquipSlots(void);
/// Fills a weapon block from the equipped weapon; with no weapon (slot -1)
/// the block's fields are zero. The first argument is not used.
void Inv_BuildWeaponList(void *unused, WeaponCombatBlock *block);
/// Fills an armor block from the equipped armor, then reloads the armor's
/// modifiers.
void Inv_BuildArmorList(ArmorCombatBlock *block);
/// The energy level row (stat 3 with its offset); its regeneration and
/// counter columns go to the outputs (either may be null).
const uint8_t *Ezu_DeriveStats(int32_t *regen, int32_t *counter);
/// The max HP a level row gives with the armor's bonus.
int32_t Battle_GetScaledMaxHP(const uint8_t *row);
/// The level of stat 0 (HP growth).
int32_t Battle_GetAgilityBonus(void);
/// Saved HP := HP, and the weapon's record takes the loaded rounds.
void BattleCmd_SyncActiveAmmo(void);
void BattleCmd_SetCurrentHP(int hp);
void BattleCmd_SetCurrentMP(int n);
/// Uses an item on the player, then syncs.
void BattleCmd_CommitAndSyncAmmo(int item);
/// Casts a spell on the player, then syncs.
void BattleCmd_ChangeWeaponAndSync(int spell);
/// A reload: sync, move rounds from the pool, rebuild the block.
void BattleCmd_CommitAmmoAndUpdate(WeaponCombatBlock *block);
