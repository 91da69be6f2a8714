// Native screens and the yes/no box for mods, built from the game's own
// menu widgets: one screen open at a time, the game's status windows hidden
// while it is.
#include <string.h>

#include "game/gameplay/menus/menu_widget.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_host_internal.h"

// Screens are made of widgets that the game creates and steps, reached through a function table
// copied once at bind. Opening a screen hides the status windows, creates a frame with a list
// inside and gives the list the focus; closing destroys the panels and the frame, shows the
// windows again and hands the focus back to the parent. The hidden windows and the open screen
// each have a single static record, so a screen must be closed before the next is opened. The
// yes/no box has its own record and leaves the hidden windows alone.
enum {
    SCREEN_DESCRIPTOR = 32,
    CONFIRM_DESCRIPTOR = 41,
    LIST_ID = 17,
    HIDDEN_MAX = 4,
    WALK_MAX = 64,
    LABEL_BYTES = 128,
    YES_NO_TEXTS = 5,
};

static VqGameWidgets s_w;
static int s_bound;

// Windows hidden while a screen is open, with their descriptor ids.
static struct {
    MenuWidgetNode *window[HIDDEN_MAX];
    int id[HIDDEN_MAX];
    int count;
    int overlay; /* the saved status overlay flag */
} s_hidden;

// The screen open now and the mod whose code opened it, for the harness.
static struct {
    const VqScreen *screen;
    const char *mod;
} s_open;

// Filled by vq_confirm once the box is complete, and emptied by confirm_closed before the answer
// is delivered.
static struct {
    MenuWidgetNode *focus; /* the widget that had the focus */
    MenuWidgetNode *list;  /* non-NULL while a box is open */
    void (*callback)(int answer);
} s_confirm;

// Every entry is required, so the public functions below test only s_bound before they call
// through the table.
int vq_widgets_bind_game(const VqGameWidgets *t)
{
    if (s_bound || t == nullptr || !t->active_list_head || !t->current_node || !t->create_window ||
        !t->create_list || !t->destroy || !t->set_focus || !t->set_item_count || !t->step_list ||
        !t->simple_descriptor || !t->measure_text || !t->battle_status_overlay ||
        !t->confirm_step || !t->label_draw || !t->options_draw || !t->action_text_base ||
        !t->label_buffer || !t->prim_list_handles || !t->confirm_callback)
        return 0;
    s_w = *t;
    s_bound = 1;
    return 1;
}

static void draw_nothing(MenuWidgetNode *) {}

// A list under window: inner width from the window's width, rows rows.
static void shape_list(MenuWidgetNode *list, int width, int rows, VqWidgetDrawFn draw)
{
    // The list's own x serves as the margin on both sides: x 8 in a window 252 wide leaves a
    // column of 252 - 16 = 236.
    list->list.column_width = width - 2 * list->x;
    list->draw = draw;
    list->id = LIST_ID;
    list->list.descriptor_visible_rows = rows;
}

static void hide_status_windows(void)
{
    memset(&s_hidden, 0, sizeof s_hidden);
    MenuWidgetNode *node = *s_w.active_list_head;
    // The node limit ends the walk even if the chain loops back on itself.
    for (int n = 0; node != nullptr && n < WALK_MAX; node = node->next, n++) {
        if (s_hidden.count == HIDDEN_MAX) break;
        const int id = node->id;
        // A window that is already hidden is not recorded, so closing the screen does not reveal
        // what the game itself had hidden.
        if (node->kind != MENU_WIDGET_WINDOW || (id != 18 && id != 24 && id != 45) ||
            node->window.hidden)
            continue;
        node->window.hidden = 1;
        s_hidden.window[s_hidden.count] = node;
        s_hidden.id[s_hidden.count++] = id;
    }
    s_hidden.overlay = *s_w.battle_status_overlay;
    *s_w.battle_status_overlay = 0;
}

static void show_status_windows(void)
{
    for (int i = 0; i < s_hidden.count; i++) {
        MenuWidgetNode *w = s_hidden.window[i];
        // Still that window: the game may have reused the widget meanwhile.
        if (w->kind == MENU_WIDGET_WINDOW && w->id == s_hidden.id[i]) w->window.hidden = 0;
    }
    *s_w.battle_status_overlay = s_hidden.overlay;
    memset(&s_hidden, 0, sizeof s_hidden);
}

// The innermost mod code on the call trace (a mod's init, hook, row or
// menu entry), or NULL.
static const char *running_mod(void)
{
    if (vq_mod_current() != nullptr) return vq_mod_current();
    // Higher indices are inner calls, so the walk goes from the innermost outward and passes over
    // entries that name no mod.
    for (int i = vq_trace_depth() - 1; i >= 0; i--) {
        const VqCallTraceEntry *e = vq_trace_entry(i);
        if (e != nullptr && e->mod != nullptr) return e->mod;
    }
    return nullptr;
}

// Returns 0 with the list focused, or -1. Here rows is only how many rows are visible; the number
// of items is set afterwards through vq_screen_rows.
int vq_screen_open(VqScreen *screen, MenuWidgetNode *parent, int x, int y, int width, int rows,
                   VqWidgetDrawFn draw, VqWidgetStepFn input)
{
    if (!s_bound || screen == nullptr) return -1;
    memset(screen, 0, sizeof *screen);
    hide_status_windows();
    // Set before anything can fail, because the failure path below closes the screen and that
    // gives the focus back to this parent.
    screen->parent = parent;
    // Windows belong to no node, as the game's own: a window in another
    // node's child slots would be drawn twice, once offset by that node.
    screen->frame = s_w.create_window(SCREEN_DESCRIPTOR, parent, nullptr, 0);
    // Without a frame the list stays NULL from the memset, so the one test below covers both
    // failures.
    if (screen->frame != nullptr)
        screen->list = s_w.create_list(SCREEN_DESCRIPTOR, screen->frame, screen->frame);
    if (screen->list == nullptr) {
        vq_screen_close(screen);
        return -1;
    }
    MenuWidgetNode *frame = screen->frame;
    frame->step = input;
    frame->x = x;
    frame->y = y;
    frame->window.width = width;
    shape_list(screen->list, width, rows, draw);
    screen->list->step = vq_scroll_input;
    s_w.set_focus(screen->list);
    // Recorded only when the screen is complete, so vq_screen_describe does not report one that
    // failed to open.
    s_open.screen = screen;
    s_open.mod = running_mod();
    return 0;
}

static int descriptor_field(const uint8_t *d, int word, int fallback)
{
    if (d == nullptr) return fallback;
    const uint8_t *p = d + 4 * word;
    // The bytes are joined as unsigned and made signed last: 1C 00 00 00 reads as 28, while FF FF
    // FF FF reads as -1 and takes the fallback.
    const int v =
        int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    return v < 1 ? fallback : v;
}

// Any of the three pointers may be NULL. While unbound, or without a descriptor, the place is x
// 28, y 24 and width 252.
void vq_screen_game_place(int *x, int *y, int *width)
{
    const uint8_t *d = s_bound ? s_w.simple_descriptor(1) : nullptr;
    if (x != nullptr) *x = descriptor_field(d, 0, 28);
    if (y != nullptr) *y = descriptor_field(d, 1, 24);
    if (width != nullptr) *width = descriptor_field(d, 2, 252);
}

int vq_screen_open_game(VqScreen *screen, MenuWidgetNode *parent, int rows, VqWidgetDrawFn draw,
                        VqWidgetStepFn input)
{
    int x, y, width;
    vq_screen_game_place(&x, &y, &width);
    return vq_screen_open(screen, parent, x, y, width, rows, draw, input);
}

MenuWidgetNode *vq_screen_close(VqScreen *screen)
{
    if (!s_bound || screen == nullptr) return nullptr;
    // Panels have the frame as their parent, so they are destroyed before it, newest first.
    for (int i = screen->panel_count - 1; i >= 0; i--)
        if (screen->panels[i]) s_w.destroy(screen->panels[i]);
    if (screen->frame) s_w.destroy(screen->frame);
    // Read out before the memset wipes it. The wipe also leaves no widget pointers behind, so a
    // second close destroys nothing again.
    MenuWidgetNode *parent = screen->parent;
    if (s_open.screen == screen) s_open = {};
    memset(screen, 0, sizeof *screen);
    show_status_windows();
    if (parent == nullptr) return nullptr;
    s_w.set_focus(parent);
    return parent;
}

MenuWidgetNode *vq_screen_panel(VqScreen *screen, int x, int y, int width, int rows,
                                VqWidgetDrawFn draw)
{
    if (!s_bound || screen == nullptr || screen->frame == nullptr || screen->panel_count >= 4)
        return nullptr;
    // At its own place on the screen: the frame is its parent (the focus
    // chain) but not its owner.
    MenuWidgetNode *window = s_w.create_window(SCREEN_DESCRIPTOR, screen->frame, nullptr, 0);
    if (window == nullptr) return nullptr;
    // Recorded before the list is created, so vq_screen_close destroys the window even if the list
    // fails; such a failure still uses up one of the four places.
    screen->panels[screen->panel_count++] = window;
    window->step = nullptr;
    window->x = x;
    window->y = y;
    window->window.width = width;
    MenuWidgetNode *list = s_w.create_list(SCREEN_DESCRIPTOR, window, window);
    if (list == nullptr) return nullptr;
    shape_list(list, width, rows, draw ? draw : draw_nothing);
    // A panel only displays: it has no step function and is never given the focus here.
    list->step = nullptr;
    s_w.set_item_count(list, rows);
    return list;
}

// Returns 0 and leaves the outputs untouched when no screen is open. On 1, *mod can still be NULL
// if no mod code was found at opening.
int vq_screen_describe(const char **mod, int *rows, int *cursor)
{
    const VqScreen *screen = s_open.screen;
    if (screen == nullptr || screen->list == nullptr) return 0;
    *mod = s_open.mod;
    *rows = screen->list->list.total_rows;
    *cursor = screen->list->list.cursor_row;
    return 1;
}

// Only the direct parent's offset is added: a list at x 8 in a window at x 28 gives 36. A NULL
// widget gives all zeros, and a widget that is neither list nor window has no size.
void vq_screen_inside(const MenuWidgetNode *widget, int *x, int *y, int *w, int *h)
{
    int rx = 0, ry = 0, rw = 0, rh = 0;
    if (widget != nullptr) {
        rx = widget->x + (widget->parent ? widget->parent->x : 0);
        ry = widget->y + (widget->parent ? widget->parent->y : 0);
        if (widget->kind == MENU_WIDGET_LIST) {
            rw = widget->list.column_width;
            rh = widget->list.row_height * widget->list.descriptor_visible_rows;
        } else if (widget->kind == MENU_WIDGET_WINDOW) {
            rw = widget->window.width;
            rh = widget->window.height;
        }
    }
    if (x) *x = rx;
    if (y) *y = ry;
    if (w) *w = rw;
    if (h) *h = rh;
}

void vq_screen_rows(VqScreen *screen, int count, int cursor)
{
    if (!s_bound || screen == nullptr || screen->list == nullptr) return;
    MenuWidgetList &l = screen->list->list;
    l.scroll_offset = 0;
    l.cursor_column = 0;
    l.cursor_row = cursor >= 0 && cursor < count ? cursor : 0;
    const int capacity = l.descriptor_visible_rows;
    // A cursor beyond the first page lands on the last visible row: with 8 visible rows and the
    // cursor on 10, the first row is 3 and rows 3 to 10 show.
    l.first_visible_row = l.cursor_row < capacity ? 0 : l.cursor_row - capacity + 1;
    s_w.set_item_count(screen->list, count);
}

int vq_scroll_input(MenuWidgetNode *list, uint32_t events)
{
    if (!s_bound || list == nullptr) return 0;
    const int result = s_w.step_list(list, events);
    MenuWidgetList &l = list->list;
    // The game's step has moved the cursor by now; the view follows by the least that shows it.
    // With 8 rows from row 0 and the cursor on 8, the top becomes 1.
    int top = l.first_visible_row;
    if (l.cursor_row < top)
        top = l.cursor_row;
    else if (l.cursor_row >= top + l.visible_rows)
        top = l.cursor_row - l.visible_rows + 1;
    if (top != l.first_visible_row) {
        l.first_visible_row = top;
        l.scroll_offset = 0;
    }
    return result;
}

int vq_screen_preview_input(MenuWidgetNode *list, uint32_t events)
{
    // Either bit drops the whole event word, including an up or down that arrives with it.
    if (events & (MENU_EVENT_RIGHT | MENU_EVENT_LEFT)) return 0;
    return vq_scroll_input(list, events);
}

/* ---- the yes/no box ---- */

static void confirm_closed(MenuWidgetNode *, int answer)
{
    // Copied out and cleared before the callback runs, since the callback may open another box,
    // which fills this same record. The focus goes back first, so that box remembers the right
    // widget.
    void (*callback)(int) = s_confirm.callback;
    MenuWidgetNode *focus = s_confirm.focus;
    s_confirm.list = nullptr;
    s_confirm.callback = nullptr;
    s_confirm.focus = nullptr;
    if (focus) s_w.set_focus(focus);
    if (callback) callback(answer);
}

// Returns without waiting; the answer arrives through callback when the box closes. If nothing is
// bound or a widget cannot be created, callback is not called.
void vq_confirm(const char *prompt, int default_yes, void (*callback)(int answer))
{
    if (!s_bound) return;
    MenuWidgetNode *focus = static_cast<MenuWidgetNode *>(*s_w.current_node);
    MenuWidgetNode *window = s_w.create_window(CONFIRM_DESCRIPTOR, focus, nullptr, 1);
    if (window == nullptr) return;
    MenuWidgetNode *list = s_w.create_list(CONFIRM_DESCRIPTOR, window, window);
    if (list == nullptr) {
        s_w.destroy(window);
        return;
    }
    window->step = s_w.confirm_step;
    window->draw = s_w.label_draw;
    list->draw = s_w.options_draw;
    *s_w.action_text_base = YES_NO_TEXTS;
    s_w.set_focus(list);
    // Column 0 is yes and column 1 is no.
    list->list.cursor_column = default_yes ? 0 : 1;

    // Encoded before the layout, because the width is measured from this buffer.
    vq_tr_ascii(s_w.label_buffer, LABEL_BYTES, prompt ? prompt : "");
    *s_w.prim_list_handles = 0;
    const int t = s_w.measure_text(s_w.label_buffer);
    const int w = t <= 120 ? 120 : t;
    window->window.width = w + 20;
    window->window.height = 50;
    // The window is w + 20 wide, so its left edge is 160 - (w + 20) / 2. A text of 150 gives width
    // 170 and x 75; the 120 minimum gives width 140 and x 90.
    window->x = (300 - w) / 2; // centred on x 160
    list->x = (w - 108) / 2;
    list->y = window->window.height - 20;

    s_confirm.focus = focus;
    s_confirm.list = list;
    s_confirm.callback = callback;
    *s_w.confirm_callback = confirm_closed;
}

int vq_confirm_open(void)
{
    // The list must also hold the focus: a box that has lost it to another widget does not count
    // as open.
    return s_bound && s_confirm.list != nullptr && *s_w.current_node == s_confirm.list;
}
