// Dialogue boxes: what a frame links for each box (letters, band, choice
// cursor) and how the boxes move through their pages with the confirm
// button. Blocks are written here byte by byte; letters are dialogue cells
// ('A' 16, 'B' 17, 'C' 18, 'D' 19, space 15), 12 pixels apart from (20, 174).
#include "game/render/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/render/text_encoding.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "lumo/libgpu.h"
#include "support/text_fixture.h"

namespace
{

enum : uint8_t { A = 16, B = 17, C = 18, D = 19, SPACE = 15 };
constexpr uint32_t kConfirm = 0x100;

struct Letter {
    int x, y, u, v;
    uint32_t colour;
    int page = 0, clut = 0; // texture-page bits of its blend mode packet, CLUT word
};

// One drawn frame: the letters in drawing order, the band and cursor links.
struct Drawn {
    std::vector<Letter> letters;
    int bands = 0;
    int cursors = 0;
    int cursor_x = 0, cursor_y = 0;
    int cursor_u = 0, cursor_v = 0, cursor_page = 0, cursor_clut = 0;
};

// The texture-page bits (colour mode, blend, page) of a packet pair.
int PageBits(const TextboxSprtPair &pair)
{
    return int(pair.mode.code[0] & 0x1FF);
}

class Dialogue : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static const int s_library = ResetGraph(0); // the ordering-table clear needs it
        (void)s_library;
        vqtest::StartFakeLanguage();
        Boot_SetWorkAreas();
        g_ActiveDrawSlot = 0;
        g_FieldPadPressed = 0;
        g_ScriptCollisionFlag = 0;
        Render_SetDialogueFontImage(320, 0, 320, 252);
    }
    void TearDown() override
    {
        g_FieldPadPressed = 0;
        Render_SetupFogLayer(nullptr);
    }
    // Puts `block` at the end of the room pack, where a scan past it would
    // leave the pack, and starts a scene on it.
    void Scene(const std::vector<uint8_t> &block)
    {
        uint8_t *pack = g_GameState.work_areas.room_pack;
        std::memset(pack, 0, WORK_ROOM_PACK);
        uint8_t *at = pack + WORK_ROOM_PACK - block.size();
        std::memcpy(at, block.data(), block.size());
        Render_SetupFogLayer(at);
    }
    // One frame with `pressed` newly down.
    Drawn Frame(uint32_t pressed = 0)
    {
        PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot];
        ClearOTagR(table, WORK_OT_ENTRIES);
        g_FieldPadPressed = pressed;
        Menu_DrawTextboxEntries();
        g_FieldPadPressed = 0;
        Drawn d;
        const int slot = g_ActiveDrawSlot;
        for (auto *p = reinterpret_cast<PrimTag *>(table[1].next); p != &table[0];
             p = reinterpret_cast<PrimTag *>(p->next)) {
            auto *pair = reinterpret_cast<TextboxSprtPair *>(p);
            if (pair == &g_TextboxChoiceCursor[slot]) {
                ++d.cursors;
                d.cursor_x = pair->sprt.x0;
                d.cursor_y = pair->sprt.y0;
                d.cursor_u = pair->sprt.u0;
                d.cursor_v = pair->sprt.v0;
                d.cursor_page = PageBits(*pair);
                d.cursor_clut = pair->sprt.clut;
                continue;
            }
            const Sprt &s = pair->sprt;
            d.letters.push_back({s.x0, s.y0, s.u0, s.v0,
                                 uint32_t(s.r0) << 16 | uint32_t(s.g0) << 8 | s.b0, PageBits(*pair),
                                 s.clut});
        }
        // Linked at the head: the chain holds the last letter first.
        std::reverse(d.letters.begin(), d.letters.end());
        for (auto *p = reinterpret_cast<PrimTag *>(table[2].next); p != &table[1];
             p = reinterpret_cast<PrimTag *>(p->next))
            d.bands += p == &g_TextboxFogTilePackets[slot].mode.tag;
        return d;
    }
};

// A block holding one page (page 1) with `text`, ended by 0xFF.
std::vector<uint8_t> Page1(std::vector<uint8_t> text)
{
    text.insert(text.begin(), {0xFF, 0xFE, 1});
    text.push_back(0xFF);
    return text;
}

std::vector<int> Us(const Drawn &d)
{
    std::vector<int> u;
    for (const Letter &l : d.letters)
        u.push_back(l.u);
    return u;
}

TEST_F(Dialogue, TheBandFollowsMovementAndIsLinkedOncePerFrame)
{
    struct Case {
        const char *name;
        bool movement;
        bool collision;
        int style;
        int boxes;
        int bands;
    } cases[] = {
        {"bottom box while movement is disabled", false, false, 0, 1, 0},
        {"bottom box while the player may move", true, false, 0, 1, 1},
        {"two such boxes", true, false, 0, 2, 1},
        {"highlighted box never", true, false, 3, 1, 0},
        {"collision flag without a box", false, true, 0, 0, 1},
        {"collision flag and a free box", true, true, 0, 2, 1},
    };
    for (const Case &c : cases) {
        Scene(Page1({A, B}));
        g_ScriptCollisionFlag = c.collision;
        if (c.movement)
            Script_EnableMovement();
        else
            Script_DisableMovement();
        for (int i = 0; i < c.boxes; ++i)
            Render_SetupColorTable(1, c.style, nullptr);
        const Drawn d = Frame();
        EXPECT_EQ(d.bands, c.bands) << c.name;
        EXPECT_EQ(int(d.letters.size()), 2 * c.boxes) << c.name;
        EXPECT_EQ(g_TextboxDrawnThisFrame, c.boxes ? 1 : 0) << c.name;
    }
}

// A menu opened over a dialogue covers it: while it is up nothing of the
// dialogue is drawn (not its letters, nor the band of a free box or of the
// collision flag) and its confirm presses stay the menu's; once it closes
// the dialogue goes on where it was.
TEST_F(Dialogue, AFieldMenuHoldsTheDialogueBehindIt)
{
    const uint32_t block = g_GameStateBlock;
    for (const bool collision : {false, true}) {
        Scene(Page1({A, B, 0xF8, C, D}));
        Script_EnableMovement();
        Render_SetupColorTable(1, 0, nullptr);
        g_ScriptCollisionFlag = collision;
        EXPECT_EQ(Us(Frame()), (std::vector<int>{192, 204})) << collision;
        g_GameStateBlock = block | STATE_FIELD_MENU;
        for (const uint32_t pressed : {kConfirm, 0u, kConfirm}) {
            const Drawn d = Frame(pressed);
            EXPECT_TRUE(d.letters.empty()) << collision;
            EXPECT_EQ(d.bands, 0) << collision;
            EXPECT_EQ(g_TextboxDrawnThisFrame, 0) << collision;
        }
        EXPECT_EQ(Draw_GetTextboxPageState(1), 2) << collision;
        g_GameStateBlock = block;
        const Drawn back = Frame();
        EXPECT_EQ(Us(back), (std::vector<int>{192, 204})) << "still the first page: " << collision;
        EXPECT_EQ(back.bands, 1) << collision;
        Frame(kConfirm);
        EXPECT_EQ(Us(Frame()), (std::vector<int>{216, 228})) << collision;
    }
}

TEST_F(Dialogue, APageBreakThenTheEndTakeTwoConfirmPresses)
{
    Scene(Page1({A, B, 0xF8, C, D}));
    Render_SetupColorTable(1, 0, nullptr);
    struct Step {
        const char *name;
        uint32_t pressed;
        std::vector<int> us; // u of the letters drawn: cell x 12
        int state;
    } steps[] = {
        {"first frame, press ignored before it shows", kConfirm, {192, 204}, 2},
        {"waits at the break", 0, {192, 204}, 2},
        {"press: this frame still shows the first part", kConfirm, {192, 204}, 2},
        {"the second part", 0, {216, 228}, 2},
        {"waits at the end", 0, {216, 228}, 2},
        {"press at the end closes", kConfirm, {216, 228}, 0},
        {"closed: nothing", 0, {}, 0},
    };
    for (const Step &s : steps) {
        const Drawn d = Frame(s.pressed);
        EXPECT_EQ(Us(d), s.us) << s.name;
        EXPECT_EQ(Draw_GetTextboxPageState(1), s.state) << s.name;
    }
    // Both parts start at the fixed place of a bottom box.
    Scene(Page1({A, B, 0xF8, C, D}));
    Render_SetupColorTable(1, 0, nullptr);
    Frame();
    Frame(kConfirm);
    const Drawn d = Frame();
    ASSERT_EQ(d.letters.size(), 2u);
    EXPECT_EQ(d.letters[0].x, 20);
    EXPECT_EQ(d.letters[0].y, 174);
    EXPECT_EQ(d.letters[1].x, 27); // A advances 7
    EXPECT_EQ(d.letters[0].colour, 0x808080u);
}

TEST_F(Dialogue, ATimedPauseShowsTheTextBeforeItForItsFrames)
{
    Scene(Page1({A, 0xFB, 7, 30, B}));
    Render_SetupColorTable(1, 0, nullptr);
    for (int frame = 1; frame <= 30; ++frame)
        ASSERT_EQ(Us(Frame()), (std::vector<int>{192})) << "frame " << frame;
    EXPECT_EQ(Us(Frame()), (std::vector<int>{192, 204})) << "frame 31";
    EXPECT_EQ(Us(Frame()), (std::vector<int>{192, 204})) << "frame 32";
    EXPECT_EQ(g_TextboxEntries[0].flags & 0xFF, 30u) << "the pause length is kept";
}

TEST_F(Dialogue, AWaitMarkerHoldsUntilConfirmed)
{
    Scene(Page1({A, 0xFB, 6, B}));
    Render_SetupColorTable(1, 0, nullptr);
    EXPECT_EQ(Us(Frame()), (std::vector<int>{192}));
    EXPECT_EQ(Us(Frame(kConfirm)), (std::vector<int>{192}));
    EXPECT_EQ(Us(Frame()), (std::vector<int>{192, 204}));
    EXPECT_EQ(Draw_GetTextboxPageState(1), 2);
}

TEST_F(Dialogue, AChoiceStaysInItsBoundsAndIsStoredWhenConfirmed)
{
    Scene(Page1({A, 0xFB, 9, 3}));
    Render_SetupColorTable(1, 0, nullptr);
    EXPECT_EQ(Menu_GetEquipSlotIndex(), 255);
    struct Step {
        const char *name;
        uint32_t pressed;
        int cursor;
        int result;
    } steps[] = {
        {"shown", 0, 0, 255},
        {"up at the top keeps 0", GAME_BUTTON_UP, 0, 255},
        {"down", GAME_BUTTON_DOWN, 1, 255},
        {"down to the last", GAME_BUTTON_DOWN, 2, 255},
        {"down at the last keeps 2", GAME_BUTTON_DOWN, 2, 255},
        {"confirm stores it", kConfirm, 2, 2},
    };
    for (const Step &s : steps) {
        const Drawn d = Frame(s.pressed);
        EXPECT_EQ(d.cursors, 1) << s.name;
        // After "A" (7 wide): pen 27; one line of 12 per option.
        EXPECT_EQ(d.cursor_x, 27) << s.name;
        EXPECT_EQ(d.cursor_y, 174 + 12 * s.cursor) << s.name;
        EXPECT_EQ(Menu_GetEquipSlotIndex(), s.result) << s.name;
    }
    EXPECT_EQ(Draw_GetTextboxPageState(1), 0) << "the press also ended the page";
    EXPECT_EQ(Menu_GetEquipSlotIndex(), 2) << "the choice outlives its box";
    EXPECT_EQ(g_TextboxEntries[0].flags & (TEXTBOX_CHOICE | TEXTBOX_CHOICE_COUNT),
              TEXTBOX_CHOICE | (3u << 22));
    Render_SetupColorTable(2, 0, nullptr);
    EXPECT_EQ(Menu_GetEquipSlotIndex(), 255) << "a new box forgets the choice";
}

TEST_F(Dialogue, ButtonIconsAndTheCursorAreCutFromTheSecondInterfaceImage)
{
    // The font at (320, 0) with its CLUT at (320, 252): 4-bit, blend 1, page
    // 5 is 0x25; CLUT word 252 * 64 + 320 / 16. The second image starts at
    // (400, 240) with its CLUT at (384, 252): page 6 (0x26), CLUT word
    // 252 * 64 + 24, rows from v 240.
    constexpr int kFontPage = 0x25, kFontClut = 16148, kIconPage = 0x26, kIconClut = 16152;
    Scene(Page1({A, 0xFC, 0, 0xFB, 1, 0xFB, 9, 2}));
    Render_SetupColorTable(1, 0, nullptr);
    const Drawn d = Frame();
    ASSERT_EQ(d.letters.size(), 3u);
    struct Case {
        const char *name;
        int u, v, page, clut;
    } cases[] = {
        {"a letter of page 0", 16 % 21 * 12, 0, kFontPage, kFontClut},
        {"an extended glyph of page 1", 52 % 21 * 12, 52 / 21 * 12, kFontPage, kFontClut},
        {"button icon 1 of page 2", 64 + 12, 240, kIconPage, kIconClut},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(d.letters[i].u, c.u) << c.name;
        EXPECT_EQ(d.letters[i].v, c.v) << c.name;
        EXPECT_EQ(d.letters[i].page, c.page) << c.name;
        EXPECT_EQ(d.letters[i].clut, c.clut) << c.name;
    }
    ASSERT_EQ(d.cursors, 1);
    EXPECT_EQ(d.cursor_u, 112);
    EXPECT_EQ(d.cursor_v, 240);
    EXPECT_EQ(d.cursor_page, kIconPage);
    EXPECT_EQ(d.cursor_clut, kIconClut);
}

TEST_F(Dialogue, NumberSlotsShowTheirValuesInOrder)
{
    Scene(Page1({A, 0xFB, 8, B, 0xFB, 8}));
    const int16_t numbers[] = {1234, 5, -1};
    Render_SetupColorTable(1, 0, numbers);
    const uint8_t slot0[6] = {4, 3, 2, 1, 0, 4};
    EXPECT_EQ(std::memcmp(g_TextboxEntries[0].numbers[0], slot0, 6), 0);
    EXPECT_EQ(g_TextboxEntries[0].numbers[1][0], 5);
    EXPECT_EQ(g_TextboxEntries[0].numbers[1][5], 1);
    const Drawn d = Frame();
    // Digit n is cell n: u = 12 n.
    EXPECT_EQ(Us(d), (std::vector<int>{192, 12, 24, 36, 48, 204, 60}));
    // A advances 7, each digit 12, B 6.
    const int x[] = {20, 27, 39, 51, 63, 75, 81};
    ASSERT_EQ(d.letters.size(), 7u);
    for (size_t i = 0; i < d.letters.size(); ++i)
        EXPECT_EQ(d.letters[i].x, x[i]) << "letter " << i;
}

TEST_F(Dialogue, TheNarrowSpaceSettingReachesTheLetters)
{
    struct Case {
        const char *name;
        int flag;
        int b_x;
    } cases[] = {
        // A advances 7, the space 12.
        {"normal space", 0, 39},
        {"narrow space: 7 pixels less", 1, 32},
    };
    for (const Case &c : cases) {
        Menu_SetEquipSlotIndex(c.flag);
        EXPECT_EQ(g_TextboxKernGlyph0F, c.flag) << c.name;
        Scene(Page1({A, SPACE, B}));
        Render_SetupColorTable(1, 0, nullptr);
        const Drawn d = Frame();
        ASSERT_EQ(d.letters.size(), 3u) << c.name;
        EXPECT_EQ(d.letters[2].x, c.b_x) << c.name;
    }
    Menu_SetEquipSlotIndex(0);
}

TEST_F(Dialogue, BoxesOpenInOrderAndAMissingPageCloses)
{
    Scene({0xFF, 0xFE, 1, A, 0xFF, 0xFE, 2, B, 0xF9});
    for (int page : {1, 2, 7, 1})
        Render_SetupColorTable(page, 0, nullptr);
    Render_SetupColorTable(3, 0, nullptr); // all four busy: nothing
    EXPECT_EQ(Draw_GetTextboxPageState(3), 0);
    EXPECT_EQ(g_TextboxEntries[3].page, 1);
    const Drawn d = Frame();
    // Page 7 is not in the block: its box closes and draws nothing; page 2
    // ends with 0xF9 and closes on its first frame after drawing.
    EXPECT_EQ(Us(d), (std::vector<int>{192, 204, 192}));
    const int states[4] = {2, 0, 0, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_TextboxEntries[i].state, states[i]) << "box " << i;
    Draw_CloseTextboxPage(1);
    EXPECT_EQ(g_TextboxEntries[0].state, 0) << "the first box of the page";
    EXPECT_EQ(g_TextboxEntries[3].state, 2);
    Draw_ResetTextboxes();
    for (const TextboxEntry &box : g_TextboxEntries)
        EXPECT_EQ(box.state, 0);
}

TEST_F(Dialogue, StyledBoxesStartAtTheirRectangle)
{
    Scene(Page1({A, 0xF7, B}));
    Menu_SetTextCursorRect(40, 40, 200, 60);
    Render_SetupColorTable(1, 2, nullptr);
    Menu_SetHighlightColor(0, 10, 20, 30);
    Render_SetupColorTable(1, 3, nullptr);
    const Drawn d = Frame();
    ASSERT_EQ(d.letters.size(), 4u);
    // Style 2 at (rect x, rect y + 6), the new line 12 lower; style 3 at the
    // bottom place in the highlight colour.
    EXPECT_EQ(d.letters[0].x, 40);
    EXPECT_EQ(d.letters[0].y, 46);
    EXPECT_EQ(d.letters[1].x, 40);
    EXPECT_EQ(d.letters[1].y, 58);
    EXPECT_EQ(d.letters[2].y, 174);
    EXPECT_EQ(d.letters[2].colour, 0x0A141Eu);
    const uint16_t rect[4] = {40, 40, 200, 60};
    EXPECT_EQ(std::memcmp(g_TextboxEntries[0].rect, rect, sizeof rect), 0);
    EXPECT_EQ(g_TextboxEntries[1].flags & TEXTBOX_HIGHLIGHT, TEXTBOX_HIGHLIGHT);
}

TEST_F(Dialogue, RightToLeftLinesEndAtTheRightEdge)
{
    vqtest::Lang().right_to_left = true;
    struct Case {
        const char *name;
        int style;
        uint16_t rect[4];
        int right;
    } cases[] = {
        {"bottom box: 300", 0, {0, 0, 0, 0}, 300},
        {"window: its right side", 2, {40, 40, 200, 60}, 240},
        {"window past the screen: 300", 2, {200, 40, 200, 60}, 300},
        {"window narrower than a letter: 300", 2, {40, 40, 10, 60}, 300},
    };
    for (const Case &c : cases) {
        // Two Latin letters keep their order; the line of 13 pixels (A 7,
        // B 6) ends at the right edge, and the second line (C 7) ends there
        // too.
        Scene(Page1({A, B, 0xF7, C}));
        Menu_SetTextCursorRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        Render_SetupColorTable(1, c.style, nullptr);
        const Drawn d = Frame();
        ASSERT_EQ(d.letters.size(), 3u) << c.name;
        EXPECT_EQ(Us(d), (std::vector<int>{192, 204, 216})) << c.name;
        EXPECT_EQ(d.letters[0].x, c.right - 13) << c.name;
        EXPECT_EQ(d.letters[1].x, c.right - 6) << c.name;
        EXPECT_EQ(d.letters[2].x, c.right - 7) << c.name;
        EXPECT_EQ(d.letters[2].y, d.letters[0].y + 12) << c.name;
    }
    vqtest::Lang().right_to_left = false;
}

TEST_F(Dialogue, RedTextAndAFullLetterPool)
{
    Scene(Page1({A, 0xFB, 4, B, 0xFB, 5, C}));
    Render_SetupColorTable(1, 0, nullptr);
    const Drawn d = Frame();
    ASSERT_EQ(d.letters.size(), 3u);
    EXPECT_EQ(d.letters[0].colour, 0x808080u);
    EXPECT_EQ(d.letters[1].colour, 0xFF0000u);
    EXPECT_EQ(d.letters[2].colour, 0x808080u);

    // 400 letters: the pool's 329 are drawn and the frame's drawing ends.
    Scene(Page1(std::vector<uint8_t>(400, A)));
    Render_SetupColorTable(1, 0, nullptr);
    EXPECT_EQ(Frame().letters.size(), size_t(TEXTBOX_LETTER_POOL));
    EXPECT_EQ(g_TextboxEntries[0].state, 1) << "a frame cut short keeps its state";
}

} // namespace
