// The ammunition combine panel and the received-item panel through the menu
// frame: which items sit where, the rounds moved, the write-back on confirm
// only, and the results and sounds that end the received-item panel.
#include "support/battle_fixture.h"
#include "support/inventory_fixture.h"
#include "support/menu_support.h"
#include "support/player_state.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_combine.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_received.h"
#include "game/gameplay/menus/menu_widget.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

using namespace menutest;

namespace
{

// Played compares against these ids, and Reset installs the four in the menu's sound pack, so a
// sound a test wants to count has to be in both places.
constexpr int kConfirmSound = 1100, kCancelSound = 1101, kMoveSound = 1102, kErrorSound = 1103;

// Reads the loaded rounds as a 16-bit little-endian word. It takes any item block, so the tests
// use it on the stored records and on the panel's two working copies alike.
int Ammo(const uint8_t *item)
{
    return vq::ReadU16(item + ITEM_AMMO);
}

// The helpers are static because the bag, records and menu are global state. Only the sound scope
// belongs to the fixture object, so each test has to rely on SetUp and Reset for a known start.
class MenuPanels : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        // A fatal failure here also keeps the test body from running, so no test works on missing
        // item data.
        ASSERT_TRUE(invtest::LoadMenuItems());
        Reset();
        for (int id : {5, 6, 19, 55, int(MENU_COMBINE_ID)})
            SetWindow(id, {10, 10, 200, 60});
        SetGrid(5, {0, 0, 1, 1, 1, 100, 16, 0});
        SetGrid(6, {0, 20, 1, 3, 3, 100, 16, 0});
        // These modes and selection indices are globals that outlive a test. Both indices start at
        // -1, the value the tests read as nothing selected.
        Menu_SetBattleEquipMode(0);
        g_MenuItemDiscardMode = 0;
        g_InvSelectedItemIndex = g_InvSwapTargetIndex = -1;
    }
    void TearDown() override
    {
        sounds_.reset();
        ResetMenus();
        g_MenuItemDiscardMode = 0;
        invtest::InventoryTest::TearDown();
    }
    static MenuWidgetNode *Find(int kind, int id)
    {
        // Yields null when no such node is open, which the tests use to check that a panel is
        // closed.
        return static_cast<MenuWidgetNode *>(MenuWidget_FindByModeAndSelectedBase(kind, id));
    }
    static MenuWidgetNode *Win(int id) { return Find(MENU_WIDGET_WINDOW, id); }
    static MenuWidgetNode *List(int id) { return Find(MENU_WIDGET_LIST, id); }
    /// Record r in bag slot `slot`.
    static void Put(int slot, int r, const vqtest::Item &it)
    {
        vqtest::WriteItem(vqtest::Record(r), it);
        // Bag entries for equipment are 256 plus the record number, so record 3 is entry 259. The
        // received-item tests pass ids in this same numbering.
        SetBag(slot, 256 + r);
    }
    /// A weapon (record 0, slot 0) of capacity base + bonus holding
    /// `rounds`, and a pool-0 ammunition item (record 1, slot 1).
    static void WeaponAndAmmo(uint8_t base, uint16_t bonus, int rounds, int ammo, int reserve = 0)
    {
        // Capacity is the third base value plus the third bonus: base 30 and bonus 0 hold 30
        // rounds, base 255 and bonus 800 add up to 1055.
        Put(0, 0, {1, {0, 0, base}, {0, 0, bonus}, uint16_t(rounds), {}, 0, 0});
        Put(1, 1, {19, {0, 0, 255}, {0, 0, 744}, uint16_t(ammo), {}, 0, uint16_t(reserve)});
    }
    /// Starts a combine from bag slot `slot` and lets the held keys go.
    static void Combine(int slot)
    {
        // The bag has to be the current selection before the confirm, because the slot number is
        // an index into it.
        Inv_SelectBag();
        Menu_OnInventoryItemConfirm(slot);
        // A fatal assertion only leaves this helper, not the calling test, so callers check the
        // panel themselves where it matters.
        ASSERT_EQ(Frame(0), 0);
    }
    /// An empty menu layer with the menu sounds installed again (the reset
    /// removes the sound pack).
    void Reset()
    {
        ResetMenus();
        sounds_.reset();
        sounds_.emplace(
            std::initializer_list<int>{kConfirmSound, kCancelSound, kMoveSound, kErrorSound});
    }
    int Played(int id) const { return sounds_->Played(id); }
    // Empties the message queue that the sound checks count from, so Played covers only what was
    // queued since the last call.
    static void ClearSounds() { g_OrvoMessageQueueCount = 0; }

    // Optional so that Reset can tear the scope down and build a new one in the middle of a test.
    std::optional<battletest::SoundPackScope> sounds_;
};

// --- The ammunition combine panel ---

TEST_F(MenuPanels, OnePartnerOpensThePanelAtOnceWithTheAmmunitionOnTheLeft)
{
    struct Case {
        const char *name;
        int first_slot;
    } cases[] = {{"from the weapon", 0}, {"from the ammunition", 1}};
    for (const Case &c : cases) {
        Reset();
        WeaponAndAmmo(30, 0, 5, 40);
        Combine(c.first_slot);
        ASSERT_NE(Win(MENU_COMBINE_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), Win(MENU_COMBINE_ID)) << c.name;
        EXPECT_EQ(g_InvCompareLeftItem, vqtest::Record(1)) << c.name << ": the ammunition";
        EXPECT_EQ(g_InvCompareRightItem, vqtest::Record(0)) << c.name << ": the weapon";
        // With two slots in play, 1 - first_slot is the other one: starting from slot 0 the target
        // is slot 1, and the reverse.
        EXPECT_EQ(g_InvSwapTargetIndex, 1 - c.first_slot) << c.name;
        EXPECT_FALSE(Inv_TestSelectionBit(0) || Inv_TestSelectionBit(1))
            << c.name << ": no partner to pick any more";
        EXPECT_EQ(g_MenuSpendArrowDirection, 0) << c.name;
    }
}

TEST_F(MenuPanels, NoPartnerOrSeveralOpenNothing)
{
    struct Case {
        const char *name;
        bool second_ammo;
        uint8_t weapon_kind;
        int selected; // g_InvSelectedItemIndex afterwards
    } cases[] = {
        {"no partner (kind 8 has no pool)", false, 8, -1},
        {"two partners: the player picks one", true, 1, 0},
    };
    for (const Case &c : cases) {
        Reset();
        WeaponAndAmmo(30, 0, 5, 40);
        // Overwrites the kind in the stored record after the helper has written a weapon of kind
        // 1, so only the kind differs between the cases.
        vqtest::Record(0)[ITEM_KIND] = c.weapon_kind;
        if (c.second_ammo) Put(2, 2, {19, {0, 0, 255}, {}, 7, {}, 0, 0});
        Combine(0);
        EXPECT_EQ(Win(MENU_COMBINE_ID), nullptr) << c.name;
        // Without a partner the selection falls back to -1. With two it stays on slot 0 while the
        // bits of slots 1 and 2 mark the choices.
        EXPECT_EQ(g_InvSelectedItemIndex, c.selected) << c.name;
        if (c.second_ammo) {
            EXPECT_TRUE(Inv_TestSelectionBit(1) && Inv_TestSelectionBit(2)) << c.name;
            EXPECT_FALSE(Inv_TestSelectionBit(0)) << c.name << ": not the first item itself";
        }
    }
}

TEST_F(MenuPanels, LoadingStopsAtTheCapacityAndAt999)
{
    struct Case {
        const char *name;
        uint8_t base;
        uint16_t bonus;
        // Both cases start four rounds below full, so six presses give four moves and two
        // refusals: 26 to 30, and 995 to 999. The giver drops from 100 to 96.
        int rounds, full;
    } cases[] = {
        {"capacity 30", 30, 0, 26, 30},
        {"capacity 1055 counts as 999", 255, 800, 995, 999},
    };
    for (const Case &c : cases) {
        Reset();
        WeaponAndAmmo(c.base, c.bonus, c.rounds, 100);
        Combine(0);
        // Cleared after the panel opens, so that sounds from opening it are not counted with the
        // key presses.
        ClearSounds();
        ASSERT_EQ(Press({kPadDown, kPadDown, kPadDown, kPadDown, kPadDown, kPadDown}), 0) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotRight), c.full) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotLeft), 100 - (c.full - c.rounds)) << c.name;
        EXPECT_EQ(Played(kMoveSound), 4) << c.name;
        EXPECT_EQ(Played(kErrorSound), 2) << c.name << ": the full magazine refuses";
        EXPECT_EQ(g_MenuSpendArrowDirection, 0) << c.name;
        ASSERT_EQ(Press({kPadUp}), 0) << c.name;
        EXPECT_EQ(g_MenuSpendArrowDirection, 1) << c.name;
        EXPECT_EQ(Ammo(g_InvCompareSlotRight), c.full - 1) << c.name;
    }
}

TEST_F(MenuPanels, HeldDownMovesEightRoundsAStep)
{
    // Capacity is 255 + 744 = 999, above the 900 rounds on hand, so a full magazine can't cut the
    // hold short.
    WeaponAndAmmo(255, 744, 0, 900);
    Combine(0);
    std::vector<int> steps;
    int before = Ammo(g_InvCompareSlotRight);
    for (int frame = 0; frame < 200; ++frame) {
        ClearSounds(); // no sound tick drains the queue here
        // Frame is called with the same pad word every time, without a release, so the key counts
        // as held and its repeat can speed up.
        ASSERT_EQ(Frame(kPadDown), 0);
        const int now = Ammo(g_InvCompareSlotRight);
        // Frames that move nothing are skipped, so the list holds only the size of each actual
        // step.
        if (now != before) steps.push_back(now - before);
        before = now;
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 1) << "the first step moves one round";
    EXPECT_EQ(steps.back(), 8) << "a long hold moves eight";
    EXPECT_EQ(Ammo(g_InvCompareSlotLeft) + Ammo(g_InvCompareSlotRight), 900) << "no round lost";
}

TEST_F(MenuPanels, ConfirmWritesBackAndCancelLeavesBothItemsAsTheyWere)
{
    struct Case {
        const char *name;
        uint32_t close;
        // Three rounds move in every case, 5 to 8 in the weapon if confirmed. In the last case the
        // giver's 2 rounds run out, its reserve of 10 is loaded and one more leaves, so 9 remain
        // loaded and the stored reserve reads 0.
        int ammo, reserve, weapon_after, ammo_after, reserve_after;
    } cases[] = {
        {"cancel", kPadCancel, 40, 0, 5, 40, 0},
        {"confirm", kPadConfirm, 40, 0, 8, 37, 0},
        // An emptied giver continues from its reserve, and keeps it on the
        // write-back.
        {"confirm, giver emptied into its reserve", kPadConfirm, 2, 10, 8, 9, 0},
    };
    for (const Case &c : cases) {
        Reset();
        WeaponAndAmmo(30, 0, 5, c.ammo, c.reserve);
        std::array<uint8_t, 64> before;
        // Taken before the combine starts, so a write made while opening the panel would show up
        // too. It covers the weapon; the ammunition record is checked through its two round
        // counts.
        std::memcpy(before.data(), vqtest::Record(0), 64);
        Combine(0);
        ASSERT_EQ(Press({kPadDown, kPadDown, kPadDown}), 0) << c.name;
        ASSERT_EQ(Press({c.close}), 0) << c.name << ": the bag stays open";
        EXPECT_EQ(Win(MENU_COMBINE_ID), nullptr) << c.name;
        EXPECT_EQ(g_InvSelectedItemIndex, -1) << c.name;
        EXPECT_EQ(g_InvSwapTargetIndex, -1) << c.name;
        EXPECT_EQ(Ammo(vqtest::Record(0)), c.weapon_after) << c.name;
        EXPECT_EQ(Ammo(vqtest::Record(1)), c.ammo_after) << c.name;
        EXPECT_EQ(vq::ReadU16(vqtest::Record(1) + ITEM_RESERVE_AMMO), c.reserve_after) << c.name;
        if (c.close == kPadCancel) {
            EXPECT_EQ(std::memcmp(before.data(), vqtest::Record(0), 64), 0)
                << c.name << ": both records byte for byte";
        }
    }
}

// --- The received-item panel ---

TEST_F(MenuPanels, AKind10ItemShowsItsRowAndNameOnly)
{
    // The sixth value is the number of mods, which the panel shows as rows: 2 for this weapon and
    // 1 for the armor below.
    Put(3, 3, {1, {0, 0, 0}, {}, 0, {0x01, 0x02}, 2, 0});
    Put(4, 4, {9, {0, 0, 0}, {}, 0, {}, 1, 0});
    struct Case {
        const char *name;
        int item;
        bool stats;
        int mod_rows, usable_flag;
    } cases[] = {
        {"kind 10", 1, false, 0, -1},
        {"a weapon record", 259, true, 2, 1},
        {"an armor record", 260, true, 1, 0},
    };
    for (const Case &c : cases) {
        Reset();
        // Set to a value that neither equipment case expects, so the kind 10 case shows that the
        // panel leaves the flag alone there.
        g_InvItemUsableFlag = -1;
        Menu_CreateItemUsePanel(c.item);
        EXPECT_NE(Win(MENU_RECEIVED_NAME_ID), nullptr) << c.name << ": the name";
        EXPECT_EQ(Win(MENU_RECEIVED_ITEM_ID) != nullptr, !c.stats) << c.name;
        EXPECT_EQ(Win(MENU_RECEIVED_STATS_ID) != nullptr, c.stats) << c.name;
        EXPECT_EQ(Win(MENU_RECEIVED_MODS_ID) != nullptr, c.stats) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(),
                  Win(c.stats ? MENU_RECEIVED_STATS_ID : MENU_RECEIVED_ITEM_ID))
            << c.name;
        if (c.stats) {
            ASSERT_NE(List(MENU_RECEIVED_MODS_ID), nullptr) << c.name;
            EXPECT_EQ(List(MENU_RECEIVED_MODS_ID)->list.total_rows, c.mod_rows) << c.name;
            EXPECT_EQ(List(MENU_RECEIVED_STATS_ID)->list.memory_slot, -1) << c.name;
        }
        EXPECT_EQ(g_InvItemUsableFlag, c.usable_flag) << c.name;
        Buffers buffers;
        MenuWidget_UpdateAndDraw(); // draws without a fault
    }
}

TEST_F(MenuPanels, ConfirmOrCancelEndsTheMenuWithTheConfirmSound)
{
    Put(3, 3, {1, {0, 0, 0}, {}, 0, {}, 0, 0});
    // Gives the record a known base id, because the result with discard mode 1 builds on it: 68 +
    // 3 = 71, against -1 with mode 0.
    vqtest::Record(3)[ITEM_BASE_ID] = 68;
    struct Case {
        const char *name;
        uint32_t pad;
        int discard_mode, result;
    } cases[] = {
        {"confirm from a script", kPadConfirm, 0, -1},
        {"cancel from a script", kPadCancel, 0, -1},
        {"confirm after an extra slot", kPadConfirm, 1, 68 + 3},
        {"cancel after an extra slot", kPadCancel, 1, 68 + 3},
    };
    for (const Case &c : cases) {
        Reset();
        // Has to be set for each case, since closing the panel puts the mode back to 0.
        g_MenuItemDiscardMode = c.discard_mode;
        Menu_CreateItemUsePanel(259);
        ClearSounds();
        ASSERT_EQ(Press({kPadDown, kPadLeft}), 0) << c.name << ": other keys do nothing";
        EXPECT_EQ(Press({c.pad}), c.result) << c.name;
        // Cancel is expected to sound like confirm here, so the cancel sound must stay at zero for
        // both keys.
        EXPECT_EQ(Played(kConfirmSound), 1) << c.name;
        EXPECT_EQ(Played(kCancelSound), 0) << c.name;
        EXPECT_EQ(g_MenuItemDiscardMode, 0) << c.name;
    }
}

TEST_F(MenuPanels, AnIdWithoutAnItemOpensNothingAndEndsTheMenu)
{
    // By the 256 + record numbering, 400 would be record 144, which this test never fills.
    for (int id : {0, 400, 600}) {
        Reset();
        Menu_CreateItemUsePanel(id);
        EXPECT_EQ(MenuWidget_GetCurrentNode(), nullptr) << id;
        // With no current node the next frame ends the menu with -1, the same result as closing
        // the panel from a script.
        EXPECT_EQ(Frame(0), -1) << id;
    }
}

} // namespace
