// The name-entry screen: letters from the grid, deleting, the replaced last
// letter, two-byte letters, moving between the grid and the commands, and
// finishing the player's name.
#include "support/battle_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_name.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/saves/save.h"
#include "game/render/dialogue.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <vq/save_file.h>

#include <cstring>

#include <string>
#include <vector>

namespace
{

using namespace menutest;

// Distinct ids for the four menu sounds, so that Played can tell which one was queued. The fixture
// hands them to SoundPackScope in this order.
constexpr int kConfirmSound = 1100, kCancelSound = 1101, kMoveSound = 1102, kErrorSound = 1103;
constexpr int kHelpWindow = 19;
constexpr uint8_t A = 0x10, B = 0x11, C = 0x12, kSpace = 0x0F, kLead = 0xFB, kTrail = 0x41;
// The grid's page: three columns, four rows; cell 4 is a two-byte letter.
const std::vector<uint8_t> kPage = {A,    B,    C,    kSpace, kLead, kTrail, 0x13,
                                    0x14, 0x15, 0x16, 0x17,   0x18,  0x19,   0x1A};
// Cells count letters, not bytes: cell 3 is byte 3 of kPage, while cell 4 takes bytes 4 and 5
// (kLead, kTrail), so each later cell lies one byte further on than its number.
constexpr int kSpaceCell = 3, kTwoByteCell = 4;
const std::vector<uint8_t> kDefaultName = {0x14, 0x29, 0x24}; // "EZU"

// Copies the name being edited, as raw bytes up to the 0xFF that ends it. A null cursor gives an
// empty name. The limit of 16 bytes has room for eight letters of two bytes each.
std::vector<uint8_t> Name()
{
    std::vector<uint8_t> out;
    for (const uint8_t *p = Save_GetMetadataCursor(); p && *p != 0xFF && out.size() < 16; ++p)
        out.push_back(*p);
    return out;
}

// Copies the stored name of the character, which is a different place from the edit buffer that
// Name reads. kCharacterName is counted from the same origin as kRuntimeState, so the difference
// is the offset inside g_SaveRuntimeState.
std::vector<uint8_t> PlayerName()
{
    std::vector<uint8_t> out;
    const uint8_t *p = g_SaveRuntimeState + (vq::save::kCharacterName - vq::save::kRuntimeState);
    for (; *p != 0xFF && out.size() < 13; ++p)
        out.push_back(*p);
    return out;
}

// Each test starts with the screen open, the focus on the grid, input armed and the sound queue
// empty. Tests then press buttons through Press and Frame, and read the outcome from the widget
// nodes, the name buffers and the queued sounds.
class NameScreen : public ::testing::Test
{
  protected:
    Buffers buffers_;
    battletest::SoundPackScope sounds_{kConfirmSound, kCancelSound, kMoveSound, kErrorSound};
    uint8_t *pack_ = nullptr;

    void SetUp() override
    {
        // Every text gets one letter so that none is empty. Text 30 then becomes the default name
        // and MENU_NAME_LETTER_PAGE the letters of the grid, which is what ties cell numbers to
        // the constants above.
        std::vector<std::vector<uint8_t>> texts(118, std::vector<uint8_t>{0x10});
        texts[30] = kDefaultName;
        texts[MENU_NAME_LETTER_PAGE] = kPage;
        LoadTexts(texts, {});
        // The sound pack is kept across ResetMenus and put back after it, so the sounds of sounds_
        // stay in use whatever the reset does to the field.
        pack_ = g_GameState.common_sound_pack;
        ResetMenus();
        g_GameState.common_sound_pack = pack_;
        SetNameEntryLayout(); // a grid of three columns and four rows
        SetWindow(kHelpWindow, {8, 196, 304, 36});
        g_GameState.flags = 0;
        std::memset(g_TextboxNameGlyphs, 0, sizeof g_TextboxNameGlyphs);
        // The texts, the grid layout and the help window are in place before the screen is opened.
        Menu_OpenSaveLoadEntryPoint(0);
        Frame(0); // input starts once no button is held
        // Drops whatever opening the screen queued, so that Played counts only what a test causes.
        g_OrvoMessageQueueCount = 0;
    }
    void TearDown() override
    {
        ResetMenus();
        g_GameState.flags = 0;
    }
    int Played(int id) const { return sounds_.Played(id); }
    static void Quiet() { g_OrvoMessageQueueCount = 0; }
    // Looks the node up afresh on each call. The result is not checked here, and callers read its
    // fields directly, so use it on a list only while the screen is open.
    static MenuWidgetNode *List(int id)
    {
        return static_cast<MenuWidgetNode *>(
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
    }
    // Moves the grid's cursor to `cell` directly and confirms it.
    static int32_t Type(int cell)
    {
        MenuWidgetNode *grid = List(MENU_NAME_GRID_ID);
        // Turns a cell into its place in three columns: cell 4 gives column 1 and row 1. Writing
        // the cursor directly avoids a run of pad presses, but needs the focus to be on the grid
        // already.
        grid->list.cursor_column = cell % 3;
        grid->list.cursor_row = cell / 3;
        Quiet(); // no sound driver runs: keep the queue from filling
        const int32_t r = Press({kPadConfirm});
        // A result other than 0 is passed on at once. Otherwise a frame without buttons runs and
        // its result counts, so an end that comes one frame after the press is still seen.
        return r ? r : Frame(0);
    }
    // Deletes letter by letter until nothing is left. The loop ends only when the name is empty,
    // so the focus must be where cancel deletes, as it does on the grid.
    static void Clear()
    {
        while (!Name().empty()) {
            Quiet();
            Press({kPadCancel});
        }
    }
};

TEST_F(NameScreen, OpensOnTheGridWithTheDefaultNameAndNoPause)
{
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_NAME_GRID_ID));
    EXPECT_EQ(Name(), kDefaultName);
    // A cursor column of -1 marks a list that does not have the focus. The tests below rely on the
    // same mark when the focus moves.
    EXPECT_EQ(List(MENU_NAME_FINISH_LIST_ID)->list.cursor_column, -1);
    EXPECT_NE(g_GameState.flags & GAME_FLAG_DIALOGUE_HOLD, 0u);
    EXPECT_NE(MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, kHelpWindow), nullptr);
    Menu_OpenSaveLoadEntryPoint(0);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_NAME_GRID_ID)) << "opens only once";
}

TEST_F(NameScreen, LettersAppendDeleteAndReplaceTheEighth)
{
    struct Case {
        const char *name;
        std::vector<int> cells; // typed after clearing the name
        int deletes;
        std::vector<uint8_t> expected;
    };
    // The limit is eight letters. With nine typed, eight A and then B, the last A gives way and
    // the length stays at eight. The two-byte cases compare bytes: cells 4 and 0 give FB 41 10,
    // and one cancel after cells 0 and 4 removes both FB and 41.
    const Case cases[] = {
        {"three letters", {0, 1, 2}, 0, {A, B, C}},
        {"a ninth letter replaces the eighth",
         {0, 0, 0, 0, 0, 0, 0, 0, 1},
         0,
         {A, A, A, A, A, A, A, B}},
        {"a two-byte letter counts once", {kTwoByteCell, 0}, 0, {kLead, kTrail, A}},
        {"a two-byte letter is deleted whole", {0, kTwoByteCell}, 1, {A}},
        {"cancel deletes the last letter", {0, 1, 2}, 2, {A}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is not reopened between cases, so the name left by the previous one has to go
        // first.
        Clear();
        for (int cell : c.cells)
            EXPECT_EQ(Type(cell), 0) << "typing never ends the menu";
        for (int i = 0; i < c.deletes; ++i)
            Press({kPadCancel});
        EXPECT_EQ(Name(), c.expected);
    }
}

TEST_F(NameScreen, DeletingFromAnEmptyNamePlaysTheErrorSound)
{
    Clear();
    // The order of the routes matters: the cancel route needs the focus on the grid, and the
    // confirm route moves it to the command list and leaves it there.
    for (const auto &route : {std::vector<uint32_t>{kPadCancel},   // on the grid
                              std::vector<uint32_t>{kPadConfirm}}) // list 24's delete
    {
        if (route[0] == kPadConfirm) {
            // Grid row 0 is the one from which Left reaches the delete command; row 1 would lead
            // to the default-name command.
            List(MENU_NAME_GRID_ID)->list.cursor_row = 0;
            Press({kPadLeft});
            ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_NAME_EDIT_LIST_ID));
        }
        Quiet();
        Press({route[0]});
        Frame(0);
        EXPECT_EQ(Played(kErrorSound), 1);
        EXPECT_EQ(Played(kCancelSound), 0);
        EXPECT_TRUE(Name().empty());
        EXPECT_EQ(Menu_GetCommandResult(), 0);
    }
}

TEST_F(NameScreen, LeftFromTheGridReachesTheCommandsByRow)
{
    struct Case {
        int row;
        int list, list_row;
    };
    const Case cases[] = {{0, MENU_NAME_EDIT_LIST_ID, 0},
                          {1, MENU_NAME_EDIT_LIST_ID, 1},
                          {2, MENU_NAME_FINISH_LIST_ID, 0},
                          {3, MENU_NAME_FINISH_LIST_ID, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("grid row " + std::to_string(c.row));
        MenuWidgetNode *grid = List(MENU_NAME_GRID_ID);
        // Only the row is set. The Right that ends each case puts the column back to 0, and from
        // there Left leaves the grid.
        grid->list.cursor_row = c.row;
        Quiet();
        Press({kPadLeft});
        EXPECT_EQ(grid->list.cursor_column, -1);
        MenuWidgetNode *list = List(c.list);
        EXPECT_EQ(MenuWidget_GetCurrentNode(), list);
        EXPECT_EQ(list->list.cursor_column, 0);
        EXPECT_EQ(list->list.cursor_row, c.list_row);
        EXPECT_EQ(Played(kMoveSound), 1);
        // Right returns to the grid: the command row, or 2 from finish,
        // except that a grid row of 3 stays.
        Press({kPadRight});
        EXPECT_EQ(MenuWidget_GetCurrentNode(), grid);
        EXPECT_EQ(list->list.cursor_column, -1);
        EXPECT_EQ(grid->list.cursor_column, 0);
        EXPECT_EQ(grid->list.cursor_row, c.row);
    }
}

// List 24 is the edit list and list 25 the finish list, and Up and Down treat them as one ring.
// Each switch takes the column mark from the list that is left, and the entry row depends on the
// direction: Up enters at the last row, Down at row 0.
TEST_F(NameScreen, UpAndDownSwitchBetweenTheCommandLists)
{
    Press({kPadLeft}); // grid row 0 -> list 24 row 0
    MenuWidgetNode *edit = List(MENU_NAME_EDIT_LIST_ID), *finish = List(MENU_NAME_FINISH_LIST_ID);
    Press({kPadUp}); // at list 24's top: to list 25's last row
    EXPECT_EQ(MenuWidget_GetCurrentNode(), finish);
    EXPECT_EQ(edit->list.cursor_column, -1);
    Press({kPadUp}); // to list 24's last row
    EXPECT_EQ(MenuWidget_GetCurrentNode(), edit);
    EXPECT_EQ(edit->list.cursor_row, 1);
    Press({kPadDown}); // past list 24's end: list 25 row 0
    EXPECT_EQ(MenuWidget_GetCurrentNode(), finish);
    EXPECT_EQ(finish->list.cursor_row, 0);
}

TEST_F(NameScreen, DefaultCommandRestoresTheDefaultName)
{
    Clear();
    // A single A differs from the default name, so the check at the end cannot pass on an
    // unchanged buffer. It also leaves the grid on row 0, from where Left and Down reach row 1 of
    // the edit list.
    Type(0);
    Press({kPadLeft, kPadDown}); // list 24 row 1
    ASSERT_EQ(List(MENU_NAME_EDIT_LIST_ID)->list.cursor_row, 1);
    Press({kPadConfirm});
    Frame(0);
    EXPECT_EQ(Name(), kDefaultName);
}

TEST_F(NameScreen, OnlyANameWithALetterOtherThanSpaceCanBeFinished)
{
    struct Case {
        const char *name;
        std::vector<int> cells;
        bool finishes;
    };
    // The case that finishes has to be last: it closes the menu, and the loop stops there because
    // no grid is left to type on.
    const Case cases[] = {
        {"empty", {}, false},
        {"spaces only", {kSpaceCell, kSpaceCell}, false},
        {"a space and a letter", {kSpaceCell, 2}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (int cell : c.cells)
            Type(cell);
        Press({kPadStart}); // grid -> finish
        ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_NAME_FINISH_LIST_ID));
        Quiet();
        // The result may come with the press or on the frame after it, so both are looked at.
        // Finishing gives -1, while a refused name gives 0 and one error sound.
        int32_t r = Press({kPadConfirm});
        if (!r) r = Frame(0);
        EXPECT_EQ(r, c.finishes ? -1 : 0);
        EXPECT_EQ(Played(kErrorSound), c.finishes ? 0 : 1);
        if (c.finishes) break; // the menu is gone
        // After a refusal the focus is still on the finish list. Right takes it back to the grid,
        // where the next Clear and Type need it.
        Press({kPadRight});
    }
}

TEST_F(NameScreen, FinishingThePlayersNameUpdatesTheDialogueName)
{
    Clear();
    Type(0);
    Type(kTwoByteCell);
    Type(1);
    Press({kPadStart});
    // Typing is left out of the count, so the one confirm sound expected below belongs to
    // finishing.
    Quiet();
    int32_t r = Press({kPadStart}); // Start on finish finishes too
    if (!r) r = Frame(0);
    EXPECT_EQ(r, -1);
    const std::vector<uint8_t> typed = {A, kLead, kTrail, B};
    EXPECT_EQ(PlayerName(), typed);
    EXPECT_EQ(std::vector<uint8_t>(g_TextboxNameGlyphs, g_TextboxNameGlyphs + 4), typed);
    EXPECT_EQ(g_TextboxNameGlyphs[4], 0xFF);
    // The byte after the name's room holds its length in bytes, not letters: A, the two-byte
    // letter and B are three letters but give 4. The 0xFF before it closes the same four bytes.
    EXPECT_EQ(g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES], 4);
    // The flag that opening the screen sets is taken back once the name is finished.
    EXPECT_EQ(g_GameState.flags & GAME_FLAG_DIALOGUE_HOLD, 0u);
    EXPECT_EQ(Played(kConfirmSound), 1);
    EXPECT_FALSE(MenuWidget_HasActiveNodes());
}

} // namespace
