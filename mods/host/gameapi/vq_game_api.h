// The game-state API of the mods: plain functions over the game's state, the
// rows mods add to the game's item menu and the translation of interface
// texts into the game's text encoding. Mod code calls them on the game
// thread after the host has started; nothing here is saved.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct MenuWidgetNode MenuWidgetNode;

/// Room number of the requested scene token (its letters 3 to 5 read as
/// digits), or -1 when one of them is not a digit or nothing is bound.
int vq_room_number(void);
/// The player's field actor, or NULL.
void *vq_player(void);
/// The first field of the player's field actor (its core record), or NULL.
void *vq_ezu_core(void);
/// 1 when the runtime state holds a loaded game, else 0.
int vq_save_loaded(void);
/// 1 when a game is loaded and the player actor exists, else 0.
int vq_game_loaded(void);
/// 1 while a battle runs, else 0.
int vq_in_battle(void);
/// 1 when neither the game flags 0xB600 nor the state block bits 0x2006 are
/// set (the player walks freely), else 0.
int vq_free_field(void);
/// Diraz's counter: the low 16 bits of script variable 48.
int vq_diraz_count(void);
/// Stores v as the whole 32-bit script variable 48.
void vq_set_diraz_count(uint32_t v);
/// The 32-byte equipment record of the equipped weapon (armor 0) or armor
/// (armor non-zero), or NULL when none is equipped or the slot holds no
/// equipment record.
const uint8_t *vq_equipped(int armor);
/// The 32-byte base item record of item code 1 to 255, else NULL.
const uint8_t *vq_base_item(uint32_t code);
/// 1 when one of the record's first min(mod-slot count, 10) mod slots holds
/// effect id (low 5 bits); 0 for NULL or none.
int vq_rec_has_effect(const uint8_t *record, int id);
/// Name of armor effect 0 to 15 or gun effect 0 to 20; NULL for other ids.
const char *vq_mod_effect_name(int armor, int id);
/// The effect's exclusion group (0 when it shares none).
int vq_mod_effect_group(int armor, int id);
/// Name of power tag 0 to 19, else "?".
const char *vq_power_tag(int id);

/// The service "interface_text" version 1 of the language mod.
typedef struct VqInterfaceText {
    /* The translation of an interface text (UTF-8, printf-style), or NULL. */
    const char *(*interface_text)(const char *ui_text);
    /* Writes text into buffer (at most size bytes, 0xFF last) in the game's
       encoding; the count of bytes before the 0xFF. */
    size_t (*interface_encode)(uint8_t *buffer, size_t size, const char *utf8);
    /* The name of item id 1 to 255, or NULL. */
    const char *(*interface_item)(uint32_t id);
} VqInterfaceText;

/// Writes text (translated when the translation keeps its printf
/// conversions) into buffer in the game's text encoding, ended by 0xFF, at
/// most size bytes; a size of 0 writes nothing. Returns buffer.
uint8_t *vq_tr_ascii(uint8_t *buffer, size_t size, const char *text);

/// A row of the game's item menu added by a mod; the mod owns it and keeps
/// it valid for the whole run.
typedef struct VqMainMenuEntry {
    const char *label;                  /* interface text of the row */
    uint32_t icon;                      /* item code of the icon, 0 none */
    int (*shown)(void);                 /* NULL, or 0 hides the row */
    void (*open)(MenuWidgetNode *list); /* the row was chosen */
    int (*icon_draw)(void *payload);    /* NULL, or draws the icon itself */
} VqMainMenuEntry;

#define VQ_MAIN_MENU_MAX 8

/// Adds a row after every row of equal or lower order, owned by the mod
/// whose init runs. A NULL entry or a ninth row is ignored.
void vq_main_menu_add(const VqMainMenuEntry *entry, int order);
/// The number of visible rows: their owner runs and shown() allows them.
int vq_main_menu_visible_count(void);
/// The visible row at index (0 first), or NULL.
const VqMainMenuEntry *vq_main_menu_visible(int index);

/* ---- native screens and the yes/no box, built from the game's menu widgets ---- */

typedef void (*VqWidgetDrawFn)(MenuWidgetNode *node);
typedef int (*VqWidgetStepFn)(MenuWidgetNode *node, uint32_t events);

/// A native screen; the mod owns the record and passes it to every call.
typedef struct VqScreen {
    MenuWidgetNode *frame;     /* the window */
    MenuWidgetNode *list;      /* its list, which takes the input */
    MenuWidgetNode *parent;    /* the focus owner before the screen opened */
    MenuWidgetNode *panels[4]; /* sub-panel windows */
    int panel_count;
} VqScreen;

/// Opens a screen at (x, y), width wide, rows rows high, hiding the game's
/// status windows; the list gets the focus. 0, or -1 when no widget could
/// be made (nothing is left open).
int vq_screen_open(VqScreen *screen, MenuWidgetNode *parent, int x, int y, int width, int rows,
                   VqWidgetDrawFn draw, VqWidgetStepFn input);
/// Where the game places its own main panel (simple menu descriptor 1): x,
/// y and width, each 28, 24 and 252 when the descriptor is missing or the
/// value is below 1. Any pointer may be NULL.
void vq_screen_game_place(int *x, int *y, int *width);
/// vq_screen_open at the place and width vq_screen_game_place gives.
int vq_screen_open_game(VqScreen *screen, MenuWidgetNode *parent, int rows, VqWidgetDrawFn draw,
                        VqWidgetStepFn input);
/// Closes the screen and its sub-panels; the parent gets the focus back and
/// is returned, or NULL.
MenuWidgetNode *vq_screen_close(VqScreen *screen);
/// Adds a sub-panel and returns its list; NULL without a frame, past 4
/// sub-panels or when a widget cannot be made.
MenuWidgetNode *vq_screen_panel(VqScreen *screen, int x, int y, int width, int rows,
                                VqWidgetDrawFn draw);
/// The inner rectangle of a widget; zeros for NULL.
void vq_screen_inside(const MenuWidgetNode *widget, int *x, int *y, int *w, int *h);
/// Sets the row count of the screen's list and puts its cursor on cursor
/// (row 0 when outside 0..count-1).
void vq_screen_rows(VqScreen *screen, int count, int cursor);
/// The game's list step, keeping the cursor row in view.
int vq_scroll_input(MenuWidgetNode *list, uint32_t events);
/// The same, except that left and right (menu events 0x2000 and 0x8000) are
/// left to the screen (0, the list untouched).
int vq_screen_preview_input(MenuWidgetNode *list, uint32_t events);

/// Opens the yes/no box; callback(answer) runs when it closes (1 yes, 0 no
/// or cancel). The first option is chosen when default_yes is non-zero.
void vq_confirm(const char *prompt, int default_yes, void (*callback)(int answer));
/// 1 while the box's list has the input focus.
int vq_confirm_open(void);

/// Draws sprite glyph `glyph` at the 2D text cursor moved by (dx, dy); the
/// cursor stays where it was.
void vq_icon_sprite(int glyph, int dx, int dy);
/// Draws the part (sx, sy, sw, sh) of sprite glyph `glyph` scaled into the
/// rectangle (cursor x + dx, cursor y + dy, dw, dh); nothing for a missing
/// glyph or when the 2D packet arena is nearly full.
void vq_icon_part(int glyph, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
