// The combat record's derived stats and the weapon and armor blocks built
// from the equipment.
#include <gtest/gtest.h>

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "call_log.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

namespace
{

using vqtest::Item;

// Stat tables where value v stands at level v / 10; level row n: max-HP base
// 100 + n, offense 200 + n, defense 300 + n, gauge 40 + n, capacity 10 + n,
// energy max (50 + n).0, counter 1000 + n, regeneration 2000 + n, recoveries
// 60 + n and 70 + n.
vqtest::ResidentPackContents Tables(uint16_t row0_max_hp = 100)
{
    vqtest::ResidentPackContents contents;
    // The seven stats share one growth curve, entry i being 10 * i. Value 50 thus stands at entry
    // 5 and selects row 5 of the level table, which lets a test read the expected row straight
    // from a stat value.
    for (auto &table : contents.growth)
        for (int i = 0; i < 128; ++i)
            table.push_back(10 * i);
    // There are 99 rows of 24 bytes with fixed offsets: halfwords at 0, 2 and 4, bytes at 6 and 7,
    // words at 8, 12 and 16, halfwords at 20 and 22. A column moved here breaks the expected
    // values of the tests below.
    contents.level_rows.resize(99 * 24);
    for (int n = 0; n < 99; ++n) {
        uint8_t *row = contents.level_rows.data() + 24 * n;
        // Row 0 alone takes its max HP from the argument; the others keep 100 + n, so row 5 holds
        // 105 unless a test overwrites it.
        vq::WriteU16(row + 0, uint16_t(n == 0 ? row0_max_hp : 100 + n));
        vq::WriteU16(row + 2, uint16_t(200 + n));
        vq::WriteU16(row + 4, uint16_t(300 + n));
        row[6] = uint8_t(40 + n);
        row[7] = uint8_t(10 + n);
        // Energy is 16.16 fixed point, hence the shift: row 5 stores 55 << 16, which reads as
        // 55.0.
        vq::WriteU32(row + 8, uint32_t(50 + n) << 16);
        vq::WriteU32(row + 12, uint32_t(1000 + n));
        vq::WriteU32(row + 16, uint32_t(2000 + n));
        vq::WriteU16(row + 20, uint16_t(60 + n));
        vq::WriteU16(row + 22, uint16_t(70 + n));
    }
    return contents;
}

// Puts the weapon into record 0 and the armor into record 1, then points bag slots 0 and 1 at
// them. Item numbers from 256 up name records, so 257 is record 1. The equipped values are bag
// slots, not record numbers, and -1 stands for nothing equipped.
void Equip(const Item &weapon, const Item &armor)
{
    vqtest::WriteItem(vqtest::Record(0), weapon);
    vqtest::WriteItem(vqtest::Record(1), armor);
    vqtest::SetBagSlot(0, 256);
    vqtest::SetBagSlot(1, 257);
    vqtest::SetEquipped(0, 1);
}

TEST(CombatRecord, WeaponBlock)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    struct Case {
        const char *name;
        // An item's base and bonus stats are added and capped at 999: 10 + 5 gives attack 15,
        // while 255 + 900 = 1155 gives 999. With code 16 the capped attack is then halved, 999
        // becoming 499.
        Item weapon;
        int16_t attack;
        // Range comes from the second stat through a curve that flattens: 745 gives 4094, about
        // 5.5 a point, but the 254 points from there to 999 add just 647. The cases at 745 and 746
        // stand on both sides of the bend.
        uint16_t range;
        // The rounds word packs three values: loaded rounds in bits 0-9, the capped third stat in
        // bits 10-19 and a number chosen by the weapon's kind in bits 20-21. Kind 6 with 3 rounds
        // and a third stat of 20 gives 3 | 20 << 10 | 2 << 20. A weapon without effective codes
        // still gets effects 0x11.
        uint32_t rounds, effects;
    } cases[] = {
        {"range 745",
         {1, {10, 245, 15}, {5, 500, 0}, 12, {}, 0, 0},
         15,
         4094,
         12 | 15 << 10 | 1 << 20,
         0x11},
        {"range 746",
         {6, {0, 246, 0}, {0, 500, 20}, 3, {}, 0, 0},
         0,
         4096,
         3 | 20 << 10 | 2 << 20,
         0x11},
        {"range 999, capped",
         {7, {255, 255, 255}, {900, 900, 900}, 999, {}, 0, 0},
         999,
         4741,
         999 | 999 << 10 | 3 << 20,
         0x11},
        {"steal, half attack", {8, {255, 0, 0}, {900, 0, 0}, 0, {16}, 1, 0}, 499, 0, 0, 0x2011},
        {"steal on attack keeps it",
         {8, {255, 0, 0}, {900, 0, 0}, 0, {17}, 1, 0},
         999,
         0,
         0,
         0x4011},
        {"later code of a field wins",
         {2, {}, {}, 0, {3, 1, 20, 19, 8, 0x29}, 6, 0},
         0,
         0,
         1 << 20,
         0x2 | 0x20 | 0xC0 | 0x100},
        {"codes outside 1-20 ignored", {19, {}, {}, 0, {21, 31, 0}, 3, 0}, 0, 0, 1 << 20, 0x11},
    };
    for (const Case &c : cases) {
        Equip(c.weapon, {9, {}, {}, 0, {}, 0, 0});
        WeaponCombatBlock block = {};
        block.rounds = 0xFFC00000u; // bits above 21 are kept
        // A marker in a field the builder has no business with; it must still be 7 after the call.
        block.anim_values[2] = 7;
        Inv_BuildWeaponList(nullptr, &block);
        EXPECT_EQ(block.attack, c.attack) << c.name;
        EXPECT_EQ(block.range, c.range) << c.name;
        EXPECT_EQ(block.kind, c.weapon.kind) << c.name;
        EXPECT_EQ(block.rounds, 0xFFC00000u | c.rounds) << c.name;
        EXPECT_EQ(block.effects, c.effects) << c.name;
        EXPECT_EQ(block.anim_values[2], 7) << c.name;
    }
}

TEST(CombatRecord, NoWeaponGivesAnEmptyBlockAndKeepsTheReference)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    Equip({1, {50, 50, 50}, {}, 7, {}, 0, 0}, {9, {}, {}, 0, {}, 0, 0});
    // What lies before the bag in the runtime state must not be read as a slot.
    vq::WriteU16(vqtest::RuntimeAt(vq::save::kBag) - 2, 256);
    // The weapon stays in the bag and is merely unequipped, so its 7 rounds and attack of 100
    // would show up if the builder still found it.
    vqtest::SetEquipped(-1, 1);
    // The block is filled with 0x5A so that the zeros below prove it was written. Unlike the build
    // with a weapon, this path clears the whole rounds word, its top bits included.
    std::memset(&g_SavedBattleStateTail, 0x5A, sizeof g_SavedBattleStateTail);
    Battle_InitEquipLists(g_PlayerEntity);
    const WeaponCombatBlock &block = g_SavedBattleStateTail;
    EXPECT_EQ(block.attack, 0);
    EXPECT_EQ(block.range, 0);
    EXPECT_EQ(block.kind, 0);
    EXPECT_EQ(block.rounds, 0u);
    EXPECT_EQ(block.effects, 0u);
    // The record must point at the block even when it is empty, so code reading through the
    // pointer finds zeros instead of null.
    EXPECT_EQ(g_EzuBattleState.weapon_block, &g_SavedBattleStateTail);
    EXPECT_EQ(g_EzuBattleState.armour_block, &g_BattleEquipStateBlock);
    EXPECT_EQ(g_BattleEquipStateBlock.stats & 0x3FF, 0u);
}

TEST(CombatRecord, ArmorBlock)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    struct Case {
        const char *name;
        Item armor;
        // The stats word holds the first stat in bits 0-9, the second in bits 10-19 and a value
        // derived from the third in bits 20-27. That value is 50 at both 84 and 85 and 159 at the
        // cap of 999. In the bag case code 9 is followed by code 8, and the later one wins: the
        // field at bit 5 reads 1, not 2 or 3.
        uint32_t stats, effects;
    } cases[] = {
        {"third stat 84", {9, {100, 20, 84}, {}, 0, {}, 0, 0}, 100 | 20 << 10 | 50 << 20, 0},
        {"third stat 85", {9, {0, 0, 80}, {0, 0, 5}, 0, {}, 0, 0}, 50 << 20, 0},
        {"third stat 999",
         {9, {255, 255, 255}, {900, 900, 900}, 0, {}, 0, 0},
         999 | 999 << 10 | 159u << 20,
         0},
        {"flags",
         {9, {}, {}, 0, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14}, 11, 0},
         0,
         0x1F | 0x4000 | 0x8000 | 0x800 | 0x2000 | 0x10000 | 0x200},
        {"bag +2 then +1",
         {9, {}, {}, 0, {9, 8, 15, 16, 17, 18}, 6, 0},
         0,
         1 << 5 | 0x20000 | 0x400 | 0x1000},
    };
    for (const Case &c : cases) {
        Equip({1, {}, {}, 0, {}, 0, 0}, c.armor);
        // The two words start differently for a reason: bits 28-31 of the stats must survive,
        // whereas the effects begin with all bits set and must be replaced completely.
        ArmorCombatBlock block = {0xA0000000u, 0xFFFFFFFFu};
        Inv_BuildArmorList(&block);
        EXPECT_EQ(block.stats, 0xA0000000u | c.stats) << c.name;
        EXPECT_EQ(block.effects, c.effects) << c.name;
    }
    vqtest::SetEquipped(0, -1);
    ArmorCombatBlock none = {0xA00FFFFFu, 0x1234};
    Inv_BuildArmorList(&none);
    EXPECT_EQ(none.stats, 0xA0000000u) << "no armor keeps bits 28-31 only";
    EXPECT_EQ(none.effects, 0u);
}

TEST(CombatRecord, ArmorModifiersMoveTheStatRows)
{
    struct Case {
        const char *name;
        Item armor;
        // Expected max HP, which is also the expected HP, since the 1200 set below lies above both
        // 869 and 999.
        int16_t max_hp;
        // A modifier moves the row that is read, not the value: offense 203 is row 3 instead of
        // row 5, and gauge 43 likewise. Attack up followed by attack down does not cancel out; the
        // later code decides.
        uint16_t offense, gauge;
    } cases[] = {
        // Stats stand at level 5 (value 50): rows 5, offense and gauge rows moved.
        {"none", {9, {}, {}, 0, {}, 0, 0}, 869, 205, 45},
        {"max hp up", {9, {}, {}, 0, {11}, 1, 0}, 999, 205, 45},
        {"attack up then down", {9, {}, {}, 0, {12, 15}, 2, 0}, 869, 203, 45},
        {"slower active time", {9, {}, {}, 0, {13}, 1, 0}, 869, 205, 43},
    };
    for (const Case &c : cases) {
        vqtest::ResidentPackContents contents = Tables();
        // Row 5 gets a max HP of 869 in place of 105, so the raised value of 999 can be told apart
        // from a move to a neighbouring row.
        vq::WriteU16(contents.level_rows.data() + 24 * 5, 869);
        ASSERT_TRUE(vqtest::LoadResidentPack(contents));
        vqtest::Player player;
        for (int k = 0; k < 7; ++k)
            vq::WriteU16(vqtest::RuntimeAt(vq::save::kStatLevels) + 2 * k, 50);
        // HP is set in the live record and in the saved state, because the call has to lower both
        // copies to the new maximum.
        g_EzuBattleState.hp = 1200;
        vq::WriteU16(vqtest::RuntimeAt(vq::save::kCurrentHp), 1200);
        Equip({1, {}, {}, 0, {}, 0, 0}, c.armor);
        BattleCmd_LoadWeaponModifiers();
        EXPECT_EQ(g_EzuBattleState.max_hp, c.max_hp) << c.name;
        EXPECT_EQ(g_EzuBattleState.hp, c.max_hp) << c.name << ": HP lowered at once";
        EXPECT_EQ(vq::ReadS16(vqtest::RuntimeAt(vq::save::kMaxHp)), c.max_hp) << c.name;
        EXPECT_EQ(vq::ReadS16(vqtest::RuntimeAt(vq::save::kCurrentHp)), c.max_hp) << c.name;
        EXPECT_EQ(g_EzuBattleState.offense, c.offense) << c.name;
        EXPECT_EQ(g_EzuBattleState.gauge_base_speed, c.gauge) << c.name;
        EXPECT_EQ(g_EzuBattleState.defense, 305) << c.name;
        EXPECT_EQ(g_EzuBattleState.energy_max, 55 << 16) << c.name;
        EXPECT_EQ(g_EzuBattleState.regen_counter, 1005) << c.name;
        EXPECT_EQ(g_EzuBattleState.energy_regen, 2005) << c.name;
        EXPECT_EQ(g_EzuBattleState.status_recovery, 65) << c.name;
        EXPECT_EQ(g_EzuBattleState.poison_recovery, 75) << c.name;
        EXPECT_EQ(g_EzuBattleState.bag_capacity, 15) << c.name;
        EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kBagSize), 15) << c.name;
        EXPECT_EQ(g_EzuBattleState.level, 1) << c.name << ": level index 0 + 1";
    }
    std::fill_n(Battle_GetModifierTable(), 7, 0); // the armor's modifiers stay behind
}

TEST(CombatRecord, StartUpImageAndRemainingEnergy)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    // The start-up also leaves no enemy slot taken and the counters at 0.
    g_BattleEnemySlots[6].in_use = 1;
    g_BattleLiveEnemyCount = 3;
    g_EntityInstanceCounter = 9;
    g_BattleActionQueueCount = 4;
    g_BattleActionIndex = 2;
    // Constructing the player runs the start-up, so the globals dirtied above have to be set
    // before this line for the zeros below to mean anything.
    vqtest::Player player;
    EXPECT_EQ(g_BattleEnemySlots[6].in_use, 0u);
    EXPECT_EQ(g_BattleLiveEnemyCount, 0);
    EXPECT_EQ(g_EntityInstanceCounter, 0);
    EXPECT_EQ(g_BattleActionQueueCount, 0) << "the battle's action queue is reset too";
    EXPECT_EQ(g_BattleActionIndex, 0);
    const CombatRecord &r = g_EzuBattleState;
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.energy, 80 << 16);
    EXPECT_EQ(r.hp, 45);
    EXPECT_EQ(r.max_hp, 45);
    EXPECT_EQ(r.offense, 20);
    EXPECT_EQ(r.gauge_base_speed, 25);
    EXPECT_EQ(r.regen_counter, 7000);
    EXPECT_EQ(r.energy_full_count, -1);
    EXPECT_EQ(r.weapon_block, nullptr);

    // Empties the command table first, so that the two spells queued below are the only costs
    // counted.
    BattleCmd_InitTableCursor();
    g_EzuBattleState.energy = (40 << 16) | 0x8000; // 40.5
    for (int cost : {10, 5}) {
        BattleCmdEntry *e = BattleCmd_AllocSlot();
        e->kind = BATTLE_CMD_SPELL;
        e->values[0] = 1;
        e->values[1] = cost;
    }
    int32_t max = 0;
    // The queued costs are taken off the current energy and the fraction is dropped: 40.5 - 10 - 5
    // = 25.5, reported as 25. The maximum comes back in whole units too.
    EXPECT_EQ(BattleCmd_GetRemainingAmmo(&max), 25);
    EXPECT_EQ(max, 80);
    BattleCmd_InitTableCursor();
}

} // namespace
