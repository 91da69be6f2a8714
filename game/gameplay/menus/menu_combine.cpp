// The ammunition combine panel (bag item action 3).
#include "game/gameplay/menus/menu_combine.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_review.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"

#include <utility>

// Transfers rounds between two items. Menu_OnInventoryItemConfirm records the first item and
// counts its partners: a single partner opens the panel at once, several leave the choice to a
// list. The panel then works on display copies until confirm or cancel. The chosen pair lives in
// shared list and slot globals, which EndCombine resets on every way out.
int32_t g_InvAmmoSpendActiveList;

namespace
{

constexpr int kArrowSprite = 77; // 77 down, 78 up
constexpr int kArrowX = 60, kArrowY = 18, kRowsX = 4, kRowsY = 4;

bool IsPoolItemKind(int kind)
{
    return kind >= 19 && kind <= 21;
}

MenuWidgetNode *FindList(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
}

/// In the reward pickup screen the partner is picked in the bag's list.
void FocusPickupBag()
{
    MenuWidgetNode *found = FindList(MENU_PICKUP_FOUND_ID);
    MenuWidgetNode *bag = FindList(MENU_PICKUP_BAG_ID);
    if (found && bag && MenuWidget_GetCellIndex(found) != 0) MenuWidget_SetCurrentNode(bag);
}

/// No combine runs any more; the bag's usual bits come back.
void EndCombine()
{
    g_InvSwapTargetIndex = -1;
    g_InvSelectedItemIndex = -1;
    Menu_RebuildSelectableMask();
}

void ClosePanel(MenuWidgetNode *window)
{
    EndCombine();
    MenuWidget_DestroyNode(window);
}

} // namespace

void Menu_OnInventoryItemConfirm(int slot)
{
    g_InvAmmoSpendActiveList = Inv_IsActiveListOverrideSelected();
    g_InvSelectedItemIndex = slot;
    const int partners = Inv_BuildCompatibleWeaponBitset(slot);
    if (partners == 0) {
        EndCombine();
        return;
    }
    FocusPickupBag();
    if (partners > 1) return; // the player picks the partner in a list
    int list = g_InvAmmoSpendActiveList, partner = slot;
    // Both arguments go in as the first item and come back as the partner; a negative list means
    // that none was found.
    Inv_InitSlotDisplay(&list, &partner);
    if (list < 0) {
        EndCombine();
        return;
    }
    g_InvSwapSourceList = list;
    g_InvSwapTargetIndex = partner;
    Menu_CreateAmmoSpendPanel(MenuWidget_GetCurrentNode());
}

void Menu_CreateAmmoSpendPanel(MenuWidgetNode *parent)
{
    int left_list = g_InvAmmoSpendActiveList, left_slot = g_InvSelectedItemIndex;
    int right_list = g_InvSwapSourceList, right_slot = g_InvSwapTargetIndex;
    Inv_SelectActiveList(left_list);
    const uint8_t *first = Inv_LookupActiveListData(left_slot);
    // The pool item goes on the left whenever one of the two is one.
    if (!first || !IsPoolItemKind(first[ITEM_KIND])) {
        // If bag slot 3 is a weapon and slot 7 of list 1 a pool item, the left side becomes list
        // 1, slot 7. Two weapons are swapped as well, which puts the partner on the left.
        std::swap(left_list, right_list);
        std::swap(left_slot, right_slot);
    }
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_COMBINE_ID, parent, nullptr, 1);
    // The window is tested first, so no display copies are built when there is no panel to show
    // them.
    if (!window || !Inv_BuildDisplayFromList(left_list, left_slot, right_list, right_slot)) {
        // A full widget pool or an emptied slot: nothing to combine.
        if (window) MenuWidget_DestroyNode(window);
        EndCombine();
        Menu_PlayErrorSound();
        return;
    }
    window->step = Menu_AmmoSpendInputHandler;
    window->draw = Menu_DrawAmmoSpendPanel;
    window->fast_repeat = 1;
    MenuWidget_SetCurrentNode(window);
    for (int list : {0, 1}) {
        // List 1 has selection bits to clear only while an override list exists.
        if (list == 1 && !g_InvActiveListOverride) break;
        Inv_SelectActiveList(list);
        Inv_ClearSelectionBitset();
    }
    // The loop above leaves its last list selected, so the right item's list is chosen again.
    Inv_SelectActiveList(right_list);
    g_MenuSpendArrowDirection = 0;
}

int Menu_AmmoSpendInputHandler(MenuWidgetNode *window, uint32_t events)
{
    if (events & (MENU_EVENT_DOWN | MENU_EVENT_UP)) {
        const int step = MenuInput_GetRepeatStep();
        const bool down = (events & MENU_EVENT_DOWN) != 0;
        // A repeat step of 5 is passed as 5 for down and -5 for up. A non-zero result means
        // refusal; the arrow turns either way.
        if (Inv_SpendAmmo(down ? step : -step) != 0)
            Menu_PlayErrorSound();
        else
            Menu_PlayMoveSound();
        g_MenuSpendArrowDirection = down ? 0 : 1;
        return 1;
    }
    if (events & MENU_EVENT_CONFIRM) {
        // Writes the copies back. It has to run before ClosePanel, which resets the slot globals
        // to -1.
        Inv_StepScrollDisplay();
        ClosePanel(window);
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        // The copies are dropped: both items stay as they were.
        ClosePanel(window);
        Menu_PlayCancelSound();
        return 1;
    }
    // Other events are left for the caller, as the panel has no use for them.
    return 0;
}

void Menu_DrawAmmoSpendPanel(MenuWidgetNode *)
{
    Draw_StatePush();
    Draw_OffsetCursor(kArrowX, kArrowY);
    Draw_AllocSprite(kArrowSprite + g_MenuSpendArrowDirection);
    Draw_StatePop();
    Draw_StatePush();
    Draw_OffsetCursor(kRowsX, kRowsY);
    Menu_DrawWeaponComparisonPanel();
    Draw_StatePop();
}
