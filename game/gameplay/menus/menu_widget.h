// The menu widget tree: windows, lists and scroll bars of the in-game menus,
// taken from one fixed pool of 24 nodes; focus, dimming, list cursors with
// scrolling and the cursor memory. Game thread only.
#pragma once

#include <cstdint>

enum {
    MENU_WIDGET_POOL = 24,
    MENU_WIDGET_CHILDREN = 4,
    MENU_WIDGET_DESCRIPTORS = 65,
    MENU_WIDGET_MEMORY_SLOTS = 72,
    MENU_WIDGET_WINDOW = 1,
    MENU_WIDGET_LIST = 2,
    MENU_WIDGET_SCROLL_BAR = 3,
};

/// List descriptor flags.
enum : int32_t {
    MENU_LIST_PASS_LEFT = 0x01,
    MENU_LIST_PASS_RIGHT = 0x02,
    MENU_LIST_PASS_UP = 0x04,
    MENU_LIST_PASS_DOWN = 0x08,
    MENU_LIST_WRAP = 0x10,
    MENU_LIST_ALWAYS_REMEMBER = 0x20,
    MENU_LIST_BAR_PASSES = 0x40,
    MENU_LIST_NEVER_PRESSED = 0x80,
};

/// Menu events offered to input steps (the console pad layout).
enum : uint32_t {
    MENU_EVENT_L2 = 0x1,
    MENU_EVENT_R2 = 0x2,
    MENU_EVENT_PAGE_UP = 0x4,   // L1
    MENU_EVENT_PAGE_DOWN = 0x8, // R1
    MENU_EVENT_TRIANGLE = 0x10,
    MENU_EVENT_CIRCLE = 0x20, // pressed; lists wait for the release
    MENU_EVENT_CANCEL = 0x40, // Cross pressed
    MENU_EVENT_SQUARE = 0x80,
    MENU_EVENT_SELECT = 0x100,
    MENU_EVENT_START = 0x800,
    MENU_EVENT_UP = 0x1000,
    MENU_EVENT_RIGHT = 0x2000,
    MENU_EVENT_DOWN = 0x4000,
    MENU_EVENT_LEFT = 0x8000,
    MENU_EVENT_CONFIRM = 0x10000, // Circle released
    MENU_EVENT_REPEAT = 0x20000,
};

struct MenuWidgetNode;
/// Input step: non-zero when the event is consumed.
typedef int (*MenuWidgetStepFn)(MenuWidgetNode *node, uint32_t events);
typedef void (*MenuWidgetDrawFn)(MenuWidgetNode *node);
/// Swap callback: (list id, cursor cell, other list id, marked cell), non-zero done.
typedef int (*MenuWidgetSwapFn)(int id, int cell, int other_id, int other_cell);
typedef void (*MenuWidgetCancelMarkFn)(MenuWidgetNode *list);
/// Selectable callback: non-zero when the cell can be chosen.
typedef int (*MenuWidgetSelectableFn)(int cell);
/// Row callback of MenuWidget_DrawList: draws the cell at the text cursor.
typedef void (*MenuWidgetCellFn)(MenuWidgetNode *list, int cell);

struct MenuWidgetWindow {
    int32_t width, height;
    int32_t dimmed; // computed by every draw pass
    int32_t bright; // never dimmed
    int32_t modal;
    int32_t hidden;
    const uint8_t *outline; // (dx, dy) pairs to 0xFF; null for a rectangle
};

struct MenuWidgetList {
    int32_t columns, visible_rows, column_width, row_height;
    int32_t cursor_column, cursor_row; // column -1: no cursor
    int32_t marked_column, marked_row; // column -1: no mark
    int32_t mask_columns;
    int32_t total_rows, first_visible_row, scroll_offset;
    int32_t flags;
    int32_t short_last_row;
    int32_t descriptor_visible_rows;
    int32_t memory_slot; // -1: none
    uint32_t selectable_mask;
    MenuWidgetNode *left, *right;
    MenuWidgetNode *scroll_bar;
    MenuWidgetSwapFn swap;
    MenuWidgetCancelMarkFn cancel_mark;
    MenuWidgetSelectableFn selectable;
};

struct MenuWidgetScrollBar {
    MenuWidgetNode *list;
    int32_t thumb_offset, thumb_length;
    int32_t flags;
};

struct MenuWidgetNode {
    MenuWidgetNode *next; // live list or free list
    MenuWidgetNode *parent;
    MenuWidgetNode *children[MENU_WIDGET_CHILDREN];
    int32_t x, y; // relative to the owning node, or the screen
    int32_t kind;
    int32_t id; // descriptor id
    int32_t fast_repeat;
    MenuWidgetStepFn step;
    MenuWidgetDrawFn draw;
    union {
        MenuWidgetWindow window;
        MenuWidgetList list;
        MenuWidgetScrollBar bar;
    };
};

/// One cursor-memory entry.
struct MenuWidgetMemory {
    int8_t column, row, first_visible_row, spare;
};

/// The node pool. Game thread.
extern MenuWidgetNode g_MenuWidgetNodePool[MENU_WIDGET_POOL];
/// Head of the free list and of the live list (newest first).
extern MenuWidgetNode *g_MenuWidgetFreeListHead, *g_MenuWidgetActiveListHead;
/// The menu widget with the input focus, or null. Game thread.
extern void *g_MenuWidgetCurrentNode;
/// The remembered focus.
extern MenuWidgetNode *g_MenuWidgetSavedNode;
/// The cursor memory and its option (0 reset on every opening, 1 remember).
extern MenuWidgetMemory g_MenuWidgetColumnLayoutTable[MENU_WIDGET_MEMORY_SLOTS];
extern int32_t g_MenuWidgetColumnLayoutMode;
/// Row height of the list being drawn (its column width is in g_DrawTextPosX).
extern int32_t g_MenuListRowHeight, g_DrawTextPosX;

// --- Pool and focus ---

/// Every node back on the free list in pool order; no focus. Ends every menu.
void MenuWidget_InitPool(void);
void MenuWidget_InitPoolUnk(void);
/// True while any menu widget exists.
int MenuWidget_HasActiveNodes(void);
MenuWidgetNode *MenuWidget_GetCurrentNode(void);
void MenuWidget_SetCurrentNode(MenuWidgetNode *node);
/// Remembers the focus and gives it to node (null suspends menu input).
void MenuWidget_SaveAndSetCurrentNode(MenuWidgetNode *node);
/// The remembered node gets the focus back when still live; forgets it either way.
void MenuWidget_RestoreSavedCurrentNode(void);
/// Child slot n (0..3); null for none or a slot outside 0..3.
MenuWidgetNode *MenuWidget_GetChild(MenuWidgetNode *node, int n);
/// The first widget of kind `kind` whose selected base is `id`, or null.
void *MenuWidget_FindByModeAndSelectedBase(int kind, int id);
/// The first live window, or list, of descriptor id `id`, or null.
MenuWidgetNode *MenuWidget_FindWindow(int id);
MenuWidgetNode *MenuWidget_FindList(int id);
/// The oldest live modal window, or null.
MenuWidgetNode *MenuWidget_FindLastMode1WithCursorX(void);
/// The node whose child slot holds node, or null.
MenuWidgetNode *MenuWidget_GetOwner(const MenuWidgetNode *node);
/// Whether node is a live node of the pool.
int MenuWidget_IsLive(const MenuWidgetNode *node);

// --- Creation and destruction (null, with the error code reported, at a limit) ---

/// Window `id` (simple descriptor); codes 10 (pool full), 11 (owner's slots
/// full), 12 (descriptor id outside 0..64, or a descriptor placing it outside
/// -1024..1023 or sized outside 0..1023).
MenuWidgetNode *MenuWidget_CreateSimpleNode(int id, MenuWidgetNode *parent, MenuWidgetNode *owner,
                                            int modal);
/// List `id` (grid descriptor), with its scroll bar when it needs one; codes
/// 10, 11, 14 (descriptor id outside 0..64, or a descriptor placing it as no
/// window may be, with counts outside 0..255 or cell sizes outside 0..1023).
MenuWidgetNode *MenuWidget_CreateNode(int id, MenuWidgetNode *parent, MenuWidgetNode *owner);
/// The scroll bar of `list`, in the child slot of the list's owner.
MenuWidgetNode *Draw_SwapPrimBuffers(MenuWidgetNode *list);
/// Destroys node and its children; nothing for a node that is not live.
void MenuWidget_DestroyNode(MenuWidgetNode *node);
void MenuWidget_DestroyNodeRecursive(MenuWidgetNode *node);
/// Destroys the first live window with descriptor id `id`.
void MenuWidget_NavScrollTo(int id);

// --- Lists ---

/// Sets the list's item count (after hook 17) and everything that follows from it.
void Draw_SetPrimCallback(MenuWidgetNode *list, int count);
void MenuWidget_SetColumnLayout(MenuWidgetNode *list, int slot);
void MenuWidget_ClearColumnLayout(MenuWidgetNode *list);
void MenuWidget_SetColumnLayoutMode(int on);
int MenuWidget_GetColumnLayoutMode(void);
/// Cursor memory: all zero, no column in slots 6, 16, 20, 22, 24, 25, 49, 53.
void Menu_InitStateBuffer(void);
void MenuWidget_ClampScroll(MenuWidgetNode *list);
void MenuWidget_ClampCursor(MenuWidgetNode *list, int column, int row);
/// Puts the cursor on cell `cell` as the list numbers its cells (column
/// cell mod columns, row cell / columns), clamped like MenuWidget_ClampCursor:
/// the same option whether a disc lays the cells out in a row or a column.
void MenuWidget_SetCursorCell(MenuWidgetNode *list, int cell);
/// column + row x columns, -1 for none or no cursor.
int MenuWidget_GridCellIndex(const MenuWidgetNode *list);
/// The same when that cell was selectable at the last draw, else -1.
int MenuWidget_GetCellIndex(const MenuWidgetNode *list);

// --- Window helpers ---

void MenuWidget_OffsetPosition(MenuWidgetNode *node, int dx, int dy);
void MenuWidget_ClearCursorY(MenuWidgetNode *node);
void MenuWidget_SetCursorY(MenuWidgetNode *node);
int MenuWidget_IsCursorYClear(const MenuWidgetNode *node);

// --- Input steps (menu_widget_input.cpp) ---

/// A list's input step: cursor moves, neighbours, marks, pages.
int Menu_StepScrollCursor(MenuWidgetNode *list, uint32_t events);
/// A scroll bar's input step: pages of its list.
int Menu_StepListNavigate(MenuWidgetNode *bar, uint32_t events);
int MenuWidget_SwapMarked(MenuWidgetNode *list, MenuWidgetNode *other);
int MenuWidget_RestoreLinked(MenuWidgetNode *list, MenuWidgetNode *other);

// --- Drawing (menu_widget_draw.cpp) ---

/// The frame's draw pass over every live window.
void MenuWidget_UpdateAndDraw(void);
/// Draws node and its children relative to the text cursor.
void Draw_PushPrimToList(MenuWidgetNode *node);
/// Draws a list's visible rows, cursor bar and clip; for lists' draw callbacks.
void MenuWidget_DrawList(MenuWidgetNode *list, MenuWidgetCellFn row);
void MenuWidget_DrawListRow(MenuWidgetNode *list, MenuWidgetCellFn row, int r, int dim_all);
/// A scroll bar's draw callback.
void Draw_FlushFrontBuffer(MenuWidgetNode *bar);
void MenuWidget_DrawCenteredText(const uint8_t *text);
void MenuWidget_DrawCenteredTableText(int id);
void Draw_FlushPrimList(int id);
void Draw_DropShadow(void);

/// The focused node as the diagnostics show it: kind, descriptor id, cursor
/// column and row ([0, 0] for a window). 0 without focus, else 1.
int MenuWidget_DescribeFocus(int32_t *out);
