// Opening the field item list: the menu keeps the battle window layout to
// restore, the battle's rounds go back into the equipped weapon, and the
// bag is shown.
#include "game/gameplay/inventory/item_list.h"

#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_tab.h"
#include "game/gameplay/menus/menu_frame.h"

void Menu_ResetInputState(void)
{
    g_SavedMenuMode = g_MenuActiveMode & 0xFF;
    Battle_SetWindowBoundsByMode(0);
}

void Inv_OpenEzuItemList(int mode)
{
    Menu_SetBattleEquipMode(mode);
    Menu_ResetInputState();
    BattleCmd_SyncActiveAmmo();
    Inv_SelectBag();
    Menu_CreateInventoryTabView();
    Menu_PlayConfirmSound();
}
