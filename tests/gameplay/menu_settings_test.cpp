// The settings menu: the colour channels and their limits, the picture
// position and its limits, cancel putting the old values back, and the
// sound output choice.
#include "support/battle_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_settings.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/frame.h"
#include "game/sound/orvo_queue.h"

#include <gtest/gtest.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include <string>
#include <vector>

namespace
{

using namespace menutest;

constexpr int kConfirmSound = 1100, kCancelSound = 1101, kMoveSound = 1102;
constexpr int kRed = 0, kGreen = 1, kBlue = 2;
constexpr int kColourRow = 2, kPositionRow = 3;
constexpr uint8_t kChannelLetter = 0x30; // menu texts 53..55 name the channels

uint32_t StoredColour()
{
    // kMenuTint and kRuntimeState are both offsets in the save, so their difference is the tint's
    // place inside the runtime block at g_SaveRuntimeState.
    return vq::ReadU32(g_SaveRuntimeState + (vq::save::kMenuTint - vq::save::kRuntimeState));
}

// Drives the settings screen with pad words through Press and Frame. The colour editor takes the
// value to restore when it opens, not when the settings list does, so a test may set the colour
// after Open but must do so before OpenRow.
class Settings : public ::testing::Test
{
  protected:
    Buffers buffers_;
    battletest::SoundPackScope sounds_{kConfirmSound, kCancelSound, kMoveSound};

    void SetUp() override
    {
        std::vector<std::vector<uint8_t>> texts(60, std::vector<uint8_t>{0x10});
        for (int c = 0; c < 3; ++c)
            texts[size_t(53 + c)] = {uint8_t(kChannelLetter + c)};
        LoadTexts(texts, {});
        pack_ = g_GameState.common_sound_pack;
        Reset();
        SetWindow(MENU_SETTINGS_ID, {100, 40, 120, 80});
        SetGrid(MENU_SETTINGS_ID, {4, 4, 1, 4, 4, 100, 16, 0});
        SetWindow(MENU_SOUND_OUTPUT_ID, {120, 60, 80, 40});
        SetGrid(MENU_SOUND_OUTPUT_ID, {4, 4, 1, 2, 2, 70, 16, 0});
        // The channels side by side: Up and Down pass to the window.
        SetWindow(MENU_COLOUR_ID, {60, 60, 184, 40});
        SetGrid(MENU_COLOUR_ID, {4, 14, 3, 1, 1, 32, 16, MENU_LIST_PASS_UP | MENU_LIST_PASS_DOWN});
        SetGrid(MENU_COLOUR_OPTIONS_ID, {104, 4, 1, 2, 2, 76, 16, 0});
        SetWindow(MENU_POSITION_ID, {130, 100, 60, 40});
        Draw_BlendColor(0x404040);
        Draw_SetBaseY(8);
        Menu_SetActionSubmenuSelection(1);
        // 0 is no colour the editor can make, as its channels stay at 32 or above. Reading back 0
        // therefore proves that nothing was stored.
        vq::WriteU32(g_SaveRuntimeState + (vq::save::kMenuTint - vq::save::kRuntimeState), 0);
        Open();
    }
    void TearDown() override
    {
        Reset();
        Draw_BlendColor(0x404040);
        Draw_SetBaseY(8);
    }
    uint8_t *pack_ = nullptr;

    int Played(int id) const { return sounds_.Played(id); }
    // An empty menu layer that keeps the test's sound pack.
    void Reset()
    {
        ResetMenus();
        g_GameState.common_sound_pack = pack_;
    }
    // Empties the message queue by its count alone. Call it right before the press under test,
    // because the moves and confirms that lead there queue sounds too and Played would count them.
    static void Quiet() { g_OrvoMessageQueueCount = 0; }
    static MenuWidgetNode *List(int id)
    {
        return static_cast<MenuWidgetNode *>(
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
    }
    static bool HasWindow(int id)
    {
        return MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id) != nullptr;
    }
    // Opens the settings list; input starts once no button is held.
    static void Open()
    {
        Menu_CreateMainMenuView(nullptr);
        Frame(0);
    }
    // Opens the editor of settings row `row` (the confirm arrives on release).
    static void OpenRow(int row)
    {
        // Counts the Downs from row 0, so the list must be freshly opened. Row 0 is the sound
        // output, row 2 the colour and row 3 the position.
        for (int i = 0; i < row; ++i)
            Press({kPadDown});
        Press({kPadConfirm});
        Frame(0);
    }
    // Selects channel `c` of the colour editor.
    static void Channel(int c)
    {
        MenuWidgetNode *channels = List(MENU_COLOUR_ID);
        ASSERT_NE(channels, nullptr);
        // Moves right only, so `c` must not lie left of the cursor, which starts on red, and must
        // be one of the grid's columns 0 to 2.
        while (channels->list.cursor_column < c)
            Press({kPadRight});
    }
    // The number shown for channel `c`: the letters after its name are its
    // three digits.
    static int Shown(int c) { return ((int(Draw_GetBlendColor() >> (8 * c)) & 0xFE) - 32) / 2; }
};

TEST_F(Settings, ChannelsStayWithinTheirLimits)
{
    struct Case {
        const char *name;
        uint32_t start;
        int channel;
        uint32_t pad;
        uint32_t expected;
        int shown;
    };
    // A press moves a channel by 2, 64 to 66 in the third case, within 32 to 232. The starts 231
    // and 33 are closer to the limit than a whole step and must land on it, neither passing it nor
    // staying put.
    const Case cases[] = {
        {"red up at 232 stays", 0x4040E8, kRed, kPadUp, 0x4040E8, 100},
        {"green down at 32 stays", 0x402040, kGreen, kPadDown, 0x402040, 0},
        {"blue up from the default", 0x404040, kBlue, kPadUp, 0x424040, 17},
        {"red up from 231 reaches 232", 0x4040E7, kRed, kPadUp, 0x4040E8, 100},
        {"green down from 33 reaches 32", 0x402140, kGreen, kPadDown, 0x402040, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Draw_BlendColor(c.start);
        Open();
        OpenRow(kColourRow);
        ASSERT_TRUE(HasWindow(MENU_COLOUR_ID));
        Channel(c.channel);
        Quiet();
        Press({c.pad});
        EXPECT_EQ(Draw_GetBlendColor() & 0xFFFFFF, c.expected);
        EXPECT_EQ(Shown(c.channel), c.shown);
        EXPECT_EQ(Played(kMoveSound), 1) << "the move sound plays at the limit too";
    }
}

TEST_F(Settings, TheDefaultColourShowsSixteenOnEveryChannelAndIsStored)
{
    // Shows as 64, 32 and 48 for red, green and blue, so no channel starts at the 16 that the
    // default must bring.
    Draw_BlendColor(0x8060A0);
    OpenRow(kColourRow);
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(Shown(c), 16);
    Press({kPadRight, kPadRight, kPadRight}); // past blue to the options
    ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_COLOUR_OPTIONS_ID));
    Press({kPadDown, kPadConfirm}); // "default"
    Frame(0);
    EXPECT_FALSE(HasWindow(MENU_COLOUR_ID));
    EXPECT_EQ(Draw_GetBlendColor() & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(StoredColour(), 0x404040u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Shown(c), 16) << "channel " << c;
}

TEST_F(Settings, ConfirmOnTheChannelsMovesToTheOptionsThenStoresTheColour)
{
    OpenRow(kColourRow);
    Press({kPadUp, kPadUp});
    Press({kPadConfirm});
    Frame(0);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_COLOUR_OPTIONS_ID));
    EXPECT_EQ(List(MENU_COLOUR_ID)->list.cursor_column, -1) << "the channels lose their cursor";
    EXPECT_EQ(StoredColour(), 0u) << "nothing stored yet";
    Press({kPadConfirm}); // "done"
    Frame(0);
    EXPECT_FALSE(HasWindow(MENU_COLOUR_ID));
    // Two Ups on red from 0x40 in steps of 2 give 0x44; green and blue keep 0x40.
    EXPECT_EQ(StoredColour(), 0x404044u);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_SETTINGS_ID));
}

TEST_F(Settings, CancelRestoresTheColourExactly)
{
    // The channels 0x21, 0x77 and 0x3B are odd, and the shown number drops the lowest bit: red 33
    // shows as 0, just as 32 does. Putting the colour back from the shown numbers would miss, so
    // this start demands that the whole value was kept.
    Draw_BlendColor(0x3B7721);
    OpenRow(kColourRow);
    Press({kPadUp, kPadUp, kPadUp, kPadRight, kPadDown, kPadDown, kPadUp, kPadRight, kPadUp});
    Press({kPadLeft, kPadLeft, kPadDown});
    // If the presses had cancelled each other out, the check after cancel would pass without any
    // restoring.
    ASSERT_NE(Draw_GetBlendColor() & 0xFFFFFF, 0x3B7721u);
    Quiet();
    Press({kPadCancel});
    EXPECT_FALSE(HasWindow(MENU_COLOUR_ID));
    EXPECT_EQ(Draw_GetBlendColor() & 0xFFFFFF, 0x3B7721u);
    EXPECT_EQ(StoredColour(), 0u) << "only confirm stores the colour";
    EXPECT_EQ(Played(kCancelSound), 1);
}

TEST_F(Settings, BaseYStaysWithinItsLimitsAndCancelRestoresIt)
{
    struct Case {
        const char *name;
        int start;
        uint32_t pad;
        int presses, expected;
    };
    // The base moves by 1 a press and stays within 0 to 15. The last two cases press three times
    // from one step before the limit, so two presses are refused: 1 goes to 0 and stays, 14 goes
    // to 15 and stays.
    const Case cases[] = {
        {"up moves the picture up", 8, kPadUp, 3, 5},
        {"down moves it down", 8, kPadDown, 2, 10},
        {"up at 0 stays", 1, kPadUp, 3, 0},
        {"down at 15 stays", 14, kPadDown, 3, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Draw_SetBaseY(c.start);
        Open();
        OpenRow(kPositionRow);
        // The position editor is checked as a window, not a list: the window itself is the current
        // node and takes the pad.
        ASSERT_EQ(MenuWidget_GetCurrentNode(),
                  MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_POSITION_ID));
        Quiet();
        for (int i = 0; i < c.presses; ++i)
            Press({c.pad});
        EXPECT_EQ(Draw_GetBaseY(), c.expected);
        EXPECT_EQ(Played(kMoveSound), c.presses) << "every press sounds, refused or not";
        Press({kPadCancel});
        EXPECT_FALSE(HasWindow(MENU_POSITION_ID));
        EXPECT_EQ(Draw_GetBaseY(), c.start) << "cancel puts the base back";
    }
    // Confirm keeps the new position.
    Reset();
    Draw_SetBaseY(8);
    Open();
    OpenRow(kPositionRow);
    Press({kPadDown, kPadConfirm});
    Frame(0);
    EXPECT_FALSE(HasWindow(MENU_POSITION_ID));
    EXPECT_EQ(Draw_GetBaseY(), 9);
}

TEST_F(Settings, TheOutputChoiceSendsTheMonoOrStereoCommand)
{
    struct Case {
        const char *name;
        int row;
        uint32_t command;
    };
    const Case cases[] = {{"mono", 0, 0x81}, {"stereo", 1, 0x80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Starts from the other choice, so the check on the selection fails if the confirm changes
        // nothing.
        Menu_SetActionSubmenuSelection(1 - c.row);
        Open();
        OpenRow(0);
        ASSERT_TRUE(HasWindow(MENU_SOUND_OUTPUT_ID));
        MenuWidgetNode *list = List(MENU_SOUND_OUTPUT_ID);
        // Places the cursor directly, which keeps the case independent of the row the list opens
        // on.
        list->list.cursor_row = c.row;
        Quiet();
        Press({kPadConfirm});
        Frame(0);
        EXPECT_FALSE(HasWindow(MENU_SOUND_OUTPUT_ID));
        EXPECT_EQ(Menu_GetActionSubmenuSelection(), c.row);
        // The confirm sound goes through the same queue, so messages are picked by the low byte of
        // their command id instead of being counted as a whole.
        int sent = 0;
        for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
            if ((g_OrvoMessageQueue[i].command_id & 0xFF) == c.command) ++sent;
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(Played(kConfirmSound), 1);
    }
    // Cancel keeps the choice and sends nothing.
    Reset();
    Menu_SetActionSubmenuSelection(1);
    Open();
    OpenRow(0);
    Press({kPadDown});
    Quiet();
    Press({kPadCancel});
    EXPECT_FALSE(HasWindow(MENU_SOUND_OUTPUT_ID));
    EXPECT_EQ(Menu_GetActionSubmenuSelection(), 1);
    EXPECT_EQ(Played(kCancelSound), 1);
    // Masking out the lowest bit catches 0x80 and 0x81, stereo and mono, in one check.
    for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
        EXPECT_NE(g_OrvoMessageQueue[i].command_id & 0xFE, 0x80u) << "no output command";
}

} // namespace
