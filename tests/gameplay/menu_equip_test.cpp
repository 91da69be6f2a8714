// The weapon and armor change screen through the menu frame: widgets,
// cursors, the comparison colours, the results and the equipped slots.
#include "support/inventory_fixture.h"
#include "support/menu_support.h"
#include "support/player_state.h"
#include "support/text_fixture.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/game_state.h"
#include "call_log.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace menutest;

namespace
{

// Drives the equipment change screen with simulated pad presses and checks the widgets, the
// equipped slots and the battle command stack afterwards. A test fills item records and bag slots,
// then Open builds the two views for the weapon or the armor side and runs one idle frame. From
// there a first confirm moves from the current-item list to the candidates, and a second picks the
// row under the cursor. The bag, the equipped slots and the battle mode are globals, so they must
// be set before the step that reads them.
constexpr uint32_t kBetter = 0x408080, kWorse = 0x404080;
constexpr int kNoneText = 57;

// Gates OnLookup, which stays installed between tests. It is true just while a test opens the
// screen, so lookups from later presses and draws do not count.
bool s_record_lookups;
std::vector<int> s_menu_lookups; // menu texts looked up while recording

int OnLookup(void *payload, void *)
{
    // The payload is read as 32-bit words: word 0 selects the kind of text, with 4 for menu texts,
    // and word 1 is the text number.
    const auto *p = static_cast<const uint32_t *>(payload);
    if (s_record_lookups && p[0] == 4) s_menu_lookups.push_back(int(p[1]));
    return 0;
}

// Equipment record r: kind, base stats and bonus stats.
void PutRecord(int r, uint8_t kind, std::initializer_list<uint8_t> base,
               std::initializer_list<uint16_t> bonus = {0, 0, 0})
{
    // Value-initialised, so a stat missing from a shorter list stays 0. The copies have no bounds
    // check, so neither list may be longer than its array. Record r is the item that SetBag stores
    // as 256 + r.
    vqtest::Item it{};
    it.kind = kind;
    std::copy(base.begin(), base.end(), it.base);
    std::copy(bonus.begin(), bonus.end(), it.bonus);
    vqtest::WriteItem(vqtest::Record(r), it, 68);
}

// Gives each test a clean field-mode screen with the layouts it needs, plus helpers to open, find
// and draw it.
class EquipScreen : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        ASSERT_TRUE(invtest::LoadMenuItems());
        vqtest::StartFakeLanguage(); // the mod host runs the hook handlers
        // A static initialiser runs once per process, so the handler is not added again for each
        // test. If the add failed, the assertion below fails in every test of this fixture.
        static const bool hooked =
            vq_hook_add(VQ_HOOK_TEXT_LOOKUP, OnLookup, nullptr, 0, nullptr) == 0;
        ASSERT_TRUE(hooked);
        ResetMenus();
        for (int id : {5, 6, 7, 40, 41, 53})
            SetWindow(id, {10, 10, 200, 60});
        SetGrid(40, {72, 28, 1, 1, 1, 40, 14, 0});
        SetGrid(5, {0, 0, 1, 1, 1, 100, 16, MENU_LIST_PASS_DOWN});
        SetGrid(6, {0, 20, 1, 3, 3, 100, 16, MENU_LIST_PASS_UP});
        SetGrid(7, {0, 0, 1, 4, 4, 100, 16, 0});
        SetGrid(27, {0, 0, 1, 1, 1, 100, 16, 0});
        SetGrid(41, {0, 0, 2, 1, 2, 54, 14, 0});
        SetGrid(53, {0, 0, 1, 3, 3, 100, 16, 0});
        Menu_SetBattleEquipMode(0);
        BattleCmd_InitTableCursor();
        // Bits 0 and 1 of these flags hold menu input paused after a weapon change, so a leftover
        // value could stall the presses of the next test.
        g_GameState.story_day_flags = 0;
        g_MenuInputPausePending = 0;
    }
    void TearDown() override
    {
        ResetMenus();
        Menu_SetBattleEquipMode(0);
        s_record_lookups = false;
        invtest::InventoryTest::TearDown();
    }
    static MenuWidgetNode *Find(int kind, int id)
    {
        // The result is null when no such widget exists, which the tests use to check that a
        // window has closed.
        return static_cast<MenuWidgetNode *>(MenuWidget_FindByModeAndSelectedBase(kind, id));
    }
    static MenuWidgetNode *Win(int id) { return Find(MENU_WIDGET_WINDOW, id); }
    static MenuWidgetNode *List(int id) { return Find(MENU_WIDGET_LIST, id); }
    /// The screen of one side, as the main menu builds it, input settled.
    static void Open(int weapon_side)
    {
        // The side is 1 for weapons and 0 for armor, and must be set before the views are created.
        // A failed assertion in this helper returns from Open alone; the calling test carries on.
        g_InvItemUsableFlag = weapon_side;
        Menu_CreateInventoryListView(nullptr);
        Menu_CreateEquipItemSelectionView(nullptr);
        Menu_StepSkillList(List(MENU_EQUIP_CURRENT_ID), 0);
        ASSERT_EQ(Frame(0), 0);
    }
    /// Bag slot 0 a weapon to change to, slot 1 the equipped weapon.
    static void TwoWeaponsSecondEquipped()
    {
        // The candidate beats the equipped weapon in the three stats. It sits in bag slot 0, where
        // the candidate cursor starts, so two confirms change the weapon slot from 1 to 0.
        PutRecord(0, 1, {10, 20, 30});
        PutRecord(1, 1, {5, 5, 5});
        SetBag(0, 256);
        SetBag(1, 257);
        Inv_SetWeaponSlot(1);
    }
    /// One draw pass into fresh buffers: the letters' colours.
    static std::vector<uint32_t> Draw()
    {
        // The buffers are local, so the colours are collected before they go out of scope.
        Buffers buffers;
        MenuWidget_UpdateAndDraw();
        return LetterColours();
    }
};

TEST_F(EquipScreen, NothingEquippedShowsTheNoneTextAndComparesAgainst0)
{
    struct Case {
        const char *name;
        int weapon_side;
        uint8_t kind;
    } cases[] = {{"no armor", 0, 9}, {"no weapon (slot -1)", 1, 1}};
    for (const Case &c : cases) {
        // SetUp runs once per test, not per case, so the previous case's widgets are removed here.
        ResetMenus();
        PutRecord(0, c.kind, {10, 20, 30});
        SetBag(0, 256);
        Inv_SetWeaponSlot(-1);
        Inv_SetArmorSlot(-1);
        s_menu_lookups.clear();
        s_record_lookups = true;
        Open(c.weapon_side);
        s_record_lookups = false;
        EXPECT_TRUE(Win(MENU_EQUIP_MODS_ID)->window.hidden) << c.name << ": window 6 hidden";
        EXPECT_NE(std::count(s_menu_lookups.begin(), s_menu_lookups.end(), kNoneText), 0)
            << c.name << ": menu text 57";

        ASSERT_EQ(Press({kPadConfirm}), 0) << c.name;
        ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_EQUIP_CANDIDATES_ID)) << c.name;
        EXPECT_NE(Win(MENU_EQUIP_CANDIDATE_MODS_ID), nullptr) << c.name;
        const std::vector<uint32_t> colours = Draw();
        // With nothing equipped the stats 10, 20 and 30 are compared with 0, so three figures
        // improve and none gets worse. The count is a minimum because it counts letters, not
        // figures.
        EXPECT_GE(std::count(colours.begin(), colours.end(), kBetter), 3) << c.name;
        EXPECT_EQ(std::count(colours.begin(), colours.end(), kWorse), 0) << c.name;
    }
}

TEST_F(EquipScreen, StatTotalsStopAt999)
{
    // The base is one byte, at most 255, so a bonus of 744 is needed to land on 999 exactly. The
    // last case adds 250 + 995 = 1245, which must come back as 999.
    struct Case {
        const char *name;
        uint8_t base;
        uint16_t bonus;
        int total;
    } cases[] = {{"under", 10, 5, 15}, {"exactly 999", 255, 744, 999}, {"above", 250, 995, 999}};
    for (const Case &c : cases) {
        PutRecord(0, 1, {c.base, 0, 0}, {c.bonus, 0, 0});
        EXPECT_EQ(Menu_EquipStatTotal(vqtest::Record(0), 0), c.total) << c.name;
    }
    EXPECT_EQ(Menu_EquipStatTotal(nullptr, 0), 0) << "no item";
}

TEST_F(EquipScreen, AFieldWeaponChangePausesInputUntilTheWeaponLoads)
{
    TwoWeaponsSecondEquipped();
    Open(1);
    ASSERT_EQ(Press({kPadConfirm}), 0);
    // Empties the call log, so that what opening the screen logged is not mistaken for the effect
    // of the change.
    CallLog_Take();
    ASSERT_EQ(Press({kPadConfirm}), 0) << "the field menu stays";
    EXPECT_EQ(Inv_GetWeaponSlot(), 0);
    EXPECT_TRUE(AppliedInField(407));
    ASSERT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1);
    EXPECT_EQ(g_BattleCmdStack[0].kind, BATTLE_CMD_WEAPON);
    // Record 1 is item 257, the weapon worn before the change.
    EXPECT_EQ(g_BattleCmdStack[0].records[0], vqtest::Record(1)) << "the old weapon to undo to";
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_EQUIP_CURRENT_ID));
    EXPECT_EQ(Win(MENU_EQUIP_CANDIDATE_MODS_ID), nullptr);

    EXPECT_EQ(g_MenuInputPausePending, 1);
    EXPECT_EQ(g_MenuInputPollingPaused, 1);
    // The values 1, 2 and 3 cover bit 0, bit 1 and both together. One idle frame per value shows
    // that the pause is kept while either bit is set.
    for (uint8_t loading : {1, 2, 3}) {
        g_GameState.story_day_flags = loading;
        ASSERT_EQ(Frame(0), 0);
        EXPECT_EQ(g_MenuInputPollingPaused, 1) << "flags " << int(loading);
    }
    g_GameState.story_day_flags = 4; // other bits do not hold the menu
    ASSERT_EQ(Frame(0), 0);
    EXPECT_EQ(g_MenuInputPollingPaused, 0);
    EXPECT_EQ(g_MenuInputPausePending, 0);
}

TEST_F(EquipScreen, InBattleTheChangeIsAskedAndEndsTheMenuWith407)
{
    TwoWeaponsSecondEquipped();
    // Set before opening. The same two confirms that change the weapon at once in the field lead
    // to a question here.
    Menu_SetBattleEquipMode(1);
    Open(1);
    ASSERT_EQ(Press({kPadConfirm, kPadConfirm}), 0);
    MenuWidgetNode *question = Win(MENU_ITEM_CONFIRM_ID);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(Inv_GetWeaponSlot(), 1) << "nothing changes before the answer";
    ASSERT_NE(g_MenuConfirmCallback, nullptr);
    // The callback is called directly with answer 1, so the test does not depend on the question's
    // own cursor. The assertion before it keeps a missing callback from being called through null.
    g_MenuConfirmCallback(question, 1);
    EXPECT_EQ(Menu_GetCommandResult(), 407);
    EXPECT_EQ(Inv_GetWeaponSlot(), 0);
    EXPECT_FALSE(MenuWidget_HasActiveNodes());
}

TEST_F(EquipScreen, AnArmorTheBagWouldNotFitIsRefused)
{
    // The two-bonus armor is worn (a bag of 22) and one slot is free; the
    // plain armor would leave the bag 20 slots for 21 items.
    Inv_SetBonusSlotCount(2);
    // These take bag slots 0, 1 and 2: the weapon, the plain armor and the two-bonus armor. With
    // the 18 items below, 3 + 18 = 21 of the 22 slots are used.
    for (int item : {68, 150, 151})
        ASSERT_EQ(Inv_AddItem(item), 0);
    for (int i = 0; i < 18; ++i)
        ASSERT_EQ(Inv_AddItem(63), 0);
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(2);
    Open(0);
    // The second confirm picks row 0 of the armor candidates, the plain armor in slot 1.
    ASSERT_EQ(Press({kPadConfirm, kPadConfirm}), 0);
    EXPECT_EQ(Inv_GetArmorSlot(), 2) << "nothing changes";
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
    EXPECT_NE(Win(40), nullptr) << "the notification of menu text 29";
}

TEST_F(EquipScreen, TheEquippedItemIsRefused)
{
    PutRecord(0, 1, {10, 20, 30});
    SetBag(0, 256);
    Inv_SetWeaponSlot(0);
    Open(1);
    ASSERT_EQ(Press({kPadConfirm, kPadConfirm}), 0);
    // A successful change moves the focus back to the current-item list, so staying on the
    // candidates shows the refusal.
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_EQUIP_CANDIDATES_ID)) << "nothing happened";
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
    EXPECT_FALSE(Win(MENU_EQUIP_MODS_ID)->window.hidden) << "a weapon is equipped";
}

TEST_F(EquipScreen, WeaponAndArmorListsRememberTheirOwnCursor)
{
    MenuWidget_SetColumnLayoutMode(1);
    for (int i = 0; i < 3; ++i) {
        // Bag slots 0 to 2 become weapons (kind 1) and slots 3 to 5 armors (kind 9), which gives
        // three rows on either side.
        PutRecord(i, 1, {1, 1, 1});
        PutRecord(3 + i, 9, {1, 1, 1});
        SetBag(i, 256 + i);
        SetBag(3 + i, 259 + i);
    }
    // Pick a row on each side, then leave the screen.
    const struct {
        int side;
        std::initializer_list<uint32_t> moves;
        int row;
    } visits[] = {{1, {kPadDown, kPadDown}, 2}, {0, {kPadDown}, 1}};
    // The two sides end on different rows, 2 and 1. The armor side must still start at row 0 after
    // the weapon side was left at 2, which a shared cursor would not do.
    for (const auto &v : visits) {
        Open(v.side);
        EXPECT_EQ(List(MENU_EQUIP_CANDIDATES_ID)->list.cursor_row, 0) << "side " << v.side;
        ASSERT_EQ(Press({kPadConfirm}), 0);
        ASSERT_EQ(Press(v.moves), 0);
        EXPECT_EQ(List(MENU_EQUIP_CANDIDATES_ID)->list.cursor_row, v.row);
        // The first cancel leaves the candidates, the second closes the screen.
        ASSERT_EQ(Press({kPadCancel, kPadCancel}), 0);
        EXPECT_EQ(Win(MENU_EQUIP_CURRENT_ID), nullptr) << "the screen closed";
    }
    for (const auto &v : visits) {
        Open(v.side);
        // The row is read before any press, so it can come only from the remembered cursor. The
        // focus is still on the current-item list, hence a single cancel closes the screen.
        EXPECT_EQ(List(MENU_EQUIP_CANDIDATES_ID)->list.cursor_row, v.row) << "side " << v.side;
        ASSERT_EQ(Press({kPadCancel}), 0);
    }
    MenuWidget_SetColumnLayoutMode(0);
}

} // namespace
