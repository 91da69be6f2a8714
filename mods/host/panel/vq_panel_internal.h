// What the mods panel's loop and its painting share. Not for mods.
#pragma once

#include "mods/host/panel/vq_menu.h"
#include "mods/host/overlay/vq_ui.h"

#define VQ_PANEL_ENTRY_MAX 256
#define VQ_PANEL_VISIBLE 12
#define VQ_PANEL_REMEMBERED 48

typedef struct VqPanelEntry {
    int row;                     /* settings row, or -1 for a link to a sub-page */
    char name[VQ_MENU_PATH_MAX]; /* a link's full page path */
    int name_offset;             /* where the link's own name starts */
    int order;
} VqPanelEntry;

typedef struct VqPanelState {
    int open, redraw;
    char page[VQ_MENU_PATH_MAX]; /* "" is the root */
    int cursor, scroll;
    VqPanelEntry entries[VQ_PANEL_ENTRY_MAX];
    int count;
} VqPanelState;

typedef struct VqQuestionState {
    int open, redraw, cursor, scroll, result, count;
    const char *const *options;
    const char *title, *help;
} VqQuestionState;

/// The panel and the question. Game thread.
extern VqPanelState g_vq_panel;
extern VqQuestionState g_vq_question;

/// 1 when a row on the page or below it is active.
int vq_page_active(const char *path);
/// 1 when the entry's row (or a row of the linked page) is active.
int vq_entry_active(const VqPanelEntry *entry);
/// Rebuilds the entries of the current page.
void vq_build_entries(void);

/// One frame of a canvas `height` units tall painted by paint(width, height)
/// in pixels, when redraw is set or the window size changed.
void vq_show(int *redraw, int height, void (*paint)(int width, int height));
/// The panel's and the question's painters.
void vq_paint(int width, int height);
void vq_paint_choose(int width, int height);
/// The panel scale for a window and a canvas `height` units tall.
float vq_panel_scale(int window_width, int window_height, int height);
/// The surface the panel and the question paint into (tests look at it).
VqUiSurface *vq_panel_surface(void);

/* The panel-open binding (vq_menu_rows.cpp). */
int vq_menu_open_scancode(void);
int vq_menu_open_button(void);
/// The bound trigger's new value: 1 when it rises above 16000 after having
/// been at 8000 or below.
int vq_menu_trigger_fired(int value);

/* Painting pieces the tests measure (vq_panel_paint.cpp). */
/// Paints into the panel surface at scale; 0 when the surface failed.
int vq_panel_paint_scaled(float scale, int height, void (*paint)(int width, int height));
/// Bytes of the help text on its first line at scale.
int vq_help_first_line(const char *help, float scale);
/// The heading's fitted size for a room in units; *spacing gets its spacing.
float vq_heading_size(const char *heading, float room, float scale, float *spacing);
/// Tests: the panel closed at the root with no remembered cursors.
void vq_panel_forget(void);
