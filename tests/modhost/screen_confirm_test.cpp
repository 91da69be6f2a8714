// Native screens and the yes/no box over a fake widget pool: the game's
// status windows hide while a screen is open, four sub-panels at most, the
// box's size follows its prompt and its answer reaches the caller.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/menus/menu_widget.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/modhost_fixture.h"

namespace
{

// Every fake below reads or writes this one record, and Bind hands the host pointers into it. A
// test therefore sets an input such as prompt_width before a call and reads a result such as focus
// after it. Nothing resets the record, and Bind expects to be the first to bind, so each test
// needs a process of its own.
struct Widgets {
    MenuWidgetNode pool[32] = {};
    int used = 0;
    MenuWidgetNode *head = nullptr;
    void *focus = nullptr;
    int overlay = 1;
    int prompt_width = 0;
    // The 7 is there to be cleared: the confirm test expects handles to be 0 once a box has
    // opened.
    int action_base = 0, handles = 7;
    uint8_t label[128] = {};
    void (*confirm_callback)(MenuWidgetNode *, int) = nullptr;
    // Kept in the order of destruction, so a test can check which widget went first.
    std::vector<MenuWidgetNode *> destroyed;
    int item_count = -1;
    int step_rows = 0; // rows the fake list step moves the cursor
} s_w;

// Nodes are handed out in order and not taken back, even after Destroy, so a process has 32 in all
// and the next request gets null. The newest node becomes the head of the list.
MenuWidgetNode *Take(int kind, int id, MenuWidgetNode *parent)
{
    if (s_w.used == 32) return nullptr;
    MenuWidgetNode *n = &s_w.pool[s_w.used++];
    n->kind = kind;
    n->id = id;
    n->parent = parent;
    n->next = s_w.head;
    s_w.head = n;
    // These two figures return in the panel test: the inside of the list starts at 28 + 8, and six
    // rows are 14 * 6 high.
    if (kind == MENU_WIDGET_LIST) {
        n->x = 8;
        n->list.row_height = 14;
    }
    return n;
}
// An owner holds the new window in its first free child slot, as the game's
// pool does.
MenuWidgetNode *CreateWindow(int id, MenuWidgetNode *parent, MenuWidgetNode *owner, int)
{
    MenuWidgetNode *n = Take(MENU_WIDGET_WINDOW, id, parent);
    // Testing n and owner in the loop condition covers both an exhausted pool and a window without
    // an owner. If every child slot is taken, the window is still returned, but no slot holds it.
    for (int i = 0; n && owner && i < MENU_WIDGET_CHILDREN; i++) {
        if (owner->children[i]) continue;
        owner->children[i] = n;
        break;
    }
    return n;
}
MenuWidgetNode *CreateList(int id, MenuWidgetNode *parent, MenuWidgetNode *)
{
    return Take(MENU_WIDGET_LIST, id, parent);
}
// The node stays linked from head with its id and other fields, and only kind 0 marks it as gone.
// Tests can therefore still compare pointers to it after a close.
void Destroy(MenuWidgetNode *n)
{
    s_w.destroyed.push_back(n);
    n->kind = 0;
}
void Focus(MenuWidgetNode *n)
{
    s_w.focus = n;
}
void ItemCount(MenuWidgetNode *list, int count)
{
    s_w.item_count = count;
    list->list.total_rows = count; // one column, as the game's lists here
    // The smaller of the two counts: 10 rows with room for 4 show 4, while 2 rows show 2.
    list->list.visible_rows =
        count < list->list.descriptor_visible_rows ? count : list->list.descriptor_visible_rows;
}
// The event is ignored and the cursor moves by the scripted amount, with no limit and no
// scrolling. A change of first_visible_row must therefore come from the code under test, and the 5
// shows that the step's result is passed on.
int StepList(MenuWidgetNode *list, uint32_t)
{
    list->list.cursor_row += s_w.step_rows;
    return 5;
}
// With no descriptor to read, opening a screen has to fall back on its built-in place and width.
const uint8_t *NoDescriptor(int)
{
    return nullptr;
}
// The text is ignored, so a test picks the width of its prompt directly.
int Measure(const uint8_t *)
{
    return s_w.prompt_width;
}
int ConfirmStep(MenuWidgetNode *, uint32_t)
{
    return 0;
}
void LabelDraw(MenuWidgetNode *) {}
void OptionsDraw(MenuWidgetNode *) {}
void ScreenDraw(MenuWidgetNode *) {}
int ScreenInput(MenuWidgetNode *, uint32_t)
{
    return 0;
}

void Bind()
{
    // The initialiser goes by position, so its order must follow the fields of VqGameWidgets.
    const VqGameWidgets t = {
        &s_w.head, &s_w.focus,  CreateWindow,     CreateList, Destroy,      Focus,
        ItemCount, StepList,    NoDescriptor,     Measure,    &s_w.overlay, ConfirmStep,
        LabelDraw, OptionsDraw, &s_w.action_base, s_w.label,  &s_w.handles, &s_w.confirm_callback};
    ASSERT_EQ(vq_widgets_bind_game(&t), 1);
    ASSERT_EQ(vq_widgets_bind_game(&t), 0) << "bound once";
}

VQ_PROCESS_TEST(Screens, StatusWindowsHideWhileOpenAndFourPanelsAtMost)
{
    Bind();
    MenuWidgetNode *parent = Take(MENU_WIDGET_WINDOW, 3, nullptr);
    MenuWidgetNode *status[3] = {Take(MENU_WIDGET_WINDOW, 18, nullptr),
                                 Take(MENU_WIDGET_WINDOW, 24, nullptr),
                                 Take(MENU_WIDGET_LIST, 45, nullptr)};
    VqScreen screen;
    ASSERT_EQ(vq_screen_open_game(&screen, parent, 6, ScreenDraw, ScreenInput), 0);
    EXPECT_EQ(s_w.overlay, 0);
    EXPECT_EQ(status[0]->window.hidden, 1);
    EXPECT_EQ(status[1]->window.hidden, 1);
    EXPECT_EQ(status[2]->list.columns, 0) << "a list with id 45 is no window";
    // Placed like the game's panel; without its descriptor 28, 24, 252.
    EXPECT_EQ(screen.frame->x, 28);
    EXPECT_EQ(screen.frame->y, 24);
    EXPECT_EQ(screen.frame->window.width, 252);
    // The column is the frame's width less 16, twice the list's x of 8, which leaves the same
    // margin on both sides.
    EXPECT_EQ(screen.list->list.column_width, 252 - 16);
    EXPECT_EQ(screen.list->id, 17);
    EXPECT_EQ(screen.list->list.descriptor_visible_rows, 6);
    EXPECT_EQ(s_w.focus, screen.list);
    // A window of its own under the parent, drawn once at its place: a
    // window in the parent's child slots would be drawn again from there.
    for (MenuWidgetNode *child : parent->children)
        EXPECT_NE(child, screen.frame);

    for (int i = 0; i < 4; i++)
        EXPECT_NE(vq_screen_panel(&screen, 10 * i, 0, 60, 2, nullptr), nullptr) << i;
    EXPECT_EQ(vq_screen_panel(&screen, 0, 0, 60, 2, nullptr), nullptr) << "a fifth panel";
    EXPECT_EQ(screen.panel_count, 4);

    int x, y, w, h;
    // The list's own x counts from its frame, so the result adds the two. A null list must still
    // write all four outputs; or-ing them gives 0 only if each one is 0.
    vq_screen_inside(screen.list, &x, &y, &w, &h);
    EXPECT_EQ(x, 28 + 8);
    EXPECT_EQ(w, 236);
    EXPECT_EQ(h, 14 * 6);
    vq_screen_inside(nullptr, &x, &y, &w, &h);
    EXPECT_EQ(x | y | w | h, 0);

    MenuWidgetNode *panels[4];
    // Copied before the close, so that the check of the order doesn't depend on what the close
    // leaves in the screen.
    memcpy(panels, screen.panels, sizeof panels);
    status[1]->id = 99; // the game reused that widget meanwhile
    EXPECT_EQ(vq_screen_close(&screen), parent);
    EXPECT_EQ(s_w.focus, parent);
    EXPECT_EQ(s_w.overlay, 1);
    EXPECT_EQ(status[0]->window.hidden, 0);
    EXPECT_EQ(status[1]->window.hidden, 1) << "not the remembered window any more";
    // Panels go newest first and before anything else the close destroys, which is why only the
    // first four entries are compared.
    const std::vector<MenuWidgetNode *> order = {panels[3], panels[2], panels[1], panels[0]};
    EXPECT_EQ(std::vector<MenuWidgetNode *>(s_w.destroyed.begin(), s_w.destroyed.begin() + 4),
              order);
    EXPECT_EQ(screen.frame, nullptr);
    EXPECT_EQ(vq_screen_panel(&screen, 0, 0, 60, 2, nullptr), nullptr) << "no frame";
}

VQ_PROCESS_TEST(Screens, RowsAndScrollingKeepTheCursorInView)
{
    Bind();
    VqScreen screen;
    ASSERT_EQ(vq_screen_open(&screen, nullptr, 20, 30, 200, 4, ScreenDraw, ScreenInput), 0);
    MenuWidgetList &l = screen.list->list;
    // With four rows in view, cursor 7 needs row 4 at the top, so that rows 4 to 7 show. Cursor 10
    // is one past the last of 10 rows and falls back to 0, as -1 does.
    struct Case {
        const char *name;
        int count, cursor, row, top;
    } rows[] = {
        {"cursor in the first page", 10, 2, 2, 0},
        {"cursor past the first page", 10, 7, 7, 4},
        {"cursor outside the rows", 10, 10, 0, 0},
        {"negative cursor", 10, -1, 0, 0},
    };
    for (const Case &c : rows) {
        // Set to something other than 0 so that the reset by vq_screen_rows can be seen.
        l.scroll_offset = 3;
        vq_screen_rows(&screen, c.count, c.cursor);
        EXPECT_EQ(l.cursor_row, c.row) << c.name;
        EXPECT_EQ(l.first_visible_row, c.top) << c.name;
        EXPECT_EQ(l.scroll_offset, 0) << c.name;
        EXPECT_EQ(s_w.item_count, c.count) << c.name;
    }
    // Cursor 3 is the last row in view while row 0 is on top, so one step down to 4 must move the
    // top to 1.
    vq_screen_rows(&screen, 10, 3);
    s_w.step_rows = 1;
    l.scroll_offset = 2;
    EXPECT_EQ(vq_scroll_input(screen.list, MENU_EVENT_DOWN), 5);
    EXPECT_EQ(l.first_visible_row, 1) << "row 4 came into view";
    EXPECT_EQ(l.scroll_offset, 0);
    // From row 4 the cursor goes to 1, which is already the top row, so the view must stay where
    // it is.
    s_w.step_rows = -3;
    EXPECT_EQ(vq_screen_preview_input(screen.list, MENU_EVENT_UP), 5);
    EXPECT_EQ(l.first_visible_row, 1);
    EXPECT_EQ(l.cursor_row, 1);
    // The step is still -3 here; had the event reached StepList, the cursor would have gone from 1
    // to -2.
    for (uint32_t sideways : {uint32_t(MENU_EVENT_LEFT), uint32_t(MENU_EVENT_RIGHT)}) {
        EXPECT_EQ(vq_screen_preview_input(screen.list, sideways), 0);
        EXPECT_EQ(l.cursor_row, 1) << "left to the screen";
    }
}

std::string ModScreen()
{
    return printed(vq_harness_mod_screen);
}

// The harness names the mod whose code opened the screen, and its list.
VQ_PROCESS_TEST(Screens, TheHarnessSeesTheOpenScreen)
{
    Bind();
    EXPECT_EQ(ModScreen(), "null");
    VqScreen screen;
    // The screen opens inside the mod's call but is read after the call has ended, so the name
    // must have been noted at the opening.
    vq_mod_call_begin("vq_shop", "main menu", "Shop");
    ASSERT_EQ(vq_screen_open(&screen, nullptr, 20, 30, 200, 4, ScreenDraw, ScreenInput), 0);
    vq_mod_call_end(0);
    vq_screen_rows(&screen, 9, 6);
    EXPECT_EQ(ModScreen(), "{\"mod\":\"vq_shop\",\"rows\":9,\"cursor\":6}");
    vq_screen_close(&screen);
    EXPECT_EQ(ModScreen(), "null");
    // Opened outside any mod's code.
    ASSERT_EQ(vq_screen_open(&screen, nullptr, 20, 30, 200, 4, ScreenDraw, ScreenInput), 0);
    vq_screen_rows(&screen, 2, 0);
    EXPECT_EQ(ModScreen(), "{\"mod\":null,\"rows\":2,\"cursor\":0}");
    vq_screen_close(&screen);
    EXPECT_EQ(ModScreen(), "null");
}

// -1 is neither answer, so it shows that the callback has not run.
int s_answer = -1;
void Answer(int a)
{
    s_answer = a;
}

VQ_PROCESS_TEST(Confirm, SizeFollowsThePromptAndTheAnswerComesBack)
{
    Bind();
    MenuWidgetNode *owner = Take(MENU_WIDGET_LIST, 9, nullptr);
    // The widths fit the prompt plus 20 with a floor of 140: 60 and 120 both give 140, and 200
    // gives 220. The box stays centred on x 160, since 90 + 70 and 50 + 110 both reach it. The
    // answer list moves right by half the extra width, 6 + 40 = 46. A default of yes puts the
    // cursor in column 0, no in column 1.
    struct Case {
        const char *name;
        int text, default_yes;
        int width, x, list_x, column;
    } cases[] = {
        {"narrow prompt", 60, 1, 140, 90, 6, 0},
        {"exactly 120", 120, 0, 140, 90, 6, 1},
        {"wide prompt", 200, 1, 220, 50, 46, 0},
    };
    for (const Case &c : cases) {
        s_w.focus = owner;
        s_w.prompt_width = c.text;
        vq_confirm("Sell it?", c.default_yes, Answer);
        // The box is reached through the focus, which must have moved from the owner to its list;
        // the window is then the list's parent.
        MenuWidgetNode *list = static_cast<MenuWidgetNode *>(s_w.focus);
        ASSERT_NE(list, owner) << c.name;
        MenuWidgetNode *window = list->parent;
        EXPECT_EQ(window->id, 41) << c.name;
        EXPECT_EQ(window->window.width, c.width) << c.name;
        EXPECT_EQ(window->window.height, 50) << c.name;
        EXPECT_EQ(window->x, c.x) << c.name;
        EXPECT_EQ(list->x, c.list_x) << c.name;
        EXPECT_EQ(list->y, 30) << c.name;
        EXPECT_EQ(list->list.cursor_column, c.column) << c.name;
        EXPECT_EQ(s_w.action_base, 5);
        EXPECT_EQ(s_w.handles, 0);
        EXPECT_EQ(s_w.label[0], 34) << "'S' in the game's letters";
        EXPECT_EQ(vq_confirm_open(), 1) << c.name;
        ASSERT_NE(s_w.confirm_callback, nullptr);
        s_answer = -1;
        // The test plays the game's part by calling the stored callback with the choice. That one
        // call must pass on the answer, give the focus back to the owner and leave no box open.
        s_w.confirm_callback(window, c.default_yes);
        EXPECT_EQ(s_answer, c.default_yes) << c.name;
        EXPECT_EQ(s_w.focus, owner) << c.name;
        EXPECT_EQ(vq_confirm_open(), 0) << c.name;
    }
}

} // namespace
