// Ammunition: reloading the equipped weapon and moving rounds in the panel.
#include <gtest/gtest.h>

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/runtime/loading/resident.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

namespace
{

using vqtest::Item;

// Works for weapons and for pool records alike, as both keep their count as 16 bits at byte 10.
int Ammo(const uint8_t *item)
{
    return vq::ReadU16(item + 10);
}

// Pool p's category record holds `quantity` of 999.
void SetPool(int p, int quantity)
{
    // The limit of 999 is split over two fields, 255 + 744.
    vqtest::WriteItem(Inv_LookupData(512 + p),
                      {uint8_t(19 + p), {0, 0, 255}, {0, 0, 744}, uint16_t(quantity), {}, 0, 0});
}

// The rounds moved are the smaller of the weapon's free room and the pool. With 12 of 15 loaded, a
// pool of 2 gives 2 and a pool of 100 gives 3. A weapon holding 8 of 5 moves -3, which raises its
// pool from 1 to 4.
TEST(Ammo, Reload)
{
    ASSERT_TRUE(vqtest::LoadResidentPack({}));
    vqtest::Player player;
    struct Case {
        const char *name;
        Item weapon;
        int pool, quantity, moved, left;
    } cases[] = {
        {"pool of 2", {1, {0, 0, 15}, {}, 12, {}, 0, 0}, 0, 2, 2, 0},
        {"pool of 100", {1, {0, 0, 15}, {}, 12, {}, 0, 0}, 0, 100, 3, 97},
        {"kind 6 uses pool 1", {6, {0, 0, 10}, {}, 0, {}, 0, 0}, 1, 4, 4, 0},
        {"surplus goes back", {7, {0, 0, 5}, {}, 8, {}, 0, 0}, 2, 1, -3, 4},
        {"no pool for kind 8", {8, {0, 0, 5}, {}, 0, {}, 0, 0}, 0, 50, 0, 50},
    };
    for (const Case &c : cases) {
        // Every other pool is emptied, so a reload that draws on the wrong pool shows up as a
        // wrong count.
        for (int p = 0; p < AMMO_POOLS; ++p)
            SetPool(p, p == c.pool ? c.quantity : 0);
        vqtest::WriteItem(vqtest::Record(0), c.weapon);
        // Bag value 256 refers to the player's own record 0, the one written just above.
        vqtest::SetBagSlot(0, 256);
        vqtest::SetEquipped(0, -1);
        // Despite its name, this call does the reload and returns the signed number of rounds
        // moved.
        EXPECT_EQ(Inv_DrawSlotItemIcon(), c.moved) << c.name;
        EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(c.pool), c.left) << c.name;
        EXPECT_EQ(Ammo(vqtest::Record(0)), c.weapon.ammo + c.moved) << c.name;
    }
    EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(3), 0);
}

// A base item's record belongs to the loaded pack, so neither reloading nor the battle's sync may
// write to it.
TEST(Ammo, ABaseWeaponInTheSlotKeepsItsSharedRecord)
{
    // Base item 1: a kind-1 weapon with 3 of 15 rounds, equipped as it is.
    vqtest::ResidentPackContents contents;
    // Room for a single 32-byte record. Index 0 here is what bag value 1 refers to.
    contents.item_records.resize(32);
    vqtest::WriteItem(contents.item_records.data(), {1, {0, 0, 15}, {}, 3, {}, 0, 0});
    ASSERT_TRUE(vqtest::LoadResidentPack(contents));
    vqtest::Player player;
    g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
    // A count of 9 differs from both the loaded 3 and the full 15, so the checks can tell where
    // the final number came from.
    g_SavedBattleStateTail.rounds = 9;
    SetPool(0, 50);
    struct Case {
        const char *name;
        int bag_value;
        int moved, pool_after, rounds_after;
    } cases[] = {
        {"base item: nothing moves", 1, 0, 50, 3},
        {"its own record: reloaded, then the battle's count", 256, 12, 38, 9},
    };
    for (const Case &c : cases) {
        vqtest::WriteItem(vqtest::Record(0), {1, {0, 0, 15}, {}, 3, {}, 0, 0});
        vqtest::SetBagSlot(0, c.bag_value);
        vqtest::SetEquipped(0, -1);
        const uint8_t *data = Inv_LookupData(c.bag_value);
        // The player's own record has room for 15 - 3 = 12 rounds, which leaves 38 of the pool's
        // 50. The base item moves none.
        EXPECT_EQ(Inv_DrawSlotItemIcon(), c.moved) << c.name;
        EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(0), c.pool_after) << c.name;
        // Copies the battle's count into the equipped weapon: the own record goes from 15 to 9,
        // while the base item stays at 3.
        BattleCmd_SyncActiveAmmo();
        EXPECT_EQ(Ammo(data), c.rounds_after) << c.name;
        EXPECT_EQ(Ammo(Item_LookupBaseData(0)), 3) << c.name << ": the pack's record";
        SetPool(0, 50);
    }
}

// The result is 0 when all the rounds asked for moved, 1 when the giver ran out and 2 when the
// receiver was full. Asking 10 of a pool of 50 for a weapon with 2 of 8 moves 6 and returns 2.
TEST(Ammo, PanelMovesRounds)
{
    ASSERT_TRUE(vqtest::LoadResidentPack({}));
    vqtest::Player player;
    struct Case {
        const char *name;
        int pool, weapon_ammo, weapon_cap, ask, result, pool_after, weapon_after;
    } cases[] = {
        {"room 20, pool 4", 4, 0, 20, 10, 1, 0, 4},
        {"room 6, pool 50", 50, 2, 8, 10, 2, 44, 8},
        {"enough", 50, 0, 20, 10, 0, 40, 10},
        {"back to the pool", 50, 7, 20, -5, 0, 55, 2},
        {"back, fewer than asked", 50, 3, 20, -5, 1, 53, 0},
    };
    for (const Case &c : cases) {
        SetPool(0, c.pool);
        vqtest::SetBagSlot(0, 512);
        vqtest::WriteItem(
            vqtest::Record(0),
            {1, {0, 0, uint8_t(c.weapon_cap)}, {}, uint16_t(c.weapon_ammo), {}, 0, 0});
        vqtest::SetBagSlot(1, 256);
        // Puts the pool on the left and the weapon on the right, the sides that the checks below
        // read.
        ASSERT_EQ(Inv_BuildDisplayFromList(0, 0, 0, 1), vqtest::Record(0)) << c.name;
        // A positive amount goes from the pool to the weapon, a negative one back.
        EXPECT_EQ(Inv_SpendAmmo(c.ask), c.result) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotLeft), c.pool_after) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotRight), c.weapon_after) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotLeft) + Ammo(g_InvCompareSlotRight), c.pool + c.weapon_ammo)
            << c.name << ": no round lost";
    }
}

TEST(Ammo, ReserveStaysAndFillsAnEmptiedGiver)
{
    ASSERT_TRUE(vqtest::LoadResidentPack({}));
    vqtest::Player player;
    SetPool(0, 40);
    vqtest::SetBagSlot(0, 512);
    // The last value, 6, is the reserve, which the checks below read at byte 12.
    vqtest::WriteItem(vqtest::Record(0), {1, {0, 0, 30}, {}, 5, {}, 0, 6});
    vqtest::Record(0)[31] = 0x44;
    vqtest::SetBagSlot(1, 256);
    Inv_BuildDisplayFromList(0, 0, 0, 1);
    EXPECT_EQ(g_InvCompareSlotRight[31], 0) << "byte 31 is cleared";
    EXPECT_EQ(vq::ReadU16(g_InvCompareSlotRight + 12), 6) << "the reserve is kept";
    // The weapon gives up all 5 rounds and then loads its reserve of 6. The call still returns 0,
    // because the full amount moved.
    EXPECT_EQ(Inv_SpendAmmo(-5), 0);
    EXPECT_EQ(Ammo(g_InvCompareSlotRight), 6) << "the emptied weapon takes its reserve";
    EXPECT_EQ(vq::ReadU16(g_InvCompareSlotRight + 12), 0);
    // 40 + 5: the reserve goes into the weapon without touching the pool.
    EXPECT_EQ(Ammo(g_InvCompareSlotLeft), 45);
}

TEST(Ammo, CommitPushesOneUndoEntryOnlyForAChange)
{
    ASSERT_TRUE(vqtest::LoadResidentPack({}));
    vqtest::Player player;
    // Sets the undo stack's top to its start, which the entry counts below rely on.
    BattleCmd_InitTableCursor();
    SetPool(0, 40);
    vqtest::SetBagSlot(0, 512);
    vqtest::WriteItem(vqtest::Record(0), {1, {0, 0, 30}, {}, 5, {}, 0, 0});
    vqtest::SetBagSlot(1, 256);
    vqtest::SetEquipped(1, -1);
    Inv_BuildDisplayFromList(0, 0, 0, 1);
    // This call commits the panel's counts. Nothing has moved yet, so it must not push an entry.
    Inv_StepScrollDisplay();
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack) << "no change, no entry";

    Inv_SpendAmmo(10);
    Inv_StepScrollDisplay();
    ASSERT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1);
    EXPECT_EQ(g_BattleCmdStack[0].kind, BATTLE_CMD_AMMO);
    // The entry holds the counts from before the move, the pool's first and then the weapon's.
    EXPECT_EQ(g_BattleCmdStack[0].ammo0, 40);
    EXPECT_EQ(g_BattleCmdStack[0].ammo1, 5);
    EXPECT_EQ(Ammo(vqtest::Record(0)), 15);
    EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(0), 30);
    // One undo restores both sides together: the weapon from 15 to 5 and the pool from 30 to 40.
    BattleCmd_UndoPending();
    EXPECT_EQ(Ammo(vqtest::Record(0)), 5);
    EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(0), 40);
}

} // namespace
