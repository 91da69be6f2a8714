// The menu widget tree: pool limits, window placement and order, list set-up,
// cursor moves, scrolling, neighbours, destruction and the cursor memory.
#include "support/menu_support.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace menutest;

namespace
{

// Each test starts from empty menus with two descriptors, window 1 and list 2, and builds its
// nodes from them. Nodes take position and size from the descriptor when they are created, so a
// test that needs another layout must call SetWindow or SetGrid before it creates the node.
class MenuWidget : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // This clears the nodes but not the descriptors. Tests that call it again inside a loop
        // still get window 1 at height 80, as the height checks for item counts show.
        ResetMenus();
        g_MenuLastLimitCode = 0;
        SetWindow(1, {20, 30, 120, 80});
        // A 1-column list of 10 rows, 4 visible, 16 pixels high.
        SetGrid(2, {4, 6, 1, 4, 10, 100, 16, 0});
    }

    // Both link arguments are null, so the window has neither a parent for the focus to climb to
    // nor an owner whose child slots it uses up.
    MenuWidgetNode *Window(int id = 1, int modal = 0)
    {
        return MenuWidget_CreateSimpleNode(id, nullptr, nullptr, modal);
    }

    // Giving the new list the focus is a side effect that several tests rely on. With two lists in
    // a test, the one created last holds the focus until the test sets it again. A null window
    // makes a list without owner.
    MenuWidgetNode *List(int id, MenuWidgetNode *window)
    {
        MenuWidgetNode *l = MenuWidget_CreateNode(id, window, window);
        MenuWidget_SetCurrentNode(l);
        return l;
    }

    // Calls the list's step function directly, without a frame, so no drawing or slide runs in
    // between. The result is 1 when the list used up the event and 0 when it is left for the
    // parent.
    static int Step(MenuWidgetNode *list, uint32_t events)
    {
        return Menu_StepScrollCursor(list, events);
    }
};

// Walks from the head through the next links, so the result shows the order of the active list as
// well as the number of nodes taken from the pool.
std::vector<int> LiveIds()
{
    std::vector<int> ids;
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        ids.push_back(n->id);
    return ids;
}

TEST_F(MenuWidget, WindowPlacementFromTheDescriptor)
{
    // A zero x asks for centring. The expected values fit a screen centre of (160, 120): a width
    // of 100 gives 160 - 50 = 110 and a height of 50 gives 120 - 25 = 95. Halving the size before
    // subtracting matters for odd sizes: 101 / 2 is 50, so x is again 110. A width of 400 gives
    // 160 - 200 = -40, which is not clamped to the screen edge.
    struct Case {
        const char *name;
        menutest::Window d;
        int x, y;
    } cases[] = {
        {"placed", {20, 30, 120, 80}, 20, 30},
        {"centred on the screen", {0, 0, 100, 50}, 110, 95},
        {"centred high", {0, 7, 100, 50}, 110, 55},
        {"odd sizes halve down", {0, 0, 101, 51}, 110, 95},
        {"wider than the screen", {0, 0, 400, 300}, -40, -30},
    };
    for (const Case &c : cases) {
        ResetMenus();
        SetWindow(3, c.d);
        MenuWidgetNode *w = Window(3);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->x, c.x) << c.name;
        EXPECT_EQ(w->y, c.y) << c.name;
        EXPECT_EQ(w->window.width, c.d.w) << c.name;
        EXPECT_EQ(w->window.height, c.d.h) << c.name;
    }
}

TEST_F(MenuWidget, LimitsReportTheirCodeAndGiveNull)
{
    // The kind is 1 for a window and 2 for a list. Ids -1, 65 and 1000 fail for the id itself,
    // while 59 to 64 fail for a value in their descriptor. Both causes report the same code, so
    // the code tells the kind of node and not the reason.
    struct Case {
        const char *name;
        int kind, id, code;
    } cases[] = {
        {"window id 65", 1, 65, MENU_LIMIT_WINDOW_ID},
        {"window id -1", 1, -1, MENU_LIMIT_WINDOW_ID},
        {"list id 65", 2, 65, MENU_LIMIT_LIST_ID},
        {"list id 1000", 2, 1000, MENU_LIMIT_LIST_ID},
        {"300 rows", 2, 63, MENU_LIMIT_LIST_ID},
        {"negative columns", 2, 64, MENU_LIMIT_LIST_ID},
        {"rows 5000 pixels high", 2, 62, MENU_LIMIT_LIST_ID},
        {"list far left", 2, 61, MENU_LIMIT_LIST_ID},
        {"window far left", 1, 60, MENU_LIMIT_WINDOW_ID},
        {"window 4000 high", 1, 59, MENU_LIMIT_WINDOW_ID},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // Cleared for each case, since a code left by the case before would otherwise satisfy the
        // check.
        g_MenuLastLimitCode = 0;
        SetGrid(63, {0, 0, 1, 300, 300, 10, 10, 0});
        SetGrid(64, {0, 0, -1, 3, 3, 10, 10, 0});
        SetGrid(62, {0, 0, 1, 3, 3, 10, 5000, 0});
        SetGrid(61, {-2000000000, 0, 1, 3, 3, 10, 10, 0});
        SetWindow(60, {-1387430027, 5, 10, 10});
        SetWindow(59, {5, 5, 10, 4000});
        MenuWidgetNode *n =
            c.kind == 1 ? Window(c.id) : MenuWidget_CreateNode(c.id, nullptr, nullptr);
        EXPECT_EQ(n, nullptr) << c.name;
        EXPECT_EQ(g_MenuLastLimitCode, c.code) << c.name;
        EXPECT_FALSE(MenuWidget_HasActiveNodes()) << c.name << ": nothing taken";
    }
}

TEST_F(MenuWidget, TheTwentyFifthNodeIsNull)
{
    // The windows have no owner, so the pool is the limit that is reached here and not the child
    // slots.
    for (int i = 0; i < MENU_WIDGET_POOL; ++i)
        ASSERT_NE(Window(), nullptr) << i;
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(g_MenuLastLimitCode, MENU_LIMIT_NODE_POOL);
    // Lists come from the same pool as windows, so a pool filled with windows leaves no room for a
    // list either.
    EXPECT_EQ(MenuWidget_CreateNode(2, nullptr, nullptr), nullptr);
    EXPECT_EQ(LiveIds().size(), size_t(MENU_WIDGET_POOL));
    // Freed nodes are taken again.
    MenuWidget_DestroyNode(g_MenuWidgetActiveListHead);
    EXPECT_NE(Window(), nullptr);
}

TEST_F(MenuWidget, AFullOwnerTakesNoNode)
{
    MenuWidgetNode *owner = Window();
    for (int i = 0; i < MENU_WIDGET_CHILDREN; ++i)
        ASSERT_NE(MenuWidget_CreateSimpleNode(1, owner, owner, 0), nullptr);
    // Taken once the owner is full. A creation that fails for want of a child slot must leave this
    // number as it was, whatever order it takes the node and the slot in.
    const size_t live = LiveIds().size();
    EXPECT_EQ(MenuWidget_CreateSimpleNode(1, owner, owner, 0), nullptr);
    EXPECT_EQ(g_MenuLastLimitCode, MENU_LIMIT_CHILD_SLOTS);
    EXPECT_EQ(MenuWidget_CreateNode(2, owner, owner), nullptr);
    EXPECT_EQ(LiveIds().size(), live) << "no node leaks out of the pool";
}

TEST_F(MenuWidget, AListWithoutRoomForItsScrollBarStillWorks)
{
    MenuWidgetNode *owner = Window();
    // Leaves one free slot. The list takes it, and its scroll bar, which 10 rows with 4 visible
    // call for, finds none. The limit code is then set although the list itself was created.
    for (int i = 0; i < MENU_WIDGET_CHILDREN - 1; ++i)
        MenuWidget_CreateSimpleNode(1, owner, owner, 0);
    MenuWidgetNode *list = List(2, owner);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list.scroll_bar, nullptr);
    EXPECT_EQ(g_MenuLastLimitCode, MENU_LIMIT_CHILD_SLOTS);
    // The cursor move and the frame after it both run with a null scroll_bar, which code that
    // handles lists must therefore accept.
    Step(list, MENU_EVENT_DOWN);
    EXPECT_EQ(list->list.cursor_row, 1);
    MenuWidget_UpdateAndDraw();
}

TEST_F(MenuWidget, ModalWindowsStayNearerTheHead)
{
    SetWindow(4, {10, 10, 50, 50});
    SetWindow(5, {10, 10, 50, 50});
    SetWindow(6, {10, 10, 50, 50});
    // The list grows from the head as 1, then 1 4, then 5 1 4, then 5 1 6 4. A modal window goes
    // to the head, and a plain one goes directly behind the last modal, so 6 comes before the
    // older 4.
    Window(1, 1); // modal
    Window(4);    // goes behind 1
    Window(5, 1); // modal at the head
    Window(6);    // behind the oldest modal (1)
    EXPECT_EQ(LiveIds(), (std::vector<int>{5, 1, 6, 4}));
    // The search returns the modal furthest from the head, which is 1 and not the newer 5. That is
    // the node a plain window is placed behind.
    EXPECT_EQ(MenuWidget_FindLastMode1WithCursorX()->id, 1);
}

TEST_F(MenuWidget, ListFromTheDescriptorWithItsScrollBar)
{
    // Ten rows with four visible make the list create its scroll bar at once. The bar is a sibling
    // of the list: it takes the next child slot of the window, has the window as parent and points
    // back to the list through bar.list.
    SetGrid(7, {4, 6, 1, 4, 10, 100, 16, MENU_LIST_WRAP});
    MenuWidgetNode *w = Window();
    MenuWidgetNode *l = List(7, w);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->x, 4);
    EXPECT_EQ(l->y, 6);
    EXPECT_EQ(l->list.memory_slot, 7);
    EXPECT_EQ(l->step, &Menu_StepScrollCursor);
    EXPECT_EQ(MenuWidget_GetChild(w, 0), l);
    MenuWidgetNode *bar = l->list.scroll_bar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, MENU_WIDGET_SCROLL_BAR);
    EXPECT_EQ(bar->bar.list, l);
    EXPECT_EQ(bar->bar.flags, MENU_LIST_WRAP);
    EXPECT_EQ(MenuWidget_GetChild(w, 1), bar) << "in the slot of the list's owner";
    EXPECT_EQ(bar->parent, w);
}

TEST_F(MenuWidget, ItemCountsSetRowsHeightAndBar)
{
    // Rows are the items divided by the columns, rounded up: 5 items in 2 columns give 3. The
    // window loses 16 pixels for each visible row that is not needed, so 3 of 4 rows give 64 and
    // no items give 16. Note that short_last_row is 1 for 5 items in 2 columns but 0 for 5 in 3
    // columns, so it does not mark every incomplete row.
    struct Case {
        const char *name;
        int columns, visible, count;
        int total, shown, short_row, height, bar;
    } cases[] = {
        {"2 columns, 5 items", 2, 4, 5, 3, 3, 1, 80 - 16, 0},
        {"2 columns, 6 items", 2, 4, 6, 3, 3, 0, 80 - 16, 0},
        {"3 columns, 5 items", 3, 4, 5, 2, 2, 0, 80 - 32, 0},
        {"more than shown", 1, 4, 9, 9, 4, 0, 80, 1},
        {"no items", 1, 4, 0, 0, 0, 0, 80 - 64, 0},
    };
    for (const Case &c : cases) {
        ResetMenus();
        SetGrid(8, {0, 0, c.columns, c.visible, c.visible, 40, 16, 0});
        MenuWidgetNode *w = Window();
        MenuWidgetNode *l = List(8, w);
        // The descriptor has as many rows as it shows, so no bar exists yet. A bar found later
        // must come from setting the count.
        ASSERT_EQ(l->list.scroll_bar, nullptr) << c.name;
        // Whatever its name suggests, this call gives the list its item count and recomputes rows,
        // window height and scroll bar.
        Draw_SetPrimCallback(l, c.count);
        EXPECT_EQ(l->list.total_rows, c.total) << c.name;
        EXPECT_EQ(l->list.visible_rows, c.shown) << c.name;
        EXPECT_EQ(l->list.short_last_row, c.short_row) << c.name;
        EXPECT_EQ(w->window.height, c.height) << c.name;
        EXPECT_EQ(l->list.scroll_bar != nullptr, c.bar == 1) << c.name;
    }
}

TEST_F(MenuWidget, ShortLastRowStopsTheCursor)
{
    SetGrid(8, {0, 0, 2, 4, 4, 40, 16, 0});
    MenuWidgetNode *l = List(8, Window());
    Draw_SetPrimCallback(l, 5);
    // The arguments are column, then row. Five items in two columns fill rows 0 and 1, and row 2
    // has a cell in column 0 alone, so Down from column 1 must stay on row 1.
    MenuWidget_ClampCursor(l, 1, 1);
    Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.cursor_row, 1) << "column 1 has no cell in row 2";
    MenuWidget_ClampCursor(l, 0, 1);
    Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.cursor_row, 2);
    Step(l, MENU_EVENT_RIGHT);
    EXPECT_EQ(l->list.cursor_column, 0) << "row 2 has only its first cell";
}

TEST_F(MenuWidget, WrapUpMovesWithoutScrolling)
{
    SetGrid(7, {0, 0, 1, 4, 10, 100, 16, MENU_LIST_WRAP});
    MenuWidgetNode *l = List(7, Window());
    // Rows 0 to 3 are shown. The wrap sets the cursor to row 9 but leaves the first visible row at
    // 0 and starts no slide, unlike a plain step over the edge.
    EXPECT_EQ(Step(l, MENU_EVENT_UP), 1);
    EXPECT_EQ(l->list.cursor_row, 9);
    EXPECT_EQ(l->list.first_visible_row, 0);
    EXPECT_EQ(l->list.scroll_offset, 0);
    Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.cursor_row, 0) << "and back";
}

TEST_F(MenuWidget, ScrollingSlidesHalfARowAFrame)
{
    Buffers buffers;
    MenuWidgetNode *l = List(2, Window());
    // Gives the list a draw callback, so that a frame draws it and the slide can run on. The
    // lambda captures nothing and so converts to a plain function pointer.
    l->draw = [](MenuWidgetNode *n) { MenuWidget_DrawList(n, nullptr); };
    for (int i = 0; i < 3; ++i)
        Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.first_visible_row, 0);
    // Three steps reached row 3, the last one shown. The fourth goes to row 4, moves the first
    // visible row to 1 and sets the offset to 8, half the row height of 16, to be worked off by
    // later frames.
    Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.cursor_row, 4);
    EXPECT_EQ(l->list.first_visible_row, 1);
    EXPECT_EQ(l->list.scroll_offset, 8);
    Step(l, MENU_EVENT_DOWN);
    EXPECT_EQ(l->list.first_visible_row, 1) << "no scroll while the slide runs";
    EXPECT_EQ(l->list.cursor_row, 5);
    MenuWidget_UpdateAndDraw();
    EXPECT_EQ(l->list.scroll_offset, 0) << "8 - 16 / 2";
    for (int i = 0; i < 4; ++i)
        Step(l, MENU_EVENT_UP);
    EXPECT_EQ(l->list.cursor_row, 1);
    EXPECT_EQ(l->list.first_visible_row, 1) << "row 1 is still shown";
    // Row 1 was the top row shown, so this step scrolls back. The offset is negative when
    // scrolling up and positive when scrolling down.
    Step(l, MENU_EVENT_UP);
    EXPECT_EQ(l->list.cursor_row, 0);
    EXPECT_EQ(l->list.first_visible_row, 0);
    EXPECT_EQ(l->list.scroll_offset, -8);
}

TEST_F(MenuWidget, PassFlagsDecideWhatReachesTheParent)
{
    // A pass flag takes effect when the cursor cannot move: Up from row 2 is used up even with the
    // flag set, while Up from row 0 is handed on. Confirm and Cancel are handed on here because
    // the list has neither a swap callback nor a mark.
    struct Case {
        const char *name;
        int flags, row;
        uint32_t event;
        int consumed;
    } cases[] = {
        {"up at the top, kept", 0, 0, MENU_EVENT_UP, 1},
        {"up at the top, passed", MENU_LIST_PASS_UP, 0, MENU_EVENT_UP, 0},
        {"up that moved, passed flag", MENU_LIST_PASS_UP, 2, MENU_EVENT_UP, 1},
        {"down at the end, passed", MENU_LIST_PASS_DOWN, 9, MENU_EVENT_DOWN, 0},
        {"left without neighbour, kept", 0, 0, MENU_EVENT_LEFT, 1},
        {"left without neighbour, passed", MENU_LIST_PASS_LEFT, 0, MENU_EVENT_LEFT, 0},
        {"right without neighbour, passed", MENU_LIST_PASS_RIGHT, 0, MENU_EVENT_RIGHT, 0},
        {"confirm without swap", 0, 0, MENU_EVENT_CONFIRM, 0},
        {"cancel without mark", 0, 0, MENU_EVENT_CANCEL, 0},
    };
    for (const Case &c : cases) {
        ResetMenus();
        SetGrid(9, {0, 0, 1, 10, 10, 100, 16, c.flags});
        MenuWidgetNode *l = List(9, Window());
        l->list.cursor_row = c.row;
        EXPECT_EQ(Step(l, c.event), c.consumed) << c.name;
    }
}

TEST_F(MenuWidget, ColumnsSixAndFourSkipColumnFive)
{
    SetGrid(10, {0, 0, 8, 2, 2, 20, 16, 0});
    MenuWidgetNode *l = List(10, Window());
    // The skip works both ways: Left from 6 lands on 4 and Right from 4 lands on 6, although the
    // list has 8 columns.
    l->list.cursor_column = 6;
    Step(l, MENU_EVENT_LEFT);
    EXPECT_EQ(l->list.cursor_column, 4);
    Step(l, MENU_EVENT_RIGHT);
    EXPECT_EQ(l->list.cursor_column, 6);
}

TEST_F(MenuWidget, NeighbourListsTakeTheFocusOnTheSameRow)
{
    SetGrid(11, {0, 0, 2, 4, 10, 20, 16, 0});
    SetGrid(12, {60, 0, 3, 4, 10, 20, 16, 0});
    MenuWidgetNode *w = Window();
    MenuWidgetNode *a = List(11, w);
    MenuWidgetNode *b = List(12, w);
    // The links are set by hand and in both directions, since each list looks at its own side when
    // the cursor leaves it.
    a->list.right = b;
    b->list.left = a;
    b->list.first_visible_row = 2;
    MenuWidget_SetCurrentNode(a);
    a->list.cursor_column = 1;
    a->list.cursor_row = 3;
    Step(a, MENU_EVENT_RIGHT);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), b);
    EXPECT_EQ(a->list.cursor_column, -1);
    EXPECT_EQ(b->list.cursor_column, 0);
    EXPECT_EQ(b->list.cursor_row, 5) << "visible row 3 of b";
    Step(b, MENU_EVENT_LEFT);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), a);
    EXPECT_EQ(a->list.cursor_column, 1) << "its last column";
    EXPECT_EQ(a->list.cursor_row, 3);
}

TEST_F(MenuWidget, MarksSwapAndCancelBack)
{
    // Static because the swap callback is a captureless lambda and cannot reach a local variable.
    // It outlives the test run, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    SetGrid(9, {0, 0, 2, 5, 5, 20, 16, 0});
    MenuWidgetNode *l = List(9, Window());
    l->list.swap = [](int id, int cell, int other, int other_cell) {
        calls.push_back(std::to_string(id) + ":" + std::to_string(cell) + "<>" +
                        std::to_string(other) + ":" + std::to_string(other_cell));
        return 1;
    };
    l->list.marked_column = 1;
    l->list.marked_row = 0;
    MenuWidget_ClampCursor(l, 0, 2);
    // A cell is row times columns plus column. The cursor at column 0, row 2 is cell 4 and the
    // mark at column 1, row 0 is cell 1. The cursor's cell is passed first, and both ids are 9
    // because the mark lies in the same list.
    EXPECT_EQ(Step(l, MENU_EVENT_CONFIRM), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"9:4<>9:1"}));
    EXPECT_EQ(l->list.marked_column, -1);

    l->list.marked_column = 1;
    l->list.marked_row = 4;
    MenuWidget_ClampCursor(l, 0, 0);
    // With a mark set, Cancel is used up by the list: it puts the cursor back on the marked cell
    // and clears the mark.
    EXPECT_EQ(Step(l, MENU_EVENT_CANCEL), 1);
    EXPECT_EQ(l->list.cursor_column, 1);
    EXPECT_EQ(l->list.cursor_row, 4);
    EXPECT_EQ(l->list.marked_column, -1);
}

TEST_F(MenuWidget, DestroyingTheFocusGivesItToTheParent)
{
    MenuWidgetNode *w = Window();
    MenuWidgetNode *l = List(2, w);
    // Fetched before the list goes, as the bar outlives it. It belongs to the window and stays
    // live with a null list until the window is destroyed.
    MenuWidgetNode *bar = l->list.scroll_bar;
    ASSERT_NE(bar, nullptr);
    MenuWidget_DestroyNode(l);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), w);
    EXPECT_EQ(MenuWidget_GetChild(w, 0), nullptr) << "the owner forgets it";
    EXPECT_EQ(bar->bar.list, nullptr);
    MenuWidget_DestroyNode(l); // not live: nothing
    MenuWidget_DestroyNode(w);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), nullptr);
    EXPECT_FALSE(MenuWidget_HasActiveNodes()) << "the bar went with its owner";
}

TEST_F(MenuWidget, DestroyingAWindowWithAFocusedListClimbsPastIt)
{
    MenuWidgetNode *root = Window();
    // The root is the parent but not the owner, so the window holds no child slot there. The focus
    // still climbs along the parent link, past the window that is itself being destroyed.
    MenuWidgetNode *w = MenuWidget_CreateSimpleNode(1, root, nullptr, 0);
    List(2, w);
    MenuWidget_DestroyNode(w);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), root);
}

TEST_F(MenuWidget, CursorMemoryKeepsColumnsAndWithTheOptionRows)
{
    SetGrid(20, {0, 0, 2, 4, 10, 20, 16, 0});
    SetGrid(21, {0, 0, 2, 4, 10, 20, 16, MENU_LIST_ALWAYS_REMEMBER});
    Menu_InitStateBuffer();
    EXPECT_EQ(List(20, nullptr)->list.cursor_column, -1) << "slot 20 starts without cursor";
    struct Case {
        const char *name;
        int id, mode;
        int column, row, first;
    } cases[] = {
        {"option off: the column only", 20, 0, -1, 0, 0},
        {"option on: everything", 20, 1, 1, 7, 4},
        {"always remembered", 21, 0, 1, 7, 4},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // In this test the mode acts as the option to remember the cursor. List 21 gets the same
        // result with the mode at 0 through its own flag.
        MenuWidget_SetColumnLayoutMode(c.mode);
        MenuWidgetNode *l = List(c.id, nullptr);
        // Four rows are visible, so row 7 needs a first visible row of 7 - 4 + 1 = 4. Destroying
        // the list stores this, and the next list with the same id reads it back.
        MenuWidget_ClampCursor(l, 1, 7);
        MenuWidget_DestroyNode(l);
        l = List(c.id, nullptr);
        EXPECT_EQ(l->list.cursor_column, c.mode || c.id == 21 ? c.column : -1) << c.name;
        EXPECT_EQ(l->list.cursor_row, c.row) << c.name;
        EXPECT_EQ(l->list.first_visible_row, c.first) << c.name;
    }
}

TEST_F(MenuWidget, FocusSaveAndRestore)
{
    MenuWidgetNode *a = Window();
    MenuWidgetNode *b = Window();
    MenuWidget_SetCurrentNode(a);
    MenuWidget_SaveAndSetCurrentNode(nullptr);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), nullptr);
    MenuWidget_RestoreSavedCurrentNode();
    EXPECT_EQ(MenuWidget_GetCurrentNode(), a);
    MenuWidget_SaveAndSetCurrentNode(b);
    // The saved node is a at this point. Destroying it must also clear the saved pointer, so the
    // restore finds nothing and leaves the focus on b.
    MenuWidget_DestroyNode(a);
    MenuWidget_RestoreSavedCurrentNode();
    EXPECT_EQ(MenuWidget_GetCurrentNode(), b) << "a destroyed node is not restored";
    EXPECT_EQ(g_MenuWidgetSavedNode, nullptr);
}

TEST_F(MenuWidget, DimmingFollowsFocusAndModality)
{
    Buffers buffers;
    MenuWidgetNode *back = Window();
    MenuWidgetNode *front = MenuWidget_CreateSimpleNode(1, back, nullptr, 0);
    MenuWidgetNode *other = Window();
    // The focused window stays bright and its parent is dimmed, while a window outside that chain
    // is left alone. The flags are set during the frame, so each check needs a frame before it.
    MenuWidget_SetCurrentNode(front);
    MenuWidget_UpdateAndDraw();
    EXPECT_EQ(front->window.dimmed, 0);
    EXPECT_EQ(back->window.dimmed, 1);
    EXPECT_EQ(other->window.dimmed, 0);
    back->window.bright = 1;
    // The modal window is not given the focus. The dimming that follows therefore comes from its
    // being modal.
    MenuWidgetNode *modal = Window(1, 1);
    MenuWidget_UpdateAndDraw();
    EXPECT_EQ(back->window.dimmed, 1) << "a modal window dims even bright ones";
    EXPECT_EQ(other->window.dimmed, 1);
    EXPECT_EQ(modal->window.dimmed, 0);
}

TEST_F(MenuWidget, DescribeFocusForTheDiagnostics)
{
    // Filled with 9 so that the zeros expected later must have been written by the call. The last
    // two values are the cursor's column and row, and they are 0 for a window.
    int32_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(MenuWidget_DescribeFocus(out), 0);
    MenuWidgetNode *w = Window();
    MenuWidget_SetCurrentNode(w);
    ASSERT_EQ(MenuWidget_DescribeFocus(out), 1);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{1, 1, 0, 0}));
    MenuWidgetNode *l = List(2, w);
    MenuWidget_ClampCursor(l, 0, 3);
    ASSERT_EQ(MenuWidget_DescribeFocus(out), 1);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{2, 2, 0, 3}));
}

} // namespace
