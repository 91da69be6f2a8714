// The menu draw pass: window dimming and frames, lists with their visible
// rows, cursor bar, blinking mark and scroll bar.
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/loading/resident.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>

// Each frame this settles which windows are dimmed, then walks the live list from its head and
// draws each visible window's contents before its frame. Children are drawn recursively, with
// positions relative to the text cursor. Packets linked later are drawn first, so code order here
// is the reverse of stacking order. Drawing also updates state that input depends on: the
// selectable mask, the scroll slide and the scroll bar thumb. The two variables carry the current
// list's cell size to its row callbacks.
int32_t g_MenuListRowHeight, g_DrawTextPosX;

namespace
{

constexpr uint32_t kGrey = 0x808080, kGreyShaded = 0x404040;

/// The first window up the chain of owners of node, or null.
MenuWidgetNode *OwningWindow(const MenuWidgetNode *node)
{
    MenuWidgetNode *o = MenuWidget_GetOwner(node);
    while (o && o->kind != MENU_WIDGET_WINDOW)
        o = MenuWidget_GetOwner(o);
    return o;
}

/// The position of node on the screen: its own plus its owners'.
void AbsolutePosition(const MenuWidgetNode *node, int *x, int *y)
{
    *x = *y = 0;
    // A list at (8, 16) in a window at (40, 50) comes out at (48, 66). The drawing area needs such
    // absolute values, unlike the cursor-relative drawing elsewhere.
    for (const MenuWidgetNode *n = node; n; n = MenuWidget_GetOwner(n)) {
        *x += n->x;
        *y += n->y;
    }
}

/// A drawing-area packet; later links are drawn first, so where it lies in
/// the list decides whether it acts before or after what follows.
void AddArea(int x, int y, int w, int h)
{
    auto *p = static_cast<DrawArea *>(Draw_TakePacket(sizeof(DrawArea), sizeof(DrawArea)));
    if (!p) return;
    const Rect r{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    SetDrawArea(p, &r);
    Draw_LinkPacket(p);
}

bool MarkBlinkOn(void)
{
    // VSync(-1) returns the running count of vertical blanks; bit 3 of it gives 8 blanks off, then
    // 8 on.
    return (VSync(-1) & 8) != 0;
}

} // namespace

void MenuWidget_UpdateAndDraw(void)
{
    bool any_modal = false;
    // A full pass before any drawing, because a modal window anywhere in the list affects all the
    // others and last frame's dimming must be cleared.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next) {
        if (n->kind != MENU_WIDGET_WINDOW) continue;
        n->window.dimmed = 0;
        any_modal |= n->window.modal != 0;
    }
    // The window nearest the focus is lit; the windows it came from are dimmed.
    bool first = true;
    // Follows parent, the way back for the focus, not the owners. Windows off this chain keep the
    // 0 set above.
    for (MenuWidgetNode *n = MenuWidget_GetCurrentNode(); n; n = n->parent) {
        if (n->kind != MENU_WIDGET_WINDOW) continue;
        n->window.dimmed = first ? 0 : 1;
        first = false;
    }
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next) {
        if (n->kind != MENU_WIDGET_WINDOW || n->window.hidden) continue;
        MenuWidgetWindow &w = n->window;
        w.dimmed = w.bright ? 0 : w.dimmed;
        // Tested after bright, so a modal window dims even a bright non-modal one.
        if (any_modal && !w.modal) w.dimmed = 1;
        // Starts at the origin because Draw_PushPrimToList adds the window's own position.
        Draw_SetCursor(0, 0);
        g_DrawTextBoxWidth = w.width;
        Draw_SetTextDimmed(w.dimmed);
        // Contents are linked before the frame and so appear on top of it. For the same reason
        // windows nearer the head cover later ones.
        Draw_PushPrimToList(n);
        Draw_SetCursor(n->x, n->y);
        // Set again because list rows and scroll bars switch dimming off when they finish.
        Draw_SetTextDimmed(w.dimmed);
        Draw_AllocColorGradient(w.width, w.height, w.outline, w.modal);
        Draw_SetTextDimmed(0);
    }
}

void Draw_PushPrimToList(MenuWidgetNode *node)
{
    if (!node) return;
    Draw_StatePush();
    Draw_OffsetCursor(node->x, node->y);
    if (node->draw) {
        // The inner pair keeps the callback's cursor moves from the children; the outer pair keeps
        // this node's offset from its siblings.
        Draw_StatePush();
        node->draw(node);
        Draw_StatePop();
    }
    for (MenuWidgetNode *c : node->children)
        Draw_PushPrimToList(c);
    Draw_StatePop();
}

void MenuWidget_DrawList(MenuWidgetNode *list, MenuWidgetCellFn row)
{
    MenuWidgetList &l = list->list;
    const MenuWidgetNode *window = OwningWindow(list);
    const int dim_all = window ? window->window.dimmed : 0;
    g_DrawTextPosX = l.column_width;
    g_MenuListRowHeight = l.row_height;
    const int buffer_y = Draw_GetBufferIndex() ? 224 : 0;
    // Linked before the rows, so it takes effect after them and reopens the whole 320 by 224
    // buffer for what is drawn next. The second buffer lies 224 lines lower.
    AddArea(0, buffer_y, 320, 224);

    Draw_StatePush();
    Draw_OffsetCursor(0, l.scroll_offset);
    // Rows shifted down leave a gap at the top, filled by the row before the first visible one.
    // Drawing it moves the cursor down one row, back to where the loop starts.
    if (l.scroll_offset > 0) {
        Draw_OffsetCursor(0, -l.row_height);
        MenuWidget_DrawListRow(list, row, -1, dim_all);
    }
    for (int r = 0; r < l.visible_rows; ++r)
        MenuWidget_DrawListRow(list, row, r, dim_all);
    // Rows shifted up leave the gap at the bottom; the loop has already left the cursor there.
    if (l.scroll_offset < 0) MenuWidget_DrawListRow(list, row, l.visible_rows, dim_all);
    Draw_StatePop();

    int x, y;
    AbsolutePosition(list, &x, &y);
    // Linked after the rows, so it acts before them and clips the sliding ones to the list's
    // rectangle.
    AddArea(x, y + buffer_y, l.columns * l.column_width, l.visible_rows * l.row_height);

    if (l.scroll_bar && l.visible_rows < l.total_rows) {
        MenuWidgetScrollBar &b = l.scroll_bar->bar;
        const int64_t span = int64_t(l.total_rows) * l.row_height;
        // The thumb takes the same share of the track as the visible rows do of the total. For 5
        // of 20 rows at 16 pixels the track is 80 and the thumb 20; first visible row 10 puts it
        // at offset 40.
        b.thumb_length = int32_t(int64_t(l.visible_rows) * l.visible_rows * l.row_height /
                                 std::max<int64_t>(l.total_rows, 1));
        b.thumb_offset =
            span ? int32_t(int64_t(l.visible_rows) * l.row_height *
                           (int64_t(l.first_visible_row) * l.row_height - l.scroll_offset) / span)
                 : 0;
    }
    // The slide closes half a row a frame; the cursor waits until it ends.
    const int step = l.row_height / 2;
    // With 16-pixel rows an offset of 16 goes to 8, then 0; the limits stop it from passing zero.
    if (l.scroll_offset > 0)
        l.scroll_offset = std::max(0, l.scroll_offset - step);
    else if (l.scroll_offset < 0)
        l.scroll_offset = std::min(0, l.scroll_offset + step);
    if (l.scroll_offset != 0) return;

    // Also covers an empty list, whose cursor row is -1.
    if (l.cursor_column < 0 || l.cursor_row < l.first_visible_row ||
        l.cursor_row >= l.first_visible_row + l.visible_rows)
        return;
    const int focused = list == MenuWidget_GetCurrentNode();
    const int pressed = focused && (MenuInput_GetStatusFlags() & MENU_EVENT_CIRCLE) &&
                        !(l.flags & MENU_LIST_NEVER_PRESSED);
    Draw_StatePush();
    Draw_OffsetCursor(l.cursor_column * l.column_width,
                      (l.cursor_row - l.first_visible_row) * l.row_height);
    // Linked after the rows and the clip area, so the bar lies beneath the text and is not clipped
    // by that area.
    Draw_AllocColorTriGradient(l.column_width, l.row_height, pressed, focused);
    Draw_StatePop();
}

void MenuWidget_DrawListRow(MenuWidgetNode *list, MenuWidgetCellFn row, int r, int dim_all)
{
    MenuWidgetList &l = list->list;
    Draw_StatePush();
    Draw_OffsetCursor(2, 2);
    const int x0 = g_TextCursorX;
    const int first_cell = (l.first_visible_row + r) * l.columns;
    const int cursor_cell = l.cursor_column >= 0 ? l.cursor_column + l.cursor_row * l.columns : -1;
    const int marked_cell = l.marked_column >= 0 ? l.marked_column + l.marked_row * l.columns : -1;
    for (int i = 0; i < l.columns; ++i) {
        const int cell = first_cell + i;
        g_TextCursorX = x0 + i * l.column_width;
        // In a dimmed window the cursor's cell stays lit, so the choice made there remains
        // visible.
        int dim = dim_all && cell != cursor_cell;
        if (l.selectable) {
            const uint32_t bit = 1u << (cell & 31);
            if (l.selectable(cell)) {
                l.selectable_mask |= bit;
            } else {
                l.selectable_mask &= ~bit;
                // Overrides the exception for the cursor's cell: one that cannot be chosen is
                // dimmed even there.
                dim = 1;
            }
        }
        Draw_SetTextDimmed(dim);
        if (row) {
            Draw_StatePush();
            row(list, cell);
            Draw_StatePop();
        }
        if (cell == marked_cell && MarkBlinkOn()) Draw_DropShadow();
    }
    Draw_SetTextDimmed(0);
    Draw_StatePop();
    // Done after the restore so that it lasts: this step carries MenuWidget_DrawList from row to
    // row.
    g_TextCursorY += l.row_height;
}

void Draw_FlushFrontBuffer(MenuWidgetNode *bar)
{
    const MenuWidgetNode *list = bar->bar.list;
    // ForgetReferences clears this link when the list is destroyed before its bar.
    if (!list) return;
    const MenuWidgetList &l = list->list;
    const MenuWidgetNode *window = OwningWindow(bar);
    Draw_SetTextDimmed(window ? window->window.dimmed : 0);
    const int len = bar->bar.thumb_length;
    // The thumb's offset and length come from MenuWidget_DrawList, not from here. The bar stands 2
    // pixels right of the last column.
    Draw_OffsetCursor(l.column_width * l.columns + 2, bar->bar.thumb_offset + 2);
    if (bar == MenuWidget_GetCurrentNode() && MarkBlinkOn()) Draw_AllocColorTri(8, len, 0);
    Draw_AllocColorGradient(8, len, nullptr, 1);
    // Marks that rows remain above; the test further down does the same for rows below the view.
    if (l.first_visible_row != 0) {
        Draw_StatePush();
        Draw_OffsetCursor(0, -6);
        Draw_AllocSprite(74);
        Draw_StatePop();
    }
    if (l.first_visible_row + l.visible_rows < l.total_rows) {
        Draw_StatePush();
        Draw_OffsetCursor(0, len + 2);
        Draw_AllocSprite(75);
        Draw_StatePop();
    }
    Draw_SetTextDimmed(0);
}

void MenuWidget_DrawCenteredText(const uint8_t *text)
{
    // The width is the one MenuWidget_DrawList last set, so this centres within a column when
    // called from a row callback.
    Draw_PrintCenteredTextInWidth(text, g_DrawTextPosX);
}

void MenuWidget_DrawCenteredTableText(int id)
{
    MenuWidget_DrawCenteredText(Text_LookupTable4(id));
}

void Draw_FlushPrimList(int id)
{
    Draw_PrintCenteredText(Text_LookupTable4(id));
}

void Draw_DropShadow(void)
{
    Draw_StatePush();
    // Undoes the 2-pixel inset of MenuWidget_DrawListRow, so the mark covers the full cell.
    Draw_OffsetCursor(-2, -2);
    g_DrawPrimColor = 0xFF4000;
    g_DrawColorShaded = 0x7F2000;
    Draw_AllocColorTri(g_DrawTextPosX, g_MenuListRowHeight, 0);
    // The colours are globals, put back by hand to grey so that later drawing is not tinted.
    g_DrawPrimColor = kGrey;
    g_DrawColorShaded = kGreyShaded;
    Draw_StatePop();
}
