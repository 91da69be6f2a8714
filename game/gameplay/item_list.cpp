// Opening the field item list: the menu keeps the battle window layout to
// restore, the battle's rounds go back into the equipped weapon, and the
// bag is shown.
#include "game/gameplay/item_list.h"

#include "game/gameplay/battle_hud.h"
#include "game/gameplay/combat_record.h"
#include "game/gameplay/inventory.h"
#include "game/gameplay/inventory_found.h"
#include "game/gameplay/inventory_tab.h"
#include "game/gameplay/menu_frame.h"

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
