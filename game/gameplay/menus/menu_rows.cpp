// Rows shared by the menu lists, and the outlines of the menu windows that
// are not rectangles.
#include "game/gameplay/menus/menu_rows.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{
// The letter step is the gap added after each letter. An empty cell uses the same step, so gaps
// and letters advance the cursor alike.
constexpr int kLetterPage = 115, kLetterPageAlone = 117, kLetterStep = 2;
}

// Vertices, then the edges lit with the window colour and those shaded;
// an index with bit 7 set turns the strip's inner end outward.
const uint8_t g_MenuStatusPanelPoints[61] = {
    0,   0,   36, 0, 136, 0, 36, 20,  136, 20, 0, 36, 36, 36, 0, 68, 136, 68, 0,  120, 136,
    120, 255, 0,  1, 1,   2, 5,  134, 3,   4,  7, 8,  0,  5,  5, 7,  7,   9,  1,  3,   3,
    134, 255, 5,  6, 3,   4, 7,  8,   9,   10, 1, 6,  2,  4,  4, 8,  8,   10, 255};
// Read as points, these are 0 (0,0), 1 (128,0), 2 (0,64), 3 (128,64), 4 (0,100) and 5 (128,100).
// Edge 2-3 is in both lists because it divides two fields: it is the shaded foot of the upper one
// and the lit top of the lower one.
const uint8_t g_MenuStatsListPanelPoints[31] = {0,   0,   128, 0, 0, 64, 128, 64, 0,  100, 128,
                                                100, 255, 0,   1, 2, 3,  0,   2,  2,  4,   255,
                                                2,   3,   4,   5, 1, 3,  3,   5,  255};
// Here the divider is vertical: edge 1-4 at x = 100 stands in both lists.
const uint8_t g_MenuBlendColorPanelPoints[31] = {0,  0,   100, 0, 184, 0, 0, 40, 100, 40, 184,
                                                 40, 255, 0,   1, 1,   2, 0, 3,  1,   4,  255,
                                                 3,  4,   4,   5, 1,   4, 2, 5,  255};
const uint8_t g_MenuExpReviewPanelPoints[31] = {0,  0,   162, 0, 0, 34, 162, 34, 0,  54, 162,
                                                54, 255, 0,   1, 0, 2,  2,   3,  2,  4,  255,
                                                1,  3,   2,   3, 3, 5,  4,   5,  255};
// Three cells of 36 lines stand left of x = 72, with one tall field to the right. The divider is
// lit as one edge (1-8) but shaded in three pieces (1-4, 4-6, 6-8).
const uint8_t g_MenuLevelUpPanelPoints[55] = {
    0,   0,   72, 0, 254, 0, 0, 36, 72, 36, 0, 72, 72, 72, 0, 108, 72, 108, 254,
    108, 255, 0,  1, 1,   2, 0, 3,  3,  5,  5, 7,  3,  4,  5, 6,   1,  8,   255,
    3,   4,   5,  6, 7,   8, 1, 4,  4,  6,  6, 8,  8,  9,  2, 9,   255};

// Set anew on each draw of list 23, before its cells read it.
const uint8_t *g_MenuItemIconGlyphTable;

void Menu_DrawFramedIconList(MenuWidgetNode *list, MenuWidgetCellFn row)
{
    // Set before the rows are drawn, so a row callback can already read the list from here.
    g_MenuActiveWidget = list;
    MenuWidget_DrawList(list, row);
    Draw_StatePush();
    Draw_SetTextDimmed(1);
    // The count is of visible rows, not of filled ones, so empty rows get a frame too. Frame r
    // sits 16 * r below the start.
    for (int r = 0; r < list->list.visible_rows; ++r) {
        Draw_AllocSprite(MENU_ROW_FRAME_SPRITE);
        Draw_OffsetCursor(0, MENU_ROW_FRAME_STEP);
    }
    Draw_SetTextDimmed(0);
    Draw_StatePop();
}

void Menu_DrawItemIconList(MenuWidgetNode *list)
{
    const auto *letters = static_cast<const MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, MENU_LETTER_LIST_ID));
    // Cursor row 0 gives text 115 and row 1 gives 116.
    g_MenuItemIconGlyphTable =
        Text_LookupTable4(letters ? kLetterPage + letters->list.cursor_row : kLetterPageAlone);
    MenuWidget_DrawList(list, Menu_DrawItemIcon);
}

void Menu_DrawItemIcon(MenuWidgetNode *, int cell)
{
    if (cell < 0) {
        Draw_OffsetCursor(kLetterStep, 0);
        return;
    }
    const uint8_t *letter =
        g_MenuItemIconGlyphTable ? VqText_NthLetter(g_MenuItemIconGlyphTable, cell) : nullptr;
    // Nothing is drawn and the cursor stays put when there is no page, no such letter, or the 0xFF
    // end mark is reached.
    if (!letter || *letter == 0xFF) return;
    if (VqText_LetterBytes(letter) == 2) {
        // A two-byte letter goes to the text engine whole, lead byte first.
        const uint8_t text[3] = {letter[0], letter[1], 0xFF};
        Draw_PrintRawText(text);
    } else {
        Draw_AllocTexturedQuad(letter[0]);
    }
    Draw_OffsetCursor(kLetterStep, 0);
}

void Menu_DrawSelectableEquipSlotRow(MenuWidgetNode *list, int cell)
{
    // Kept as an int32_t because the hook gets its address: a handler may change the value, so it
    // is read again only after the dispatch.
    int32_t dimmed = g_MenuSelectionLocked != 0 || !Inv_TestSelectionBit(cell);
    VqEquipSlotRowPayload payload = {list, cell, 0, &dimmed};
    vq_hook_dispatch(VQ_HOOK_EQUIP_SLOT_ROW, &payload);
    if (Inv_IsEzuInventorySlotReserved(cell)) Draw_DropShadow();
    Draw_SetTextDimmed(dimmed != 0);
    Menu_DrawActiveListSlot(cell);
    Draw_SetTextDimmed(0);
}

void Menu_DrawInvPanelItemStub(MenuWidgetNode *, int) {}

void Menu_DrawEmptyList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, nullptr);
}
