// The item confirm dialog: its question, its yes/no list and its input.
#include "game/gameplay/menus/menu_confirm.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "game/runtime/loading/resident.h"

#include <algorithm>
#include <cstring>

// Runs a yes/no box from shared state: whoever opens it fills the question buffer, the option base
// and the callback, then the draw routines read them each time. The handler turns input into 1 or
// 0, closes the box and reports the answer. The assertion keeps the question buffers as long as
// the line helpers expect.
static_assert(int(MENU_CONFIRM_LINE_BYTES) == int(MENU_LINE_BYTES));

void (*g_MenuConfirmCallback)(MenuWidgetNode *, int);
int g_MenuActionTextBase = 5;
uint8_t g_MenuItemLabelBuffer[2 * MENU_CONFIRM_LINE_BYTES];
int g_MenuItemPrimListHandles;

namespace
{

constexpr uint8_t kEnd = 0xFF;
constexpr int kBreakBytes = 4, kLineStep = 14;

/// The slot of a dialog window: 0 for descriptor 41, 1 for 42.
int SlotOf(const MenuWidgetNode *window)
{
    return window && window->id == MENU_CONFIRM_ID + 1 ? 1 : 0;
}

/// The question's lines: the part before its break (copied into `first`)
/// and the part after it, or the whole question and null.
const uint8_t *SplitQuestion(const uint8_t *label, uint8_t (&first)[MENU_CONFIRM_LINE_BYTES])
{
    const int at = Menu_LineBreakOffset(label, MENU_CONFIRM_LINE_BYTES);
    if (at < 0) return nullptr;
    std::memcpy(first, label, size_t(at));
    // The offset is at most 59, since text must follow the 4-byte break within 64 bytes, so the
    // end mark always fits.
    first[at] = kEnd;
    return label + at + kBreakBytes;
}

void DrawOption(MenuWidgetNode *, int cell)
{
    // With the base at 5, cell 0 prints text 5 and cell 1 text 6.
    MenuWidget_DrawCenteredTableText(g_MenuActionTextBase + cell);
}

} // namespace

int Menu_LineBreakOffset(const uint8_t *text, int limit)
{
    // Advances by whole letters, so a later byte of a longer letter is not taken for an end mark
    // or a break.
    for (int at = 0; at < limit && text[at] != kEnd; at += Menu_LineLetterBytes(text + at)) {
        if (VqText_LineBreakAt(text + at, limit - at) != kBreakBytes) continue;
        // With a limit of 64, a break at 60 is rejected because its rest would start at 64.
        if (at + kBreakBytes >= limit || text[at + kBreakBytes] == kEnd) return -1;
        return at;
    }
    return -1;
}

int Menu_ConfirmDialogHandler(MenuWidgetNode *window, uint32_t events)
{
    MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    const int cell = list && list->kind == MENU_WIDGET_LIST ? MenuWidget_GridCellIndex(list) : -1;
    int answer;
    if (events & MENU_EVENT_CANCEL) {
        answer = 0;
    } else if (events & MENU_EVENT_CONFIRM) {
        // Without a valid cell the confirm is consumed and the box stays open.
        if (cell != 0 && cell != 1) return 1;
        answer = cell == 0 ? 1 : 0;
    } else {
        return 1;
    }
    MenuWidget_DestroyNode(window);
    // The window is already destroyed, so the routine must not use it as a live node.
    if (g_MenuConfirmCallback) g_MenuConfirmCallback(window, answer);
    if (answer) {
        Menu_PlayConfirmSound();
    } else {
        Menu_PlayCancelSound();
    }
    return 1;
}

void Menu_DrawItemLabel(MenuWidgetNode *window)
{
    const int slot = SlotOf(window);
    const uint8_t *label = g_MenuItemLabelBuffer + MENU_CONFIRM_LINE_BYTES * slot;
    Draw_OffsetCursor(0, 10);
    uint8_t first[MENU_CONFIRM_LINE_BYTES];
    if (const uint8_t *rest = SplitQuestion(label, first)) {
        Draw_PrintCenteredText(first);
        Draw_OffsetCursor(0, kLineStep);
        Draw_PrintCenteredText(rest);
    } else {
        Draw_PrintCenteredText(label);
    }
    // The card dialogs (descriptor 42) print no extra text.
    if (const int extra = slot == 0 ? g_MenuItemPrimListHandles : 0) {
        Draw_OffsetCursor(0, kLineStep);
        Draw_PrintCenteredText(Text_LookupTable4(extra));
    }
}

void Menu_DrawActionOptionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, DrawOption);
}
