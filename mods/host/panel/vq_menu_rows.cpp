// Registration of the mods panel's pages and rows, the per-frame ticks and
// the panel-open binding.
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "mods/host/panel/vq_panel_internal.h"

// Collects what mods add to the panel in fixed tables of pages, rows and tick functions, and
// remembers which input opens the panel. A mod sets the current top page with vq_menu_begin, and
// the pages and rows it then adds get that page as their path prefix. The register functions share
// new_row, which checks, fills the common fields and records the current mod as owner; they then
// add what their kind needs. Toggles, choices and ints finish by taking over a saved value, so the
// settings must be loaded by then.
#define VQ_DEFAULT_TOP "VI Zevovudadiri"

// Rows are not removed or moved, so a pointer into this array stays valid and a row keeps its
// index.
static VqSettingsRow s_rows[VQ_MENU_ROW_MAX];
static int s_row_count;
static VqMenuPage s_pages[VQ_MENU_PAGE_MAX];
static int s_page_count;
// The prefix for vq_menu_page and new_row. It stays set until the next vq_menu_begin, also across
// mods.
static char s_page[VQ_MENU_PATH_MAX] = VQ_DEFAULT_TOP;

typedef struct VqTick {
    const char *owner;
    void (*tick)(void);
} VqTick;
static VqTick s_ticks[VQ_MENU_TICK_MAX];
static int s_tick_count;

static int s_open_scancode;
static int s_open_button = -1;
static int s_trigger_armed;

/* ---- pages ---- */

void vq_menu_begin(const char *top)
{
    vq_text(s_page, sizeof s_page, "%s", (top && top[0]) ? top : VQ_DEFAULT_TOP);
}

int vq_menu_top_page(const char *path, const char *help, int order)
{
    if (path == nullptr || path[0] == '\0') {
        vq_mod_log(vq_mod_current(), "page refused: no path");
        return -1;
    }
    char full[VQ_MENU_PATH_MAX];
    // The path is cut to its stored size before the search, so a path too long for the buffer
    // still finds the page it made earlier.
    vq_text(full, sizeof full, "%s", path);
    for (int i = 0; i < s_page_count; i++) {
        if (strcmp(s_pages[i].path, full) == 0) {
            // Describing a page again updates it in place, which also works when the table is
            // full. The help text is kept as a pointer, so it has to outlive the panel.
            s_pages[i].help = help;
            s_pages[i].order = order;
            return 0;
        }
    }
    if (s_page_count >= VQ_MENU_PAGE_MAX) {
        vq_mod_log(vq_mod_current(), "page %s refused: %d pages exist", full, VQ_MENU_PAGE_MAX);
        return -1;
    }
    VqMenuPage *p = &s_pages[s_page_count++];
    memcpy(p->path, full, sizeof full);
    p->help = help;
    p->order = order;
    return 0;
}

int vq_menu_page(const char *path, const char *help, int order)
{
    // Handed on unchanged to get the refusal and its log line; with the prefix added, an empty
    // path would pass as "Top/".
    if (path == nullptr || path[0] == '\0') return vq_menu_top_page(path, help, order);
    char full[VQ_MENU_PATH_MAX];
    vq_text(full, sizeof full, "%s/%s", s_page, path);
    return vq_menu_top_page(full, help, order);
}

const VqMenuPage *vq_menu_page_info(const char *path)
{
    if (path == nullptr) return nullptr;
    for (int i = 0; i < s_page_count; i++)
        if (strcmp(s_pages[i].path, path) == 0) return &s_pages[i];
    return nullptr;
}

/* ---- ticks ---- */

static int menu_tick(void *payload, void *user)
{
    (void)payload;
    (void)user;
    for (int i = 0; i < s_tick_count; i++) {
        // Tested again on each frame: a tick whose owner is unavailable is skipped while the
        // others still run.
        if (!vq_mod_data_available(s_ticks[i].owner)) continue;
        vq_mod_call_begin(s_ticks[i].owner, "per-frame tick", nullptr);
        s_ticks[i].tick();
        vq_mod_call_end(0);
    }
    return 0;
}

int vq_menu_register_tick(void (*tick)(void))
{
    if (tick == nullptr || s_tick_count >= VQ_MENU_TICK_MAX) {
        vq_mod_log(vq_mod_current(), "tick refused: %s",
                   tick ? "64 ticks exist" : "no tick function");
        return -1;
    }
    // The frame hook is added with the first tick. If that fails, nothing is stored and the count
    // stays 0, so the next registration tries the hook again.
    if (s_tick_count == 0 && vq_hook_add(VQ_HOOK_FRAME, menu_tick, nullptr, 0, "menu") != 0)
        return -1;
    s_ticks[s_tick_count++] = VqTick{vq_mod_current(), tick};
    return 0;
}

/* ---- rows ---- */

static VqSettingsRow *new_row(int kind, const char *page, const char *label, const char *help,
                              int missing)
{
    // Both refusals come before the count goes up, so a refused row uses no slot. The caller works
    // out "missing" for its kind, and the label may be null here.
    if (s_row_count >= VQ_MENU_ROW_MAX) {
        vq_mod_log(vq_mod_current(), "row %s refused: %d rows exist", label ? label : "(none)",
                   VQ_MENU_ROW_MAX);
        return nullptr;
    }
    if (missing) {
        vq_mod_log(vq_mod_current(),
                   "row %s refused: a value, callback, list or bound is "
                   "missing or out of range",
                   label ? label : "(no label)");
        return nullptr;
    }
    VqSettingsRow *row = &s_rows[s_row_count++];
    // The fields a kind does not set must be zero: min starts at 0 for toggles and choices, and a
    // null count callback is what marks a choice with a fixed name list.
    memset(row, 0, sizeof *row);
    row->kind = kind;
    if (page && page[0])
        vq_text(row->path, sizeof row->path, "%s/%s", s_page, page);
    else
        vq_text(row->path, sizeof row->path, "%s", s_page);
    // Label and help are kept as pointers, not copied, so the caller's strings must stay alive and
    // unchanged; the label is also part of the saved key.
    row->label = label;
    row->help = help;
    row->step = 1;
    row->owner = vq_mod_current();
    return row;
}

static int step_of(int step)
{
    // Zero and negative steps become 1, so that stepping an int row moves it and in the direction
    // asked for.
    return step < 2 ? 1 : step;
}

// Toggles, choices and ints start from their saved value when it fits.
static void apply_saved(VqSettingsRow *row)
{
    char key[VQ_MENU_KEY_MAX];
    int saved;
    // The path, label, value pointer and bounds must be set before this runs. With three options
    // the range is 0 to 2, so a saved 3 is ignored and the mod's own default stays; the next save
    // then writes that default over the 3.
    vq_menu_row_key(row, key, sizeof key);
    if (!vq_menu_saved_lookup(key, &saved)) return;
    if (row->kind == VQ_ROW_TOGGLE)
        *row->value = saved != 0;
    else if (saved >= row->min && saved <= row->max)
        *row->value = saved;
}

int vq_menu_register_toggle(const char *page, const char *label, const char *help, int *value,
                            void (*tick)(void))
{
    VqSettingsRow *row = new_row(VQ_ROW_TOGGLE, page, label, help, !value || !label);
    if (row == nullptr) return -1;
    row->value = value;
    row->max = 1;
    apply_saved(row);
    if (tick != nullptr && vq_menu_register_tick(tick) != 0)
        return -1; // the toggle stays, its tick does not
    return 0;
}

int vq_menu_register_action(const char *page, const char *label, const char *help,
                            void (*action)(void))
{
    VqSettingsRow *row = new_row(VQ_ROW_ACTION, page, label, help, !action || !label);
    if (row == nullptr) return -1;
    row->action = action;
    return 0;
}

int vq_menu_register_choice(const char *page, const char *label, const char *help, int *value,
                            const char *const *names, int count)
{
    VqSettingsRow *row =
        new_row(VQ_ROW_CHOICE, page, label, help, !value || !names || !label || count == 0);
    if (row == nullptr) return -1;
    row->value = value;
    // The array is used in place and must outlive the row; names may change in it, but the pointer
    // has to stay valid.
    row->options = names;
    row->option_count = count;
    row->max = count - 1;
    apply_saved(row);
    return 0;
}

int vq_menu_register_int(const char *page, const char *label, const char *help, int *value, int min,
                         int max, int step)
{
    VqSettingsRow *row = new_row(VQ_ROW_INT, page, label, help, !value || !label || max < min);
    if (row == nullptr) return -1;
    row->value = value;
    row->min = min;
    row->max = max;
    row->step = step_of(step);
    apply_saved(row);
    return 0;
}

int vq_menu_register_live_int(const char *page, const char *label, const char *help, int min,
                              int max, int step, int (*get)(void), void (*set)(int))
{
    // No saved value is applied, as the setting lives behind get and set and is not written to the
    // settings file.
    VqSettingsRow *row = new_row(VQ_ROW_LIVE_INT, page, label, help, !get || !set || !label);
    if (row == nullptr) return -1;
    row->min = min;
    row->max = max;
    row->step = step_of(step);
    row->get = get;
    row->set = set;
    return 0;
}

int vq_menu_register_live_choice(const char *page, const char *label, const char *help,
                                 const char *const *names, int count, int (*get)(void),
                                 void (*set)(int))
{
    VqSettingsRow *row = new_row(VQ_ROW_LIVE_CHOICE, page, label, help,
                                 !names || !get || !set || !label || count == 0);
    if (row == nullptr) return -1;
    row->options = names;
    row->option_count = count;
    row->max = count - 1;
    row->get = get;
    row->set = set;
    return 0;
}

int vq_menu_register_dynamic_choice(const char *page, const char *label, const char *help,
                                    int *value, int max_count, int (*count)(void),
                                    const char *(*name)(int))
{
    VqSettingsRow *row =
        new_row(VQ_ROW_DYNAMIC_CHOICE, page, label, help, !value || !count || !name || !label);
    if (row == nullptr) return -1;
    row->value = value;
    // Here option_count is the upper limit for what count() may return, not the number of options.
    // The saved value is left out on purpose of the kind: merge_rows does not store it either.
    row->option_count = max_count;
    row->max = max_count - 1;
    row->count = count;
    row->name = name;
    return 0;
}

int vq_menu_register_live_dynamic_choice(const char *page, const char *label, const char *help,
                                         int max_count, int (*count)(void),
                                         const char *(*name)(int), int (*get)(void),
                                         void (*set)(int))
{
    // Shares its kind with the live choice that has a fixed list. The non-null count callback
    // tells them apart, and options stays null.
    VqSettingsRow *row = new_row(VQ_ROW_LIVE_CHOICE, page, label, help,
                                 !count || !name || !get || !set || !label || max_count == 0);
    if (row == nullptr) return -1;
    row->option_count = max_count;
    row->max = max_count - 1;
    row->count = count;
    row->name = name;
    row->get = get;
    row->set = set;
    return 0;
}

int vq_menu_register_info(const char *page, const char *label, const char *help,
                          int (*info)(char *buf, size_t size))
{
    VqSettingsRow *row = new_row(VQ_ROW_INFO, page, label, help, !info || !label);
    if (row == nullptr) return -1;
    row->info = info;
    return 0;
}

int vq_menu_live_choice_resize(const char *const *names, int count)
{
    if (names == nullptr || count == 0) return -1;
    int found = 0;
    for (int i = 0; i < s_row_count; i++) {
        VqSettingsRow *row = &s_rows[i];
        // Rows are found by the address of their name array, so each live choice sharing it is
        // resized. Rows with name callbacks have null options and cannot match. The current index
        // is left to the mod's get.
        if (row->kind != VQ_ROW_LIVE_CHOICE || row->options != names) continue;
        row->option_count = count;
        row->max = count - 1;
        found = 1;
    }
    return found ? 0 : -1;
}

VqSettingsRow *vq_menu_row(int index)
{
    return (index >= 0 && index < s_row_count) ? &s_rows[index] : nullptr;
}

int vq_menu_row_count(void)
{
    return s_row_count;
}

/* ---- panel-open binding ---- */

void vq_mod_panel_set_open_binding(int scancode, int button)
{
    s_open_scancode = scancode;
    s_open_button = button;
    // After a new binding the trigger must first be seen at 8000 or below, so one already held
    // down does not open the panel.
    s_trigger_armed = 0;
}

int vq_menu_open_scancode(void)
{
    return s_open_scancode;
}

int vq_menu_open_button(void)
{
    return s_open_button;
}

int vq_menu_trigger_fired(int value)
{
    // Two thresholds give one shot per pull. For 0, 17000, 12000, 18000, 5000, 17000 it fires at
    // the first 17000, stays quiet at 18000 because 12000 did not arm it again, and fires at the
    // last value after 5000 did.
    if (value <= 8000) s_trigger_armed = 1;
    if (value <= 16000 || !s_trigger_armed) return 0;
    s_trigger_armed = 0;
    return 1;
}
