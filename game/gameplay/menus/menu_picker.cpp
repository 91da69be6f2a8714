// The weapon and armor picker: opening, the panel of the item under the
// cursor, and the confirms of stat items, renaming and extra mod slots.
#include "game/gameplay/menus/menu_picker.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_bonus.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/menu_workshop.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"

#include <algorithm>

// Opens a list of bag items for several purposes and carries out the confirm that belongs to each.
// The purpose is spread over flags: tool workshop, bonus points, renaming, extra slot, and a
// source slot of 0 or more for a stat item; the storage mode adds a list to choose the source
// from. Menu_StepInventoryRoot reads or sets these flags, and input, cancel and drawing test them
// later, so they must stay unchanged while the picker is open. List rows are not bag slots: a row
// goes through the packed list to its slot. The panel looks up its item anew at every draw.
int32_t g_MenuSourceItemList, g_MenuSourceItemSlot;
uint8_t g_MenuStatItemStatIndex;
uint16_t g_MenuStatItemAmount;

namespace
{

constexpr int kOptionsWidth = 108; // the yes/no list of the item confirm dialog
// 512 is the bit of kind 9, so the filter mask and the item kind name the same thing, armor.
constexpr int kStatCap = 999, kArmorMask = 512, kArmorKind = 9;
constexpr int kNoItemText = 57, kExtraSlotQuestion = 97, kCannotGrowText = 98;
constexpr int kToolPanelId = 47, kBonusPanelId = 24, kBonusListId = 48;
constexpr int kStorageCommandsId = 50, kSourceTextBase = 31;
// The tool workshop's target stage: window 5 (with 6 and 53) and list 7.
constexpr int kToolTargetWindowId = 5, kToolTargetListId = 7;

// The id follows the bonus-point mode, so that mode has to be set before the picker opens and kept
// until it closes, or the lookup asks for the wrong list.
MenuWidgetNode *PickerList(void)
{
    return MenuWidget_FindList(g_MenuItemUseMode ? MENU_PICKER_BONUS_LIST_ID : MENU_PICKER_ID);
}

// A window that is not open is skipped, so callers need not know which panels the current mode
// created.
void SetHidden(int id, int hidden)
{
    if (MenuWidgetNode *w = MenuWidget_FindWindow(id)) w->window.hidden = hidden;
}

void HidePanels(void)
{
    for (int id : {int(MENU_PICKER_PANEL_ID), int(MENU_PICKER_SLOTS_ID), kToolPanelId})
        SetHidden(id, 1);
}

/// The picker's list loses its cursor and list `to` takes the focus.
void LeavePicker(MenuWidgetNode *to)
{
    if (MenuWidgetNode *list = PickerList()) list->list.cursor_column = -1;
    MenuWidget_SetCurrentNode(to);
    HidePanels();
}

/// The bag slot under the picker's cursor, or -1.
int SlotUnderCursor(const MenuWidgetNode *list)
{
    const int row = MenuWidget_GridCellIndex(list);
    // The upper bound matters for an empty or shortened list, where the cursor can stand on a row
    // without an item.
    return row >= 0 && row < Inv_GetPackedListCount() ? Inv_GetPackedListItem(row) : -1;
}

/// The item the panel shows: the one under the cursor, else (outside the
/// tool workshop) the equipped weapon or armor of the side; -1 none.
int PanelSlot(void)
{
    const MenuWidgetNode *list = PickerList();
    const int slot = SlotUnderCursor(list);
    if (slot >= 0 || g_MenuLayoutLocked) return slot;
    // The bonus-point screen keeps showing the item it spends on.
    if (g_MenuItemUseMode && !list) return Inv_RestoreSelection(0);
    return g_InvItemUsableFlag ? Inv_GetWeaponSlot() : Inv_GetArmorSlot();
}

/// A bonus stat after the stat item: raised by its amount, never past 999.
int Raised(int value)
{
    return value >= kStatCap ? value : std::min(value + int(g_MenuStatItemAmount), kStatCap);
}

void DestroyPickerWindows(void)
{
    const int ids[] = {MENU_PICKER_PANEL_ID, MENU_PICKER_SLOTS_ID, MENU_PICKER_ID, kBonusPanelId,
                       kBonusListId};
    for (int id : ids)
        MenuWidget_NavScrollTo(id);
    // Read after the picker's widgets have been handled, so this is the list that has the focus
    // now. Its window may have been hidden when the picker opened and has to show again.
    MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    if (focus && focus->kind == MENU_WIDGET_LIST && focus->parent &&
        focus->parent->kind == MENU_WIDGET_WINDOW)
        focus->parent->window.hidden = 0;
    SetHidden(MENU_BAG_HEADER_ID, 0);
    // On the storage screen the focus belongs on its command list, whatever list held it until
    // now.
    if (g_MenuEquipMode)
        if (MenuWidgetNode *commands = MenuWidget_FindList(kStorageCommandsId))
            MenuWidget_SetCurrentNode(commands);
    g_MenuItemRenameMode = 0;
}

/// The base and bonus columns of the three stats, third to first.
void DrawBaseAndBonus(const uint8_t *data)
{
    Draw_StatePush();
    Draw_OffsetCursor(72, 14);
    Draw_AllocSprite(135);
    Draw_OffsetCursor(30, 0);
    Draw_AllocSprite(136);
    Draw_StatePop();
    // Stat 2 is drawn at height 28, stat 1 at 42 and stat 0 at 56. The base value is a single
    // byte, the bonus a signed pair of bytes.
    for (int i = 2; i >= 0; --i) {
        Draw_StatePush();
        Draw_OffsetCursor(72, 28 + 14 * (2 - i));
        Draw_PrintNumberWidth4(data[ITEM_BASE_STATS + i]);
        Draw_PrintSignedNumberWidth4(Menu_ItemBonusStat(data, i));
        Draw_StatePop();
    }
}

/// The three bonus values before and after the stat item, with arrows.
void DrawStatItemPreview(const uint8_t *data)
{
    Draw_StatePush();
    Draw_OffsetCursor(72, 14);
    Draw_AllocSprite(136);
    Draw_OffsetCursor(36, 0);
    Draw_AllocSprite(136);
    Draw_StatePop();
    for (int i = 0; i < 3; ++i) {
        const int before = Menu_ItemBonusStat(data, i);
        // Just the stat that the item raises gets a new value; the other rows show the same number
        // twice. An index of 3 matches no row.
        const int after = i == g_MenuStatItemStatIndex ? Raised(before) : before;
        Draw_StatePush();
        Draw_OffsetCursor(72, 28 + 14 * i);
        Draw_PrintNumberWidth4(before);
        Draw_AllocSprite(34);
        Draw_OffsetCursor(12, 0);
        Draw_SetStatCompareColor(before, after);
        Draw_PrintNumberWidth4(after);
        // Puts the normal color back after the comparison color.
        Draw_SetColor(0x808080);
        Draw_StatePop();
    }
}

// Raises the chosen item's bonus and uses up the stat item. The bonus is written before the
// removal, while the pointer still belongs to the slot it was looked up from.
void ConfirmStatItem(MenuWidgetNode *list)
{
    const int slot = SlotUnderCursor(list);
    uint8_t *data = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    if (!data) {
        // Nothing picked: the stat item is kept.
        Menu_PlayErrorSound();
        return;
    }
    // The index comes from two bits and can be 3, but there are three bonus stats, so 3 must not
    // be written.
    if (g_MenuStatItemStatIndex <= 2)
        Menu_SetItemBonusStat(data, g_MenuStatItemStatIndex,
                              Raised(Menu_ItemBonusStat(data, g_MenuStatItemStatIndex)));
    // The stat item may lie in another list than the target. That list is selected just for the
    // removal, and the bag is made active again for the code that follows.
    Inv_SelectActiveList(g_MenuSourceItemList);
    Inv_RemoveActiveListItem(g_MenuSourceItemSlot);
    Inv_SelectBag();
    Menu_CloseItemList(0, 0);
    if (g_MenuEquipMode == 1) {
        MenuWidget_NavScrollTo(MENU_PICKER_SOURCE_ID);
        Menu_ReopenEquipScreen();
    }
    Menu_PlayConfirmSound();
}

/// Renaming and extra-slot confirms test the row's selectable bit.
void ConfirmScriptPick(MenuWidgetNode *list)
{
    const int row = MenuWidget_GridCellIndex(list);
    const bool allowed = row >= 0 && row < Inv_GetPackedListCount() && Inv_TestSelectionBit(row);
    if (g_MenuItemRenameMode) {
        if (!allowed) {
            Menu_PlayErrorSound();
            return;
        }
        // The slot is read before the picker closes, because closing takes away the list and its
        // cursor. The rename screen wants the slot, not the row.
        const int slot = Inv_GetPackedListItem(row);
        Menu_CloseItemList(0, 0);
        Menu_OpenRenameScreen(slot);
        Menu_PlayConfirmSound();
        return;
    }
    if (!allowed) {
        Menu_CreateNotificationDialog(kCannotGrowText, 0);
        Menu_PlayErrorSound();
        return;
    }
    // The picker stays open under the question; Menu_ItemUseAction gets the answer and reads the
    // cursor again.
    Menu_OpenItemConfirmDialog(list, Text_LookupTable4(kExtraSlotQuestion), nullptr, kOptionsWidth,
                               Menu_ItemUseAction);
    Menu_PlayConfirmSound();
}

// The order of the tests is the order of the way back. With a source list open, cancel goes back
// one step to it and keeps the mode; otherwise the mode decides what is closed.
void Cancel(void)
{
    if (MenuWidgetNode *source = MenuWidget_FindList(MENU_PICKER_SOURCE_ID)) {
        LeavePicker(source);
        // The list starts from its top again when it is entered the next time.
        if (MenuWidgetNode *list = PickerList()) list->list.first_visible_row = 0;
    } else if (g_MenuItemRenameMode || g_MenuItemDiscardMode) {
        // Opened by a script: cancelling ends the menu.
        g_MenuItemRenameMode = g_MenuItemDiscardMode = 0;
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
    } else if (g_MenuItemUseMode) {
        MenuWidget_NavScrollTo(MENU_PICKER_SOURCE_ID);
        Menu_ExitBonusPointAllocation();
    } else if (g_MenuLayoutLocked) {
        g_MenuLayoutLocked = 0;
        Menu_CloseItemList(0, 0);
        MenuWidget_NavScrollTo(kToolPanelId);
        // Opened from the main menu, the workshop had closed the status panel and switched off the
        // battle status, so both are brought back here.
        if (!g_MenuEquipMode) {
            Menu_CreateBonusPointAllocationView();
            g_MenuBattleStatusOverlayActive = 1;
        }
    } else {
        Menu_CloseItemList(0, 0);
    }
    Menu_PlayCancelSound();
}

} // namespace

// Reads a signed 16-bit value with the low byte first: 0xE7, 0x03 gives 999 and 0xFE, 0xFF gives
// -2. The index must be 0 to 2.
int Menu_ItemBonusStat(const uint8_t *data, int i)
{
    return int16_t(data[ITEM_BONUS_STATS + 2 * i] | data[ITEM_BONUS_STATS + 2 * i + 1] << 8);
}

// Stores the low 16 bits without a range check, so the caller has to keep the value in range, as
// Raised does for stat items.
void Menu_SetItemBonusStat(uint8_t *data, int i, int v)
{
    data[ITEM_BONUS_STATS + 2 * i] = uint8_t(v);
    data[ITEM_BONUS_STATS + 2 * i + 1] = uint8_t(v >> 8);
}

// In storage mode the storage's command list is preferred; if it is not open, or outside that
// mode, the main menu's list is returned.
MenuWidgetNode *Menu_GetCommandsList(void)
{
    if (g_MenuEquipMode)
        if (MenuWidgetNode *commands = MenuWidget_FindList(kStorageCommandsId)) return commands;
    return MenuWidget_FindList(MENU_MAIN_WINDOW_ID);
}

int Menu_GetEquipMode(void)
{
    return g_MenuEquipMode;
}

// Mode 2 passes 1 for the special storage, and the other modes pass 0.
void Menu_ReopenEquipScreen(void)
{
    const uint32_t special = g_MenuEquipMode == 2;
    Menu_OpenEquipScreen(&special);
}

// Builds the picker for the mode flags already set by the caller. A source of 0 or more is the
// slot of a stat item in the list active at the call, and special values select renaming or the
// extra slot. A preselect of 0 or more is the bag slot to start on.
void Menu_StepInventoryRoot(int filter, int source, int preselect)
{
    MenuWidgetNode *source_list = nullptr;
    if (g_MenuEquipMode) {
        // The storage screen first chooses the list to pick from.
        MenuWidgetNode *w = MenuWidget_CreateSimpleNode(MENU_PICKER_SOURCE_ID,
                                                        MenuWidget_GetCurrentNode(), nullptr, 0);
        if (w) {
            w->step = Menu_InventoryPageNavHandler;
            if (g_MenuItemUseMode) MenuWidget_OffsetPosition(w, 0, 20);
            source_list = MenuWidget_CreateNode(MENU_PICKER_SOURCE_ID, w, w);
            if (source_list) {
                source_list->draw = Menu_DrawBattleCommandList;
                MenuWidget_SetCurrentNode(source_list);
            }
        }
    }
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_PICKER_ID, MenuWidget_GetCurrentNode(), nullptr, 0);
    if (!window) return;
    window->window.bright = 1;
    window->step = Menu_ItemListInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(
        g_MenuItemUseMode ? MENU_PICKER_BONUS_LIST_ID : MENU_PICKER_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawEquipSelectionList;
    if (g_MenuLayoutLocked) MenuWidget_SetColumnLayout(list, 21);
    if (g_MenuEquipMode) {
        MenuWidget_OffsetPosition(window, 0, g_MenuItemUseMode ? -16 : 20);
        // The source list comes first on the storage screen, so the picker starts without a
        // cursor.
        list->list.cursor_column = -1;
    }
    // Must be read before Inv_SelectBag, which changes the active list; ConfirmStatItem needs the
    // original one to remove the stat item.
    g_MenuSourceItemList = Inv_IsActiveListOverrideSelected();
    g_MenuSourceItemSlot = source;
    Inv_SelectBag();
    g_MenuItemDiscardMode = source == MENU_PICK_EXTRA_SLOT;
    g_MenuItemRenameMode = source == MENU_PICK_RENAME;
    if (g_MenuItemRenameMode) {
        MenuWidget_ClearColumnLayout(list);
        list->list.cursor_column = 0;
    }
    // Renaming and extra slots keep the packed list their script prepared.
    if (g_MenuLayoutLocked)
        Inv_BuildFilteredPackedListExcluding(uint32_t(filter), -1);
    else if (!g_MenuItemRenameMode && !g_MenuItemDiscardMode)
        Inv_BuildFilteredPackedList(uint32_t(filter));
    // Taken after the filter has run, since the packed list's length is the number of rows.
    const int count = Inv_GetPackedListCount();
    Draw_SetPrimCallback(list, count);
    // Looks for the row that holds the wanted slot: with packed slots 4, 9, 12 and preselect 9 the
    // cursor goes to row 1. If the slot was filtered out, the cursor stays where it was.
    for (int r = 0; preselect >= 0 && r < count; ++r)
        if (Inv_GetPackedListItem(r) == preselect) {
            MenuWidget_ClampCursor(list, 0, r);
            break;
        }
    if (list->list.cursor_column >= 0 && !source_list) MenuWidget_SetCurrentNode(list);
    SetHidden(MENU_BAG_ID, 1);
    SetHidden(MENU_BAG_HEADER_ID, 1);
    if (g_MenuLayoutLocked) Menu_OpenToolCounts();
    if (g_MenuItemUseMode) Menu_OpenBonusPointPanels(window, list);
    Menu_CreatePickerPanels(list);
    // Cleared first, so that a picker opened without a stat item does not keep the last one's
    // values.
    g_MenuStatItemStatIndex = 0;
    g_MenuStatItemAmount = 0;
    if (source >= 0) {
        // The source slot counts in the stat item's own list, so that list is selected for the
        // lookup and the bag right after it. Bytes 12 and 13 hold the amount, low byte first, and
        // the low two bits of byte 14 the stat: 5, 0, 1 means stat 1 plus 5.
        Inv_SelectActiveList(g_MenuSourceItemList);
        if (const uint8_t *item = Inv_LookupActiveListData(source)) {
            g_MenuStatItemStatIndex = item[14] & 3;
            g_MenuStatItemAmount = uint16_t(item[12] | item[13] << 8);
        }
        Inv_SelectBag();
    }
    g_InvItemUsableFlag = filter != kArmorMask;
    // While the source or bonus-point list has the focus no item is being picked, so the panels
    // stay hidden until the picker is entered.
    const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    if (focus && focus->kind == MENU_WIDGET_LIST &&
        (focus->id == MENU_PICKER_SOURCE_ID || focus->id == kBonusListId))
        HidePanels();
    else
        Menu_AlignEquipPanels();
}

MenuWidgetNode *Menu_CreatePickerPanels(MenuWidgetNode *parent)
{
    MenuWidgetNode *slots = MenuWidget_CreateSimpleNode(MENU_PICKER_SLOTS_ID, parent, nullptr, 0);
    if (!slots) return nullptr;
    slots->window.bright = 1;
    MenuWidget_OffsetPosition(slots, 6, 0);
    MenuWidgetNode *icons = MenuWidget_CreateNode(MENU_PICKER_SLOTS_ID, slots, slots);
    if (!icons) return nullptr;
    MenuWidget_ClearColumnLayout(icons);
    icons->draw = Menu_DrawUsableItemActionList;
    MenuWidgetNode *panel = MenuWidget_CreateSimpleNode(MENU_PICKER_PANEL_ID, icons, nullptr, 0);
    if (!panel) return nullptr;
    panel->draw = Menu_StepEquipSlotSelect2;
    if (g_MenuItemUseMode) Menu_AddBonusPointItemRows(panel);
    return panel;
}

// Places the panels beside the list, 6 pixels further right when it has a scroll bar, and shows
// them. It is the counterpart of HidePanels and works on the same three windows.
void Menu_AlignEquipPanels(void)
{
    const MenuWidgetNode *list = PickerList();
    const int x = g_MenuItemUseMode ? 176 : list && list->list.scroll_bar ? 162 : 156;
    const int ids[] = {MENU_PICKER_PANEL_ID, MENU_PICKER_SLOTS_ID, kToolPanelId};
    for (int id : ids)
        if (MenuWidgetNode *w = MenuWidget_FindWindow(id)) {
            w->x = x;
            w->window.hidden = 0;
        }
}

// The panel's draw callback, which also changes state: it makes the bag active, shows or hides the
// slot window and sets the equipment side from the item it draws.
void Menu_StepEquipSlotSelect2(MenuWidgetNode *)
{
    Inv_SelectBag();
    const int slot = PanelSlot();
    const uint8_t *data = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    Draw_StatePush();
    Draw_OffsetCursor(4, 4);
    if (data) {
        Menu_DrawActiveListSlot(slot);
    } else {
        // No weapon (slot -1) is shown as no armor is, without reading the bag.
        Draw_PrintTextById(kNoItemText);
    }
    Draw_StatePop();
    // Menu_AlignEquipPanels shows the slot window without looking at the item; here it is hidden
    // again when there is no item or its count is 0.
    SetHidden(MENU_PICKER_SLOTS_ID, !data || data[ITEM_TAIL_COUNT] == 0);
    if (!data) return;
    // PanelSlot falls back on this side, so once the cursor leaves the list the panel shows the
    // equipped item of the kind last seen.
    g_InvItemUsableFlag = data[ITEM_KIND] != kArmorKind;
    Menu_DrawEquipStatsDelta(slot);
    if (g_MenuLayoutLocked || g_MenuItemUseMode || g_MenuItemRenameMode || g_MenuItemDiscardMode)
        DrawBaseAndBonus(data);
    if (g_MenuSourceItemSlot >= 0) DrawStatItemPreview(data);
}

int Menu_ItemListInputHandler(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *list = PickerList();
    if (events & MENU_EVENT_UP) {
        // Past the top row: back to the bonus-point or source list.
        MenuWidgetNode *to = nullptr;
        if (MenuWidgetNode *points = MenuWidget_FindList(kBonusListId)) {
            MenuWidget_ClampCursor(points, 0, 1);
            to = points;
        }
        // The source list wins over the bonus-point list when both are open. With neither, the
        // event is passed on as not consumed.
        if (MenuWidgetNode *source = MenuWidget_FindList(MENU_PICKER_SOURCE_ID)) to = source;
        if (!to) return 0;
        LeavePicker(to);
        Menu_PlayMoveSound();
        return 1;
    }
    if (events & MENU_EVENT_CONFIRM) {
        // The stat item is tested first, then the script modes, bonus points and the workshop. A
        // picker with none of these has nothing to confirm and plays the error sound.
        if (g_MenuSourceItemSlot >= 0) {
            ConfirmStatItem(list);
        } else if (g_MenuItemRenameMode || g_MenuItemDiscardMode) {
            ConfirmScriptPick(list);
        } else if (g_MenuItemUseMode) {
            Menu_PickBonusPointItem(list);
        } else if (g_MenuLayoutLocked) {
            Menu_PickToolSource(list);
        } else {
            Menu_PlayErrorSound();
        }
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        Cancel();
        return 1;
    }
    return 0;
}

void Menu_CloseItemList(int, int)
{
    DestroyPickerWindows();
}

// Gets the answer to the extra-slot question. On no it returns at once and the picker stays open
// for another choice.
void Menu_ItemUseAction(MenuWidgetNode *, int yes)
{
    if (!yes) return;
    // The item must be looked up before the windows go, because the slot comes from the picker's
    // cursor.
    const int slot = SlotUnderCursor(PickerList());
    uint8_t *data = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    DestroyPickerWindows();
    Menu_CloseContextHelpPanel();
    if (!data) return;
    data[ITEM_TAIL_COUNT] = uint8_t(data[ITEM_TAIL_COUNT] + 1);
    Menu_CreateItemUsePanel(data[4]);
}

// Input of the source list's window on the storage screen. Down or confirm enters the item list,
// and cancel goes back one stage.
int Menu_InventoryPageNavHandler(MenuWidgetNode *window, uint32_t events)
{
    if (events & (MENU_EVENT_DOWN | MENU_EVENT_CONFIRM)) {
        // An empty list cannot be entered, since the cursor would have no item to stand on.
        if (Inv_GetPackedListCount() == 0) {
            Menu_PlayErrorSound();
            return 1;
        }
        // In the workshop's target stage list 7 is open and takes the focus in place of the
        // picker's own list.
        if (MenuWidgetNode *targets = MenuWidget_FindList(kToolTargetListId)) {
            MenuWidget_ClampCursor(targets, 0, 0);
            MenuWidget_SetCurrentNode(targets);
        } else if (MenuWidgetNode *list = PickerList()) {
            // LeavePicker hid the panels, so they are placed and shown again before the list gets
            // its cursor back.
            Menu_AlignEquipPanels();
            MenuWidget_ClampCursor(list, 0, 0);
            MenuWidget_SetCurrentNode(list);
        }
        Menu_PlayConfirmSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CANCEL)) return 0;
    // Destroyed first, because both ways back open other screens, and Menu_StepInventoryRoot
    // creates a source window with the same id.
    MenuWidget_DestroyNode(window);
    if (MenuWidget_FindWindow(kToolTargetWindowId)) {
        for (int id : {kToolTargetWindowId, 6, kToolTargetListId, 53})
            MenuWidget_NavScrollTo(id);
        // The filter must equal kWorkshopFilter in menu_main.cpp, so that going back from the
        // target stage lists the same items.
        Menu_StepInventoryRoot(830, MENU_PICK_NONE, -1);
    } else {
        DestroyPickerWindows();
        MenuWidget_NavScrollTo(kToolPanelId);
        // The modes end before the equipment screen opens again; left set, they would make the
        // next picker open as a workshop or bonus-point list.
        g_MenuLayoutLocked = g_MenuItemUseMode = 0;
        Menu_ReopenEquipScreen();
    }
    Menu_PlayCancelSound();
    return 1;
}

void Menu_DrawBattleCommandList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawBattleCommandItem);
}

void Menu_DrawBattleCommandItem(MenuWidgetNode *, int row)
{
    // Row 0 prints text 31, row 1 text 32 and so on, so the texts must follow each other in the
    // table.
    MenuWidget_DrawCenteredTableText(kSourceTextBase + row);
}
