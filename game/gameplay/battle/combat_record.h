// The player's combat record and its equipment blocks.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldActor;

/// The player's combat record (240 bytes; the first 108 are stored in the
/// card save).
struct CombatRecord {
    uint32_t record_word;      // 0
    int16_t level;             // 4
    uint16_t field_2;          // 6
    int32_t energy;            // 8    16.16
    int16_t hp;                // 12
    int16_t shown_hp;          // 14
    uint16_t gauge;            // 16
    uint8_t actions[8];        // 18
    uint8_t reserved[6];       // 26
    int16_t max_hp;            // 32
    uint16_t offense;          // 34
    uint16_t defense;          // 36
    uint16_t gauge_base_speed; // 38
    uint16_t gauge_speed;      // 40
    uint16_t bag_capacity;     // 42
    int32_t energy_max;        // 44   16.16
    int32_t energy_regen;      // 48   16.16 per frame
    int32_t regen_counter;     // 52
    int32_t energy_full_count; // 56
    uint16_t poison_damage;    // 60
    uint8_t poison_tick;       // 62
    uint8_t poison_interval;   // 63
    uint16_t status_recovery;  // 64
    uint16_t poison_recovery;  // 66
    int16_t ailment_timers[4]; // 68   poison, stiffness, darkness, bits 6-7
    uint8_t knockback_frames;  // 76
    uint8_t knockback_speed;   // 77
    int16_t knockback_angle;   // 78
    uint32_t status;           // 80   CombatStatusFlags
    uint8_t popups[24];        // 84   damage, healing, third
    uint8_t reserved2[116];    // 108
    void *weapon_block;        // 224  normally g_SavedBattleStateTail
    void *armour_block;        // 232  normally g_BattleEquipStateBlock
};
static_assert(sizeof(CombatRecord) == 240);
static_assert(offsetof(CombatRecord, energy_max) == 44);
static_assert(offsetof(CombatRecord, status) == 80);
static_assert(offsetof(CombatRecord, weapon_block) == 224);
static_assert(offsetof(CombatRecord, armour_block) == 232);

/// The weapon's summary for the battle (24 bytes, stored in the card save).
struct WeaponCombatBlock {
    int16_t attack;         // 0   min(stat 0, 999), halved in steal mode 1
    uint16_t range;         // 2   isqrt(min(stat 1, 999) x 22500)
    uint16_t field_4;       // 4   carried, not written here
    uint16_t kind;          // 6   the equipment record's kind
    uint32_t anim_value4;   // 8
    uint32_t rounds;        // 12  bits 0-9 loaded, 10-19 magazine, 20-21 kind class
    uint32_t effects;       // 16  WeaponEffectFlags
    uint8_t anim_values[4]; // 20
};
static_assert(sizeof(WeaponCombatBlock) == 24);

/// The armor's summary for the battle (8 bytes, stored in the card save).
struct ArmorCombatBlock {
    uint32_t stats;   // 0  bits 0-9 defense, 10-19 second stat, 20-27 third / 10
    uint32_t effects; // 4  ArmorEffectFlags
};
static_assert(sizeof(ArmorCombatBlock) == 8);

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
