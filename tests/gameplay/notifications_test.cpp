// Notifications, the two-line dialog, line splitting and the help panel.
#include "support/menu_support.h"
#include "support/text_fixture.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace menutest;

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kA = 0x21, kB = 0x22, kEnd = 0xFF;
// The break takes four bytes in the stored text and means a line break only because SetUp defines
// string 5 that way.
const Bytes kBreak = {0xF1, 0xC6, 0, 5}; // string 5 of the fake language: a line break

Bytes Letters(uint8_t c, int n)
{
    // The parentheses matter: braces would build a list of the two values n and c instead of n
    // copies of c.
    return Bytes(size_t(n), c);
}
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
/// A line buffer's text up to its end byte.
Bytes Line(const uint8_t *p)
{
    Bytes out;
    // There is no length limit, so the buffer must contain an end byte.
    while (*p != kEnd)
        out.push_back(*p++);
    return out;
}

// Menu texts: 0 "AA", 1 "BBBB", 2 ten A / break / five B, 3 "A", 8 "OK".
// Help texts n: n + 1 letters A (so each line is told apart by its width).
struct Texts {
    std::vector<Bytes> menu, help;
    Texts()
    {
        menu = {Letters(kA, 2),
                Letters(kB, 4),
                Join({Letters(kA, 10), kBreak, Letters(kB, 5)}),
                Letters(kA, 1),
                {},
                {},
                {},
                {},
                Letters(kB, 2)};
        // Fills entries 9 to 40, which makes 41 menu texts in all.
        for (int i = 9; i < 41; ++i)
            menu.push_back(Letters(kA, 3));
        for (int i = 0; i < 90; ++i)
            help.push_back(Letters(kA, i + 1));
    }
};

// These three pointers own nothing: the bytes a test puts behind them must stay alive while menus
// look texts up. SetUp clears all three.
const uint8_t *s_replacement;  // hook 24 answer for menu text 3
const uint8_t *s_help_seen;    // the line hook 6 was offered
const uint8_t *s_help_replace; // hook 6 answer

int OnLookup(void *payload, void *)
{
    // Must match the field order of the hook's payload, since the untyped pointer is cast straight
    // to it.
    struct TextLookup {
        uint32_t kind, index;
        const uint8_t **text;
        uint32_t editable;
    } *p = static_cast<TextLookup *>(payload);
    // Only kind 4, index 3 is answered; other lookups keep the text they came with. Writing
    // through p->text changes the pointer the caller goes on to use.
    if (s_replacement && p->kind == 4 && p->index == 3) *p->text = s_replacement;
    return 0;
}

int OnHelp(void *payload, void *)
{
    auto **line = static_cast<const uint8_t **>(payload);
    // Recorded before any replacement, so tests see the line the panel chose by itself.
    s_help_seen = *line;
    if (s_help_replace) *line = s_help_replace;
    return 0;
}

// Gives each test the same start: the fake language, the menu and help texts, no open menus, and
// known window and grid sizes. The tests then open dialogs or panels and read the result from the
// widget nodes, the line buffers or the drawn letters.
class Notifications : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vqtest::StartFakeLanguage();
        // SetUp runs before every test, but the hooks stay registered, so the static flag adds
        // them just once per program.
        static bool hooked = false;
        if (!hooked) {
            ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_LOOKUP, OnLookup, nullptr, 0, nullptr), 0);
            ASSERT_EQ(vq_hook_add(VQ_HOOK_HELP_TEXT, OnHelp, nullptr, 0, nullptr), 0);
            hooked = true;
        }
        vqtest::Lang().strings[5] = {VQ_CP_LINE_BREAK};
        s_replacement = s_help_seen = s_help_replace = nullptr;
        const Texts t;
        LoadTexts(t.menu, t.help);
        ResetMenus();
        // Windows 40 and 61 get equal sizes, for the first and second notification. The expected
        // heights and list positions start from this 48 and the grid's 28.
        SetWindow(40, {0, 0, 120, 48});
        SetGrid(40, {72, 28, 1, 1, 1, 40, 14, 0});
        SetWindow(61, {0, 0, 120, 48});
        SetGrid(61, {72, 28, 1, 1, 1, 40, 14, 0});
        SetWindow(19, {8, 196, 304, 36});
        SetWindow(1, {10, 10, 100, 100});
    }
    void TearDown() override
    {
        ResetMenus();
        s_replacement = nullptr;
    }

    // Returns null when the window is not open, which tests also use to check that it was closed.
    static MenuWidgetNode *Win(int id)
    {
        return static_cast<MenuWidgetNode *>(
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id));
    }
};

TEST_F(Notifications, SplittingAtTheFirstLineBreak)
{
    // The split works in place: the text is cut at the first break, the rest goes to the second
    // buffer, and 1 is returned only if that rest is not empty. The byte 58 case fills the 64-byte
    // buffer exactly: 58 + 4 + 1 letters and break, plus the end byte.
    struct Case {
        const char *name;
        Bytes text, line, next;
        int split;
    } cases[] = {
        {"no break", Letters(kA, 5), Letters(kA, 5), {}, 0},
        {"break with text after", Join({Letters(kA, 3), kBreak, Letters(kB, 2)}), Letters(kA, 3),
         Letters(kB, 2), 1},
        {"break at byte 58", Join({Letters(kA, 58), kBreak, Letters(kB, 1)}), Letters(kA, 58),
         Letters(kB, 1), 1},
        {"a trailing break is dropped", Join({Letters(kA, 20), kBreak}), Letters(kA, 20), {}, 0},
        {"two breaks: the first splits",
         Join({Letters(kA, 2), kBreak, Letters(kB, 2), kBreak, Letters(kA, 1)}), Letters(kA, 2),
         Join({Letters(kB, 2), kBreak, Letters(kA, 1)}), 1},
        {"a 2-byte letter is one letter",
         Join({{0xFB, 0x10}, kBreak, Letters(kB, 1)}),
         {0xFB, 0x10},
         Letters(kB, 1),
         1},
    };
    for (const Case &c : cases) {
        uint8_t text[MENU_LINE_BYTES], out[MENU_LINE_BYTES];
        // Strictly less, to keep room for the end byte added below.
        ASSERT_LT(c.text.size(), sizeof text) << c.name;
        std::copy(c.text.begin(), c.text.end(), text);
        text[c.text.size()] = kEnd;
        // A value other than the end byte, so the cases without a second line show that an empty
        // line was really written.
        out[0] = 0x33;
        EXPECT_EQ(Menu_SplitDialogLine(text, out), c.split) << c.name;
        EXPECT_EQ(Line(text), c.line) << c.name;
        EXPECT_EQ(Line(out), c.next) << c.name;
    }
}

TEST_F(Notifications, NoBreakWithinSixtyBytesIsOneLine)
{
    // The break would begin at byte 60: past the split limit of 59, and the
    // text after it does not fit the 64-byte line.
    uint8_t text[80], out[MENU_LINE_BYTES];
    // 60 + 4 + 2 = 66 bytes, plus the end byte, which is why this text gets a buffer of 80.
    const Bytes t = Join({Letters(kA, 60), kBreak, Letters(kB, 2)});
    std::copy(t.begin(), t.end(), text);
    text[t.size()] = kEnd;
    EXPECT_EQ(Menu_SplitDialogLine(text, out), 0);
    EXPECT_EQ(Line(out), Bytes());
    EXPECT_EQ(Line(text), t) << "left whole";
}

TEST_F(Notifications, NotificationLayoutFromItsLines)
{
    Buffers buffers;
    Menu_CreateNotificationDialog(0, 1); // "AA" + "BBBB": one line, narrower than 100
    MenuWidgetNode *w = Win(40);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window.modal);
    EXPECT_EQ(w->x, 100) << "(300 - 100) / 2";
    // The text area is at least 100 wide and the window adds 20 to it.
    EXPECT_EQ(w->window.width, 120);
    EXPECT_EQ(w->window.height, 48);
    MenuWidgetNode *list = MenuWidget_GetCurrentNode();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, MENU_WIDGET_LIST);
    EXPECT_EQ(list->x, 52) << "100 - 48";
    EXPECT_EQ(list->y, 28);
    EXPECT_EQ(Line(g_MenuDialogLines[0]), Join({Letters(kA, 2), Letters(kB, 4)}));

    ResetMenus();
    // A second argument of 0 means no second text, not menu text 0: "AA" does not appear after the
    // five B below.
    Menu_CreateNotificationDialog(2, 0); // splits
    w = Win(40);
    EXPECT_EQ(w->window.height, 48 + 14);
    EXPECT_EQ(MenuWidget_GetCurrentNode()->y, 28 + 14);
    EXPECT_EQ(Line(g_MenuDialogLines[0]), Letters(kA, 10));
    EXPECT_EQ(Line(s_MenuDialogNextLine[0]), Letters(kB, 5));
}

TEST_F(Notifications, ASecondNotificationUsesWindow61)
{
    Menu_CreateNotificationDialog(0, 0);
    // Kept now, because opening the second dialog moves the focus to its own list.
    MenuWidgetNode *first_list = MenuWidget_GetCurrentNode();
    Menu_CreateNotificationDialog(1, 0);
    ASSERT_NE(Win(61), nullptr);
    EXPECT_EQ(Win(61)->parent, first_list) << "modal under the focused node";
    EXPECT_EQ(Line(g_MenuDialogLines[0]), Letters(kA, 2)) << "the first text is intact";
    EXPECT_EQ(Line(g_MenuDialogLines[1]), Letters(kB, 4));
    Menu_CloseNotificationDialogs();
    EXPECT_FALSE(MenuWidget_HasActiveNodes());
}

TEST_F(Notifications, ALongerReplacementIsCutAtALetter)
{
    Bytes longer;
    for (int i = 0; i < 100; ++i)
        longer.insert(longer.end(), {0xFB, 0x10});
    longer.push_back(kEnd);
    // Taken after the last insertion, since growing the vector can move its bytes.
    s_replacement = longer.data();
    Menu_CreateNotificationDialog(3, 0);
    // 31 two-byte letters fill 62 bytes; the 32nd would leave no room for the end byte.
    EXPECT_EQ(Line(g_MenuDialogLines[0]), Bytes(longer.begin(), longer.begin() + 62));
    EXPECT_EQ(g_MenuDialogLines[0][62], kEnd);

    ResetMenus();
    // 2 + 30 * 2 = 62 bytes; one more pair would reach 64 and leave no place for the end byte.
    Menu_CreateNotificationDialog(0, 3); // appended after "AA": 30 letters fit
    EXPECT_EQ(Line(g_MenuDialogLines[0]),
              Join({Letters(kA, 2), Bytes(longer.begin(), longer.begin() + 60)}));
}

TEST_F(Notifications, TheDeferredCallbackRunsOnceOnConfirmOrCancel)
{
    // Static, as is the event counter below, because the callbacks are lambdas without captures
    // and can't reach ordinary locals.
    static int runs;
    struct Case {
        const char *name;
        uint32_t button;
    } cases[] = {{"confirm", 0x20000000u}, {"cancel", 0x40000000u}};
    for (const Case &c : cases) {
        ResetMenus();
        runs = 0;
        MenuWidgetNode *below = MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        static int below_events;
        below_events = 0;
        below->step = [](MenuWidgetNode *, uint32_t) { return ++below_events; };
        MenuWidget_SetCurrentNode(below);
        Menu_CreateNotificationDialog(0, 0);
        // Set after the dialog is created, because creating a notification clears the callback.
        Menu_SetDeferredCallback([] { ++runs; });
        Frame(0);
        // A button that neither confirms nor cancels: the dialog must stay open and keep it from
        // the widget below.
        Frame(GAME_BUTTON_UP);
        Frame(0);
        EXPECT_EQ(below_events, 0) << c.name << ": nothing reaches the widgets below";
        Frame(c.button);
        Frame(0);
        // Presses the button again on frames 1 and 3 with releases between, to show that later
        // presses don't run the callback a second time.
        for (int i = 0; i < 5; ++i)
            Frame(i & 1 ? c.button : 0);
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_EQ(Win(40), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), below) << c.name;
    }
}

TEST_F(Notifications, ANewNotificationClearsTheCallback)
{
    Menu_CreateNotificationDialog(0, 0);
    Menu_SetDeferredCallback([] {});
    // Without this clearing, a callback meant for the first dialog could run when the second one
    // is closed.
    Menu_CreateNotificationDialog(1, 0);
    EXPECT_EQ(g_MenuDeferredCallback, nullptr);
}

TEST_F(Notifications, TwoLineDialogPackets)
{
    Buffers buffers;
    Menu_CreateTwoLineDialog(0, 2); // "AA", then a text that splits
    MenuWidgetNode *w = Win(40);
    ASSERT_NE(w, nullptr);
    // The widest of "AA", ten A and five B, at least 100.
    const Bytes ten = Join({Letters(kA, 10), {kEnd}});
    // Measured instead of written as a number, so the expectation follows the font's widths; the
    // text needs its end byte for that.
    const int wide = std::max(100, Draw_MeasureTextWidth(ten.data()));
    EXPECT_EQ(w->window.width, wide + 20);
    EXPECT_EQ(w->x, (300 - wide) / 2);
    EXPECT_EQ(w->window.height, 48 + 14 * 2) << "one split: two more lines";
    EXPECT_EQ(MenuWidget_GetCurrentNode()->x, wide - 48);
    EXPECT_EQ(MenuWidget_GetCurrentNode()->y, 28 + 14 * 2);

    // The letters must be drawn before their rows can be read back.
    MenuWidget_UpdateAndDraw();
    std::vector<int> rows = LetterRows();
    // Each letter reports its own row, so duplicates are removed to leave one entry per text line.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Three text lines, 14 apart, from 10 below the window's top (the list's
    // OK line lies further down).
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1] - rows[0], 14);
    EXPECT_EQ(rows[2] - rows[1], 14);
}

TEST_F(Notifications, HelpLinesByFocusedList)
{
    // In list 12 the help text follows the cell: cell 0 shows text 79 in the next test, so cell 2
    // shows 79 + 2 = 81. List 50 does not count up like that: cell 1 gives 46 and cell 4 gives 81.
    struct Case {
        const char *name;
        int id, cell;
        int help; // help text id, -1 none
    } cases[] = {
        {"colour list", 12, 2, 81},
        {"settings, first rows", 32, 3, 52},
        {"settings, past row 3", 32, 4, -1},
        {"sound", 33, 1, 59},
        {"cursor mode", 35, 0, 61},
        {"row table", 50, 4, 81},
        {"row table, row 1", 50, 1, 46},
        {"fixed", 27, 0, 82},
        {"no line", 64, 0, -1},
    };
    Buffers buffers;
    for (const Case &c : cases) {
        ResetMenus();
        // Six cells for each list, so that the highest cell used here, 4, exists when the cursor
        // is placed.
        SetGrid(c.id, {0, 0, 1, 6, 6, 40, 14, 0});
        Menu_CreateContextHelpPanel();
        MenuWidgetNode *list = MenuWidget_CreateNode(c.id, nullptr, nullptr);
        ASSERT_NE(list, nullptr) << c.name;
        MenuWidget_ClampCursor(list, 0, c.cell);
        MenuWidget_SetCurrentNode(list);
        // Cleared before drawing, otherwise a case without a line would still show the previous
        // case's pointer.
        s_help_seen = nullptr;
        MenuWidget_UpdateAndDraw();
        // Compares addresses, not letters: the hook must be offered the very text the lookup
        // returns.
        EXPECT_EQ(s_help_seen, c.help < 0 ? nullptr : Text_LookupTable10(c.help)) << c.name;
    }
}

TEST_F(Notifications, AHelpHookReplacesTheLine)
{
    Buffers buffers;
    SetGrid(12, {0, 0, 1, 6, 6, 40, 14, 0});
    Menu_CreateContextHelpPanel();
    Menu_CreateContextHelpPanel(); // only one panel
    MenuWidgetNode *list = MenuWidget_CreateNode(12, nullptr, nullptr);
    MenuWidget_SetCurrentNode(list);
    MenuWidget_UpdateAndDraw();
    const size_t plain = LetterRows().size(); // help 79: 80 letters, and the clock
    const Bytes three = {kB, kB, kB, kEnd};
    s_help_replace = three.data();
    Buffers fresh; // an empty table again
    MenuWidget_UpdateAndDraw();
    // Only the help letters change, 80 becoming 3. This also catches a second panel, which would
    // double the difference from 77 to 154.
    EXPECT_EQ(LetterRows().size(), plain - 80 + 3);
    // Cleared here because it points at a local array that ends with this test.
    s_help_replace = nullptr;
    Menu_CloseContextHelpPanel();
    EXPECT_EQ(Win(19), nullptr);
}

} // namespace
