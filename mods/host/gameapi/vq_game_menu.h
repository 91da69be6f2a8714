// The game's item menu as the mod host reads it, for the rows mods add to
// it. The game binds the table once at start; the mod host links nothing
// of the game. Game thread only.
#pragma once

#include <stdint.h>

typedef struct MenuWidgetNode MenuWidgetNode;

typedef struct VqGameMenu {
    uint32_t (*item_context_flag)(void);                /* bits of the game's own rows */
    int (*battle_equip_mode)(void);                     /* the menu equips for a battle */
    const void *item_list_draw;                         /* the item list's draw callback */
    void *const *current_node;                          /* the widget with the input focus */
    int (*grid_cell_index)(const MenuWidgetNode *list); /* cursor cell, -1 none */
    const uint8_t *(*item_data)(int id);                /* record of an ItemId, or NULL */
} VqGameMenu;

/// Hook 33 (equip slot row): a bag row about to be drawn, its slot and the
/// dimmed flag the row chose, which a handler may change.
typedef struct VqEquipSlotRowPayload {
    MenuWidgetNode *list;
    int32_t slot;
    int32_t zero;
    int32_t *dimmed;
} VqEquipSlotRowPayload;

/// Hook 30 (main menu icon): the row asked for, its kind (9 the item menu)
/// and the icon to draw, which a handler may change.
typedef struct VqMainMenuIconPayload {
    int32_t row;
    int32_t kind;
    int32_t icon;
} VqMainMenuIconPayload;

/// Hook 18 (main menu action): the kind (9 the item menu) and its list.
typedef struct VqMainMenuActionPayload {
    int32_t kind;
    MenuWidgetNode *list;
} VqMainMenuActionPayload;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_host_init.
int vq_menu_bind_game(const VqGameMenu *table);
/// Adds the item menu's four handlers (hooks 17, 30, 6 and 18).
/// vq_host_init, master toggle on.
void vq_main_menu_init(void);

/// The game's menu widgets as native screens and the yes/no box use them.
typedef struct VqGameWidgets {
    MenuWidgetNode *const *active_list_head; /* live widgets, newest first */
    void *const *current_node;               /* the widget with the input focus */
    MenuWidgetNode *(*create_window)(int id, MenuWidgetNode *parent, MenuWidgetNode *owner,
                                     int on_top);
    MenuWidgetNode *(*create_list)(int id, MenuWidgetNode *parent, MenuWidgetNode *owner);
    void (*destroy)(MenuWidgetNode *node);
    void (*set_focus)(MenuWidgetNode *node);
    void (*set_item_count)(MenuWidgetNode *list, int count);
    int (*step_list)(MenuWidgetNode *list, uint32_t events);
    const uint8_t *(*simple_descriptor)(int id); /* s32 x, y, width, height */
    int (*measure_text)(const uint8_t *text);    /* menu-font width */
    int *battle_status_overlay;
    /* the yes/no box */
    int (*confirm_step)(MenuWidgetNode *window, uint32_t events);
    void (*label_draw)(MenuWidgetNode *window);
    void (*options_draw)(MenuWidgetNode *list);
    int *action_text_base;
    uint8_t *label_buffer; /* 128 bytes */
    int *prim_list_handles;
    void (**confirm_callback)(MenuWidgetNode *window, int answer);
} VqGameWidgets;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_host_init.
int vq_widgets_bind_game(const VqGameWidgets *table);

/// The game's 2D drawing as the icon calls use it.
typedef struct VqGameDraw {
    const int32_t *cursor_x, *cursor_y; /* the 2D text cursor */
    void (*offset_cursor)(int dx, int dy);
    void (*sprite)(int glyph);      /* a glyph sprite at the cursor */
    const uint8_t *(*glyph)(int n); /* 8 bytes: u, v, u16 clut, w, h, mode; or NULL */
    uint8_t *const *arena_base;     /* the 2D packet arena being built */
    uint8_t *const *arena_cursor;
    /* a textured quad (x, y, w, h) over texels (u, v, tw, th): non-zero when drawn */
    int (*quad)(int x, int y, int w, int h, int u, int v, int tw, int th, int clut, int tpage);
} VqGameDraw;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_host_init.
int vq_draw_bind_game(const VqGameDraw *table);
