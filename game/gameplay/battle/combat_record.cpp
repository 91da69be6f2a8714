// The player's combat record: derived stats from the stat levels and level
// rows, the weapon and armor blocks from the equipment, and the small
// operations that keep the record, the runtime state and the weapon's
// record in step.
#include "game/gameplay/battle/combat_record.h"

#include <string.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/int_math.h"
#include "game/runtime/loading/resident.h"

namespace
{

namespace sv = vq::save;

// Turns saved stat values and equipped items into the numbers combat uses, and writes combat
// results back. Each stat value selects a level row whose columns fill the record, while the item
// bytes of the weapon and armor are packed into the two blocks the record points at. Armor
// modifiers shift the row choice through g_StatScaleBase, so building the armor block ends by
// deriving the stats again. HP and loaded rounds return to the saved state through
// BattleCmd_SyncActiveAmmo, which has to run before the weapon block is rebuilt, since the rebuild
// takes the rounds from the item.
constexpr int32_t kFixedOne = 65536;
constexpr uint32_t kStatCap = 999;

// Members not set here stay zero, including both block pointers.
constexpr CombatRecord MakeInitial()
{
    CombatRecord r{};
    r.level = 1;
    // Energy is 16.16 fixed point, so 80 points are stored as 5242880.
    r.energy = 80 * kFixedOne;
    r.hp = 45;
    r.shown_hp = 45;
    r.max_hp = 45;
    r.offense = 20;
    r.defense = 20;
    r.gauge_base_speed = 25;
    r.energy_max = 80 * kFixedOne;
    r.regen_counter = 7000;
    r.energy_full_count = -1;
    return r;
}

// Field offsets count from the start of the save file, but the buffer begins at kRuntimeState, so
// that base is taken off. Only offsets from kRuntimeState on are valid.
uint8_t *Runtime(size_t file_offset)
{
    return g_SaveRuntimeState + (file_offset - sv::kRuntimeState);
}

CombatRecord *PlayerRecord(void)
{
    if (g_PlayerEntity == nullptr) return nullptr;
    return static_cast<CombatRecord *>(g_PlayerEntity->combat_record);
}

// The data of the bag slot in an equipped-slot field, or null for -1 or an
// empty slot. The caller's list choice is kept.
uint8_t *EquippedData(size_t field)
{
    // The signed cast makes a stored 0xFF read as -1, the mark for nothing equipped.
    const int slot = int8_t(*Runtime(field));
    if (slot < 0) return nullptr;
    const int was_override = Inv_IsActiveListOverrideSelected();
    // Equipped slots index list 0, while the lookup uses whichever list is active. The selection
    // is shared state, so it is switched only for the lookup.
    Inv_SelectActiveList(0);
    uint8_t *data = Inv_LookupActiveListData(slot);
    Inv_SelectActiveList(was_override);
    return data;
}

// Adds the byte at 7 + i to the 16-bit value at 14 + 2 * i. The cap of 999 keeps the sum within
// the ten bits the blocks reserve for it: 200 + 850 gives 999, not 1050.
uint32_t Stat(const uint8_t *item, int i)
{
    const uint32_t sum = uint32_t(item[7 + i]) + vq::ReadU16(item + 14 + 2 * i);
    return sum < kStatCap ? sum : kStatCap;
}

// Codes start at byte 21, so the limit of 11 stops the loops at byte 31 whatever the count byte
// holds.
int ModCount(const uint8_t *item)
{
    return item[20] < 11 ? item[20] : 11;
}

// The level row of stat k, moved by the armor's offset for stats 1 to 5.
const uint8_t *StatRow(int k)
{
    int32_t level = 0;
    const int32_t value = vq::ReadS16(Runtime(sv::kStatLevels) + 2 * size_t(k));
    Ezu_StatQueryLevelAndSubLevel(k, value, &level, nullptr);
    // Moves only the row that is looked up, never the saved stat: level 10 with offset -2 reads
    // row 8. Stat 0 is left out because its entry is a max-HP bonus that Battle_GetScaledMaxHP
    // applies.
    if (k >= 1 && k <= 5) level += g_StatScaleBase[k];
    return Ezu_LookupLevelStats(level);
}

// The result fits two bits. Kind 0 and kinds 8 to 18 give 0; from 19 on the classes repeat as 1,
// 2, 3, 0, so 22 gives 0 and 23 gives 1.
uint32_t KindClass(unsigned kind)
{
    if (kind >= 1 && kind <= 5) return 1;
    if (kind == 6) return 2;
    if (kind == 7) return 3;
    return kind >= 19 ? (kind - 18) & 3 : 0;
}

// Starts from 0x11 and applies the codes in order. Groups that are masked out first are replaced,
// so the last code of a group wins; the single flags add up. Codes 3 and 9 turn 0x11 into 0x15 and
// then 0x115.
uint32_t WeaponEffects(const uint8_t *item)
{
    static const uint32_t kRates[5] = {2, 3, 5, 7, 10};
    uint32_t f = 0x11;
    for (int i = 0; i < ModCount(item); ++i) {
        const unsigned code = item[21 + i] & 31u;
        if (code >= 1 && code <= 5)
            f = (f & ~0xFu) | kRates[code - 1];
        else if (code >= 6 && code <= 8)
            f = (f & ~0xC0u) | (code - 5) << 6;
        else if (code >= 9 && code <= 13)
            f |= 0x100u << (code - 9);
        else if (code == 14)
            f |= 0x8000;
        else if (code == 15)
            f |= 0x10000;
        else if (code == 16 || code == 17)
            f = (f & ~0x6000u) | (code - 15) << 13;
        else if (code == 18)
            f |= 0x20000;
        else if (code == 19 || code == 20)
            f = (f & ~0x30u) | (code - 17) << 4;
    }
    return f;
}

uint32_t ArmorEffects(const uint8_t *item)
{
    // Flags of codes 1..17; 8, 9 and 10 fill the bag field instead.
    static const uint32_t kFlags[18] = {0,      0x1,     0x2,   0x4,     0x8,   0x10,
                                        0x4000, 0x8000,  0,     0,       0,     0x800,
                                        0x2000, 0x10000, 0x200, 0x20000, 0x400, 0x1000};
    uint32_t f = 0;
    for (int i = 0; i < ModCount(item); ++i) {
        const unsigned code = item[21 + i] & 31u;
        // Codes 8, 9 and 10 set 0x20, 0x40 or 0x80, the last one winning. Shifted down by 5 these
        // are the 1, 2 and 4 that BattleCmd_LoadWeaponModifiers passes on as bonus slots.
        if (code >= 8 && code <= 10)
            f = (f & ~0x1E0u) | (1u << (code - 8)) << 5;
        else if (code < 18)
            f |= kFlags[code];
    }
    return f;
}

// A square-root curve up to a sum of 84 and a straight line above it, which meet at the switch: 84
// and 85 both give 50. The cap of 999 gives 159, so the result fits the eight bits the armor block
// has for it.
uint32_t ThirdStat(const uint8_t *item)
{
    const uint32_t e = uint32_t(item[9]) + vq::ReadU16(item + 18);
    const uint32_t m = e < kStatCap ? e : kStatCap;
    const uint32_t f = e <= 84 ? uint32_t(Math_IntSqrt(int32_t(m * 3000))) : m * 249 / 208 + 402;
    return f / 10;
}

} // namespace

const CombatRecord g_EzuBattleStateInitial = MakeInitial();
WeaponCombatBlock g_SavedBattleStateTail;
ArmorCombatBlock g_BattleEquipStateBlock;
CombatRecord g_EzuBattleState = [] {
    CombatRecord record = MakeInitial();
    record.weapon_block = &g_SavedBattleStateTail;
    record.armour_block = &g_BattleEquipStateBlock;
    return record;
}();
int32_t g_StatScaleBase[STAT_SCALES];

// Copying the initial image also nulls the record's block pointers; Battle_InitEquipLists attaches
// them again.
void Save_InitSystem(void)
{
    g_EzuBattleState = g_EzuBattleStateInitial;
    g_SavedBattleStateTail = {};
    g_BattleEquipStateBlock = {};
    for (EnemyCombatSlot &slot : g_BattleEnemySlots)
        slot.in_use = 0;
    g_BattleLiveEnemyCount = 0;
    g_EntityInstanceCounter = 0;
    Save_ResetGlobalFlags();
}

// The record is attached first because Inv_RecalcSlotStats finds it through g_PlayerEntity, so
// `actor` must be that entity for the stats to land. The armor block comes last: it reloads the
// modifiers and derives the stats once more with them.
void Battle_InitEquipLists(FieldActor *actor)
{
    actor->combat_record = &g_EzuBattleState;
    g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
    g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
    Inv_RecalcSlotStats();
    Inv_BuildWeaponList(nullptr, &g_SavedBattleStateTail);
    Inv_BuildArmorList(&g_BattleEquipStateBlock);
}

void Inv_RecalcSlotStats(void)
{
    // All rows are fetched before anything is written, so one missing row leaves the old stats
    // whole instead of half replaced.
    const uint8_t *rows[STAT_SCALES];
    for (int k = 0; k < STAT_SCALES; ++k)
        rows[k] = StatRow(k);
    // Without the level rows (no resident pack) nothing can be derived.
    for (const uint8_t *row : rows)
        if (row == nullptr) return;
    // The saved maximum is written before the record test, so it stays current even when the
    // player has no record.
    const int16_t max_hp = int16_t(Battle_GetScaledMaxHP(rows[0]));
    vq::WriteU16(Runtime(sv::kMaxHp), uint16_t(max_hp));
    CombatRecord *r = PlayerRecord();
    if (r == nullptr) return;
    r->max_hp = max_hp;
    // HP is only ever lowered here: if the maximum drops from 115 to 100, hp follows, but a higher
    // maximum does not heal.
    if (r->hp > max_hp) r->hp = max_hp;
    if (r->shown_hp > max_hp) r->shown_hp = max_hp;
    if (vq::ReadS16(Runtime(sv::kCurrentHp)) > max_hp)
        vq::WriteU16(Runtime(sv::kCurrentHp), uint16_t(max_hp));
    r->offense = vq::ReadU16(rows[1] + 2);
    r->defense = vq::ReadU16(rows[2] + 4);
    r->energy_max = vq::ReadS32(rows[3] + 8);
    r->regen_counter = vq::ReadS32(rows[3] + 12);
    r->energy_regen = vq::ReadS32(rows[3] + 16);
    r->status_recovery = vq::ReadU16(rows[4] + 20);
    r->poison_recovery = vq::ReadU16(rows[4] + 22);
    r->gauge_base_speed = rows[5][6];
    r->bag_capacity = rows[6][7];
    Inv_SetEzuSlotCount(r->bag_capacity);
    // The saved level counts from 0 and the record's from 1.
    r->level = int16_t(*Runtime(sv::kLevel) + 1);
}

// The stats come first so that the heal uses the new maximum. Only the record is healed; the saved
// HP follows at the next BattleCmd_SyncActiveAmmo.
void Battle_SyncEquipSlots(void)
{
    Inv_RecalcSlotStats();
    if (CombatRecord *r = PlayerRecord()) r->hp = r->shown_hp = r->max_hp;
}

void Inv_BuildWeaponList(void *, WeaponCombatBlock *block)
{
    if (block == nullptr) return;
    const uint8_t *w = EquippedData(sv::kEquippedWeapon);
    if (w == nullptr) {
        //! No weapon (slot -1): the block reads as an empty weapon rather
        //! than as whatever lies before the bag.
        block->attack = 0;
        block->range = 0;
        block->kind = 0;
        block->rounds = 0;
        block->effects = 0;
        return;
    }
    const uint32_t effects = WeaponEffects(w);
    int32_t attack = int32_t(Stat(w, 0));
    // A 1 in bits 13 and 14, which modifier code 16 sets, halves the attack: 75 becomes 37.
    if (((effects >> 13) & 3) == 1) attack >>= 1;
    block->attack = int16_t(attack);
    // Equals 150 times the square root of the stat, so 4 gives 300. The cap of 999 keeps the
    // product within int32_t and the root within 16 bits.
    block->range = uint16_t(Math_IntSqrt(int32_t(Stat(w, 1) * 22500)));
    block->kind = w[6];
    // Bits 0 to 9 take the item's loaded rounds, 10 to 19 the third stat and 20 to 21 the kind
    // class; higher bits are kept. With 12 rounds, stat 30 and class 1 the fields add up to
    // 1079308.
    block->rounds = (block->rounds & ~0x3FFFFFu) | (vq::ReadU16(w + 10) & 0x3FFu) |
                    Stat(w, 2) << 10 | KindClass(w[6]) << 20;
    block->effects = effects;
}

void Inv_BuildArmorList(ArmorCombatBlock *block)
{
    if (block == nullptr) return;
    const uint8_t *a = EquippedData(sv::kEquippedArmor);
    // Clears the 28 bits that are ORed in below and keeps the top four. Doing it before the null
    // test leaves zero stats when no armor is worn.
    block->stats &= 0xF0000000u;
    block->effects = 0;
    if (a != nullptr) {
        block->stats |= Stat(a, 0) | Stat(a, 1) << 10 | (ThirdStat(a) & 0xFF) << 20;
        block->effects = ArmorEffects(a);
    }
    // Also needed without armor, so that the previous armor's offsets and bonus slots go away.
    BattleCmd_LoadWeaponModifiers();
}

void BattleCmd_LoadWeaponModifiers(void)
{
    int bonus = 0;
    for (int32_t &v : g_StatScaleBase)
        v = 0;
    if (const uint8_t *a = EquippedData(sv::kEquippedArmor)) {
        for (int i = 0; i < ModCount(a); ++i) {
            // Modifiers assign rather than add, so repeating one has no further effect, and of
            // codes 12 and 15, which share entry 1, the later one counts.
            switch (a[21 + i] & 31) {
            case 8:
                bonus = 1;
                break;
            case 9:
                bonus = 2;
                break;
            case 10:
                bonus = 4;
                break;
            case 11:
                g_StatScaleBase[0] = 3;
                break;
            case 12:
                g_StatScaleBase[1] = 2;
                break;
            case 13:
                g_StatScaleBase[5] = -2;
                break;
            case 15:
                g_StatScaleBase[1] = -2;
                break;
            default:
                break;
            }
        }
    }
    Inv_SetBonusSlotCount(bonus);
    // Has to follow the loop, because StatRow and Battle_GetScaledMaxHP read the offsets set
    // there.
    Inv_RecalcSlotStats();
}

// When the row is missing the outputs are left unwritten, so callers must test the result before
// using them.
const uint8_t *Ezu_DeriveStats(int32_t *regen, int32_t *counter)
{
    const uint8_t *row = StatRow(3);
    if (row == nullptr) return nullptr;
    if (regen) *regen = vq::ReadS32(row + 16);
    if (counter) *counter = vq::ReadS32(row + 12);
    return row;
}

// The bonus counts twentieths: with code 11's value of 3, a row value of 200 gives 23 * 200 / 20 =
// 230. Dividing last keeps the fraction until the end.
int32_t Battle_GetScaledMaxHP(const uint8_t *row)
{
    if (row == nullptr) return 0;
    return (20 + g_StatScaleBase[0]) * int32_t(vq::ReadU16(row)) / 20;
}

int32_t Battle_GetAgilityBonus(void)
{
    int32_t level = 0;
    Ezu_StatQueryLevelAndSubLevel(0, vq::ReadS16(Runtime(sv::kStatLevels)), &level, nullptr);
    return level;
}

void BattleCmd_SyncActiveAmmo(void)
{
    CombatRecord *r = PlayerRecord();
    if (r == nullptr) return;
    // Saved before the weapon checks, so HP is kept even when no weapon is equipped.
    vq::WriteU16(Runtime(sv::kCurrentHp), uint16_t(r->hp));
    const auto *block = static_cast<const WeaponCombatBlock *>(r->weapon_block);
    uint8_t *w = EquippedData(sv::kEquippedWeapon);
    // Only an equipment record takes the rounds: a base item's data is the
    // resident pack's record that every later copy starts from.
    const int slot = int8_t(*Runtime(sv::kEquippedWeapon));
    if (w == nullptr || !Inv_IsRecordId(Inv_ListGet(Inv_Bag(), slot))) return;
    // The mask leaves behind the stat and class bits packed above the rounds.
    if (block != nullptr) vq::WriteU16(w + 10, uint16_t(block->rounds & 0x3FF));
}

// The saved HP is set even without a record. The value is not limited to max_hp, and shown_hp
// keeps its old value.
void BattleCmd_SetCurrentHP(int hp)
{
    if (CombatRecord *r = PlayerRecord()) r->hp = int16_t(hp);
    vq::WriteU16(Runtime(sv::kCurrentHp), uint16_t(hp));
}

void BattleCmd_SetCurrentMP(int n)
{
    // Converts whole points to 16.16, so 3 becomes 196608. The shift is done unsigned so that a
    // negative n is well defined.
    if (CombatRecord *r = PlayerRecord()) r->energy = int32_t(uint32_t(n) << 16);
}

// The effect runs first so that the sync saves the HP it leaves.
void BattleCmd_CommitAndSyncAmmo(int item)
{
    Battle_ApplyDamage(item);
    BattleCmd_SyncActiveAmmo();
}

void BattleCmd_ChangeWeaponAndSync(int spell)
{
    Battle_ApplySpellEffect(spell, g_PlayerEntity);
    BattleCmd_SyncActiveAmmo();
}

// The sync must come first: the rebuild reads the rounds back from the weapon's item data, and a
// count held only in the block would be lost.
void BattleCmd_CommitAmmoAndUpdate(WeaponCombatBlock *block)
{
    BattleCmd_SyncActiveAmmo();
    Inv_DrawSlotItemIcon();
    Inv_BuildWeaponList(nullptr, block);
}
