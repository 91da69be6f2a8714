// The menu widget pool, focus, node creation and destruction, list set-up
// and the cursor memory.
#include "game/gameplay/menus/menu_widget.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <algorithm>
#include <cstring>

// Menu nodes live in one fixed array and sit on one of two lists threaded through next: free or
// live. Creation checks a descriptor, takes the free head, pushes it on the live list and fills in
// the part for its kind; destruction goes the other way, saving a list's cursor, destroying
// children, passing the focus on and clearing pointers to the node. Two relations run side by
// side: an owner's child slots decide position and lifetime, while parent is where the focus
// returns. MenuWidget_InitPool must run before the first creation, because the free list starts
// out empty.
MenuWidgetNode g_MenuWidgetNodePool[MENU_WIDGET_POOL];
MenuWidgetNode *g_MenuWidgetFreeListHead, *g_MenuWidgetActiveListHead;
void *g_MenuWidgetCurrentNode;
MenuWidgetNode *g_MenuWidgetSavedNode;
MenuWidgetMemory g_MenuWidgetColumnLayoutTable[MENU_WIDGET_MEMORY_SLOTS];
int32_t g_MenuWidgetColumnLayoutMode;

namespace
{

// Builds the value byte by byte, low byte first, so the descriptor needs no alignment. The field
// number counts 4-byte words: bytes F6 FF FF FF read as -10.
int32_t ReadS32(const uint8_t *p, int field)
{
    p += 4 * field;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

/// The first empty child slot of owner, or null (also for no owner).
MenuWidgetNode **FreeChildSlot(MenuWidgetNode *owner)
{
    if (!owner) return nullptr;
    for (MenuWidgetNode *&c : owner->children)
        if (!c) return &c;
    return nullptr;
}

/// Takes the first free node and pushes it at the head of the live list with
/// its common part cleared; null with code 10 when the pool is empty, or 11
/// (nothing taken) when the owner has no empty child slot.
MenuWidgetNode *TakeNode(MenuWidgetNode *parent, MenuWidgetNode *owner)
{
    // The slot is looked up before a node leaves the free list, so a full owner needs nothing
    // undone.
    MenuWidgetNode **slot = FreeChildSlot(owner);
    // A null slot alone is ambiguous, since FreeChildSlot also returns it for no owner; only an
    // owner without a slot is an error.
    if (owner && !slot) {
        Inv_BoundsCheckAssertStub(MENU_LIMIT_CHILD_SLOTS);
        return nullptr;
    }
    MenuWidgetNode *node = g_MenuWidgetFreeListHead;
    if (!node) {
        Inv_BoundsCheckAssertStub(MENU_LIMIT_NODE_POOL);
        return nullptr;
    }
    // Must come before the clearing below, which wipes node->next.
    g_MenuWidgetFreeListHead = node->next;
    // Zeroes the kind-specific union too, so links, callbacks and flags start empty and the
    // creators set only what differs. kind stays 0 until they do.
    std::memset(static_cast<void *>(node), 0, sizeof *node);
    node->next = g_MenuWidgetActiveListHead;
    g_MenuWidgetActiveListHead = node;
    node->parent = parent;
    if (slot) *slot = node;
    return node;
}

bool InRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

/// A window layout the draw pass can place: positions of -1024..1023 and
/// sizes of 0..1023 pixels. The disc's own layouts are far inside these bounds.
bool WindowFits(const uint8_t *d)
{
    return InRange(ReadS32(d, 0), -1024, 1023) && InRange(ReadS32(d, 1), -1024, 1023) &&
           InRange(ReadS32(d, 2), 0, 1023) && InRange(ReadS32(d, 3), 0, 1023);
}

/// A list layout the draw pass can walk: positions as for windows, counts of
/// 0..255 and cell sizes of 0..1023 pixels.
bool GridFits(const uint8_t *d)
{
    if (!InRange(ReadS32(d, 0), -1024, 1023) || !InRange(ReadS32(d, 1), -1024, 1023)) return false;
    // The unsigned cast checks both ends at once: -1 becomes 4294967295 and fails like any value
    // above 255.
    for (int field : {2, 3, 4})
        if (uint32_t(ReadS32(d, field)) > 255) return false;
    for (int field : {5, 6})
        if (uint32_t(ReadS32(d, field)) > 1023) return false;
    return true;
}

bool Remembers(const MenuWidgetNode *list)
{
    return g_MenuWidgetColumnLayoutMode || (list->list.flags & MENU_LIST_ALWAYS_REMEMBER);
}

/// Column 1 of a short last row has no cell: it becomes column 0.
void FixShortLastRow(MenuWidgetList &l)
{
    // With 5 items in 2 columns there are 3 rows; column 1 of row 2 would be cell 5, one past the
    // last item, so the cursor goes to cell 4.
    if (l.short_last_row && l.cursor_row == l.total_rows - 1 && l.cursor_column == 1)
        l.cursor_column = 0;
}

/// Removes every reference that a live node holds to `gone`.
void ForgetReferences(const MenuWidgetNode *gone)
{
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next) {
        if (n->parent == gone) n->parent = nullptr;
        // Emptying the slot is also what lets the owner take a new child there.
        for (MenuWidgetNode *&c : n->children)
            if (c == gone) c = nullptr;
        // The kinds share union storage, so the kind is tested before any list or bar pointer is
        // compared.
        if (n->kind == MENU_WIDGET_LIST) {
            if (n->list.left == gone) n->list.left = nullptr;
            if (n->list.right == gone) n->list.right = nullptr;
            if (n->list.scroll_bar == gone) n->list.scroll_bar = nullptr;
        } else if (n->kind == MENU_WIDGET_SCROLL_BAR && n->bar.list == gone) {
            n->bar.list = nullptr;
        }
    }
}

} // namespace

// --- Pool and focus ---

void MenuWidget_InitPool(void)
{
    // Only the next links are rebuilt; old contents stay until TakeNode clears a node. The cursor
    // memory is left alone.
    for (int i = 0; i < MENU_WIDGET_POOL; ++i)
        g_MenuWidgetNodePool[i].next =
            i + 1 < MENU_WIDGET_POOL ? &g_MenuWidgetNodePool[i + 1] : nullptr;
    g_MenuWidgetFreeListHead = &g_MenuWidgetNodePool[0];
    g_MenuWidgetActiveListHead = nullptr;
    g_MenuWidgetCurrentNode = nullptr;
    g_MenuWidgetSavedNode = nullptr;
}

void MenuWidget_InitPoolUnk(void)
{
    MenuWidget_InitPool();
}

int MenuWidget_HasActiveNodes(void)
{
    return g_MenuWidgetActiveListHead != nullptr;
}

MenuWidgetNode *MenuWidget_GetCurrentNode(void)
{
    return static_cast<MenuWidgetNode *>(g_MenuWidgetCurrentNode);
}

void MenuWidget_SetCurrentNode(MenuWidgetNode *node)
{
    g_MenuWidgetCurrentNode = node;
}

void MenuWidget_SaveAndSetCurrentNode(MenuWidgetNode *node)
{
    // Only one focus is kept, so a second save before a restore replaces the first.
    g_MenuWidgetSavedNode = MenuWidget_GetCurrentNode();
    g_MenuWidgetCurrentNode = node;
}

void MenuWidget_RestoreSavedCurrentNode(void)
{
    // The saved node may have been destroyed in the meantime; then the current focus stays as it
    // is.
    if (MenuWidget_IsLive(g_MenuWidgetSavedNode)) g_MenuWidgetCurrentNode = g_MenuWidgetSavedNode;
    g_MenuWidgetSavedNode = nullptr;
}

MenuWidgetNode *MenuWidget_GetChild(MenuWidgetNode *node, int n)
{
    return node && n >= 0 && n < MENU_WIDGET_CHILDREN ? node->children[n] : nullptr;
}

void *MenuWidget_FindByModeAndSelectedBase(int kind, int id)
{
    // Searches from the head, so of two nodes with the same kind and id the one nearer the head
    // wins.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        if (n->kind == kind && n->id == id) return n;
    return nullptr;
}

MenuWidgetNode *MenuWidget_FindWindow(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id));
}

MenuWidgetNode *MenuWidget_FindList(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
}

MenuWidgetNode *MenuWidget_FindLastMode1WithCursorX(void)
{
    MenuWidgetNode *found = nullptr;
    // Runs to the end instead of stopping at a match: modal windows are pushed at the head, so the
    // last one found is the oldest.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        if (n->kind == MENU_WIDGET_WINDOW && n->window.modal) found = n;
    return found;
}

MenuWidgetNode *MenuWidget_GetOwner(const MenuWidgetNode *node)
{
    // A node has no pointer to its owner, so the child slots of the live nodes are searched. This
    // is not node->parent, which serves the focus.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        for (MenuWidgetNode *c : n->children)
            if (c == node) return n;
    return nullptr;
}

int MenuWidget_IsLive(const MenuWidgetNode *node)
{
    if (!node) return 0;
    // Compares addresses without reading through the argument, so a pointer kept to a destroyed
    // node can be tested here.
    for (const MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        if (n == node) return 1;
    return 0;
}

// --- Creation and destruction ---

MenuWidgetNode *MenuWidget_CreateSimpleNode(int id, MenuWidgetNode *parent, MenuWidgetNode *owner,
                                            int modal)
{
    const uint8_t *d = MenuWidget_LookupSimpleDescriptor(id);
    // Checked before a node is taken, so a rejected descriptor leaves the pool untouched.
    if (!d || !WindowFits(d)) {
        Inv_BoundsCheckAssertStub(MENU_LIMIT_WINDOW_ID);
        return nullptr;
    }
    MenuWidgetNode *node = TakeNode(parent, owner);
    if (!node) return nullptr;
    // The new node still has kind 0, so this search cannot return it.
    MenuWidgetNode *oldest_modal = modal ? nullptr : MenuWidget_FindLastMode1WithCursorX();
    if (oldest_modal) {
        // Modal windows stay nearer the head, so they are drawn over this one.
        g_MenuWidgetActiveListHead = node->next;
        // TakeNode has just made node the head, so it is unhooked there and put behind the oldest
        // modal window. With modals M2, M1 and window A live, adding B gives M2, M1, B, A.
        node->next = oldest_modal->next;
        oldest_modal->next = node;
    }
    node->kind = MENU_WIDGET_WINDOW;
    node->id = id;
    MenuWidgetWindow &w = node->window;
    w.width = ReadS32(d, 2);
    w.height = ReadS32(d, 3);
    node->x = ReadS32(d, 0);
    node->y = ReadS32(d, 1);
    // An x of 0 asks for centring on a 320-pixel-wide screen: width 200 gives x = 60. The
    // descriptor's y then only picks the centre line, 120 for zero and 80 for anything else, so
    // height 100 gives y = 70 or 30.
    if (node->x == 0) {
        node->x = 160 - (w.width >> 1);
        node->y = (node->y == 0 ? 120 : 80) - (w.height >> 1);
    }
    w.modal = modal;
    return node;
}

MenuWidgetNode *MenuWidget_CreateNode(int id, MenuWidgetNode *parent, MenuWidgetNode *owner)
{
    const uint8_t *d = MenuWidget_LookupGridDescriptor(id);
    if (!d || !GridFits(d)) {
        Inv_BoundsCheckAssertStub(MENU_LIMIT_LIST_ID);
        return nullptr;
    }
    MenuWidgetNode *node = TakeNode(parent, owner);
    if (!node) return nullptr;
    node->kind = MENU_WIDGET_LIST;
    node->id = id;
    // Input works from the start, but draw stays null, and the draw pass skips a null callback
    // until one is set.
    node->step = Menu_StepScrollCursor;
    node->x = ReadS32(d, 0);
    node->y = ReadS32(d, 1);
    MenuWidgetList &l = node->list;
    l.columns = l.mask_columns = ReadS32(d, 2);
    // The descriptor's row count is kept apart because visible_rows shrinks with the item count
    // and must be able to grow back.
    l.visible_rows = l.descriptor_visible_rows = ReadS32(d, 3);
    l.total_rows = ReadS32(d, 4);
    l.column_width = ReadS32(d, 5);
    l.row_height = ReadS32(d, 6);
    l.flags = ReadS32(d, 7);
    l.marked_column = -1;
    // Needs the flags set above, which the bar copies. The result is not checked: without a free
    // node or slot the list simply has no bar.
    if (l.visible_rows < l.total_rows) Draw_SwapPrimBuffers(node);
    // The id doubles as the memory slot. This comes after total_rows is set, since a restored row
    // is limited by it.
    MenuWidget_SetColumnLayout(node, id);
    return node;
}

MenuWidgetNode *Draw_SwapPrimBuffers(MenuWidgetNode *list)
{
    // The bar becomes a sibling of the list, taking another child slot of the same owner, and is
    // destroyed with that owner.
    MenuWidgetNode *bar = TakeNode(list->parent, MenuWidget_GetOwner(list));
    if (!bar) return nullptr;
    bar->kind = MENU_WIDGET_SCROLL_BAR;
    bar->step = Menu_StepListNavigate;
    bar->draw = Draw_FlushFrontBuffer;
    bar->bar.list = list;
    bar->bar.flags = list->list.flags;
    list->list.scroll_bar = bar;
    return bar;
}

void MenuWidget_DestroyNode(MenuWidgetNode *node)
{
    // Makes null and already destroyed nodes harmless no-ops, which the child loop below relies on
    // for empty slots.
    if (!MenuWidget_IsLive(node)) return;
    // Walks the links rather than the nodes, so removing the head needs no special case. The live
    // check above guarantees that the walk ends.
    MenuWidgetNode **link = &g_MenuWidgetActiveListHead;
    while (*link != node)
        link = &(*link)->next;
    *link = node->next;
    // Only next is overwritten here. The kind, cursor, children and parent stay readable below,
    // because nothing takes a node from the pool before this function returns.
    node->next = g_MenuWidgetFreeListHead;
    g_MenuWidgetFreeListHead = node;
    // Without remembering, the slot is left untouched, which preserves the starting columns set by
    // Menu_InitStateBuffer.
    if (node->kind == MENU_WIDGET_LIST && Remembers(node) && node->list.memory_slot >= 0 &&
        node->list.memory_slot < MENU_WIDGET_MEMORY_SLOTS) {
        MenuWidgetMemory &m = g_MenuWidgetColumnLayoutTable[node->list.memory_slot];
        m.column = int8_t(node->list.cursor_column);
        m.row = int8_t(node->list.cursor_row);
        m.first_visible_row = int8_t(node->list.first_visible_row);
    }
    // This node is already off the live list, so ForgetReferences in the recursive calls does not
    // alter the array being walked.
    for (MenuWidgetNode *c : node->children)
        MenuWidget_DestroyNode(c);
    // Checked after the children: a focused child hands the focus to this
    // node first, and it goes on up from here.
    if (g_MenuWidgetCurrentNode == node) g_MenuWidgetCurrentNode = node->parent;
    // A surviving window opened from this one loses its parent, so closing it later with the focus
    // leaves no focus at all.
    ForgetReferences(node);
}

void MenuWidget_DestroyNodeRecursive(MenuWidgetNode *node)
{
    MenuWidget_DestroyNode(node);
}

void MenuWidget_NavScrollTo(int id)
{
    MenuWidget_DestroyNode(static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id)));
}

// --- Lists ---

namespace
{
struct ListRowsPayload {
    MenuWidgetNode *list;
    int32_t *count;
};
} // namespace

void Draw_SetPrimCallback(MenuWidgetNode *list, int count)
{
    if (!list || list->kind != MENU_WIDGET_LIST) return;
    int32_t n = count;
    ListRowsPayload payload{list, &n};
    // The hook gets the address of n and may change it, so every figure below is worked out after
    // this call.
    vq_hook_dispatch(VQ_HOOK_LIST_ROWS, &payload);
    MenuWidgetList &l = list->list;
    // At least 1, to avoid dividing by zero. The division rounds up: 7 items in 3 columns give (7
    // + 2) / 3 = 3 rows.
    const int columns = std::max(l.columns, 1);
    // Wide arithmetic: a hook may leave any count.
    l.total_rows = int32_t(std::max<int64_t>(0, (int64_t(n) + columns - 1) / columns));
    l.short_last_row = l.columns == 2 && (n & 1);
    // An empty list gets row -1, which MenuWidget_GridCellIndex reports as no cell.
    l.cursor_row = std::min(l.cursor_row, l.total_rows - 1);
    FixShortLastRow(l);
    const int old_visible = l.visible_rows;
    l.visible_rows = std::min(l.descriptor_visible_rows, l.total_rows);
    // Pulls the view back so that the last page stays full: with 4 rows visible, shrinking to 6
    // rows moves a first row of 5 to 2.
    l.first_visible_row = std::min(l.first_visible_row, l.total_rows - l.visible_rows);
    MenuWidgetNode *parent = list->parent;
    // Resizes by the change since the last call, so repeated calls do not add up. With 16-pixel
    // rows, going from 8 visible rows to 5 takes off 48 pixels, and going on to 7 adds 32.
    if (parent && parent->kind == MENU_WIDGET_WINDOW)
        parent->window.height += l.row_height * (l.visible_rows - old_visible);
    if (l.descriptor_visible_rows >= l.total_rows) {
        if (l.scroll_bar) MenuWidget_DestroyNode(l.scroll_bar);
        l.scroll_bar = nullptr;
    } else if (!l.scroll_bar) {
        Draw_SwapPrimBuffers(list);
    }
}

void MenuWidget_SetColumnLayout(MenuWidgetNode *list, int slot)
{
    MenuWidgetList &l = list->list;
    l.memory_slot = slot;
    if (slot < 0 || slot >= MENU_WIDGET_MEMORY_SLOTS) return;
    const MenuWidgetMemory &m = g_MenuWidgetColumnLayoutTable[slot];
    // Applied even when nothing is remembered, because a stored column of -1 makes a list open
    // without a cursor.
    l.cursor_column = m.column;
    if (!Remembers(list)) return;
    l.cursor_row = std::min<int32_t>(m.row, l.total_rows - 1);
    FixShortLastRow(l);
    l.first_visible_row = m.first_visible_row;
}

void MenuWidget_ClearColumnLayout(MenuWidgetNode *list)
{
    // Slot -1 keeps MenuWidget_DestroyNode from storing this list's cursor, and column -1 hides
    // it.
    list->list.memory_slot = -1;
    list->list.cursor_column = -1;
}

void MenuWidget_SetColumnLayoutMode(int on)
{
    g_MenuWidgetColumnLayoutMode = on;
    // Switching off drops remembered positions at once; switching on keeps the table as it is.
    if (!on) Menu_InitStateBuffer();
}

int MenuWidget_GetColumnLayoutMode(void)
{
    return g_MenuWidgetColumnLayoutMode;
}

void Menu_InitStateBuffer(void)
{
    std::memset(g_MenuWidgetColumnLayoutTable, 0, sizeof g_MenuWidgetColumnLayoutTable);
    // Has to follow the clearing, since a zero column means a cursor in column 0.
    for (int slot : {6, 16, 20, 22, 24, 25, 49, 53})
        g_MenuWidgetColumnLayoutTable[slot].column = -1;
}

void MenuWidget_SetCursorCell(MenuWidgetNode *list, int cell)
{
    const int columns = std::max(list->list.columns, 1);
    // A negative cell ends up at the first one: -1 in 3 columns gives column -1 and row 0, clamped
    // to 0, 0.
    MenuWidget_ClampCursor(list, cell % columns, cell / columns);
}

void MenuWidget_ClampScroll(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    // Scrolls by the least amount that shows the cursor. With 4 visible rows from row 2, a cursor
    // on row 6 gives first row 3, and one on row 1 gives first row 1.
    if (l.cursor_row < l.first_visible_row) l.first_visible_row = l.cursor_row;
    if (l.cursor_row >= l.first_visible_row + l.visible_rows)
        l.first_visible_row = l.cursor_row - l.visible_rows + 1;
}

void MenuWidget_ClampCursor(MenuWidgetNode *list, int column, int row)
{
    MenuWidgetList &l = list->list;
    // The outer max wins, so an empty list gets row 0, and a list without a cursor gains one.
    l.cursor_column = std::max(0, std::min(column, l.columns - 1));
    l.cursor_row = std::max(0, std::min(row, l.total_rows - 1));
    MenuWidget_ClampScroll(list);
}

int MenuWidget_GridCellIndex(const MenuWidgetNode *list)
{
    if (!list || list->list.cursor_column < 0 || list->list.cursor_row < 0) return -1;
    return list->list.cursor_column + list->list.cursor_row * list->list.columns;
}

int MenuWidget_GetCellIndex(const MenuWidgetNode *list)
{
    const int cell = MenuWidget_GridCellIndex(list);
    if (cell < 0) return -1;
    // The mask has 32 bits, so cell 35 reads bit 3, which MenuWidget_DrawListRow writes with the
    // same wrap.
    return (list->list.selectable_mask >> (cell & 31)) & 1 ? cell : -1;
}

// --- Window helpers ---

void MenuWidget_OffsetPosition(MenuWidgetNode *node, int dx, int dy)
{
    if (!node) return;
    node->x += dx;
    node->y += dy;
    // Moving the text cursor as well keeps drawing already under way in step with the node's new
    // position.
    g_TextCursorX += dx;
    g_TextCursorY += dy;
}

// The window's hidden flag and a list's cursor row share one field.
static int32_t *CursorYField(MenuWidgetNode *node)
{
    return node->kind == MENU_WIDGET_LIST ? &node->list.cursor_row : &node->window.hidden;
}

void MenuWidget_ClearCursorY(MenuWidgetNode *node)
{
    // Shows a window again, or puts a list's cursor on row 0.
    if (node) *CursorYField(node) = 0;
}

void MenuWidget_SetCursorY(MenuWidgetNode *node)
{
    // Hides a window from the draw pass; on a list it selects row 1.
    if (node) *CursorYField(node) = 1;
}

int MenuWidget_IsCursorYClear(const MenuWidgetNode *node)
{
    // Null counts as not clear, so a missing window does not pass for a visible one.
    return node && *CursorYField(const_cast<MenuWidgetNode *>(node)) == 0;
}

int MenuWidget_DescribeFocus(int32_t *out)
{
    const MenuWidgetNode *n = MenuWidget_GetCurrentNode();
    // Without focus, out is left unwritten; otherwise it must have room for four values.
    if (!n) return 0;
    out[0] = n->kind;
    out[1] = n->id;
    const bool list = n->kind == MENU_WIDGET_LIST;
    out[2] = list ? n->list.cursor_column : 0;
    out[3] = list ? n->list.cursor_row : 0;
    return 1;
}
