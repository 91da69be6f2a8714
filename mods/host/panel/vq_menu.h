// Settings rows and pages of the mods panel, the per-frame ticks registered
// with them, the settings file vq_mods.ini and the panel-open binding.
// Game thread only, no locks.
#pragma once

#include <stddef.h>

#define VQ_MENU_ROW_MAX 512
#define VQ_MENU_PAGE_MAX 64
#define VQ_MENU_PATH_MAX 96
#define VQ_MENU_SAVED_MAX 1024
#define VQ_MENU_KEY_MAX 192
#define VQ_MENU_TICK_MAX 64

typedef enum VqSettingsRowKind {
    VQ_ROW_TOGGLE = 0,
    VQ_ROW_ACTION = 1,
    VQ_ROW_CHOICE = 2,
    VQ_ROW_INT = 3,
    VQ_ROW_LIVE_INT = 4,
    VQ_ROW_LIVE_CHOICE = 5,
    VQ_ROW_DYNAMIC_CHOICE = 6,
    VQ_ROW_INFO = 7,
} VqSettingsRowKind;

typedef struct VqSettingsRow {
    int kind;
    char path[VQ_MENU_PATH_MAX]; /* top page, or top page '/' page */
    const char *label;
    const char *help;
    int *value; /* kinds toggle, choice, int, dynamic choice */
    int min, max, step;
    const char *const *options; /* choice and live choice with a fixed list */
    int option_count;           /* options, or the maximum count with callbacks */
    int cached_count;           /* dynamic choice: the count last seen */
    void (*action)(void);
    int (*get)(void);
    void (*set)(int);
    int (*count)(void);
    const char *(*name)(int);
    int (*info)(char *buf, size_t size);
    const char *owner; /* the mod whose init registered the row, NULL for the host */
} VqSettingsRow;

typedef struct VqMenuPage {
    char path[VQ_MENU_PATH_MAX];
    const char *help;
    int order;
} VqMenuPage;

/// Sets the top page of the pages and rows registered next; NULL or empty
/// restores "VI Zevovudadiri".
void vq_menu_begin(const char *top);
/// Declares a page by its full path (again: replaces help and order). 0, or -1
/// for a NULL or empty path or when 64 pages exist.
int vq_menu_top_page(const char *path, const char *help, int order);
/// The same below the current top page.
int vq_menu_page(const char *path, const char *help, int order);
/// The page with exactly that full path, or NULL.
const VqMenuPage *vq_menu_page_info(const char *path);

/// Row registration: 0, or -1 (one log line) when refused. page NULL or empty
/// puts the row on the current top page; the owner is vq_mod_current().
/// Toggles, choices and ints take their saved value here.
int vq_menu_register_toggle(const char *page, const char *label, const char *help, int *value,
                            void (*tick)(void));
int vq_menu_register_action(const char *page, const char *label, const char *help,
                            void (*action)(void));
int vq_menu_register_choice(const char *page, const char *label, const char *help, int *value,
                            const char *const *names, int count);
int vq_menu_register_int(const char *page, const char *label, const char *help, int *value, int min,
                         int max, int step);
int vq_menu_register_live_int(const char *page, const char *label, const char *help, int min,
                              int max, int step, int (*get)(void), void (*set)(int));
int vq_menu_register_live_choice(const char *page, const char *label, const char *help,
                                 const char *const *names, int count, int (*get)(void),
                                 void (*set)(int));
int vq_menu_register_dynamic_choice(const char *page, const char *label, const char *help,
                                    int *value, int max_count, int (*count)(void),
                                    const char *(*name)(int));
int vq_menu_register_live_dynamic_choice(const char *page, const char *label, const char *help,
                                         int max_count, int (*count)(void),
                                         const char *(*name)(int), int (*get)(void),
                                         void (*set)(int));
int vq_menu_register_info(const char *page, const char *label, const char *help,
                          int (*info)(char *buf, size_t size));

/// Adds a per-frame tick for the current mod; -1 for NULL or when 64 exist.
int vq_menu_register_tick(void (*tick)(void));
/// Every live-choice row whose option list is names gets count options; -1
/// when names is NULL, count is 0 or no row uses the list.
int vq_menu_live_choice_resize(const char *const *names, int count);

/// The row at index, or NULL outside 0..count-1.
VqSettingsRow *vq_menu_row(int index);
int vq_menu_row_count(void);
/// Whether the row's owner has its data available.
int vq_menu_row_active(const VqSettingsRow *row);
/// 1 unless the row is an action or an info row.
int vq_menu_row_adjustable(const VqSettingsRow *row);
/// The row's value as text.
void vq_menu_row_value_text(VqSettingsRow *row, char *buf, size_t size);
/// Changes the value by delta (-1 or +1).
void vq_menu_row_step(VqSettingsRow *row, int delta);
/// The Enter key on the row.
void vq_menu_row_accept(VqSettingsRow *row);

/// Reads vq_mods.ini from the mod data folder; 0 (also when missing), -1 when
/// its path does not fit.
int vq_menu_load_settings(void);
/// Merges the rows' values into the saved entries and rewrites vq_mods.ini
/// through a temporary sibling; on failure the old file stays.
void vq_menu_save_settings(void);
/// Seeds new_key from old_key when only the old one is saved.
void vq_menu_alias_setting(const char *new_key, const char *old_key);

/// Sets the extra keyboard scancode (0 or less: none) and the gamepad binding
/// (-1 none, 0..25 button, 26 left trigger, 27+ right trigger) that open the
/// panel, and disarms the trigger.
void vq_mod_panel_set_open_binding(int scancode, int button);
/// Runs the mods panel modally when the mod host's overlay is ready and the
/// panel is not open: 1 shown (after it closed), 0 not shown. Game thread.
int vq_mod_panel_open(void);
/// Ends the open panel after the current pass of its loop (the caller's
/// action then runs with the panel closed).
void vq_mod_panel_close(void);
/// Installs the GPU overlay, the toasts and the panel's event filter (kept in
/// front of the filter installed before); logs "Mods panel on F1".
void vq_panel_install(void);
/// Shows a modal list question; the chosen index, or -1 (refused, no
/// overlay, or the window closed). Interactive runs only. Game thread.
int vq_menu_choose(const char *title, const char *help, const char *const *options, int count,
                   int initial);
/// The translation of an interface text by the "interface_text" service when
/// it keeps the text's printf conversions, else the text itself.
const char *vq_l10n_ui(const char *text);
/// Declares the built-in pages below "VI Zevovudadiri".
void vq_pages_describe(void);
