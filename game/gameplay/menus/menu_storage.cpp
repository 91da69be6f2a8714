// The storage screen and the sort menus.
#include "game/gameplay/menus/menu_storage.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/inventory_sort.h"
#include "game/gameplay/inventory/inventory_tab.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"

// Runs the storage screen as a command list with two item lists, the bag and the storage, opened
// under it. g_MenuEquipMode (1 ordinary, 2 special) selects the commands, their icons and the bag
// mask, so it has to be set before those are used. Leaving either ends the menu or rebuilds the
// bag and settles what happens to the access item. The sort menus serve both the bag and the
// storage: this variable is 0 for the bag and otherwise the storage mode, and it decides which
// sort runs and where the player returns.
int32_t g_MenuInventoryViewMode;
// Item id taken from the bag when the storage was opened through it; 0 means there is nothing to
// put back.
uint16_t g_MenuEquipSwapItem;
// Nonzero means the access item is spent and must not return to the bag on leaving.
int32_t g_MenuEquipSwapSkipRestore;

// One line per storage mode, indexed by g_MenuEquipMode - 1. The ordinary storage has three
// commands, the special one five; the unused places are zero.
const uint8_t g_MenuEquipSlotGlyphs[2][8] = {{97, 92, 98}, {97, 92, 93, 94, 98}};
// Start of each sort view's rows in the glyph tables: view 0 uses entries 0 to 2, view 1 entries 3
// and 4, view 2 entries 5 and 6.
const uint8_t g_MenuModSlotIconIndexOffsetByView[4] = {0, 3, 5, 0};
// First and second glyph share one index. View 1, row 1 gives 3 + 1 = 4, so 30 is drawn before the
// arrow and 14 after it.
const uint8_t g_MenuModSlotFirstGlyphs[7] = {88, 89, 86, 14, 30, 88, 89};
const uint8_t g_MenuModSlotSecondGlyphs[7] = {89, 86, 88, 30, 14, 89, 88};
// Indexed by the row alone, since only view 0 draws a third glyph.
const uint8_t g_MenuModSlotThirdGlyphs[3] = {86, 88, 89};
const uint16_t g_MenuSortToggleGlyphs[2] = {14, 30};

namespace
{

// Numbered as the rows of the special storage. The ordinary one lacks the workshop and bonus-point
// rows, so its last row is remapped to kLeave.
enum { kTransfer = 0, kSort = 1, kWorkshop = 2, kBonusPoints = 3, kLeave = 4 };
enum : int {
    kStorageRows = 3,
    kWorkshopFilter = 830,
    kBonusPointFilter = 894,
    kChoiceText = 93, // menu texts 93 and 94: the two storages
    kArrowSprite = 34,
    kStatSprite = 124, // + row on the weapon side, 127 + row on the armor side
};
constexpr int kTransferListX = 6;

/// The list of one of this screen's windows: it has the window's id.
MenuWidgetNode *ListOf(MenuWidgetNode *window)
{
    return window ? MenuWidget_FindList(window->id) : nullptr;
}

void SetHidden(int id, int hidden)
{
    // Does nothing when the window is not open, so callers need not check first.
    if (MenuWidgetNode *w = MenuWidget_FindWindow(id)) w->window.hidden = hidden;
}

/// The main menu and the bag under the storage-access item's choice.
constexpr int kBagWindows[3] = {MENU_MAIN_WINDOW_ID, MENU_BAG_ID, MENU_BAG_HEADER_ID};

/// Window and list `id` under `parent`; the window takes the input step, the
/// list draws with `draw`.
MenuWidgetNode *OpenList(int id, MenuWidgetNode *parent, MenuWidgetStepFn step,
                         MenuWidgetDrawFn draw)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(id, parent, nullptr, 0);
    if (!window) return nullptr;
    window->step = step;
    MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window);
    // The caller gets the list, not the window, and reaches the window through list->parent. Null
    // means either of them could not be created.
    if (list) list->draw = draw;
    return list;
}

void Focus(MenuWidgetNode *list, int column)
{
    // Accepts null, so the result of OpenList can be passed straight in. A negative column leaves
    // the list's own column unchanged.
    if (!list) return;
    if (column >= 0) list->list.cursor_column = column;
    MenuWidget_SetCurrentNode(list);
}

/// Windows 51 and 52 (window 52 is no child of window 51).
void CloseTransferLists(void)
{
    MenuWidget_NavScrollTo(MENU_STORAGE_LIST_ID);
    MenuWidget_NavScrollTo(MENU_STORAGE_BAG_ID);
}

uint32_t BagMask(void)
{
    return g_MenuEquipMode == 2 ? kMenuSpecialStorageBagMask : kMenuStorageBagMask;
}

/// Window and list 51 under the command list: the bag view, no cursor.
MenuWidgetNode *OpenBagView(MenuWidgetNode *commands)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_STORAGE_BAG_ID, commands, nullptr, 0);
    if (!window) return nullptr;
    window->window.bright = 1;
    window->step = Menu_InventoryInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_STORAGE_BAG_ID, window, window);
    if (!list) return nullptr;
    list->draw = Menu_DrawWeaponList;
    list->list.swap = Inv_RebuildWithSlotLimit;
    // Column -1 hides the cursor until the transfer command focuses this list at column 0.
    list->list.cursor_column = -1;
    return list;
}

/// Window and list 52 under the bag view: the storage, no cursor.
MenuWidgetNode *OpenStorageView(MenuWidgetNode *bag, int slots)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_STORAGE_LIST_ID, bag, nullptr, 0);
    if (!window) return nullptr;
    // Without a scroll bar on the bag list, the storage window moves 6 units left. The bag must
    // therefore be non-null and already set up.
    if (!bag->list.scroll_bar) MenuWidget_OffsetPosition(window, -kTransferListX, 0);
    window->step = Menu_InventoryInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_STORAGE_LIST_ID, window, window);
    if (!list) return nullptr;
    list->draw = Menu_DrawArmorList;
    list->list.swap = Inv_RebuildWithSlotLimit;
    // The lambda only adapts the signature, as the mask rebuild takes no node.
    list->list.cancel_mark = [](MenuWidgetNode *) { Menu_RebuildSelectableMask(); };
    list->list.cursor_column = -1;
    // Clears both swap markers, so a half-made swap from an earlier visit cannot carry over.
    g_InvSwapSourceList = g_InvSwapTargetIndex = -1;
    Draw_SetPrimCallback(list, slots);
    // The lists are linked in both directions, each naming the other as its neighbour.
    list->list.left = bag;
    bag->list.right = list;
    return list;
}

/// Back to the bag: the main menu rebuilt under it, its status panel closed
/// again, and the bag list with the cursor on the storage-access item's slot.
void ReturnToBag(void)
{
    // The pool is reset before anything is rebuilt, so node pointers obtained earlier must not be
    // used after this call.
    MenuWidget_InitPool();
    Menu_CreateInventoryTabView();
    Menu_CloseBonusPointAllocationView();
    // The current node is read only here, once the main menu has been rebuilt, and becomes the bag
    // screen's parent.
    Menu_CreateEquipScreen(MenuWidget_GetCurrentNode());
}

/// The storage-access item goes back into the slot it came from; when a
/// move inside the bag filled that slot meanwhile, into the first free one.
void RestoreAccessItem(void)
{
    // Undoes the packing done on opening: 0x206 minus 1 is 0x205, and the low byte gives slot 5.
    const int slot = (g_MenuEquipSwapSource - 1) & 0xFF;
    if (g_MenuEquipSwapItem) {
        Inv_SelectBag();
        // The slot is reused only when it is inside the current limit and still empty, so an item
        // moved there meanwhile is not overwritten.
        if (slot < Inv_GetEzuSlotLimit() && Inv_GetActiveListItem(slot) == 0)
            Inv_ListSet(Inv_Bag(), slot, g_MenuEquipSwapItem);
        else
            Inv_AddItem(g_MenuEquipSwapItem);
    }
    g_MenuEquipSwapItem = 0;
    Menu_RebuildSelectableMask();
}

int SortView(void)
{
    return g_MenuInventoryViewMode;
}

/// The stat side of the sort: the stat list's opening row (0 weapon, 1 armor).
int s_SortSide;

/// Sort-by-stat list 60 for `side` (0 weapon, 1 armor).
void OpenStatChoice(MenuWidgetNode *parent, int side)
{
    // Set before the list opens, because its rows and its confirm step both read the side.
    s_SortSide = side;
    MenuWidgetNode *list =
        OpenList(MENU_SORT_STAT_ID, parent, Menu_EquipSelectInput, Menu_DrawEquipInfoOptionList);
    if (!list) return;
    // For the bag, the window is placed at 112, 32; the armor side then moves 20 down, to 52.
    // Other views keep the window's default place.
    if (SortView() == 0) {
        list->parent->x = 112;
        list->parent->y = 32;
    }
    if (side) MenuWidget_OffsetPosition(list->parent, 0, 20);
    Focus(list, -1);
}

/// The sort choices' step: confirm sorts by the row and shows the result,
/// cancel closes the choice.
int StepSortChoice(MenuWidgetNode *window, uint32_t events, void (*sort)(int row))
{
    // Cancel is tested first and wins if both events arrive. It closes only this choice and leaves
    // the menu beneath it open.
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_DestroyNode(window);
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 0;
    const int row = MenuWidget_GridCellIndex(ListOf(window));
    // No valid row: the event is consumed without sorting.
    if (row < 0) return 1;
    sort(row);
    Menu_OpenInventoryOrSwapView(1);
    Menu_PlayConfirmSound();
    return 1;
}

} // namespace

// --- Opening and the command list ---

void Menu_OpenEquipScreen(const uint32_t *list)
{
    // A null pointer or a zero value opens the ordinary storage, any other value the special one.
    const int special = list && *list ? 1 : 0;
    MenuWidgetNode *commands = MenuWidget_FindList(MENU_STORAGE_COMMANDS_ID);
    if (!commands) {
        commands = OpenList(MENU_STORAGE_COMMANDS_ID, nullptr, Menu_StepInventoryCategory,
                            Menu_DrawEquipListContainer);
        if (!commands) return;
        // The special storage fills its descriptor's five rows.
        if (!special) Draw_SetPrimCallback(commands, kStorageRows);
        MenuWidget_SetCurrentNode(commands);
    }
    // Reopened over a live command list: the two lists are built afresh.
    CloseTransferLists();
    MenuWidgetNode *bag = OpenBagView(commands);
    // Must come before BagMask below, which picks the mask from this mode.
    g_MenuEquipMode = special ? 2 : 1;
    const int slots = Inv_StepScrollDisplay2(special);
    BattleCmd_SyncActiveAmmo();
    Menu_SetBattleEquipMode(0);
    // Without a bag list the storage view cannot be built, since it takes its position and its
    // neighbour from the bag.
    if (!bag) return;
    Draw_SetPrimCallback(bag, Inv_TransferItemAlt2(BagMask()));
    OpenStorageView(bag, slots);
    Menu_CreateContextHelpPanel();
    g_MenuActionSubmenuOpen = g_MenuSelectionLocked = 0;
    MenuInput_InitQueue();
}

int Menu_StepInventoryCategory(MenuWidgetNode *window, uint32_t events)
{
    MenuWidgetNode *commands = ListOf(window);
    // Handled before the check for a missing list, so the player can leave even then; the leaving
    // routine ignores its argument.
    if (events & MENU_EVENT_CANCEL) {
        Menu_OpenInventoryScreen(commands);
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM) || !commands) return 0;
    int row = MenuWidget_GridCellIndex(commands);
    // The ordinary storage's row 2 is its leave command, though 2 is the workshop's number in the
    // switch.
    if (g_MenuEquipMode == 1 && row == kStorageRows - 1) row = kLeave;
    switch (row) {
    case kTransfer:
        Focus(MenuWidget_FindList(MENU_STORAGE_BAG_ID), 0);
        break;
    case kSort:
        Focus(OpenList(MENU_SORT_ORDER_ID, commands, Menu_EquipOptionsInputHandler,
                       Menu_DrawEquipOptionsList),
              -1);
        // The bag view is only hidden; Menu_OpenInventoryOrSwapView shows it again when sorting
        // ends.
        SetHidden(MENU_STORAGE_BAG_ID, 1);
        g_MenuInventoryViewMode = g_MenuEquipMode;
        return 1;
    case kWorkshop:
        // The workshop and the bonus points open their own item view, so both transfer lists are
        // closed first.
        CloseTransferLists();
        g_MenuLayoutLocked = 1;
        Inv_SelectBag();
        Menu_CountTools(1);
        Menu_StepInventoryRoot(kWorkshopFilter, -1, -1);
        break;
    case kBonusPoints:
        CloseTransferLists();
        // Also read by the bonus-point panel, which shifts its number to the right in this mode.
        g_MenuItemUseMode = 1;
        Menu_StepInventoryRoot(kBonusPointFilter, -1, -1);
        break;
    case kLeave:
        Menu_OpenInventoryScreen(commands);
        break;
    default:
        return 1;
    }
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawEquipListContainer(MenuWidgetNode *list)
{
    Menu_DrawFramedIconList(list, Menu_DrawEquipSlotListItem);
}

void Menu_DrawEquipSlotListItem(MenuWidgetNode *list, int row)
{
    // Guards both table indexes: eight glyphs per line, and modes 1 and 2 only. Mode 0, set on
    // leaving, would otherwise index line -1.
    if (row < 0 || row >= 8 || g_MenuEquipMode < 1 || g_MenuEquipMode > 2) return;
    // Every row except the one under the cursor is drawn dimmed.
    Draw_SetTextDimmed(row != MenuWidget_GridCellIndex(list));
    Draw_OffsetCursor(-2, -2);
    Draw_AllocSprite(g_MenuEquipSlotGlyphs[g_MenuEquipMode - 1][row]);
}

// --- The bag view and the storage ---

void Menu_DrawWeaponList(MenuWidgetNode *list)
{
    Inv_SelectBag();
    MenuWidget_DrawList(list, Menu_DrawInventoryItemRow);
}

void Menu_DrawInventoryItemRow(MenuWidgetNode *, int row)
{
    // Bag and storage share one active-list selection, so each row callback selects its own list
    // again before reading from it.
    Inv_SelectBag();
    // A row is a position in the filtered view; the bag slot behind it can have a different
    // number.
    const int slot = Inv_GetDirazListItemByIndex(row);
    // Slots outside the selection mask remain visible but dimmed.
    if (!Inv_TestSelectionBit(slot)) Draw_SetTextDimmed(1);
    Menu_DrawActiveListSlot(slot);
    if (Inv_IsEzuInventorySlotReserved(slot)) Draw_DropShadow();
}

void Menu_DrawArmorList(MenuWidgetNode *list)
{
    Inv_SelectActiveList(1);
    MenuWidget_DrawList(list, Menu_DrawArmorItemRow);
}

void Menu_DrawArmorItemRow(MenuWidgetNode *, int row)
{
    Inv_SelectActiveList(1);
    Menu_DrawArmorItemDetail(row);
}

// --- The storage-access item ---

void Menu_OpenSkillSelectionView(void)
{
    MenuWidgetNode *list =
        OpenList(MENU_STORAGE_CHOICE_ID, MenuWidget_GetCurrentNode(),
                 Menu_HandleEzuInventorySelectionInput, Menu_DrawSkillSelectionList);
    Focus(list, -1);
    // The bag windows are hidden, not closed, so that cancel can show them again as they were.
    for (int id : kBagWindows)
        SetHidden(id, 1);
}

int Menu_HandleEzuInventorySelectionInput(MenuWidgetNode *window, uint32_t events)
{
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_DestroyNode(window);
        for (int id : kBagWindows)
            SetHidden(id, 0);
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 0;
    const int row = MenuWidget_GridCellIndex(ListOf(window));
    MenuWidgetNode *bag = MenuWidget_FindList(MENU_BAG_ID);
    const int cell = bag ? MenuWidget_GridCellIndex(bag) : -1;
    // Both the choice and the bag cell must be valid before the item is removed; up to here
    // nothing has changed.
    if (row < 0 || cell < 0) return 1;
    Inv_SelectBag();
    // The item leaves the bag now and its id is kept, so that leaving without a move can return
    // it.
    g_MenuEquipSwapItem = uint16_t(Inv_RemoveActiveListItem(cell));
    // Packs the first visible row and the cell, plus 1 so that 0 can mean the storage was not
    // opened from the bag. Row 2 and cell 5 give 0x205 + 1 = 0x206. It is read before the loop
    // below closes the bag list.
    g_MenuEquipSwapSource = ((bag->list.first_visible_row << 8) | cell) + 1;
    g_MenuEquipSwapSkipRestore = 0;
    MenuWidget_DestroyNode(window);
    for (int id : kBagWindows)
        MenuWidget_NavScrollTo(id);
    // Choice row 0 is the ordinary storage, row 1 the special one. The local's address suffices
    // because the value is read during the call.
    const uint32_t special = uint32_t(row);
    Menu_OpenEquipScreen(&special);
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawSkillSelectionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawSkillItem);
}

void Menu_DrawSkillItem(MenuWidgetNode *, int row)
{
    if (row >= 0 && row < 2) MenuWidget_DrawCenteredTableText(kChoiceText + row);
}

// --- Leaving ---

void Menu_OpenInventoryScreen(MenuWidgetNode *)
{
    Inv_ResetActiveList();
    g_MenuEquipMode = 0;
    if (g_MenuEquipSwapSource == 0) {
        // Opened by a field script: the menu ends.
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
        return;
    }
    // The bag screen is rebuilt before the item is settled, for both outcomes.
    ReturnToBag();
    if (g_MenuEquipSwapSkipRestore) {
        // Something moved: the storage-access item stays used up.
        g_MenuEquipSwapSkipRestore = 0;
        g_MenuEquipSwapItem = 0;
    } else {
        RestoreAccessItem();
    }
    // Cleared last, as RestoreAccessItem still needs the slot stored in it.
    g_MenuEquipSwapSource = 0;
}

void Menu_SetSwapReturnFlag(void)
{
    // Has an effect only when the storage was opened from the bag; a script-opened storage has no
    // access item to spend.
    if (g_MenuEquipSwapSource) g_MenuEquipSwapSkipRestore = 1;
}

void Menu_ProcessSwapReturnIfPending(void)
{
    // Leaves the storage only after a move has marked the access item as spent, so this path does
    // not put the item back.
    if (!g_MenuEquipSwapSkipRestore) return;
    Menu_OpenInventoryScreen(MenuWidget_GetCurrentNode());
    g_MenuEquipSwapSkipRestore = 0;
}

// --- Sort menus ---

void Menu_CreateInvSwapView(MenuWidgetNode *parent, int fromStorage)
{
    // The bag's options use their own id, because its third row opens a second list under
    // MENU_SORT_ORDER_ID on top of them.
    const int id = fromStorage ? MENU_SORT_ORDER_ID : MENU_SORT_BAG_ID;
    Focus(OpenList(id, parent, Menu_EquipOptionsInputHandler, Menu_DrawEquipOptionsList), -1);
    SetHidden(MENU_STORAGE_BAG_ID, 1);
    // From the storage this becomes 1 or 2, from the bag 0; SortView reads it from here on.
    g_MenuInventoryViewMode = fromStorage ? g_MenuEquipMode : 0;
}

int Menu_EquipOptionsInputHandler(MenuWidgetNode *window, uint32_t events)
{
    if (events & MENU_EVENT_CANCEL) {
        Menu_OpenInventoryOrSwapView(0);
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 0;
    MenuWidgetNode *list = ListOf(window);
    const int row = MenuWidget_GridCellIndex(list);
    if (row < 0) return 1;
    const int view = SortView();
    // The ordinary storage sorts at once, with the row as the order. The bag's row 2 first asks
    // for a direction, and the remaining bag rows and the special storage ask for a stat, with the
    // row as the side.
    if (view == 1) {
        Inv_SortContainerItems(row);
        Menu_OpenInventoryOrSwapView(1);
    } else if (view == 0 && row == 2) {
        MenuWidgetNode *order =
            OpenList(MENU_SORT_ORDER_ID, list, Menu_EquipGridHandler, Menu_DrawEquipSortToggleList);
        if (order) {
            order->parent->x = 112;
            order->parent->y = 72;
        }
        Focus(order, -1);
    } else if (view == 0 || view == 2) {
        OpenStatChoice(list, row);
    }
    Menu_PlayConfirmSound();
    return 1;
}

int Menu_EquipGridHandler(MenuWidgetNode *window, uint32_t events)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // StepSortChoice expects.
    return StepSortChoice(window, events, [](int row) {
        if (SortView() == 0)
            Inv_SortInventoryByMode(2, row);
        else
            Inv_SortContainerItems(row);
    });
}

int Menu_EquipSelectInput(MenuWidgetNode *window, uint32_t events)
{
    return StepSortChoice(window, events, [](int row) {
        // Sort modes: 1 weapons, 0 armor.
        const int mode = s_SortSide ? 0 : 1;
        if (SortView() == 0)
            Inv_SortInventoryByMode(mode, row);
        else
            Inv_SortInventoryItems(mode, row);
    });
}

void Menu_OpenInventoryOrSwapView(int showResult)
{
    for (int id : {int(MENU_SORT_STAT_ID), int(MENU_SORT_ORDER_ID), int(MENU_SORT_BAG_ID)})
        MenuWidget_NavScrollTo(id);
    // For a storage sort showResult makes no difference: the bag view reappears, its rows are
    // counted again and the command list regains the focus.
    if (SortView() != 0) {
        SetHidden(MENU_STORAGE_BAG_ID, 0);
        // A sort reorders the bag view's rows.
        if (MenuWidgetNode *bag = MenuWidget_FindList(MENU_STORAGE_BAG_ID))
            Draw_SetPrimCallback(bag, Inv_TransferItemAlt2(BagMask()));
        if (MenuWidgetNode *commands = MenuWidget_FindList(MENU_STORAGE_COMMANDS_ID))
            MenuWidget_SetCurrentNode(commands);
        return;
    }
    // After a bag sort the bag screen opens to show the new order; after a cancel the status
    // windows come back instead.
    if (showResult) {
        Menu_CreateEquipScreen(MenuWidget_GetCurrentNode());
    } else {
        Menu_CreateBonusPointAllocationView();
    }
}

void Menu_DrawEquipOptionsList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawWeaponModSlots);
}

void Menu_DrawWeaponModSlots(MenuWidgetNode *, int row)
{
    const int view = SortView();
    if (row < 0 || view < 0 || view > 3) return;
    const int at = g_MenuModSlotIconIndexOffsetByView[view] + row;
    // The first two glyph tables hold seven entries. View 2 starts at 5, so its row 2 would be
    // entry 7 and is refused.
    if (at >= 7) return;
    Draw_StatePush();
    // View 1 draws bare glyphs; the other views draw a frame sprite with each glyph and lower the
    // arrow by 4 to suit.
    if (view == 1) {
        Draw_OffsetCursor(0, 2);
        Draw_AllocSprite(g_MenuModSlotFirstGlyphs[at]);
        Draw_OffsetCursor(18, 0);
        Draw_AllocSprite(kArrowSprite);
        Draw_OffsetCursor(12, 0);
        Draw_AllocSprite(g_MenuModSlotSecondGlyphs[at]);
    } else {
        auto icon = [](int n) {
            Draw_AllocSprite(n);
            Draw_AllocSprite(MENU_ROW_FRAME_SPRITE);
        };
        icon(g_MenuModSlotFirstGlyphs[at]);
        Draw_OffsetCursor(18, 4);
        Draw_AllocSprite(kArrowSprite);
        // Takes back the 4 units added for the arrow, leaving the next icon level with the first
        // and 30 to its right.
        Draw_OffsetCursor(12, -4);
        icon(g_MenuModSlotSecondGlyphs[at]);
        // Only the bag view has a third glyph, and its table ends at row 2.
        if (view == 0 && row < 3) {
            Draw_OffsetCursor(18, 4);
            Draw_AllocSprite(kArrowSprite);
            Draw_OffsetCursor(12, -4);
            icon(g_MenuModSlotThirdGlyphs[row]);
        }
    }
    Draw_StatePop();
}

void Menu_DrawEquipSortToggleList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawEquipSortToggleRow);
}

void Menu_DrawEquipSortToggleRow(MenuWidgetNode *, int row)
{
    if (row < 0 || row > 1) return;
    Draw_StatePush();
    Draw_AllocSprite(g_MenuSortToggleGlyphs[row]);
    Draw_OffsetCursor(18, 4);
    Draw_AllocSprite(kArrowSprite);
    Draw_OffsetCursor(12, -4);
    // 1 - row picks the opposite glyph: row 0 shows 14 then 30, row 1 shows 30 then 14.
    Draw_AllocSprite(g_MenuSortToggleGlyphs[1 - row]);
    Draw_StatePop();
}

void Menu_DrawEquipInfoOptionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawEquipInfoOptionRow);
}

void Menu_DrawEquipInfoOptionRow(MenuWidgetNode *, int row)
{
    // The armor sprites follow the three weapon sprites: row 2 is 126 on the weapon side and 129
    // on the armor side.
    if (row >= 0 && row < 3) Draw_AllocSprite(kStatSprite + (s_SortSide ? 3 : 0) + row);
}
