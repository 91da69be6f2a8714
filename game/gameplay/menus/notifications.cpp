// Notification windows, the two-line dialog, their line splitting, and the
// spell panel.
#include "game/gameplay/menus/notifications.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "game/runtime/loading/resident.h"

#include <algorithm>

// Shows notifications as modal windows with one confirmation cell, and a separate spell panel. A
// create function opens the window, writes its text into the static line buffers, splits it at a
// line break and sizes the window to the widest part; the draw functions later read those buffers.
// Window 40 uses buffer 0 and window 61 buffer 1, while the two-line dialog uses both under window
// 40. Opening a notification clears the deferred callback, so Menu_SetDeferredCallback has to be
// called after the create function, and closing by input runs the callback once.
uint8_t g_MenuDialogLines[2][MENU_LINE_BYTES];
uint8_t s_MenuDialogNextLine[2][MENU_LINE_BYTES];
MenuDeferredFn g_MenuDeferredCallback;
int32_t g_MenuSpellInfoId;

namespace
{

constexpr uint8_t kEnd = 0xFF;
constexpr int kLineStep = 14, kMinWidth = 100, kBreakBytes = 4;

int Width(const uint8_t *line)
{
    // An empty line counts as 0 without being measured, so an unused second part does not affect
    // the maximum.
    return line[0] == kEnd ? 0 : Draw_MeasureTextWidth(line);
}

/// The notification window and its list; the window's draw and size are
/// the caller's. The list gets the focus (the window without a list).
MenuWidgetNode *CreateDialog(int id, MenuWidgetNode **list_out)
{
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(id, MenuWidget_GetCurrentNode(), nullptr, 1);
    *list_out = nullptr;
    // Cleared before the null check, so a callback armed earlier is dropped even when the window
    // cannot be created.
    g_MenuDeferredCallback = nullptr;
    if (!window) return nullptr;
    window->step = Menu_HandleDeferredCallbackInput;
    MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window);
    if (list) list->draw = Menu_DrawNotificationDialogContent;
    MenuWidget_SetCurrentNode(list ? list : window);
    *list_out = list;
    return window;
}

/// Width w + 20 at x (300 - w) / 2, the list at w - 48; `grow` more rows.
void Place(MenuWidgetNode *window, MenuWidgetNode *list, int w, int grow)
{
    // The minimum is applied first, so all three positions use the same w. For w = 120 the window
    // is 140 wide at x 90 with its list at x 72; a text 40 wide is treated as 100, giving 120, 100
    // and 52.
    w = std::max(w, kMinWidth);
    window->window.width = w + 20;
    window->x = (300 - w) >> 1;
    // Added to the height the node was created with, so this must run once per new window.
    window->window.height += grow;
    if (list) {
        list->x = w - 48;
        list->y += grow;
    }
}

void FillLine(int buffer, int text, int more)
{
    // Menu_AppendLineText continues at the first end byte, so without this reset the new text
    // would follow the previous notification's.
    g_MenuDialogLines[buffer][0] = kEnd;
    Menu_AppendLineText(g_MenuDialogLines[buffer], Text_LookupTable4(text));
    // Zero means no second text, so menu text 0 cannot be appended this way.
    if (more) Menu_AppendLineText(g_MenuDialogLines[buffer], Text_LookupTable4(more));
}

int BufferOf(const MenuWidgetNode *window)
{
    return window->id == MENU_NOTIFICATION_SECOND_ID ? 1 : 0;
}

/// Prints a line centred and moves one line down.
void PrintLine(const uint8_t *line)
{
    Draw_PrintCenteredText(line);
    Draw_OffsetCursor(0, kLineStep);
}

} // namespace

int Menu_LineLetterBytes(const uint8_t *p)
{
    // The end byte is itself above 0xF9, so callers test for it before asking for a size.
    const int n = p[0] == 0xF1 ? 4 : p[0] > 0xF9 ? 2 : 1;
    for (int i = 1; i < n; ++i)
        if (p[i] == kEnd) return i;
    return n;
}

void Menu_AppendLineText(uint8_t *dst, const uint8_t *src)
{
    int at = 0;
    // Stops at byte 63 at the latest, even if dst has no end byte, which leaves room for the one
    // written at the end.
    while (at < MENU_LINE_BYTES - 1 && dst[at] != kEnd)
        ++at;
    if (src) {
        while (*src != kEnd) {
            const int n = Menu_LineLetterBytes(src);
            // With 61 bytes used, a four-byte code would reach 65 of the 63 allowed, so the line
            // ends at 61 without part of the code.
            if (at + n > MENU_LINE_BYTES - 1) break;
            std::copy(src, src + n, dst + at);
            at += n;
            src += n;
        }
    }
    dst[at] = kEnd;
}

// The first pass looks for a break with text behind it, and the second cuts off a break that has
// none. Ten one-byte letters, a break and five letters become lines of 10 and 5 with result 1; the
// same text ending at the break becomes one line of 10 with result 0. Just the first break is
// used, so a later one stays in out.
int Menu_SplitDialogLine(uint8_t *text, uint8_t *out)
{
    out[0] = kEnd;
    int passed = 0;
    for (uint8_t *p = text; passed < MENU_LINE_BYTES && *p != kEnd;) {
        if (VqText_LineBreakAt(p, MENU_LINE_BYTES - passed) == kBreakBytes) {
            // The limit of 59 keeps p[4] inside the 64-byte line: 59 + 4 = 63, its last byte.
            if (passed <= 59 && p[kBreakBytes] != kEnd) {
                Menu_AppendLineText(out, p + kBreakBytes);
                *p = kEnd;
                return 1;
            }
            break;
        }
        const int n = Menu_LineLetterBytes(p);
        passed += n;
        p += n;
    }
    passed = 0;
    for (uint8_t *p = text; passed < 60 && *p != kEnd;) {
        if (VqText_LineBreakAt(p, 60 - passed) == kBreakBytes) {
            *p = kEnd;
            break;
        }
        const int n = Menu_LineLetterBytes(p);
        passed += n;
        p += n;
    }
    return 0;
}

void Menu_CreateNotificationDialog(int text, int more)
{
    // The id also selects the buffer, so a second notification leaves the text of the open window
    // 40 untouched.
    const int id = MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_NOTIFICATION_ID)
                       ? MENU_NOTIFICATION_SECOND_ID
                       : MENU_NOTIFICATION_ID;
    MenuWidgetNode *list;
    MenuWidgetNode *window = CreateDialog(id, &list);
    if (!window) return;
    window->draw = Menu_DrawNotificationText;
    const int b = BufferOf(window);
    FillLine(b, text, more);
    // Split before measuring, so the width is that of the longer part and not of the whole text.
    const int split = Menu_SplitDialogLine(g_MenuDialogLines[b], s_MenuDialogNextLine[b]);
    const int w = std::max(Width(g_MenuDialogLines[b]), Width(s_MenuDialogNextLine[b]));
    Place(window, list, w, split ? kLineStep : 0);
    MenuInput_InitQueue();
}

void Menu_CreateTwoLineDialog(int first, int second)
{
    MenuWidgetNode *list;
    MenuWidgetNode *window = CreateDialog(MENU_NOTIFICATION_ID, &list);
    if (!window) return;
    window->draw = Menu_DrawTwoLineDialogText;
    int splits = 0, w = 0;
    for (int b = 0; b < 2; ++b) {
        FillLine(b, b == 0 ? first : second, 0);
        splits += Menu_SplitDialogLine(g_MenuDialogLines[b], s_MenuDialogNextLine[b]);
        w = std::max({w, Width(g_MenuDialogLines[b]), Width(s_MenuDialogNextLine[b])});
    }
    // The second text adds a row even when neither is split: 14 for no split, 28 for one and 42
    // for two.
    Place(window, list, w, kLineStep * (splits + 1));
    MenuInput_InitQueue();
}

void Menu_DrawNotificationText(MenuWidgetNode *window)
{
    const int b = BufferOf(window);
    Draw_OffsetCursor(0, 10);
    PrintLine(g_MenuDialogLines[b]);
    if (s_MenuDialogNextLine[b][0] != kEnd) PrintLine(s_MenuDialogNextLine[b]);
}

void Menu_DrawTwoLineDialogText(MenuWidgetNode *)
{
    Draw_OffsetCursor(0, 10);
    for (int b = 0; b < 2; ++b) {
        // Printed even when empty, so the text keeps the row that the window's height was given
        // for it.
        PrintLine(g_MenuDialogLines[b]);
        if (s_MenuDialogNextLine[b][0] != kEnd) PrintLine(s_MenuDialogNextLine[b]);
    }
}

void Menu_DrawNotificationDialogContent(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawNotificationItem);
}

void Menu_DrawNotificationItem(MenuWidgetNode *, int)
{
    MenuWidget_DrawCenteredTableText(8);
}

int Menu_HandleDeferredCallbackInput(MenuWidgetNode *window, uint32_t events)
{
    if (events & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL)) {
        // The window is destroyed before the callback runs, so the callback acts without this
        // notification, and window must not be used after this line.
        MenuWidget_DestroyNode(window);
        // Cleared before the run, so a callback may arm the next one.
        const MenuDeferredFn fn = g_MenuDeferredCallback;
        g_MenuDeferredCallback = nullptr;
        if (fn) fn();
        Menu_PlayConfirmSound();
    }
    return 1;
}

void Menu_SetDeferredCallback(MenuDeferredFn fn)
{
    // There is one slot for both notification windows; arming again replaces the earlier callback,
    // and null disarms it.
    g_MenuDeferredCallback = fn;
}

void Menu_CloseNotificationDialogs(void)
{
    MenuWidget_NavScrollTo(MENU_NOTIFICATION_ID);
    MenuWidget_NavScrollTo(MENU_NOTIFICATION_SECOND_ID);
}

// --- The spell panel ---

void Menu_CreateVantorSpellInfoPanel(int spell)
{
    // Stored before the check for an open panel, so calling this again changes the spell the open
    // panel draws instead of making another.
    g_MenuSpellInfoId = spell;
    if (MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_SPELL_PANEL_ID)) return;
    MenuWidgetNode *panel = MenuWidget_CreateSimpleNode(MENU_SPELL_PANEL_ID, nullptr, nullptr, 0);
    if (panel) panel->draw = Menu_DrawVantorSpellInfoPanel;
    MenuWidget_CreateSimpleNode(MENU_SPELL_PANEL_SECOND_ID, nullptr, nullptr, 0);
}

void Menu_DrawVantorSpellInfoPanel(MenuWidgetNode *)
{
    Draw_OffsetCursor(2, 4);
    Draw_PrintCenteredText(Text_LookupTable4(38));
    Draw_OffsetCursor(0, 16);
    // Tables 8 and C share the index: spell 0 uses entry 235 in both, and spell 3 uses 238.
    Draw_PrintCenteredText(Text_LookupTable8(g_MenuSpellInfoId + 235));
    Draw_OffsetCursor(0, 20);
    Draw_PrintCenteredText(Text_LookupTableC(g_MenuSpellInfoId + 235));
}
