// STAND-IN for the ammunition combine panel: a combine is recorded and
// selects nothing, so the bag stays as it was.
#include "game/gameplay/menu_combine.h"

#include "game/runtime/standin_calls.h"

void Menu_OnInventoryItemConfirm(int slot)
{
    Standin_Record("Menu_OnInventoryItemConfirm(%d)", slot);
}

void Menu_CreateAmmoSpendPanel(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateAmmoSpendPanel()");
}
