// The received-item panel (script opcode 232 and the extra-slot command).
#include "game/gameplay/menus/menu_received.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"

// Looks up one item record, opens windows to suit its kind and waits for a key.
// Menu_CreateItemUsePanel leaves the record in g_MenuSelectedItemData, which the draw callbacks
// and the input step read for as long as the panel is up. Weapons and armor get a stats window and
// a mods window, other kinds a single window with the item's row, and both layouts add the name
// window. Input goes to the one window given a step, which ends the menu by setting the result
// list.
const uint8_t *g_MenuSelectedItemData;

namespace
{

constexpr int kLastEquipKind = 9; // weapons 0..8, armor 9
constexpr int kPanelWidth = 128, kPanelDx = 68, kPanelDy = 20, kModColumnWidth = 62;
constexpr int kRowX = 6, kRowY = 6, kNameX = 4, kNameY = 4;

MenuWidgetNode *OpenWindow(int id, MenuWidgetDrawFn draw)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(id, nullptr, nullptr, 0);
    if (window) window->draw = draw;
    return window;
}

/// Window `id`, 128 wide and moved by (68, 20), with its list `id` that
/// forgets its cursor (null when the pool is full).
MenuWidgetNode *OpenSidePanel(int id, MenuWidgetDrawFn draw, MenuWidgetDrawFn draw_list,
                              MenuWidgetNode **list_out)
{
    *list_out = nullptr;
    MenuWidgetNode *window = OpenWindow(id, draw);
    if (!window) return nullptr;
    window->window.width = kPanelWidth;
    MenuWidget_OffsetPosition(window, kPanelDx, kPanelDy);
    if (MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window)) {
        list->list.memory_slot = -1;
        list->draw = draw_list;
        *list_out = list;
    }
    return window;
}

// Adapts the icon routine, which needs the record, to the list's row callback, which passes only
// the widget and the row.
void DrawModRow(MenuWidgetNode *, int row)
{
    Menu_DrawItemModIcon(g_MenuSelectedItemData, row);
}

} // namespace

void Menu_CreateItemUsePanel(int item)
{
    g_MenuSelectedItemData = Inv_LookupData(item);
    if (!g_MenuSelectedItemData) {
        // An id with no item behind it: nothing to show, the menu ends.
        Menu_RequestErrorSound();
        return;
    }
    const int kind = g_MenuSelectedItemData[ITEM_KIND];
    MenuWidgetNode *focus = nullptr;
    if (kind > kLastEquipKind) {
        focus = OpenWindow(MENU_RECEIVED_ITEM_ID, Menu_DrawEquipItemIcon);
    } else {
        MenuWidgetNode *list = nullptr;
        focus = OpenSidePanel(MENU_RECEIVED_STATS_ID, Menu_DrawEquipStatsPanel,
                              Menu_DrawSoundEffectList, &list);
        // Reuses `list`, since the stats list needs no further setup. From here it holds the mods
        // list, or null when that one could not be made.
        OpenSidePanel(MENU_RECEIVED_MODS_ID, nullptr, Menu_DrawEquipItemDetailPanel, &list);
        if (list) {
            list->list.column_width = kModColumnWidth;
            // The record's own tail count sets the number of rows, so the list is as long as this
            // item's run of mod slots.
            Draw_SetPrimCallback(list, g_MenuSelectedItemData[ITEM_TAIL_COUNT]);
        }
        // 1 for weapons and 0 for armor: kind 3 gives 1, kind 9 gives 0.
        g_InvItemUsableFlag = kind != kLastEquipKind;
    }
    if (!focus) {
        // The widget pool is full: end the menu rather than wait for a key
        // no window would take.
        Menu_RequestErrorSound();
        return;
    }
    focus->step = Menu_HandleItemInput;
    MenuWidget_SetCurrentNode(focus);
    OpenWindow(MENU_RECEIVED_NAME_ID, Menu_DrawEquipItemName);
    // Keys held when the panel opened must not close it.
    MenuInput_InitQueue();
}

// Returns 1 even for events it ignores, so nothing is passed on as unclaimed while the panel is
// up.
int Menu_HandleItemInput(MenuWidgetNode *, uint32_t events)
{
    if (!(events & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL))) return 1;
    // In this mode confirm and cancel both report the item's base id. The flag is cleared first so
    // that it applies to one panel only.
    if (g_MenuItemDiscardMode) {
        g_MenuItemDiscardMode = 0;
        const int32_t id = g_MenuSelectedItemData ? g_MenuSelectedItemData[ITEM_BASE_ID] : 0;
        Inv_SetActiveList(MENU_RESULT_ITEM, &id);
    } else {
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
    }
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawEquipItemIcon(MenuWidgetNode *)
{
    if (!g_MenuSelectedItemData) return;
    Draw_StatePush();
    Draw_OffsetCursor(kRowX, kRowY);
    Menu_CursorRenderData(g_MenuSelectedItemData);
    Draw_StatePop();
}

void Menu_DrawEquipStatsPanel(MenuWidgetNode *)
{
    Menu_DrawEquipRecordStats(g_MenuSelectedItemData);
    Menu_DrawEquipRecordColumns(g_MenuSelectedItemData);
}

void Menu_DrawSoundEffectList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawSoundEffectItem);
}

// Ignores the row number: whichever row is drawn shows the same record.
void Menu_DrawSoundEffectItem(MenuWidgetNode *, int)
{
    if (g_MenuSelectedItemData) Menu_CursorRenderData(g_MenuSelectedItemData);
}

void Menu_DrawEquipItemDetailPanel(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, DrawModRow);
}

void Menu_DrawEquipItemName(MenuWidgetNode *)
{
    const int id = g_MenuSelectedItemData ? g_MenuSelectedItemData[ITEM_BASE_ID] : 0;
    // Item ids start at 1 and the text table at 0, so id 5 reads entry 4. Id 0 stands for no item
    // and draws nothing.
    const uint8_t *name = id > 0 ? Text_LookupTableC(id - 1) : nullptr;
    if (!name) return;
    Draw_StatePush();
    Draw_OffsetCursor(kNameX, kNameY);
    Draw_PrintRawText(name);
    Draw_StatePop();
}
