// The bag screen, the action submenu of an item, the drop question and the
// full-bag screen.
#include "game/gameplay/menus/menu_bag.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_combine.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

// The raw word of the item found while the bag was full, copied in by Menu_OpenEquipSlotSwap. 0
// means no item was passed, and StepFullBag then adds nothing.
uint32_t g_EzuFullInvHold;
// -1 while no combine is in progress. A value of 0 or more turns the next confirm on the bag into
// the choice of a partner, and the next cancel into the end of the combine.
int32_t g_InvSelectedItemIndex = -1;

// Indexed by context, then by submenu row; the entries are the action values below. Context 1, row
// 0 gives 3, combine. Drawing and input both read this table, so a label and its action stay in
// step.
const int32_t g_MenuItemActionStateTable[3][3] = {{0, 1, 2}, {3, 1, 2}, {1, 2, 0}};

namespace
{

// The values also serve as text indices when Menu_ContextPick draws a row, so renumbering them
// changes the labels as well as the table.
enum { kUse = 0, kMove = 1, kDrop = 2, kCombine = 3 };
constexpr int kRowHeight = 16, kUseKindByte = 14, kOptionsWidth = 108;
constexpr int kDropQuestionText = 4, kArmorKeepsItemsText = 29;
// Kinds 8 to 15 have their own rows; every other kind uses context 1.
constexpr int kKindContext[8] = {2, 2, 0, 1, 2, 2, 2, 2};
// The id given to both the submenu window and its list, indexed by kind - 8 like the context
// table. The two tables must be changed together.
constexpr int kKindDescriptor[8] = {3, 3, 2, 2, 3, 3, 3, 3};

// Passed to the hook by address from the stack, so the payload itself lives only for the dispatch.
// The list pointer is null when the list could not be made.
struct ItemActionsPayload {
    MenuWidgetNode *window, *list;
    int32_t context, item_list, slot, spare;
};

// Gives the first child of list kind. A null window gives null, so a window lookup can be passed
// in unchecked.
MenuWidgetNode *ListOf(MenuWidgetNode *window)
{
    if (!window) return nullptr;
    for (int i = 0; i < MENU_WIDGET_CHILDREN; ++i) {
        MenuWidgetNode *c = MenuWidget_GetChild(window, i);
        if (c && c->kind == MENU_WIDGET_LIST) return c;
    }
    return nullptr;
}

// Reads the active list, so the caller must have selected the item's list first. A slot without
// data counts as 0.
int UseKind(int slot)
{
    const uint8_t *data = Inv_LookupActiveListData(slot);
    return data ? data[kUseKindByte] : 0;
}

/// The use action is refused for an unselectable item, and in the storage
/// screen for an item that only acts in the bag.
bool UseRefused(int slot)
{
    // With storage mode 1, a selectable kind 10 item whose use byte is 4 is refused, while one
    // with 3 passes.
    return !Inv_TestSelectionBit(slot) ||
           (g_MenuEquipMode == 1 && Inv_GetActiveListItemType(slot) == 10 && UseKind(slot) > 3);
}

// Starting a move outside the storage modes leaves only the moved slot selectable; without this
// rebuild a cancelled move would leave the other rows that way.
void RebuildOnCancelledMove(MenuWidgetNode *)
{
    Menu_RebuildSelectableMask();
}

/// Window 27 and window 1 with list 1 (the bag, swaps allowed); the list
/// takes the focus.
MenuWidgetNode *BuildBag(MenuWidgetNode *parent)
{
    // The header has no parent, so closing the bag window is not relied on to remove it:
    // CancelOnBag closes it by its id.
    if (MenuWidgetNode *header =
            MenuWidget_CreateSimpleNode(MENU_BAG_HEADER_ID, nullptr, nullptr, 0))
        header->draw = Menu_DrawAmmoTypeHeader;
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_BAG_ID, parent, nullptr, 0);
    if (!window) return nullptr;
    window->step = Menu_InventoryInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_BAG_ID, window, window);
    if (!list) return nullptr;
    list->draw = Menu_DrawSelectableEquipSlotList;
    list->list.swap = Inv_SwapSlots;
    list->list.cancel_mark = RebuildOnCancelledMove;
    MenuWidget_SetCurrentNode(list);
    Menu_RebuildSelectableMask();
    g_InvSwapTargetIndex = g_InvSelectedItemIndex = -1;
    // Passes the bag's current slot limit to the list. Menu_OnItemDiscardConfirm repeats this,
    // since dropping armor can take extra slots away.
    Draw_SetPrimCallback(list, Inv_GetEzuSlotLimit());
    // Full-bag mode must be switched on after this function has run, as Menu_OpenEquipSlotSwap
    // does, or it would be lost here.
    g_MenuActionSubmenuOpen = 0;
    return list;
}

/// Full-bag mode: confirm gives up a selectable slot for the held item.
int StepFullBag(MenuWidgetNode *list, uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        const int c = MenuWidget_GridCellIndex(list);
        // A refused cell still consumes the event but leaves full-bag mode on, so another slot can
        // be chosen.
        if (c < 0 || !Inv_TestSelectionBit(c)) {
            Menu_PlayErrorSound();
            return 1;
        }
        // Kinds below 10 have their slot cleared, the others go through the item removal. Either
        // way this comes before the held item is added, so that a slot is free for it.
        const int32_t given_up = Inv_GetActiveListItemType(c) < 10 ? Inv_ClearActiveListSlot(c)
                                                                   : Inv_RemoveActiveListItem(c);
        Inv_SetActiveList(MENU_RESULT_ITEM, &given_up);
        if (g_EzuFullInvHold) Inv_AddItem(int(g_EzuFullInvHold));
        g_MenuActionSubmenuOpen = 0;
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        // The held item stays where it was found.
        g_MenuActionSubmenuOpen = 0;
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

void ConfirmOnBag(MenuWidgetNode *window, MenuWidgetNode *list)
{
    int c = MenuWidget_GridCellIndex(list);
    // Window 51 shows its own selection of items, so its cell is turned into a bag slot before any
    // inventory call uses it.
    if (window->id == 51) c = Inv_GetDirazListItemByIndex(c);
    if (g_InvSelectedItemIndex >= 0) {
        g_InvSwapSourceList = Inv_IsActiveListOverrideSelected();
        g_InvSwapTargetIndex = c;
        if (c >= 0 && Inv_TestSelectionBit(c)) Menu_CreateAmmoSpendPanel(list);
    } else if (c >= 0 && Inv_GetActiveListItem(c) != 0 && g_MenuSelectionLocked == 0) {
        list->list.marked_column = -1;
        Menu_OpenItemActionSubmenu(list, window->id == 13 || window->id == 52 ? 1 : 0, c);
    } else {
        // Reached for an empty cell or while the selection is locked. Kinds outside 16 to 18 mark
        // the cell under the cursor; those three are never marked, and give the error sound when
        // the check answers non-zero.
        const int kind = c >= 0 ? Inv_GetActiveListItemType(c) : 0;
        if (kind < 16 || kind > 18) {
            list->list.marked_column = list->list.cursor_column;
            list->list.marked_row = list->list.cursor_row;
        } else if (Inv_CanAddActiveListItemToEzu(c)) {
            Menu_PlayErrorSound();
            return;
        }
    }
    Menu_PlayConfirmSound();
}

void CancelOnBag(MenuWidgetNode *window, MenuWidgetNode *list)
{
    // A combine in progress is ended first and the screen stays open; only a further cancel, with
    // no cell marked, leaves the list.
    if (g_InvSelectedItemIndex >= 0) {
        Menu_RebuildSelectableMask();
        g_InvSelectedItemIndex = -1;
    } else if (list->list.marked_column < 0) {
        switch (window->id) {
        case 13:
        case 14:
            // Column -1 takes the cursor off this list before the focus goes to list 12.
            list->list.cursor_column = -1;
            if (MenuWidgetNode *rewards = MenuWidget_FindList(12))
                MenuWidget_SetCurrentNode(rewards);
            break;
        case 51:
        case 52:
            list->list.cursor_column = -1;
            if (MenuWidgetNode *modes = MenuWidget_FindList(50)) {
                modes->list.cursor_column = 0;
                MenuWidget_SetCurrentNode(modes);
            }
            break;
        default:
            MenuWidget_DestroyNode(window);
            MenuWidget_NavScrollTo(MENU_BAG_HEADER_ID);
            Menu_CreateBonusPointAllocationView();
            break;
        }
    }
    Menu_PlayCancelSound();
}

/// The drop action: the equipped armor may go only when the bag keeps its
/// items without the armor's extra slots.
void Drop(int slot)
{
    const int list = g_MenuActiveItemList;
    // Evaluated left to right: only the equipped armor, dropped from the bag itself, gets as far
    // as the slot count check. Any other item fits at once.
    const bool fits = Inv_IsActiveListOverrideSelected() || slot != Inv_GetArmorSlot() ||
                      Inv_GetActiveSlotCount(nullptr);
    Inv_SelectActiveList(list);
    if (fits) {
        Menu_StepItemDetailPanel();
    } else {
        Menu_CreateNotificationDialog(kArmorKeepsItemsText, 0);
    }
}

} // namespace

int Menu_RebuildSelectableMask(void)
{
    return Inv_RebuildSelectableMask();
}

void Menu_CreateEquipScreen(MenuWidgetNode *parent)
{
    MenuWidgetNode *list = BuildBag(parent);
    // 0 means no saved position. Otherwise s - 1 holds the column in bit 0, the row in bits 1 to 7
    // and the first visible row above them: 780 gives 779, so column 1, row 5, first visible row
    // 3.
    const int32_t s = g_MenuEquipSwapSource;
    if (!list || s == 0) return;
    // Back from the storage screen: the cursor returns to the item that opened it.
    MenuWidget_ClampCursor(list, (s - 1) & 1, ((s - 1) >> 1) & 127);
    // Stored unchecked, so the scroll clamp has to follow.
    list->list.first_visible_row = (s - 1) >> 8;
    MenuWidget_ClampScroll(list);
}

int Menu_OpenEquipSlotSwap(const uint32_t *held_item)
{
    // An open bag is left alone and 1 is returned, so an item already held is not overwritten.
    if (MenuWidget_FindWindow(MENU_BAG_ID)) return 1;
    MenuInput_InitQueue();
    MenuWidgetNode *list = BuildBag(nullptr);
    Menu_CreateContextHelpPanel();
    if (list) {
        // Without these callbacks the list cannot swap slots, and a cancelled mark cannot rebuild
        // the mask set up below.
        list->list.swap = nullptr;
        list->list.cancel_mark = nullptr;
    }
    Inv_SelectBag();
    // Discards the mask BuildBag has just made; StepFullBag accepts only slots whose bit is set
    // after this point.
    Inv_ClearSelectionBitset();
    Inv_SortSlotsByPriority();
    g_MenuActionSubmenuOpen = 1;
    g_EzuFullInvHold = held_item ? *held_item : 0;
    g_MenuSelectionLocked = 0;
    Menu_SetBattleEquipMode(0);
    return 0;
}

int Menu_InventoryInputHandler(MenuWidgetNode *window, uint32_t events)
{
    // The inventory calls below work on the active list, so it is chosen anew on each step:
    // windows 13 and 52 use list 1, the others the bag.
    Inv_SelectActiveList(window->id == 13 || window->id == 52);
    MenuWidgetNode *list = ListOf(window);
    if (!list) return 0;
    if (g_MenuActionSubmenuOpen) return StepFullBag(list, events);
    if (events & MENU_EVENT_CONFIRM) {
        ConfirmOnBag(window, list);
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        CancelOnBag(window, list);
        return 1;
    }
    return 0;
}

void Menu_OpenItemActionSubmenu(MenuWidgetNode *list_node, int list, int slot)
{
    g_MenuActiveItemList = list;
    Inv_SelectActiveList(list);
    g_MenuActiveItemSlot = slot;
    const int kind = Inv_GetActiveListItemType(slot);
    // Kind 10 gets context 0 with use, move and drop; kind 20 falls outside the range and gets
    // context 1 with combine, move and drop.
    const bool own_rows = kind >= 8 && kind <= 15;
    const int context = own_rows ? kKindContext[kind - 8] : 1;
    const int descriptor = own_rows ? kKindDescriptor[kind - 8] : 2;
    g_MenuItemActionContext = context;
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(descriptor, list_node, nullptr, 1);
    if (!window) return;
    window->step = Menu_StepEquipScreen;
    MenuWidgetNode *rows = MenuWidget_CreateNode(descriptor, window, window);
    if (rows) {
        rows->draw = Menu_DrawContextActionList;
        MenuWidget_SetCurrentNode(rows);
    }
    // Combining is a field-only action that needs a partner.
    g_MenuItemActionDisabled =
        context == 1 && !(Battle_IsInputAllowedWrapped() && Inv_BuildCompatibleWeaponBitset(slot) &&
                          Battle_GetStateFlag1() == 0);
    // Selected on both sides of the rebuild, so that the mask belongs to the item's list and the
    // use check below reads that same list.
    Inv_SelectActiveList(list);
    Menu_RebuildSelectableMask();
    Inv_SelectActiveList(list);
    ItemActionsPayload payload{window, rows, context, list, slot, 0};
    vq_hook_dispatch(VQ_HOOK_ITEM_ACTIONS, &payload);
    int row = 0;
    // Row 0 is use in context 0 and combine in context 1. When it is refused the cursor starts on
    // row 1, which is move in both.
    if ((context == 0 && UseRefused(slot)) || g_MenuItemActionDisabled) row = 1;
    if (rows) MenuWidget_ClampCursor(rows, 0, row);
}

void Menu_DrawContextActionList(MenuWidgetNode *list)
{
    Inv_SelectActiveList(g_MenuActiveItemList);
    MenuWidget_DrawList(list, Menu_ContextPick);
}

void Menu_ContextPick(MenuWidgetNode *, int row)
{
    if (row < 0 || row > 2) return;
    const int action = g_MenuItemActionStateTable[g_MenuItemActionContext][row];
    const int slot = g_MenuActiveItemSlot;
    bool dim = false;
    // These three tests match the refusals in Menu_StepEquipScreen; change them together, or a
    // dimmed row could still act.
    if (action == kCombine) dim = g_MenuItemActionDisabled != 0;
    if (action == kDrop) dim = Inv_IsSlotSelectable(slot) == 0;
    if (action == kUse) dim = UseRefused(slot);
    if (dim) Draw_SetTextDimmed(1);
    MenuWidget_DrawCenteredTableText(action);
}

int Menu_StepEquipScreen(MenuWidgetNode *window, uint32_t events)
{
    Inv_SelectActiveList(g_MenuActiveItemList);
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_DestroyNode(window);
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 0;
    const int row = MenuWidget_GridCellIndex(ListOf(window));
    if (row < 0 || row > 2) return 1;
    const int slot = g_MenuActiveItemSlot;
    // Read before the window is destroyed, since the move and use actions still need the list it
    // was opened from.
    MenuWidgetNode *bag_list = window->parent;
    bool refused = false;
    switch (g_MenuItemActionStateTable[g_MenuItemActionContext][row]) {
    case kUse:
        if ((refused = UseRefused(slot))) break;
        MenuWidget_DestroyNode(window);
        if (g_MenuEquipMode == 2) {
            MenuWidget_NavScrollTo(51);
            MenuWidget_NavScrollTo(52);
        }
        if (Battle_GetStateFlag1() && bag_list) MenuWidget_DestroyNode(bag_list->parent);
        Inv_BuildEquipSlotDisplay(slot);
        break;
    case kMove:
        if (bag_list && bag_list->kind == MENU_WIDGET_LIST) {
            // Marks the item's cell as the source of the move; the submenu then closes and the
            // player picks the target in the list.
            bag_list->list.marked_column = bag_list->list.cursor_column;
            bag_list->list.marked_row = bag_list->list.cursor_row;
        }
        // The other rows stay dimmed until the move ends.
        if (g_MenuEquipMode == 0) {
            Inv_ClearSelectionBitset();
            Inv_SetSelectionBit(slot);
        }
        MenuWidget_DestroyNode(window);
        break;
    case kDrop:
        if ((refused = Inv_IsSlotSelectable(slot) == 0)) break;
        // The submenu stays open beneath the question. Answering yes closes it in
        // Menu_OnItemDiscardConfirm, answering no leaves it as it was.
        Drop(slot);
        break;
    // Combine is the one remaining action in the table.
    default:
        if ((refused = g_MenuItemActionDisabled != 0)) break;
        MenuWidget_DestroyNode(window);
        Menu_OnInventoryItemConfirm(slot);
        break;
    }
    if (refused) {
        Menu_PlayErrorSound();
    } else {
        Menu_PlayConfirmSound();
    }
    return 1;
}

void Menu_StepItemDetailPanel(void)
{
    Inv_SelectActiveList(g_MenuActiveItemList);
    MenuWidgetNode *window = Menu_OpenItemConfirmDialog(
        MenuWidget_GetCurrentNode(), Inv_LookupActiveListDisplayData(g_MenuActiveItemSlot),
        Text_LookupTable4(kDropQuestionText), kOptionsWidth, Menu_OnItemDiscardConfirm);
    // The cursor starts on the second option, "no", whether the options
    // stand side by side or in a column.
    if (MenuWidgetNode *options = ListOf(window)) MenuWidget_SetCursorCell(options, 1);
}

void Menu_OnItemDiscardConfirm(MenuWidgetNode *, int yes)
{
    if (!yes) return;
    Inv_SelectActiveList(g_MenuActiveItemList);
    // The slot comes from the globals set when the submenu opened, because the callback receives
    // only the window and the answer.
    Inv_RemoveActiveListItem(g_MenuActiveItemSlot);
    Menu_RebuildSelectableMask();
    Inv_SelectActiveList(g_MenuActiveItemList);
    // The submenu is the focused widget's window once the question is gone.
    MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    // The submenu is recognised by its window's step function, so a focus that has moved elsewhere
    // is not destroyed by mistake.
    if (focus && focus->kind == MENU_WIDGET_LIST && focus->step != Menu_InventoryInputHandler &&
        focus->parent && focus->parent->step == Menu_StepEquipScreen)
        MenuWidget_DestroyNode(focus->parent);
    if (MenuWidgetNode *bag = ListOf(MenuWidget_FindWindow(MENU_BAG_ID)))
        Draw_SetPrimCallback(bag, Inv_GetEzuSlotLimit());
    if (g_MenuEquipMode == 2) {
        if (MenuWidgetNode *transfer = ListOf(MenuWidget_FindWindow(51)))
            Draw_SetPrimCallback(transfer, Inv_TransferItemAlt2(3671038));
        Inv_SelectActiveList(g_MenuActiveItemList);
    }
}

void Menu_DrawAmmoTypeHeader(MenuWidgetNode *window)
{
    if (MenuWidgetNode *list = ListOf(MenuWidget_FindWindow(MENU_BAG_ID))) {
        // With the window and list offsets adding up to 40, 8 visible rows and no scroll, the
        // header sits at 40 + 128 + 4 = 172; a scroll offset of 8 lifts it to 164.
        const MenuWidgetList &l = list->list;
        // Follows the list's scroll while its last row is half shown.
        window->y = list->parent->y + list->y + l.visible_rows * kRowHeight - l.scroll_offset + 4;
    }
    Draw_StatePush();
    Draw_OffsetCursor(10, 2);
    Draw_PrintTextById(37);
    Draw_StatePop();
    // The state was restored above, so this offset counts from the window's origin and not from
    // the label.
    Draw_StatePush();
    Draw_OffsetCursor(80, 6);
    Draw_PrintNumberWidth2(Inv_CountTotal());
    Draw_AllocSprite(76);
    Draw_OffsetCursor(5, 0);
    Draw_PrintNumberWidth2(Inv_GetEzuSlotLimit());
    Draw_StatePop();
    vq_hook_dispatch(VQ_HOOK_AMMO_HEADER, window);
}

void Menu_DrawSelectableEquipSlotList(MenuWidgetNode *list)
{
    // The row callback draws from the active list, which input on another window may have changed
    // since the last frame.
    Inv_SelectBag();
    MenuWidget_DrawList(list, Menu_DrawSelectableEquipSlotRow);
}
