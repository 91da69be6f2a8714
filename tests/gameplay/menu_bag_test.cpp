// The bag screen and its item actions, the full-bag screen, the item
// confirm dialog, and the weapon and armor picker's stat item, renaming and
// extra-slot paths, driven through the menu frame with pad words.
#include "support/inventory_fixture.h"
#include "support/menu_support.h"
#include "support/text_fixture.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_combine.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_name.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace menutest;

namespace
{

using Bytes = std::vector<uint8_t>;
// Ends each text these tests build by hand, and is the byte the question must end on after the
// dialog has joined its two parts.
constexpr uint8_t kEnd = 0xFF;
// The four ids must stay consecutive: SoundPack writes `kConfirm + i` into its records, and
// Sounds() walks from kConfirm to kError to name what was queued.
enum Sound { kConfirm = 1100, kCancel = 1101, kMove = 1102, kError = 1103 };
constexpr int kLocked = 30, kStatItem = 31, kBattleItem = 32;

// A common sound pack holding the four menu sounds.
Bytes SoundPack()
{
    Bytes b(WORK_MUSIC_BUFFER, 0);
    // Writes a 32-bit value low byte first, at an offset counted from the start of the pack.
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // Bytes 4 to 7 hold 16, the start of the table whose entry 11 is filled next, at byte 16 + 44
    // = 60. That entry packs the record count, 4, above bit 22 and the list offset, 128, below it.
    put32(4, 16);
    const size_t list = 128;
    put32(16 + 4 * 11, 4u << 22 | uint32_t(list));
    // Records are 12 bytes apart, at 128, 140, 152 and 164, and end at 176, clear of the effects
    // at 256, 288, 320 and 352. Each record gives the effect's size and offset, then its id low
    // byte first in bytes 10 and 11, so 1100 (0x44C) is stored as 4C 04.
    for (int i = 0; i < 4; ++i) {
        const size_t rec = list + 12 * size_t(i), at = 256 + 32 * size_t(i);
        put32(rec, 16);
        put32(rec + 4, uint32_t(at));
        b[rec + 10] = uint8_t((kConfirm + i) & 0xFF);
        b[rec + 11] = uint8_t((kConfirm + i) >> 8);
        // Nine values are given and the other seven are zero. The last one, `i + 1`, makes the
        // four effects differ.
        const uint8_t effect[16] = {'O', 'R', 'V', 'O', 12, 0, 12, 0, uint8_t(i + 1)};
        std::copy(effect, effect + 16, b.begin() + long(at));
    }
    return b;
}

MenuWidgetNode *Window(int id)
{
    return MenuWidget_FindWindow(id);
}
MenuWidgetNode *List(int id)
{
    return MenuWidget_FindList(id);
}

// Fixture for the menu tests. SetUp loads the items, texts and window layouts once per test; a
// test with several cases calls Reset() before each, then fills the bag, opens a screen, presses
// pads, and reads the windows, the bag and the queued sounds.
class MenuBag : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        std::vector<invtest::Item> items = invtest::DefaultItems();
        // The second value is the item kind, which decides the action submenu: kind 15 opens
        // window 3 with move, drop, use, and kind 10 opens window 2 with use on its first row.
        items.push_back({kLocked, 15, ITEM_FLAG_LOCKED});
        items.push_back({kStatItem, 10, ITEM_FLAG_FIELD});
        items.push_back({kBattleItem, 10, ITEM_FLAG_BATTLE});
        invtest::PackExtras extras;
        // One letter per text, so a text can be recognised by a single byte: entry 4 is 0x21 + 4 =
        // 0x25. The tests refer to texts up to 98, so the table needs at least 99 entries.
        for (int i = 0; i < 100; ++i)
            extras.menu_texts.push_back({uint8_t(0x21 + i % 40)});
        extras.item_names.assign(240, Bytes{0x22, 0x23});
        ASSERT_TRUE(invtest::LoadItems(items, 235, extras));
        Inv_BuildItemGridFromCategory();
        // Twenty slots is the size the tests count on: their clearing loops run over slots 0 to
        // 19, and the armor test adds two bonus slots to it.
        Inv_SetEzuSlotCount(20);
        Inv_SelectBag();
        // The pack has to be built before Reset(), which hands its address to the game state.
        pack_ = SoundPack();
        Reset();
        // Layouts for the windows and lists the tests open. They are set once here and stay in
        // force through Reset(), so the case loops can reopen screens without laying them out
        // again.
        SetWindow(MENU_BAG_ID, {20, 20, 200, 160});
        SetGrid(MENU_BAG_ID, {4, 4, 2, 10, 20, 90, 16, 0});
        // Windows 2 and 3 are the two item action submenus. They share one layout; the item's kind
        // decides which of them opens.
        for (int id : {2, 3}) {
            SetWindow(id, {60, 60, 80, 50});
            SetGrid(id, {4, 4, 1, 3, 3, 70, 14, 0});
        }
        SetWindow(MENU_CONFIRM_ID, {0, 80, 140, 50});
        SetGrid(MENU_CONFIRM_ID, {10, 30, 2, 1, 2, 50, 14, 0});
        // Window 40 is the plain message box, seen when a drop is refused or a weapon may not gain
        // a slot.
        SetWindow(40, {0, 80, 140, 50});
        SetGrid(40, {10, 30, 1, 1, 1, 50, 14, 0});
        SetWindow(MENU_PICKER_ID, {10, 10, 140, 160});
        // The pass-up flag lets Up on the picker's top row move back to the source list above it,
        // which the storage screen test drives.
        SetGrid(MENU_PICKER_ID, {4, 4, 1, 8, 8, 130, 16, MENU_LIST_PASS_UP});
        SetWindow(MENU_PICKER_SOURCE_ID, {10, 10, 100, 40});
        SetGrid(MENU_PICKER_SOURCE_ID, {4, 4, 1, 2, 2, 90, 16, MENU_LIST_PASS_DOWN});
        SetWindow(MENU_PICKER_SLOTS_ID, {150, 10, 100, 40});
        SetGrid(MENU_PICKER_SLOTS_ID, {4, 4, 4, 1, 4, 20, 16, 0});
        for (int id : {int(MENU_BAG_HEADER_ID), int(MENU_PICKER_PANEL_ID), 19})
            SetWindow(id, {10, 200, 200, 30});
        // These are globals, so a value left by an earlier test would change which screen opens or
        // how a confirm is taken.
        g_MenuEquipSwapSource = 0;
        g_MenuSelectionLocked = 0;
        g_MenuActionSubmenuOpen = 0;
        g_MenuItemRenameMode = g_MenuItemDiscardMode = 0;
        g_MenuEquipMode = 0;
        g_OrvoMessageQueueCount = 0;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early and skips its own cleanup, so the battle bit
        // and both equip modes are put back here as well.
        g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
        Menu_SetBattleEquipMode(0);
        g_MenuEquipMode = 0;
        // The game state holds a bare pointer into `pack_`, which is destroyed with the fixture,
        // so the pointer must be dropped first.
        g_GameState.common_sound_pack = nullptr;
        g_OrvoMessageQueueCount = 0;
        ResetMenus();
        invtest::InventoryTest::TearDown();
    }
    /// An empty menu layer that plays the menu sounds.
    void Reset()
    {
        ResetMenus();
        g_GameState.common_sound_pack = pack_.data();
        g_OrvoMessageQueueCount = 0;
    }
    /// The stand-in calls since the last take, without the menu's own end.
    static std::string Calls()
    {
        std::string calls = CallLog_Take();
        // The form with the leading separator is erased first, so that "A;
        // Battle_SetWindowBoundsByMode(0)" becomes "A" and not "A; ". The bare form then handles a
        // log where that call stands alone, leaving an empty string.
        for (const std::string end :
             {"; Battle_SetWindowBoundsByMode(0)", "Battle_SetWindowBoundsByMode(0)"})
            for (size_t at; (at = calls.find(end)) != std::string::npos;)
                calls.erase(at, end.size());
        return calls;
    }
    /// The menu sounds queued since the last call, by id.
    std::vector<int> Sounds()
    {
        std::vector<int> out;
        // A message counts when its low command byte is 0x24 and its first parameter is the
        // address the pack lookup gives for one of the four ids, plus 4. Ids come out in queue
        // order, and messages that match none are skipped.
        for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
            for (int id = kConfirm; id <= kError; ++id)
                if ((g_OrvoMessageQueue[i].command_id & 0xFF) == 0x24 &&
                    g_OrvoMessageQueue[i].p0 ==
                        uint64_t(uintptr_t(Asset_FindTable2CByU16Key(pack_.data(), id) + 4)))
                    out.push_back(id);
        // Emptying the queue makes each call report just what came after the one before. Tests
        // also call Sounds() and ignore the result, to discard the sounds of opening a screen.
        g_OrvoMessageQueueCount = 0;
        return out;
    }
    /// Opens the bag with the cursor on `cell` (two columns).
    void OpenBag(int cell)
    {
        Menu_CreateEquipScreen(nullptr);
        // The low bit of the cell is the column and the rest is the row: cell 3 is column 1, row
        // 1, and cell 4 is column 0, row 2.
        MenuWidget_ClampCursor(List(MENU_BAG_ID), cell & 1, cell >> 1);
        // One frame with no pad pressed lets the new screen settle before input; the sounds it
        // made are then thrown away.
        Frame(0);
        Sounds();
    }
    // Reads from whichever list is active, so the bag has to be selected, as SetUp leaves it.
    static uint8_t *Data(int slot) { return Inv_LookupActiveListData(slot); }
    // The bonus stats are 16-bit values stored low byte first, at bytes 14, 16 and 18 of the
    // slot's data for `i` 0 to 2. A value of 999 (0x3E7) is read from E7 03.
    static int Bonus(int slot, int i)
    {
        return Data(slot)[14 + 2 * i] | Data(slot)[15 + 2 * i] << 8;
    }
    static void SetBonus(int slot, int i, int v)
    {
        Data(slot)[14 + 2 * i] = uint8_t(v);
        Data(slot)[15 + 2 * i] = uint8_t(v >> 8);
    }
    // Owns the bytes that the game state and the queued sound messages point into, so it must not
    // be resized once Reset() has run.
    Bytes pack_;
    Buffers buffers_;
};

TEST_F(MenuBag, CombineIsDimmedInBattleAndWithoutAPartner)
{
    struct Case {
        const char *name;
        bool battle, partner, disabled;
    };
    // Slot 0: a kind-1 weapon (its rows: combine, move, drop); slot 1 its
    // pool item 512 when it has a partner.
    const Case cases[] = {
        {"field with a partner", false, true, false},
        {"field without a partner", false, false, true},
        {"battle with a partner", true, true, true},
    };
    for (const Case &c : cases) {
        Reset();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        // Zero means the item was added; it is not the slot number. UseMoveAndDropFromTheSubmenu
        // also gets 0 while its weapon lands in slot 2.
        ASSERT_EQ(Inv_AddItem(68), 0);
        if (c.partner) SetBag(1, 512);
        if (c.battle) g_GameStateBlock |= STATE_BATTLE;
        OpenBag(0);
        Press({kPadConfirm});
        ASSERT_NE(Window(2), nullptr) << c.name;
        EXPECT_EQ(g_MenuItemActionContext, 1) << c.name;
        EXPECT_EQ(g_MenuItemActionDisabled, c.disabled ? 1 : 0) << c.name;
        // With combine dimmed the cursor starts one row down, on move, so a plain confirm would
        // not test the dimmed row.
        EXPECT_EQ(List(2)->list.cursor_row, c.disabled ? 1 : 0) << c.name << ": first row";
        Sounds();
        // Puts the cursor on combine in each case, so that the confirm below reaches the dimmed
        // row too.
        MenuWidget_ClampCursor(List(2), 0, 0);
        Press({kPadConfirm});
        if (c.disabled) {
            EXPECT_EQ(Sounds(), std::vector<int>{kError}) << c.name;
            EXPECT_NE(Window(2), nullptr) << c.name << ": the submenu stays";
            EXPECT_EQ(Calls(), "") << c.name;
        } else {
            EXPECT_EQ(Sounds(), std::vector<int>{kConfirm}) << c.name;
            EXPECT_EQ(Window(2), nullptr) << c.name;
            EXPECT_EQ(Calls(), "") << c.name;
            EXPECT_NE(Window(MENU_COMBINE_ID), nullptr) << c.name << ": the combine panel opens";
        }
        // The bit is global and Reset() does not touch it here, so without this a case placed
        // after a battle one would run in battle as well.
        g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    }
}

TEST_F(MenuBag, DroppingTheArmorThatHoldsTheBagIsRefused)
{
    struct Case {
        const char *name;
        int filled; // bag slots holding an item besides the armor
        bool dialog;
    };
    // Armor 151 gives two extra slots: 22 in all, 20 without it.
    const Case cases[] = {{"items fit in 20", 10, true}, {"21 items do not fit", 21, false}};
    for (const Case &c : cases) {
        Reset();
        // Bonus slots go in before the bag is filled, so the limit the loop reads is 22 and slots
        // 20 and 21 can be given items.
        Inv_SetBonusSlotCount(2);
        Inv_SetEzuSlotCount(20);
        Inv_SelectBag();
        // Item 1 goes into slots 1 to `filled`, and slot 0 stays free for the armor. With 21
        // filled, all 22 slots are taken once the armor is in, and dropping it would leave 21
        // items for 20 slots.
        for (int i = 0; i < Inv_GetEzuSlotLimit(); ++i)
            SetBag(i, i <= c.filled && i > 0 ? 1 : 0);
        SetBag(0, 0);
        Inv_SelectBag();
        ASSERT_EQ(Inv_AddItem(151), 0) << c.name;
        ASSERT_EQ(Inv_GetActiveListItemType(0), 9) << c.name;
        // Marks slot 0 as the worn armor, the one whose extra slots the drop would take away.
        Inv_SetArmorSlot(0);
        OpenBag(0);
        Press({kPadConfirm});
        ASSERT_NE(Window(3), nullptr) << c.name << ": armor rows move, drop, use";
        Press({kPadDown, kPadConfirm});
        EXPECT_EQ(Window(MENU_CONFIRM_ID) != nullptr, c.dialog) << c.name;
        EXPECT_EQ(Window(40) != nullptr, !c.dialog) << c.name << ": menu text 29 instead";
        EXPECT_NE(Inv_GetActiveListItem(0), 0) << c.name << ": nothing dropped yet";
        // The armor slot and the bonus count are global, so both are put back before the next case
        // or test.
        Inv_SetArmorSlot(-1);
        Inv_SetBonusSlotCount(0);
    }
}

TEST_F(MenuBag, UseMoveAndDropFromTheSubmenu)
{
    // Slot 0 a plain item (kind 15: move, drop, use), slot 1 a stat item of
    // use kind 5 (kind 10: use, move, drop), slot 2 a weapon, slot 3 empty.
    SetBag(0, 40);
    SetBag(1, kStatItem);
    // Byte 14 of the item's data is its use kind, set here in the loaded item table. Kind 5 is one
    // that raises a weapon's stat, which is why use opens the weapon picker below.
    Inv_LookupData(kStatItem)[14] = 5;
    ASSERT_EQ(Inv_AddItem(68), 0); // slot 2: the weapon the stat item needs
    Menu_RebuildSelectableMask();

    // Move: the marked item swaps with the cell the next confirm is on.
    OpenBag(0);
    // The first confirm opens the submenu and the second picks its first row, move, which closes
    // the submenu and marks column 0 in the bag.
    Press({kPadConfirm, kPadConfirm});
    EXPECT_EQ(Window(3), nullptr);
    EXPECT_EQ(List(MENU_BAG_ID)->list.marked_column, 0);
    // From cell 0, Down and Right lead to cell 3. That slot is empty, so the swap leaves slot 0
    // empty.
    Press({kPadDown, kPadRight, kPadConfirm});
    EXPECT_EQ(Bag(3), 40);
    EXPECT_EQ(Bag(0), 0);

    // Drop: the question defaults to no; yes removes the item.
    MenuWidget_ClampCursor(List(MENU_BAG_ID), 1, 1);
    Press({kPadConfirm, kPadDown, kPadConfirm});
    ASSERT_NE(Window(MENU_CONFIRM_ID), nullptr);
    EXPECT_EQ(List(MENU_CONFIRM_ID)->list.cursor_column, 1);
    Press({kPadConfirm});
    EXPECT_EQ(Bag(3), 40) << "no keeps the item";
    EXPECT_NE(Window(3), nullptr) << "the submenu stays after no";
    // The submenu's cursor is still on drop, so one confirm asks again, and Left goes from no to
    // yes.
    Press({kPadConfirm, kPadLeft, kPadConfirm});
    EXPECT_EQ(Bag(3), 0);
    EXPECT_EQ(Window(3), nullptr);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_BAG_ID));

    // Use of a weapon stat item opens the picker with it as the source.
    MenuWidget_ClampCursor(List(MENU_BAG_ID), 1, 0);
    Press({kPadConfirm});
    ASSERT_NE(Window(2), nullptr);
    Press({kPadConfirm});
    ASSERT_NE(Window(MENU_PICKER_ID), nullptr);
    EXPECT_EQ(g_MenuSourceItemSlot, 1);
    // The bag is hidden rather than closed while the picker is up, so that cancelling can show it
    // again.
    EXPECT_EQ(Window(MENU_BAG_ID)->window.hidden, 1);
    Press({kPadCancel});
    EXPECT_EQ(Window(MENU_PICKER_ID), nullptr);
    EXPECT_EQ(Window(MENU_BAG_ID)->window.hidden, 0) << "the bag shows again";
    EXPECT_EQ(Bag(1), kStatItem) << "a cancelled stat item is kept";

    // Cancel on the bag goes back to the main menu.
    Sounds();
    Press({kPadCancel});
    EXPECT_EQ(Window(MENU_BAG_ID), nullptr);
    EXPECT_EQ(Window(MENU_BAG_HEADER_ID), nullptr);
    EXPECT_NE(Window(MENU_STATUS_PANEL_ID), nullptr) << "back to the main menu's status panel";
    EXPECT_EQ(Sounds(), std::vector<int>{kCancel});
}

TEST_F(MenuBag, TheDropQuestionStartsOnNoWhicheverWayItsOptionsStand)
{
    // A disc may lay the two options out side by side or in a column; either
    // way the cursor starts on the second, no keeps the item, and the bag
    // opens the item's actions again afterwards.
    struct Case {
        const char *name;
        // The third number is the column count. With two columns the second option is at column 1,
        // row 0; with one column it is at column 0, row 1.
        Grid options;
        int column, row;
    };
    const Case cases[] = {
        {"side by side", {10, 30, 2, 1, 1, 54, 14, 0}, 1, 0},
        {"in a column", {8, 8, 1, 4, 5, 88, 16, 0}, 0, 1},
    };
    for (const Case &c : cases) {
        Reset();
        // The options layout has to be in place before the dialog opens, as the dialog builds its
        // list from it.
        SetGrid(MENU_CONFIRM_ID, c.options);
        SetBag(0, 40); // kind 15: move, drop, use
        OpenBag(0);
        Press({kPadConfirm, kPadDown, kPadConfirm});
        MenuWidgetNode *options = List(MENU_CONFIRM_ID);
        ASSERT_NE(options, nullptr) << c.name;
        EXPECT_EQ(options->list.cursor_column, c.column) << c.name;
        EXPECT_EQ(options->list.cursor_row, c.row) << c.name;
        Press({kPadConfirm});
        EXPECT_EQ(Bag(0), 40) << c.name << ": no keeps the item";
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(3)) << c.name;
        // After no, the focus is on the submenu, so it takes one cancel to get back to the bag
        // before its actions can be opened afresh.
        Press({kPadCancel});
        ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_BAG_ID)) << c.name;
        Press({kPadConfirm});
        EXPECT_NE(Window(3), nullptr) << c.name << ": the actions open again";
    }
}

TEST_F(MenuBag, UsingAnItemInBattleEndsTheMenuWithIt)
{
    // Battle use needs both this mode and the battle bit; TearDown() clears the two of them.
    Menu_SetBattleEquipMode(1);
    g_GameStateBlock |= STATE_BATTLE;
    // Starts the command stack from empty, so that the count of 1 at the end is the item used
    // here.
    BattleCmd_InitTableCursor();
    SetBag(4, kBattleItem);
    Menu_RebuildSelectableMask();
    OpenBag(4);
    Press({kPadConfirm});
    ASSERT_NE(Window(2), nullptr);
    EXPECT_EQ(List(2)->list.cursor_row, 0) << "use first";
    // A used item ends the menu with its id plus 3, here 32 + 3 = 35.
    EXPECT_EQ(Press({kPadConfirm}), kBattleItem + 3);
    EXPECT_EQ(Bag(4), 0);
    EXPECT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1) << "queued as the battle command";
}

TEST_F(MenuBag, FullBagScreenGivesUpOneItemForTheHeldOne)
{
    struct Case {
        const char *name;
        // The arrays behind these lists live as long as `cases`, because the structs are
        // brace-initialised in place. A Case copied somewhere that outlives the array would be
        // left with dangling pads.
        std::initializer_list<uint32_t> pads;
        // 0 means the screen is still open, -1 that it was cancelled, and any other value is the
        // id of the item given up plus 3, so item 1 gives 4.
        int32_t result;
        std::vector<int> sounds;
        int slot1; // bag slot 1 afterwards
    };
    // Slot 0 a locked item, slot 1 item 1; the held item is 63.
    const Case cases[] = {
        {"a locked item is refused", {kPadConfirm}, 0, {kError}, 1},
        {"cancel ends with -1 and adds nothing", {kPadCancel}, -1, {kCancel}, 1},
        {"item 1 given up for 63", {kPadRight, kPadConfirm}, 1 + 3, {kMove, kConfirm}, 63},
    };
    for (const Case &c : cases) {
        Reset();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        SetBag(0, kLocked);
        SetBag(1, 1);
        const uint32_t held = 63;
        EXPECT_EQ(Menu_OpenEquipSlotSwap(&held), 0) << c.name;
        // A second call while the screen is up returns 1 and leaves that screen in use; the case
        // goes on with it.
        EXPECT_EQ(Menu_OpenEquipSlotSwap(&held), 1) << c.name << ": already open";
        EXPECT_EQ(List(MENU_BAG_ID)->list.swap, nullptr) << c.name << ": no moving";
        Frame(0);
        Sounds();
        EXPECT_EQ(Press(c.pads), c.result) << c.name;
        EXPECT_EQ(Sounds(), c.sounds) << c.name;
        EXPECT_EQ(Bag(0), kLocked) << c.name;
        EXPECT_EQ(Bag(1), c.slot1) << c.name;
        // Counting item 63 over the inventory shows that it was added once on an exchange, and not
        // at all on a refusal or a cancel.
        EXPECT_EQ(Inv_CountByValue(63), c.slot1 == 63 ? 1 : 0) << c.name;
    }
}

// Adds a fake language to the bag fixture, for tests that need a text escape to resolve to a line
// break.
class ConfirmText : public MenuBag
{
  protected:
    void SetUp() override
    {
        vqtest::StartFakeLanguage();
        // String 5 is a lone line break. The `brk` escapes in the tests end in that same 5, which
        // is how they come to act as breaks.
        vqtest::Lang().strings[5] = {VQ_CP_LINE_BREAK};
        MenuBag::SetUp();
    }
};

TEST_F(ConfirmText, LineBreakOffsetWithinTheLimit)
{
    const Bytes brk = {0xF1, 0xC6, 0, 5};
    // Joins the parts in order and adds the end byte, so the cases list just the text itself.
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        out.push_back(kEnd);
        return out;
    };
    struct Case {
        const char *name;
        Bytes text;
        // The number of bytes before the break, or -1 when there is no usable one.
        int offset;
    };
    const Case cases[] = {
        {"no break", join({Bytes(20, 0x21)}), -1},
        {"break after ten letters", join({Bytes(10, 0x21), brk, Bytes(3, 0x22)}), 10},
        {"two-byte letters counted whole", join({{0xFB, 0x10, 0xFB, 0x11}, brk, {0x22}}), 4},
        {"a break with nothing after it", join({Bytes(10, 0x21), brk}), -1},
        {"a break reaching the limit", join({Bytes(60, 0x21), brk, {0x22}}), -1},
        {"a break just inside the limit", join({Bytes(59, 0x21), brk, {0x22}}), 59},
    };
    // The four escape bytes count toward the limit of 64. After 59 letters they end at 63, inside
    // it, and the answer is 59; after 60 they reach 64 and the break is not taken.
    for (const Case &c : cases)
        EXPECT_EQ(Menu_LineBreakOffset(c.text.data(), 64), c.offset) << c.name;
}

TEST_F(ConfirmText, TheQuestionIsCutAtALetterWithinItsBuffer)
{
    // Item names a mod made long, then menu text 4 (one letter): the name is
    // cut at a whole letter, so the question ends within its 64 bytes.
    const Bytes brk = {0xF1, 0xC6, 0, 5};
    // Both names are too long for the buffer: 35 letters of two bytes make 70 bytes, and 61
    // letters plus the four-byte escape make 65.
    Bytes two_byte, escape(61, 0x21);
    for (int i = 0; i < 35; ++i)
        two_byte.insert(two_byte.end(), {0xFB, 0x10});
    escape.insert(escape.end(), brk.begin(), brk.end());
    struct Case {
        const char *name;
        Bytes first;
        // The question letter and the end byte need two more bytes. 31 two-byte letters take 62,
        // which fills the 64 exactly; the other name stops at 61, since half an escape may not be
        // kept.
        int kept; // bytes of the name kept
    };
    const Case cases[] = {
        {"35 two-byte letters: 31 kept", two_byte, 62},
        {"a four-byte escape past byte 63 is left out whole", escape, 61},
    };
    const uint8_t question = Text_LookupTable4(4)[0];
    for (const Case &c : cases) {
        Reset();
        Bytes name = c.first;
        name.push_back(kEnd);
        // A marker just past the 64 bytes, where the second question begins. It changes if the
        // first one runs over.
        g_MenuItemLabelBuffer[64] = 0x5A;
        ASSERT_NE(
            Menu_OpenItemConfirmDialog(nullptr, name.data(), Text_LookupTable4(4), 108, nullptr),
            nullptr);
        EXPECT_TRUE(std::equal(name.begin(), name.begin() + c.kept, g_MenuItemLabelBuffer))
            << c.name;
        EXPECT_EQ(g_MenuItemLabelBuffer[c.kept], question) << c.name;
        EXPECT_EQ(g_MenuItemLabelBuffer[c.kept + 1], kEnd) << c.name;
        EXPECT_EQ(g_MenuItemLabelBuffer[64], 0x5A)
            << c.name << ": the second question is untouched";
    }
}

TEST_F(MenuBag, StatItemsRaiseOneBonusStatAtMost999)
{
    struct Case {
        const char *name;
        // The stat index is the use kind minus 4: kind 4 raises stat 0, kind 5 raises stat 1, and
        // kind 7 gives index 3, beyond the three stats.
        int use_kind, amount, before, stat, after;
    };
    const Case cases[] = {
        {"stat index 1 by 10", 5, 10, 100, 1, 110},
        {"995 + 10 stops at 999", 4, 10, 995, 0, 999},
        {"index 3 raises nothing", 7, 10, 100, 0, 100},
    };
    for (const Case &c : cases) {
        Reset();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        ASSERT_EQ(Inv_AddItem(68), 0);
        SetBag(1, kStatItem);
        uint8_t *item = Inv_LookupData(kStatItem);
        // The amount is a 16-bit value in bytes 12 and 13, low byte first, and the use kind
        // follows in byte 14.
        item[12] = uint8_t(c.amount);
        item[13] = 0;
        item[14] = uint8_t(c.use_kind);
        // All three stats start at 100 before the tested one is set, so a raise that lands on the
        // wrong stat shows up.
        for (int i = 0; i < 3; ++i)
            SetBonus(0, i, 100);
        SetBonus(0, c.stat, c.before);
        // The second argument is the bag slot of the item being used, here the stat item in slot
        // 1; other tests pass a MENU_PICK code there.
        Menu_StepInventoryRoot(254, 1, 0);
        ASSERT_NE(Window(MENU_PICKER_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_PICKER_ID)) << c.name;
        Frame(0);
        Sounds();
        Press({kPadConfirm});
        EXPECT_EQ(Sounds(), std::vector<int>{kConfirm}) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Bonus(0, i), i == c.stat ? c.after : 100) << c.name << ": stat " << i;
        // This holds for index 3 as well: the item is spent even though no stat went up.
        EXPECT_EQ(Bag(1), 0) << c.name << ": the stat item is used up";
        EXPECT_EQ(Window(MENU_PICKER_ID), nullptr) << c.name;
    }
}

TEST_F(MenuBag, InTheStorageScreenThePickerFirstChoosesItsList)
{
    // This mode gives the picker a source list, which takes the focus first.
    g_MenuEquipMode = 1;
    ASSERT_EQ(Inv_AddItem(68), 0);
    Menu_StepInventoryRoot(254, MENU_PICK_NONE, -1);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_PICKER_SOURCE_ID));
    // Column -1 means that no row of the picker is chosen yet, and the detail panel stays hidden
    // for as long as that lasts.
    EXPECT_EQ(List(MENU_PICKER_ID)->list.cursor_column, -1);
    EXPECT_EQ(Window(MENU_PICKER_PANEL_ID)->window.hidden, 1);
    Frame(0);
    Sounds();

    // Confirm on the source list moves into the picker, Up past its top back.
    Press({kPadConfirm});
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_PICKER_ID));
    EXPECT_EQ(List(MENU_PICKER_ID)->list.cursor_column, 0);
    EXPECT_EQ(Window(MENU_PICKER_PANEL_ID)->window.hidden, 0);
    Press({kPadUp});
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_PICKER_SOURCE_ID));
    EXPECT_EQ(Window(MENU_PICKER_PANEL_ID)->window.hidden, 1);
    // Entering the picker makes the confirm sound, while leaving it by Up counts as a cursor move.
    EXPECT_EQ(Sounds(), (std::vector<int>{kConfirm, kMove}));

    // Cancel on the source list closes the picker and reopens the storage screen.
    Press({kPadCancel});
    EXPECT_EQ(Window(MENU_PICKER_ID), nullptr);
    EXPECT_EQ(Window(MENU_PICKER_SOURCE_ID), nullptr);
    EXPECT_NE(List(MENU_STORAGE_COMMANDS_ID), nullptr) << "the storage screen is back";
    EXPECT_EQ(g_MenuEquipMode, 1);

    // With nothing to pick, the source list refuses.
    Reset();
    // An empty bag leaves the picker without rows. The equip mode is still 1, so the source list
    // has the focus and is the one to refuse.
    for (int i = 0; i < 20; ++i)
        SetBag(i, 0);
    Menu_StepInventoryRoot(254, MENU_PICK_NONE, -1);
    Frame(0);
    Sounds();
    Press({kPadConfirm});
    EXPECT_EQ(Sounds(), std::vector<int>{kError});
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_PICKER_SOURCE_ID));
}

// Menu texts the panel asked for, through hook 24.
std::vector<uint32_t> s_looked_up;
// The hook stays registered after its test, so this flag keeps it from collecting lookups made by
// other tests.
bool s_recording;
int RecordLookup(void *payload, void *)
{
    if (!s_recording) return 0;
    // Mirrors the start of the hook's payload, so the order and width of the two fields must match
    // what the text lookup passes.
    struct TextLookup {
        uint32_t kind, index;
    };
    s_looked_up.push_back(static_cast<TextLookup *>(payload)->index);
    return 0;
}

TEST_F(ConfirmText, WithNoWeaponThePanelShowsNoItem)
{
    // No weapon in the bag, so no row: the panel shows the equipped weapon.
    struct Case {
        const char *name;
        int weapon_slot;
        bool no_item_text;
    };
    const Case cases[] = {{"weapon slot -1", -1, true}, {"weapon slot 0", 0, false}};
    // Static, so that running the test again in the same process does not add the hook a second
    // time and record each lookup twice.
    static bool hooked = false;
    if (!hooked) {
        ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_LOOKUP, RecordLookup, nullptr, 0, nullptr), 0);
        hooked = true;
    }
    s_recording = true;
    for (const Case &c : cases) {
        Reset();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        ASSERT_EQ(Inv_AddItem(150), 0);
        Inv_SetWeaponSlot(c.weapon_slot);
        Menu_StepInventoryRoot(2, -1, -1);
        // Cleared after the picker has opened, so that just the lookups made while drawing the
        // next frame are judged.
        s_looked_up.clear();
        Frame(0);
        // Menu text 57 is the panel's no-item text. It is expected with weapon slot -1, and not
        // with slot 0, which holds an item.
        const bool asked =
            std::find(s_looked_up.begin(), s_looked_up.end(), 57u) != s_looked_up.end();
        EXPECT_EQ(asked, c.no_item_text) << c.name;
    }
    s_recording = false;
    Inv_SetWeaponSlot(-1);
}

TEST_F(MenuBag, RenameAndExtraSlotPicks)
{
    struct Case {
        const char *name;
        int source;
        bool allowed;
        std::initializer_list<uint32_t> pads;
        int32_t result;
        const char *calls;
        int mod_slots;      // of the weapon afterwards
        bool names = false; // the name entry opens on the letter grid
    };
    // Picking a weapon to rename opens the name entry, so its windows need layouts too.
    SetNameEntryLayout();
    // The script prepared the packed list (the weapon) and its row bit.
    const Case cases[] = {
        {"rename cancelled", MENU_PICK_RENAME, true, {kPadCancel}, -1, "", 2},
        {"rename picks the weapon", MENU_PICK_RENAME, true, {kPadConfirm}, 0, "", 2, true},
        {"extra slot cancelled", MENU_PICK_EXTRA_SLOT, true, {kPadCancel}, -1, "", 2},
        {"extra slot on a row that may not grow",
         MENU_PICK_EXTRA_SLOT,
         false,
         {kPadConfirm},
         0,
         "",
         2},
        {"extra slot answered no",
         MENU_PICK_EXTRA_SLOT,
         true,
         {kPadConfirm, kPadRight, kPadConfirm},
         0,
         "",
         2},
        // The received-item panel shows the grown weapon; it takes input once
        // every key is up and ends the menu with byte 4 + 3 (the item code of
        // weapon 68) when it closes.
        {"extra slot answered yes",
         MENU_PICK_EXTRA_SLOT,
         true,
         {kPadConfirm, kPadConfirm, kPadConfirm, kPadConfirm},
         68 + 3,
         "",
         3},
    };
    for (const Case &c : cases) {
        Reset();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        ASSERT_EQ(Inv_AddItem(68), 0);
        // Byte 20 of the weapon's data is its count of mod slots. It starts at 2 and becomes 3
        // when the extra slot is granted.
        ASSERT_EQ(Data(0)[20], 2) << c.name;
        Inv_BuildFilteredPackedList(254);
        Inv_ClearSelectionBitset();
        // Bit 0 stands for the first packed row, the weapon. Left clear, that row may not grow,
        // and a confirm brings up the message box instead of the question.
        if (c.allowed) Inv_SetSelectionBit(0);
        Menu_StepInventoryRoot(0, c.source, -1);
        ASSERT_NE(Window(MENU_PICKER_ID), nullptr) << c.name;
        MenuWidget_ClampCursor(List(MENU_PICKER_ID), 0, 0);
        MenuWidget_SetCurrentNode(List(MENU_PICKER_ID));
        Frame(0);
        // The extra-slot question starts on yes, unlike the drop question: the "no" case has to
        // press Right first, while the "yes" case just confirms again.
        EXPECT_EQ(Press(c.pads), c.result) << c.name;
        EXPECT_EQ(Calls(), c.calls) << c.name;
        EXPECT_EQ(Data(0)[20], c.mod_slots) << c.name;
        const MenuWidgetNode *grid = List(MENU_NAME_GRID_ID);
        // The null check matters: without it, a missing grid and an empty focus would compare
        // equal and pass for an open name entry.
        EXPECT_EQ(grid != nullptr && MenuWidget_GetCurrentNode() == grid, c.names) << c.name;
        if (!c.allowed && c.source == MENU_PICK_EXTRA_SLOT) {
            EXPECT_NE(Window(40), nullptr) << c.name << ": menu text 98";
        }
    }
}

} // namespace
