// The mods panel: its nested frame loop, the entries of a page, navigation,
// the event filter that opens and drives it, and the modal list question.
#include <SDL3/SDL.h>
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_panel_internal.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

// Runs a modal panel and a modal list question on top of the game. An event that opens the panel
// enters a frame loop from inside the event filter, so the caller stays blocked until the panel
// closes. While a loop draws, the same filter hands input to panel_event or question_event, which
// change the shared state and set redraw for the next frame, or clear open to end the loop. The
// panel and the question refuse to open over each other. vq_panel_install has to run first, as
// without the filter no input reaches either loop.
VqPanelState g_vq_panel;
VqQuestionState g_vq_question;

// Scancodes are the USB usage numbers in every SDL; the layer names only the
// ones the rest of the program uses.
enum {
    VQ_KEY_HOME = 74,
    VQ_KEY_PAGE_UP = 75,
    VQ_KEY_END = 77,
    VQ_KEY_PAGE_DOWN = 78,
    VQ_KEY_KP_ENTER = 88,
    VQ_KEY_KP_2 = 90,
    VQ_KEY_KP_4 = 92,
    VQ_KEY_KP_6 = 94,
    VQ_KEY_KP_8 = 96,
};

// The last cursor of each visited page, kept between openings of the panel until vq_panel_forget.
// An empty page marks a free slot.
static struct {
    char page[VQ_MENU_PATH_MAX];
    int cursor;
} s_remembered[VQ_PANEL_REMEMBERED];
// The filter that was installed before vq_filter, which asks it first while neither the panel nor
// the question is open.
static LumoOverlayEventFilter s_previous_filter;

/* ---- entries ---- */

static int path_below(const char *path, const char *page)
{
    const size_t n = strlen(page);
    // The '/' test compares whole path parts: "mod/x" is below "mod", but "mods/x" is not, though
    // it starts with the same letters. A page is not below itself.
    return strncmp(path, page, n) == 0 && path[n] == '/';
}

// Scans all the rows and stops at the first active one. Meant for pages other than the root,
// because path_below wants a '/' right after the page path.
int vq_page_active(const char *path)
{
    for (int i = 0; i < vq_menu_row_count(); i++) {
        const VqSettingsRow *row = vq_menu_row(i);
        if ((strcmp(row->path, path) == 0 || path_below(row->path, path)) &&
            vq_menu_row_active(row))
            return 1;
    }
    return 0;
}

int vq_entry_active(const VqPanelEntry *entry)
{
    return entry->row >= 0 ? vq_menu_row_active(vq_menu_row(entry->row))
                           : vq_page_active(entry->name);
}

/* The child page of the current page that holds path, or 0 when none. */
static int child_page(const char *path, const char *page, char *child, size_t size)
{
    const char *rest;
    if (page[0] == '\0') {
        rest = path;
    } else {
        if (!path_below(path, page)) return 0;
        rest = path + strlen(page) + 1;
    }
    // Cuts path after the one part that follows the page. With page "A" and path "A/B/C", rest is
    // "B/C", the slash sits at index 3 and child becomes "A/B".
    const char *slash = strchr(rest, '/');
    const size_t n = (size_t)(slash ? slash - path : (ptrdiff_t)strlen(path));
    // A path that does not fit is refused rather than cut, since a cut path would name a different
    // page.
    if (n >= size) return 0;
    memcpy(child, path, n);
    child[n] = '\0';
    return 1;
}

// Lists the page's own rows first, in row order, then one link for each direct sub-page that holds
// rows. Pointers into entries are stale after this call, and the cursor may lie outside the new
// count until vq_clamp_cursor runs.
void vq_build_entries(void)
{
    VqPanelState *p = &g_vq_panel;
    p->count = 0;
    const int rows = vq_menu_row_count();
    for (int i = 0; i < rows && p->count < VQ_PANEL_ENTRY_MAX; i++) {
        if (strcmp(vq_menu_row(i)->path, p->page) != 0) continue;
        VqPanelEntry *e = &p->entries[p->count++];
        *e = VqPanelEntry{i, "", 0, 0};
    }
    const int first_link = p->count;
    for (int i = 0; i < rows && p->count < VQ_PANEL_ENTRY_MAX; i++) {
        char child[VQ_MENU_PATH_MAX];
        if (!child_page(vq_menu_row(i)->path, p->page, child, sizeof child)) continue;
        int known = 0;
        // Several rows can lie below the same sub-page, so only the first of them adds a link.
        for (int k = first_link; k < p->count && !known; k++)
            known = strcmp(p->entries[k].name, child) == 0;
        if (known) continue;
        VqPanelEntry *e = &p->entries[p->count];
        e->row = -1;
        memcpy(e->name, child, sizeof child);
        // Skips the page path and its '/'. On page "A" the link "A/B" gets offset 2 and shows as
        // "B"; at the root the whole name shows.
        e->name_offset = p->page[0] ? (int)strlen(p->page) + 1 : 0;
        const VqMenuPage *info = vq_menu_page_info(child);
        // Pages without an order of their own get 1000, 1001 and so on by position, which puts
        // them after pages with smaller orders and keeps them as first seen.
        e->order = info ? info->order : 1000 + (p->count - first_link);
        p->count++;
    }
    // Stable insertion sort: equal orders keep the order first seen.
    for (int i = first_link + 1; i < p->count; i++) {
        const VqPanelEntry moving = p->entries[i];
        int k = i;
        while (k > first_link && p->entries[k - 1].order > moving.order) {
            p->entries[k] = p->entries[k - 1];
            k--;
        }
        p->entries[k] = moving;
    }
}

/* ---- navigation ---- */

static void remember_cursor(const char *page, int cursor)
{
    // Looks for the page's own slot and notes the first free one on the way. The search can't stop
    // at a free slot, as the page might be stored further on.
    int slot = -1, free_slot = -1;
    for (int i = 0; i < VQ_PANEL_REMEMBERED && slot < 0; i++) {
        if (s_remembered[i].page[0] == '\0') {
            if (free_slot < 0) free_slot = i;
        } else if (strcmp(s_remembered[i].page, page) == 0) {
            slot = i;
        }
    }
    if (slot < 0) {
        // With all slots taken by other pages, slot 0 is given up for the new one.
        slot = free_slot >= 0 ? free_slot : 0;
        vq_text(s_remembered[slot].page, sizeof s_remembered[slot].page, "%s", page);
    }
    s_remembered[slot].cursor = cursor;
}

static int remembered_cursor(const char *page)
{
    // A page without a slot starts at the top, and so does the root, whose empty path is the mark
    // of a free slot.
    for (int i = 0; i < VQ_PANEL_REMEMBERED; i++)
        if (s_remembered[i].page[0] != '\0' && strcmp(s_remembered[i].page, page) == 0)
            return s_remembered[i].cursor;
    return 0;
}

static void vq_clamp_cursor(void)
{
    VqPanelState *p = &g_vq_panel;
    // The upper bound comes before the lower one, so an empty page, where count - 1 is -1, still
    // ends with cursor 0.
    if (p->cursor > p->count - 1) p->cursor = p->count - 1;
    if (p->cursor < 0) p->cursor = 0;
    if (p->cursor < p->scroll) p->scroll = p->cursor;
    // Scrolls just far enough to show the cursor on the last line: cursor 14 with scroll 0 gives
    // scroll 3, which shows entries 3 to 14.
    if (p->cursor >= p->scroll + VQ_PANEL_VISIBLE) p->scroll = p->cursor - (VQ_PANEL_VISIBLE - 1);
}

static void vq_go(const char *page)
{
    VqPanelState *p = &g_vq_panel;
    char target[VQ_MENU_PATH_MAX];
    // vq_accept passes a name that lives inside entries, which the rebuild below overwrites, so
    // the target is copied first.
    vq_text(target, sizeof target, "%s", page);
    // Has to come before page changes, as it files the cursor under the page being left.
    remember_cursor(p->page, p->cursor);
    memcpy(p->page, target, sizeof target);
    vq_build_entries();
    p->cursor = remembered_cursor(p->page);
    p->scroll = 0;
    vq_clamp_cursor();
}

static void vq_back(void)
{
    VqPanelState *p = &g_vq_panel;
    if (p->page[0] == '\0') {
        p->open = 0;
        return;
    }
    char left[VQ_MENU_PATH_MAX], parent[VQ_MENU_PATH_MAX];
    // vq_go replaces p->page, so the page being left is kept here to find its link in the parent
    // afterwards.
    memcpy(left, p->page, sizeof left);
    memcpy(parent, p->page, sizeof parent);
    char *slash = strrchr(parent, '/');
    if (slash)
        *slash = '\0';
    else
        parent[0] = '\0';
    vq_go(parent);
    // Puts the cursor on the link just left, even if the remembered index now points at another
    // entry. The second clamp then scrolls to it.
    for (int i = 0; i < p->count; i++)
        if (p->entries[i].row < 0 && strcmp(p->entries[i].name, left) == 0) p->cursor = i;
    vq_clamp_cursor();
}

static void vq_move(int delta)
{
    VqPanelState *p = &g_vq_panel;
    if (p->count <= 0) return;
    // Wraps at both ends. The inner + count is needed because % keeps the sign in C++: from 0 by
    // -1 with 5 entries gives (-1 + 5) % 5 = 4. An empty page returned above, which avoids a
    // division by zero.
    p->cursor = ((p->cursor + delta) % p->count + p->count) % p->count;
}

static void vq_accept(void)
{
    VqPanelState *p = &g_vq_panel;
    // On an empty page the cursor is 0 and count is 0, so there is nothing to run.
    if (p->cursor < 0 || p->cursor >= p->count) return;
    const VqPanelEntry *e = &p->entries[p->cursor];
    if (e->row >= 0)
        vq_menu_row_accept(vq_menu_row(e->row));
    else
        vq_go(e->name);
}

static void vq_step(int delta)
{
    VqPanelState *p = &g_vq_panel;
    // Links have no value to change, so left and right do nothing on them.
    if (p->cursor < 0 || p->cursor >= p->count || p->entries[p->cursor].row < 0) return;
    vq_menu_row_step(vq_menu_row(p->entries[p->cursor].row), delta);
}

/* ---- the loop ---- */

static int panel_height(void)
{
    // Canvas height in units: 100 above the lines, 42 for each line and 100 for the help below. An
    // empty page still gets one line for its message, so heights run from 242 to 704. vq_paint
    // counts its lines the same way, and the two must agree.
    int visible = g_vq_panel.count;
    if (visible < 1) visible = 1;
    if (visible > VQ_PANEL_VISIBLE) visible = VQ_PANEL_VISIBLE;
    return 200 + 42 * visible;
}

// Returns only once the panel has closed. The pauses and the toast block set before the loop are
// undone after it, so an early return added in between would leave the game halted.
static void vq_panel_run(void)
{
    VqPanelState *p = &g_vq_panel;
    // Read before the pause below, so audio that was already paused stays paused after closing.
    const int audio_was_paused = Lumo_AudioIsPaused();
    if (!vq_ui_gpu_ready()) {
        vq_mod_log(nullptr, "Mods panel unavailable: no GPU overlay");
        return;
    }
    vq_toast_block(1);
    Lumo_PauseHostClock_SDL3(1);
    Lumo_AudioPause();
    Lumo_VideoSetSpeed(1);
    // From here on vq_filter sends events to panel_event, so this must be set before the first
    // frame.
    p->open = 1;
    p->redraw = 1;
    vq_build_entries();
    // Reopens on the page last shown if it still has entries, otherwise at the root.
    if (p->page[0] != '\0' && p->count > 0)
        vq_clamp_cursor();
    else
        vq_go("");
    // Nothing in this body clears open; the event handlers or vq_mod_panel_close do, and the loop
    // ends after the frame in progress.
    while (p->open) {
        vq_show(&p->redraw, panel_height(), vq_paint);
        Lumo_VideoVSync(0);
    }
    remember_cursor(p->page, p->cursor);
    vq_ui_gpu_hide();
    vq_menu_save_settings();
    // Releases keys still held down, such as the one that closed the panel, so that the game does
    // not see them as pressed.
    SDL_ResetKeyboard();
    Lumo_PauseHostClock_SDL3(0);
    if (!audio_was_paused) Lumo_AudioUnpause();
    vq_toast_block(0);
}

int vq_mod_panel_open(void)
{
    // Refuses to nest a second loop. A return of 1 means the panel was shown and has closed again.
    if (g_vq_panel.open || g_vq_question.open || !vq_ui_gpu_ready()) return 0;
    vq_panel_run();
    return 1;
}

void vq_mod_panel_close(void)
{
    // Only asks the loop to end; saving and unpausing happen in vq_panel_run.
    g_vq_panel.open = 0;
}

/* ---- events ---- */

static int is_resize(Uint32 type)
{
    return type == SDL_EVENT_WINDOW_RESIZED || type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED ||
           type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
}

static int is_quit(Uint32 type)
{
    return type == SDL_EVENT_QUIT || type == SDL_EVENT_WINDOW_CLOSE_REQUESTED;
}

static int trigger_axis(int binding)
{
    return binding == 26 ? SDL_GAMEPAD_AXIS_LEFT_TRIGGER : SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
}

static int bound_trigger_fired(const SDL_Event *e)
{
    const int binding = vq_menu_open_button();
    // Bindings from 26 up are triggers, 0 to 25 are buttons. The axis is checked before
    // vq_menu_trigger_fired, which follows the value over time and would be misled by another
    // axis.
    if (binding < 26 || e->gaxis.axis != trigger_axis(binding)) return 0;
    return vq_menu_trigger_fired(e->gaxis.value);
}

static int opens_panel(const SDL_Event *e)
{
    const int scancode = vq_menu_open_scancode(), button = vq_menu_open_button();
    switch (e->type) {
    case SDL_EVENT_KEY_DOWN:
        // F1 and, below, the guide button open the panel whatever the binding says. A key repeat
        // does not count as a press.
        return !e->key.repeat && (e->key.scancode == SDL_SCANCODE_F1 ||
                                  (scancode > 0 && e->key.scancode == scancode));
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        return e->gbutton.button == SDL_GAMEPAD_BUTTON_GUIDE ||
               (button >= 0 && button <= 25 && e->gbutton.button == button);
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        return bound_trigger_fired(e);
    default:
        return 0;
    }
}

static void panel_key(const SDL_Event *e)
{
    VqPanelState *p = &g_vq_panel;
    const int code = (int)e->key.scancode, repeat = e->key.repeat;
    const int bound = vq_menu_open_scancode();
    // Tested before the switch, so the bound key closes the panel even when it also has a meaning
    // inside it.
    if (bound > 0 && code == bound && !repeat) {
        p->open = 0;
        return;
    }
    switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_SPACE:
    case VQ_KEY_KP_ENTER:
        if (!repeat) vq_accept();
        break;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
        if (!repeat) vq_back();
        break;
    case SDL_SCANCODE_F1:
        p->open = 0;
        break;
    case VQ_KEY_HOME:
        p->cursor = 0;
        break;
    case VQ_KEY_END:
        // This and the page jumps may leave the list, and panel_event clamps them afterwards. Page
        // down from 5 in a list of 10 gives 17, which becomes 9.
        p->cursor = p->count - 1;
        break;
    case VQ_KEY_PAGE_UP:
        p->cursor -= VQ_PANEL_VISIBLE;
        break;
    case VQ_KEY_PAGE_DOWN:
        p->cursor += VQ_PANEL_VISIBLE;
        break;
    case SDL_SCANCODE_RIGHT:
    case VQ_KEY_KP_6:
        vq_step(1);
        break;
    case SDL_SCANCODE_LEFT:
    case VQ_KEY_KP_4:
        vq_step(-1);
        break;
    case SDL_SCANCODE_DOWN:
    case VQ_KEY_KP_2:
        vq_move(1);
        break;
    case SDL_SCANCODE_UP:
    case VQ_KEY_KP_8:
        vq_move(-1);
        break;
    default:
        break;
    }
}

static void panel_button(int button)
{
    VqPanelState *p = &g_vq_panel;
    const int bound = vq_menu_open_button();
    if (bound >= 0 && bound <= 25 && button == bound) {
        p->open = 0;
        return;
    }
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH:
        vq_accept();
        break;
    case SDL_GAMEPAD_BUTTON_EAST:
        vq_back();
        break;
    case SDL_GAMEPAD_BUTTON_GUIDE:
        p->open = 0;
        break;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER:
        p->cursor -= VQ_PANEL_VISIBLE;
        break;
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
        p->cursor += VQ_PANEL_VISIBLE;
        break;
    case SDL_GAMEPAD_BUTTON_DPAD_UP:
        vq_move(-1);
        break;
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
        vq_move(1);
        break;
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
        vq_step(-1);
        break;
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
        vq_step(1);
        break;
    default:
        break;
    }
}

/* A quit while a loop runs ends it and goes back on the queue for the game. */
static void pass_on(const SDL_Event *e)
{
    SDL_Event copy = *e;
    SDL_PushEvent(&copy);
}

static bool panel_event(const SDL_Event *e)
{
    VqPanelState *p = &g_vq_panel;
    if (is_resize(e->type)) {
        p->redraw = 1;
        // The resize is not consumed, so others still get to handle it.
        return false;
    }
    if (is_quit(e->type)) {
        // Cleared before the event is queued again, otherwise the filter would catch it here a
        // second time.
        p->open = 0;
        pass_on(e);
        return true;
    }
    if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
        if (bound_trigger_fired(e)) p->open = 0;
        // Stick and trigger motion is swallowed while the panel is open, even when it closes
        // nothing.
        return true;
    }
    if (e->type == SDL_EVENT_KEY_DOWN)
        panel_key(e);
    else if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN)
        panel_button(e->gbutton.button);
    else
        return true;
    // Values and activity can change with any handled input.
    if (p->open) {
        vq_build_entries();
        vq_clamp_cursor();
    }
    p->redraw = 1;
    return true;
}

static void question_move(int delta)
{
    VqQuestionState *q = &g_vq_question;
    // Wraps like vq_move; vq_menu_choose guarantees at least one option, so the division is safe
    // from zero.
    q->cursor = ((q->cursor + delta) % q->count + q->count) % q->count;
}

static bool question_event(const SDL_Event *e)
{
    VqQuestionState *q = &g_vq_question;
    if (is_resize(e->type)) {
        q->redraw = 1;
        return false;
    }
    if (is_quit(e->type)) {
        // Tells the caller that nothing was chosen. Escape has no case below, so it is swallowed
        // without ending the question.
        q->result = -1;
        q->open = 0;
        pass_on(e);
        return true;
    }
    if (e->type == SDL_EVENT_KEY_DOWN) {
        switch ((int)e->key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case VQ_KEY_KP_ENTER:
            if (!e->key.repeat) {
                q->result = q->cursor;
                q->open = 0;
            }
            break;
        case VQ_KEY_HOME:
            q->cursor = 0;
            break;
        case VQ_KEY_END:
            q->cursor = q->count - 1;
            break;
        case SDL_SCANCODE_DOWN:
        case VQ_KEY_KP_2:
            question_move(1);
            break;
        case SDL_SCANCODE_UP:
        case VQ_KEY_KP_8:
            question_move(-1);
            break;
        default:
            return true;
        }
    } else if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        switch (e->gbutton.button) {
        case SDL_GAMEPAD_BUTTON_SOUTH:
            q->result = q->cursor;
            q->open = 0;
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
            question_move(1);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_UP:
            question_move(-1);
            break;
        default:
            return true;
        }
    } else {
        return true;
    }
    // The moves above keep the cursor within the list, so only the scroll has to follow it.
    if (q->cursor < q->scroll) q->scroll = q->cursor;
    if (q->cursor >= q->scroll + VQ_PANEL_VISIBLE) q->scroll = q->cursor - (VQ_PANEL_VISIBLE - 1);
    q->redraw = 1;
    return true;
}

static bool vq_filter(const SDL_Event *e)
{
    if (g_vq_question.open) return question_event(e);
    if (g_vq_panel.open) return panel_event(e);
    // An event the earlier filter consumes never opens the panel.
    if (s_previous_filter != nullptr && s_previous_filter(e)) return true;
    if (!opens_panel(e)) return false;
    vq_panel_run();
    return true;
}

void vq_panel_install(void)
{
    vq_ui_gpu_install();
    vq_toast_install();
    static int s_installed;
    // A second installation would store vq_filter as its own predecessor, and it would then call
    // itself without end.
    if (!s_installed) {
        s_installed = 1;
        s_previous_filter = Lumo_SetOverlayEventFilter_SDL3(vq_filter);
    }
    vq_mod_log(nullptr, "Mods panel on F1");
}

/* ---- the question ---- */

int vq_menu_choose(const char *title, const char *help, const char *const *options, int count,
                   int initial)
{
    VqQuestionState *q = &g_vq_question;
    const int audio_was_paused = Lumo_AudioIsPaused();
    // Returns the index of the chosen option, or -1 when the question can't be shown or a quit
    // ends it. The options are used in place, so they must stay valid until this returns.
    if (options == nullptr || count < 1 || count > 256 || g_vq_panel.open || q->open ||
        !vq_mod_interactive())
        return -1;
    if (!vq_ui_gpu_ready()) {
        vq_mod_log(nullptr, "question unavailable: no GPU overlay");
        return -1;
    }
    const int visible = count < VQ_PANEL_VISIBLE ? count : VQ_PANEL_VISIBLE;
    q->options = options;
    q->count = count;
    q->title = title ? title : "";
    q->help = help ? help : "";
    q->cursor = (initial > 0 && initial < count) ? initial : 0;
    // Starts with the initial option on the last visible line: option 15 of 20 gives 15 - 12 + 1 =
    // 4, which shows options 4 to 15.
    q->scroll = q->cursor >= visible ? q->cursor - visible + 1 : 0;
    q->result = -1;
    vq_toast_block(1);
    Lumo_PauseHostClock_SDL3(1);
    Lumo_AudioPause();
    q->open = 1;
    q->redraw = 1;
    while (q->open) {
        vq_show(&q->redraw, 200 + 42 * visible, vq_paint_choose);
        Lumo_VideoVSync(0);
    }
    vq_ui_gpu_hide();
    SDL_ResetKeyboard();
    Lumo_PauseHostClock_SDL3(0);
    if (!audio_was_paused) Lumo_AudioUnpause();
    vq_toast_block(0);
    return q->result;
}

void vq_panel_forget(void)
{
    // Clearing page and the slots means the root with no history; the installed filter stays in
    // place.
    g_vq_panel = {};
    g_vq_question = {};
    memset(s_remembered, 0, sizeof s_remembered);
}
