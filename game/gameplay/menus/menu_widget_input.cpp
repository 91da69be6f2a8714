// The input steps of lists and scroll bars: cursor moves with wrapping and
// scrolling, moves to neighbour lists, marks and swaps, and pages.
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"

#include <algorithm>

namespace
{

// Turns one menu event into one step of a grid list or its scroll bar. Menu_StepScrollCursor picks
// a single step function, which moves the cursor, swaps or drops a mark, or pages through
// Menu_StepListNavigate. Lists work together over their left and right links: a column of -1 means
// no cursor or no mark, so handing over the focus clears one list's column and sets the other's.
// Row steps and pages scroll through Slide, and a cursor step scrolls again only once
// scroll_offset is back at 0.
int MarkedCell(const MenuWidgetList &l)
{
    return l.marked_column + l.marked_row * l.columns;
}

int CursorCell(const MenuWidgetList &l)
{
    return l.cursor_column + l.cursor_row * l.columns;
}

// A short last row has one cell fewer, so its last column is columns - 2.
bool OnShortLastRow(const MenuWidgetList &l)
{
    return l.short_last_row && l.cursor_row == l.total_rows - 1;
}

/// Scrolling by one row starts the half-row slide from the side it came from.
void Slide(MenuWidgetList &l, int first, int sign)
{
    // At either end of the list the clamped row equals the current one, and no slide may start.
    if (first == l.first_visible_row) return;
    l.first_visible_row = first;
    l.scroll_offset = sign * (l.row_height / 2);
}

int StepUp(MenuWidgetList &l)
{
    const int before = l.cursor_row;
    if (l.cursor_row > 0)
        --l.cursor_row;
    else if (l.flags & MENU_LIST_WRAP)
        l.cursor_row = l.total_rows - 1;
    const int moved = l.cursor_row != before;
    // While a slide still runs the cursor moves on but the view waits.
    if (l.cursor_row < l.first_visible_row && l.scroll_offset == 0)
        Slide(l, std::max(0, std::min(l.first_visible_row - 1, l.total_rows - l.visible_rows)), -1);
    if (moved) Menu_PlayMoveSound();
    // 0 comes back only when the cursor stayed put and the list has the pass flag.
    return moved || !(l.flags & MENU_LIST_PASS_UP);
}

int StepDown(MenuWidgetList &l)
{
    const bool short_side = l.short_last_row && l.cursor_column != 0;
    // With 5 rows and a short last one, column 1 stops at row 3, while column 0 reaches row 4.
    const int limit = l.total_rows - (short_side ? 2 : 1);
    const int before = l.cursor_row;
    if (l.cursor_row < limit)
        ++l.cursor_row;
    else if (l.flags & MENU_LIST_WRAP)
        l.cursor_row = 0;
    const int moved = l.cursor_row != before;
    // Beside a short last row the cursor stops one row early, so the list
    // scrolls a row early to show the last row as well.
    int edge = l.first_visible_row + l.visible_rows;
    // With 5 rows, 4 visible from row 0 and the cursor on row 3 of column 1, edge drops from 4 to
    // 3 and the view moves to row 1.
    if (short_side && l.cursor_row == l.total_rows - 2) --edge;
    if (l.cursor_row >= edge && l.scroll_offset == 0) {
        int first = l.first_visible_row + 1;
        if (first < -1) first = 0;
        Slide(l, std::min(first, l.total_rows - l.visible_rows), 1);
    }
    if (moved) Menu_PlayMoveSound();
    return moved || !(l.flags & MENU_LIST_PASS_DOWN);
}

/// The focus goes to the neighbour list on the same visible row.
void EnterNeighbour(MenuWidgetNode *list, MenuWidgetNode *n, bool from_right)
{
    MenuWidgetList &l = list->list, &o = n->list;
    l.cursor_column = -1;
    MenuWidget_SetCurrentNode(n);
    // Rows are matched by place on screen: row 7 in a view from 5 becomes row 4 in a view from 2,
    // capped at the neighbour's last row.
    o.cursor_row =
        std::min(l.cursor_row - l.first_visible_row + o.first_visible_row, o.total_rows - 1);
    if (!from_right) {
        o.cursor_column = 0;
    } else {
        // Needs the cursor_row set above, since OnShortLastRow reads it.
        o.cursor_column = o.columns - (OnShortLastRow(o) ? 2 : 1);
    }
}

int SideResult(const MenuWidgetList &l, int moved, int pass_flag)
{
    // With the pass flag, a step that moved nothing gives 0, unless up or down is in the status
    // flags.
    if (!(l.flags & pass_flag)) return 1;
    return moved || (MenuInput_GetStatusFlags() & (MENU_EVENT_UP | MENU_EVENT_DOWN)) ? 1 : 0;
}

int StepLeft(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    int moved = 0;
    if (l.cursor_column >= 1) {
        // Sideways steps jump column 5: left from 6 lands on 4, and StepRight goes from 4 to 6.
        l.cursor_column = l.cursor_column == 6 ? 4 : l.cursor_column - 1;
        moved = 1;
    } else if (l.cursor_column == 0 && l.left) {
        EnterNeighbour(list, l.left, true);
        moved = 1;
    }
    if (moved) Menu_PlayMoveSound();
    return SideResult(l, moved, MENU_LIST_PASS_LEFT);
}

int StepRight(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    const int limit = l.columns - (OnShortLastRow(l) ? 2 : 1);
    int moved = 0;
    if (l.cursor_column < 0) {
        // No cursor: nowhere to move from.
    } else if (l.cursor_column < limit) {
        l.cursor_column = l.cursor_column == 4 ? 6 : l.cursor_column + 1;
        moved = 1;
    } else if (l.right) {
        EnterNeighbour(list, l.right, false);
        moved = 1;
    }
    if (moved) Menu_PlayMoveSound();
    return SideResult(l, moved, MENU_LIST_PASS_RIGHT);
}

int StepConfirm(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    if (!l.swap) return 0;
    int done = 0;
    // A cursor resting on its own mark is no swap, and the mark stays.
    if (l.marked_column >= 0 && CursorCell(l) != MarkedCell(l)) {
        // A refused swap keeps the mark, so another cell can be tried.
        if (l.swap(list->id, CursorCell(l), list->id, MarkedCell(l))) {
            l.marked_column = -1;
            Menu_PlayConfirmSound();
        } else {
            Menu_PlayErrorSound();
        }
        done = 1;
    }
    // Marks in both neighbours are tried too; |= runs each call whatever done holds already.
    done |= MenuWidget_SwapMarked(list, l.left);
    done |= MenuWidget_SwapMarked(list, l.right);
    return done;
}

/// The cursor goes back to the mark, which is dropped.
void ReturnToMark(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    l.cursor_column = l.marked_column;
    l.cursor_row = l.marked_row;
    l.marked_column = -1;
    MenuWidget_ClampScroll(list);
}

int StepCancel(MenuWidgetNode *list)
{
    MenuWidgetList &l = list->list;
    int done = 0;
    if (l.marked_column >= 0) {
        ReturnToMark(list);
        // Called after ReturnToMark, so the callback finds the cursor restored and the mark
        // already gone.
        if (l.cancel_mark) l.cancel_mark(list);
        Menu_PlayCancelSound();
        done = 1;
    }
    // If both neighbours hold marks, the right one is restored last and keeps the focus.
    done |= MenuWidget_RestoreLinked(list, l.left);
    done |= MenuWidget_RestoreLinked(list, l.right);
    return done;
}

int StepPage(MenuWidgetNode *list, uint32_t events)
{
    MenuWidgetList &l = list->list;
    if (list != MenuWidget_GetCurrentNode() || !l.scroll_bar)
        return (events & MENU_EVENT_CIRCLE) ? 1 : 0;
    if (events & MENU_EVENT_PAGE_UP) {
        // The cursor moves by a page here, and the bar's step then moves the view by the same
        // number of rows.
        l.cursor_row = std::max(0, l.cursor_row - l.visible_rows);
        Menu_StepListNavigate(l.scroll_bar, MENU_EVENT_PAGE_UP);
    } else if (events & MENU_EVENT_PAGE_DOWN) {
        int last = l.total_rows - 1;
        // Column 1 has no cell in a short last row, so it stops one row earlier.
        if (l.cursor_column == 1 && l.short_last_row) last = l.total_rows - 2;
        l.cursor_row = std::min(l.cursor_row + l.visible_rows, last);
        Menu_StepListNavigate(l.scroll_bar, MENU_EVENT_PAGE_DOWN);
    }
    return 0;
}

} // namespace

int Menu_StepScrollCursor(MenuWidgetNode *list, uint32_t events)
{
    // A held confirm button waits for its release, which brings the confirm.
    if (MenuInput_GetStatusFlags() & MENU_EVENT_CIRCLE) return 1;
    MenuWidgetList &l = list->list;
    // The first match wins: of several events in one call only one is acted on, and paging comes
    // last.
    if (events & MENU_EVENT_UP) return StepUp(l);
    if (events & MENU_EVENT_DOWN) return StepDown(l);
    if (events & MENU_EVENT_LEFT) return StepLeft(list);
    if (events & MENU_EVENT_RIGHT) return StepRight(list);
    if (events & MENU_EVENT_CONFIRM) return StepConfirm(list);
    if (events & MENU_EVENT_CANCEL) return StepCancel(list);
    return StepPage(list, events);
}

int MenuWidget_SwapMarked(MenuWidgetNode *list, MenuWidgetNode *other)
{
    if (!other || other->kind != MENU_WIDGET_LIST || other->list.marked_column < 0) return 0;
    MenuWidgetList &l = list->list, &o = other->list;
    // The same id and the same cell would swap a cell with itself.
    if (other->id == list->id && MarkedCell(o) == CursorCell(l)) return 0;
    // A missing callback counts as a refusal: error sound, mark kept, and the event still counts
    // as done.
    if (l.swap && l.swap(list->id, CursorCell(l), other->id, MarkedCell(o))) {
        o.marked_column = -1;
        Menu_PlayConfirmSound();
    } else {
        Menu_PlayErrorSound();
    }
    return 1;
}

int MenuWidget_RestoreLinked(MenuWidgetNode *list, MenuWidgetNode *other)
{
    if (!other || other->kind != MENU_WIDGET_LIST || other->list.marked_column < 0) return 0;
    ReturnToMark(other);
    // Only one of the two lists may show a cursor, so this one gives its own up.
    list->list.cursor_column = -1;
    MenuWidget_SetCurrentNode(other);
    return 1;
}

int Menu_StepListNavigate(MenuWidgetNode *bar, uint32_t events)
{
    MenuWidgetNode *list = bar->bar.list;
    if (!list) return 1;
    MenuWidgetList &l = list->list;
    if (events & (MENU_EVENT_UP | MENU_EVENT_PAGE_UP)) {
        if (l.scroll_offset != 0) return 1;
        const int before = l.first_visible_row;
        Slide(l, std::max(0, l.first_visible_row - l.visible_rows), -1);
        if (l.first_visible_row != before) Menu_PlayMoveSound();
        return 1;
    }
    if (events & (MENU_EVENT_DOWN | MENU_EVENT_PAGE_DOWN)) {
        const int before = l.first_visible_row;
        // With 12 rows and 5 visible, a page from row 4 stops at 7. The outer max keeps a list
        // shorter than its view at 0, where 3 - 5 would give -2.
        Slide(l,
              std::max(
                  0, std::min(l.first_visible_row + l.visible_rows, l.total_rows - l.visible_rows)),
              1);
        if (l.first_visible_row != before) Menu_PlayMoveSound();
        return 1;
    }
    return (bar->bar.flags & MENU_LIST_BAR_PASSES) ? 0 : 1;
}
