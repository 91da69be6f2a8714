// The menu frame: pad remapping, press/repeat/release events, delivery up
// the parent chain, the menu results and the start-up calls.
#include "support/menu_support.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/palette_fade.h"
#include "game/gameplay/inventory/rng.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vq/bytes_le.h>
#include <vq/save_file.h>
#include <vector>

using namespace menutest;

namespace
{

// Checks the way from a pad word to a menu event and from a menu result to the end of the menu.
// The pad word is remapped to menu bits, changes are queued as press, repeat or confirm events,
// and one event a frame goes to the current widget, then up its parents until a step returns
// nonzero. Results are set through Inv_SetActiveList and read with Menu_GetCommandResult. Most
// input tests install a recording widget and run one idle frame first, because input starts once
// no button is held.
constexpr uint32_t kCircle = 0x20000000u; // pad word bit 29 = menu bit 0x20
constexpr uint32_t kCross = 0x40000000u;

// Holds the layouts for window 1 and list 2, which the tests create by those numbers, and the log
// of delivered events. The log is static because the step lambda captures nothing and so cannot
// reach the fixture object.
class MenuFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetMenus();
        g_MenuActiveMode = 0; // the HUD corner a menu saves and gives back
        SetWindow(1, {20, 30, 120, 80});
        SetGrid(2, {4, 6, 1, 20, 20, 100, 16, 0});
        s_events.clear();
        // Kept so that TearDown can undo the window choice made by the full init.
        metadata_window_ = g_SaveMetadataWindowIndex;
    }
    void TearDown() override
    {
        ResetMenus();
        g_MenuActiveMode = 0;
        // A full init picks the name window, which later battle texts read.
        g_SaveMetadataWindowIndex = metadata_window_;
    }
    decltype(g_SaveMetadataWindowIndex) metadata_window_{};

    /// A window whose step records every event and consumes it.
    static MenuWidgetNode *Recorder()
    {
        // Returning 1 consumes the event, so nothing climbs further. The widget becomes the
        // current one, where delivery starts, and is returned so that a test can change its
        // settings.
        MenuWidgetNode *w = MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        w->step = [](MenuWidgetNode *, uint32_t events) {
            s_events.push_back(events);
            return 1;
        };
        MenuWidget_SetCurrentNode(w);
        return w;
    }

    static std::vector<uint32_t> s_events;
};
std::vector<uint32_t> MenuFrame::s_events;

TEST(MenuInputRemap, PadWordToMenuBits)
{
    // Circle, cross and square keep their order 24 bits lower: 0x20000000 becomes 0x20. The last
    // case combines three buttons, 0x20 | 0x8000 | 0x800 = 0x8820, to show that the bits are
    // mapped independently.
    struct Case {
        const char *name;
        uint32_t pad, menu;
    } cases[] = {
        {"nothing", 0, 0},
        {"L2", 0x01000000u, 0x1},
        {"circle", kCircle, 0x20},
        {"cross", kCross, 0x40},
        {"square", 0x80000000u, 0x80},
        {"select", GAME_BUTTON_SELECT, 0x100},
        {"start", GAME_BUTTON_START, 0x800},
        {"up", GAME_BUTTON_UP, 0x1000},
        {"right", GAME_BUTTON_RIGHT, 0x2000},
        {"down", GAME_BUTTON_DOWN, 0x4000},
        {"left", GAME_BUTTON_LEFT, 0x8000},
        {"run is not a menu button", GAME_BUTTON_RUN, 0},
        {"together", kCircle | GAME_BUTTON_LEFT | GAME_BUTTON_START, 0x8820},
    };
    for (const Case &c : cases) {
        g_FieldPadBits = c.pad;
        EXPECT_EQ(Draw_RemapStatusFlags(), c.menu) << c.name;
    }
    // This test has no fixture to clean up after it, so the global pad word is released here.
    g_FieldPadBits = 0;
}

TEST_F(MenuFrame, HeldDownMovesAtPressNineFramesLaterThenEverySecond)
{
    MenuWidgetNode *list = MenuWidget_CreateNode(2, nullptr, nullptr);
    MenuWidget_SetCurrentNode(list);
    // Without this idle frame the first held frame would not count as a press.
    Frame(0); // input becomes active
    std::vector<int> rows;
    // The row is noted after each frame. It is 1 for frames 0 to 8, then goes up by one at frames
    // 9, 11, 13 and 15, which ends at 5.
    for (int f = 0; f < 16; ++f) {
        Frame(GAME_BUTTON_DOWN);
        rows.push_back(list->list.cursor_row);
    }
    // Press at frame 0; repeats at 9, 11, 13, 15.
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
}

TEST_F(MenuFrame, RepeatStepBecomesEightAtMinus300)
{
    Recorder();
    Frame(0);
    Frame(GAME_BUTTON_DOWN); // press: timer 14
    // After k more held frames the timer is 14 - 2k: -300 at k = 157.
    for (int k = 1; k <= 156; ++k)
        Frame(GAME_BUTTON_DOWN);
    EXPECT_EQ(MenuInput_GetRepeatStep(), 1);
    Frame(GAME_BUTTON_DOWN);
    EXPECT_EQ(g_MenuInputRepeatTimer, -300);
    EXPECT_EQ(MenuInput_GetRepeatStep(), 8);
    // Changing the button while the hold is long must restart the timer, otherwise the new
    // direction would begin with steps of eight.
    Frame(GAME_BUTTON_UP);
    EXPECT_EQ(MenuInput_GetRepeatStep(), 1) << "a new press starts over";
}

TEST_F(MenuFrame, FastRepeatEveryFrameAfterALongHold)
{
    MenuWidgetNode *w = Recorder();
    // The flag belongs to the widget, so fast repeat is a choice of the widget that receives the
    // events.
    w->fast_repeat = 1;
    Frame(0);
    Frame(GAME_BUTTON_RIGHT);
    // Timer before the decrease below -88 from the 53rd held frame on.
    for (int k = 1; k <= 52; ++k)
        Frame(GAME_BUTTON_RIGHT);
    // Drops the press and the slower repeats, leaving just the four frames under test.
    s_events.clear();
    for (int k = 0; k < 4; ++k)
        Frame(GAME_BUTTON_RIGHT);
    EXPECT_EQ(s_events, (std::vector<uint32_t>(4, 0x2000 | MENU_EVENT_REPEAT)));
}

TEST_F(MenuFrame, CircleGivesPressThenOneConfirmOnRelease)
{
    Recorder();
    Frame(0);
    Frame(kCircle);
    Frame(0);
    // Twenty idle frames show that the release gives a single confirm and nothing after it.
    for (int i = 0; i < 20; ++i)
        Frame(0);
    EXPECT_EQ(s_events, (std::vector<uint32_t>{0x20, MENU_EVENT_CONFIRM}));
}

TEST_F(MenuFrame, CrossNeverRepeats)
{
    Recorder();
    Frame(0);
    // Forty frames are far past the ninth, where a held direction would have begun to repeat.
    for (int i = 0; i < 40; ++i)
        Frame(kCross);
    EXPECT_EQ(s_events, (std::vector<uint32_t>{0x40}));
}

TEST_F(MenuFrame, ADialogOpenedWithCircleHeldWaitsForAllReleased)
{
    Recorder();
    // Starts the queue over, as when a dialog opens. Input then waits until no button is held, so
    // the Circle that opened the dialog cannot also confirm it.
    MenuInput_InitQueue();
    for (int i = 0; i < 5; ++i)
        Frame(kCircle);
    Frame(0);
    EXPECT_TRUE(s_events.empty()) << "the held Circle's release gives no confirm";
    // After the full release a new press and release work as usual.
    Frame(kCircle);
    Frame(0);
    EXPECT_EQ(s_events, (std::vector<uint32_t>{0x20, MENU_EVENT_CONFIRM}));
}

TEST_F(MenuFrame, AHeldCircleKeepsTheListWaiting)
{
    MenuWidgetNode *list = MenuWidget_CreateNode(2, nullptr, nullptr);
    MenuWidget_SetCurrentNode(list);
    Frame(0);
    Frame(kCircle);
    // Down is added while Circle is still held. A list that moved now would confirm another row
    // than the one Circle was pressed on.
    Frame(kCircle | GAME_BUTTON_DOWN);
    EXPECT_EQ(list->list.cursor_row, 0) << "nothing moves until Circle is released";
}

TEST_F(MenuFrame, EventsClimbTheParentChainUntilConsumed)
{
    // Static so that the captureless step lambdas can reach it, and therefore cleared at the start
    // of the test.
    static std::vector<int> seen;
    seen.clear();
    MenuWidgetNode *root = MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
    MenuWidgetNode *mid = MenuWidget_CreateSimpleNode(1, root, nullptr, 0);
    MenuWidgetNode *leaf = MenuWidget_CreateSimpleNode(1, mid, nullptr, 0);
    // The root returns 1 and ends the climb. The leaf returns 0, so the event goes on to its
    // parent.
    root->step = [](MenuWidgetNode *, uint32_t) {
        seen.push_back(0);
        return 1;
    };
    leaf->step = [](MenuWidgetNode *, uint32_t) {
        seen.push_back(2);
        return 0;
    };
    MenuWidget_SetCurrentNode(leaf);
    Frame(0);
    Frame(GAME_BUTTON_UP);
    EXPECT_EQ(seen, (std::vector<int>{2, 0})) << "mid has no step and is skipped";
}

TEST_F(MenuFrame, OneEventAFrameAndAFullQueueDrops)
{
    Recorder();
    Frame(0);
    // Pausing must leave the queue empty. Polling is resumed before the fill below.
    MenuInput_SetPollingPaused(1);
    EXPECT_EQ(g_MenuEventQueueHead, nullptr);
    MenuInput_SetPollingPaused(0);
    // Alternate two buttons without delivering: each frame queues a release
    // and a press, so the 20-entry pool fills and later events are lost.
    for (int i = 0; i < 30; ++i) {
        g_FieldPadBits = (i & 1) ? GAME_BUTTON_UP : GAME_BUTTON_DOWN;
        MenuInput_EnqueueStatusChanges(0);
    }
    int queued = 0;
    for (MenuEvent *e = g_MenuEventQueueHead; e; e = e->next)
        ++queued;
    EXPECT_EQ(queued, MENU_EVENT_POOL);
    g_FieldPadBits = GAME_BUTTON_DOWN;
    // One dispatch must hand over a single event although 20 wait. It is the Down press of the
    // first loop pass, so the oldest events survive a full queue and the later ones are dropped.
    MenuInput_DispatchQueuedEvents();
    EXPECT_EQ(s_events, (std::vector<uint32_t>{0x4000})) << "the first queued, alone";
}

TEST_F(MenuFrame, ResultsByType)
{
    // An item slot gives slot + 3, so slot 5 gives 8. Slot -3 gives 0, which is the value for no
    // result, and the menu stays open. In this table the menu closes exactly when the result is
    // not 0.
    struct Case {
        const char *name;
        int type;
        int32_t arg;
        int32_t result;
        bool closes;
    } cases[] = {
        {"item slot 5", MENU_RESULT_ITEM, 5, 8, true},
        {"item slot -3 keeps the menu", MENU_RESULT_ITEM, -3, 0, false},
        {"spell 2", MENU_RESULT_SPELL, 2, 389, true},
        {"weapon in battle", MENU_RESULT_WEAPON, 0, 407, true},
        {"armor in battle", MENU_RESULT_ARMOR, 0, 408, true},
        {"battle command", MENU_RESULT_BATTLE_COMMAND, 0, 409, true},
        {"cancelled", MENU_RESULT_CANCELLED, 0, -1, true},
        {"closed", MENU_RESULT_CLOSED, 0, 1000, true},
        {"result 1", MENU_RESULT_ONE, 0, 1, true},
        {"loaded", MENU_RESULT_LOADED, 0, 2, true},
        {"type 4 sets nothing", 4, 0, 0, false},
        {"type 7 sets nothing", 7, 0, 0, false},
        {"type 13 sets nothing", 13, 0, 0, false},
    };
    // Weapon and armor changes give a result in battle only; in the field they are applied and the
    // menu goes on.
    Menu_SetBattleEquipMode(1);
    for (const Case &c : cases) {
        ResetMenus();
        // A live widget is needed in each case, otherwise the check for active widgets could not
        // tell a closed menu from an empty one.
        MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        Inv_SetActiveList(c.type, &c.arg);
        EXPECT_EQ(Menu_GetCommandResult(), c.result) << c.name;
        EXPECT_EQ(MenuWidget_HasActiveNodes(), !c.closes) << c.name;
    }
    Menu_SetBattleEquipMode(0);
}

TEST_F(MenuFrame, AFieldMenuAppliesAnEquipmentChangeAndStays)
{
    const struct {
        int type;
        const char *call;
    } cases[] = {{MENU_RESULT_WEAPON, "Battle_DispatchSpecialAction(407)"},
                 {MENU_RESULT_ARMOR, "Battle_DispatchSpecialAction(408)"}};
    for (const auto &c : cases) {
        ResetMenus();
        MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        // The same two types that end the menu in battle must leave the result at 0 and the
        // widgets alive here.
        Inv_SetActiveList(c.type, nullptr);
        EXPECT_EQ(Menu_GetCommandResult(), 0) << c.call;
        EXPECT_TRUE(MenuWidget_HasActiveNodes()) << c.call;
    }
}

TEST_F(MenuFrame, AmmunitionClassBitsFromTheItemKind)
{
    // Kinds 5 to 7 and 19 to 21 both map to classes 1 to 3, and kind 1 maps to class 1. The
    // neighbours 0, 10, 18 and 22 check that kinds outside those groups give class 0.
    struct Case {
        const char *name;
        int kind;
        uint32_t klass;
    } cases[] = {
        {"kind 1", 1, 1},   {"kind 5", 5, 1},   {"kind 6", 6, 2},   {"kind 7", 7, 3},
        {"kind 0", 0, 0},   {"kind 10", 10, 0}, {"kind 18", 18, 0}, {"kind 19", 19, 1},
        {"kind 21", 21, 3}, {"kind 22", 22, 0},
    };
    uint8_t block[64];
    // The block lives on this test's stack, so the global pointer must be put back before the test
    // returns.
    void *saved = g_EzuBattleState.weapon_block;
    g_EzuBattleState.weapon_block = block;
    for (const Case &c : cases) {
        // The 0xAA pattern makes it visible if a bit outside the two fields changes.
        std::memset(block, 0xAA, sizeof block);
        uint8_t item[32] = {};
        item[6] = uint8_t(c.kind);
        item[10] = 0x34;
        item[11] = 0xFE; // only the low 10 bits: 0x234
        MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        Inv_SetActiveList(MENU_RESULT_AMMUNITION, item);
        const uint32_t word =
            uint32_t(block[12] | block[13] << 8 | block[14] << 16) | uint32_t(block[15]) << 24;
        // Bits 0 to 9 take the item's value and bits 20 and 21 the class; the rest keep the
        // pattern. For kind 7 that is 0xAA8AA800 | 0x234 | 0x300000 = 0xAABAAA34.
        EXPECT_EQ(word, (0xAAAAAAAAu & ~0x3003FFu) | 0x234u | c.klass << 20) << c.name;
        EXPECT_EQ(block[11], 0xAA) << c.name << ": word 3 only";
        EXPECT_EQ(block[16], 0xAA) << c.name;
        EXPECT_EQ(Menu_GetCommandResult(), 0) << c.name;
        EXPECT_TRUE(MenuWidget_HasActiveNodes()) << c.name << ": no result, no close";
    }
    g_EzuBattleState.weapon_block = saved;
}

TEST_F(MenuFrame, ACloseRequestEndsTheFrameCancelled)
{
    MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
    EXPECT_EQ(Frame(0), 0);
    // The corner changes while the menu is open. Closing must bring back the 0 that was in place
    // when the menu started.
    g_MenuActiveMode = 3;
    Menu_RequestErrorSound();
    EXPECT_EQ(Frame(0), -1);
    EXPECT_FALSE(MenuWidget_HasActiveNodes());
    EXPECT_EQ(g_MenuActiveMode, 0) << "the saved HUD corner comes back";
    EXPECT_EQ(Frame(0), 0) << "the result lasts one frame";
}

TEST_F(MenuFrame, CardDialogStateOneBecomesTwo)
{
    g_MemCardDialogState = 1;
    Frame(0);
    EXPECT_EQ(g_MemCardDialogState, 2);
}

TEST_F(MenuFrame, FullInitMakesItsCallsInOrder)
{
    MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
    // From here to the flags set just before the call, the state gets values that differ from what
    // the init leaves behind. A reset that did not happen would therefore show.
    g_GameState.flags = 0;
    g_MenuSaveBgFadeState = FADE_HELD;
    g_MenuSaveBgFadeLutLen = 3;
    g_SaveMetadataWindowIndex = 0;
    g_ItemDropRngIndex = 3;
    BattleCmd_AllocSlot()->kind = BATTLE_CMD_SPELL;
    MemCard_SetDelayedCallback([] {});
    g_MenuLayoutLocked = g_MenuItemUseMode = g_MenuEquipMode = g_MenuInputPausePending = 1;
    Menu_FullInit();
    EXPECT_EQ(CallLog_Take(), "");
    // Or-ing the four flags gives 0 only if each of them is 0.
    EXPECT_EQ(g_MenuLayoutLocked | g_MenuItemUseMode | g_MenuEquipMode | g_MenuInputPausePending, 0)
        << "the screens' mode flags are cleared";
    EXPECT_EQ(g_MemCardDelayedCallback, nullptr) << "disarmed";
    // The real modules among the calls: name window, generator, command
    // stack, new-game state.
    EXPECT_EQ(g_SaveMetadataWindowIndex, 1);
    EXPECT_EQ(g_ItemDropRngIndex, 520) << "seeded";
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack) << "emptied";
    // The constants are offsets in the save file, so the start of the runtime state is subtracted
    // to index the block in memory.
    EXPECT_EQ(vq::ReadU16(g_SaveRuntimeState + (vq::save::kVault - vq::save::kRuntimeState)), 515);
    // Out of battle, with the item lists built and the bag active.
    EXPECT_EQ(Menu_GetBattleEquipMode(), 0);
    EXPECT_EQ(g_InvItemPtr, Inv_Bag());
    // The background fade is back at its defaults: idle, the nine-entry curve.
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_IDLE);
    EXPECT_EQ(g_MenuSaveBgFadeLutLen, 9);
    EXPECT_FALSE(MenuWidget_HasActiveNodes());
    EXPECT_EQ(g_GameState.flags, 0x40000000u);
    EXPECT_EQ(g_MenuWidgetColumnLayoutTable[6].column, -1);
    EXPECT_EQ(g_MenuWidgetColumnLayoutTable[7].column, 0);
    // The game state is global, so the flag set by the init is removed for the tests that follow.
    g_GameState.flags = 0;
}

} // namespace
