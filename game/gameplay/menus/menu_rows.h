// Rows shared by the lists of the menu screens and the outline tables of
// the menu windows that are not rectangles. Game thread only.
#pragma once

#include <cstdint>

#include "game/gameplay/menus/menu_widget.h"

enum {
    MENU_ROW_FRAME_SPRITE = 104, // the frame behind each icon row
    MENU_ROW_FRAME_STEP = 16,
    MENU_LETTER_LIST_ID = 23,
    MENU_EMPTY_LIST_ID = 29,
};

/// Outlines ((x, y) pairs to 255, then two edge lists each ended by 255) of
/// the status panel (window 18), the stats list (45), the colour panel (46),
/// the experience review (20) and the level-up panel (21).
extern const uint8_t g_MenuStatusPanelPoints[61];
extern const uint8_t g_MenuStatsListPanelPoints[31];
extern const uint8_t g_MenuBlendColorPanelPoints[31];
extern const uint8_t g_MenuExpReviewPanelPoints[31];
extern const uint8_t g_MenuLevelUpPanelPoints[55];

/// The shape of the icon lists: remembers the list in g_MenuActiveWidget,
/// draws its rows with `row`, then the dimmed row frames, one per visible
/// row.
void Menu_DrawFramedIconList(MenuWidgetNode *list, MenuWidgetCellFn row);

/// The letter page of the name entry (menu text 115 + list 23's cursor
/// row; 117 without list 23). Game text or null.
extern const uint8_t *g_MenuItemIconGlyphTable;
/// Draw callback of list 23: picks the page, then its letters.
void Menu_DrawItemIconList(MenuWidgetNode *list);
/// Letter `cell` of the page in the menu font; nothing past the page's end.
void Menu_DrawItemIcon(MenuWidgetNode *list, int cell);
/// Row callback that draws nothing (lists 27 and 28).
void Menu_DrawInvPanelItemStub(MenuWidgetNode *list, int cell);
/// Draw callback of list 29: its cells get the cursor but show nothing.
void Menu_DrawEmptyList(MenuWidgetNode *list);
/// A bag row: dimmed by the selection bits, hook 33, then the item.
void Menu_DrawSelectableEquipSlotRow(MenuWidgetNode *list, int cell);
