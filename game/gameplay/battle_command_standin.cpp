// STAND-IN for the battle command menu: there is no command stack or armor
// effect table yet, so the calls are only recorded.
#include "game/gameplay/battle_command.h"

#include "game/runtime/standin_calls.h"

void BattleCmd_InitTableCursor(void)
{
    Standin_Record("BattleCmd_InitTableCursor()");
}

void BattleCmd_LoadWeaponModifiers(void)
{
    Standin_Record("BattleCmd_LoadWeaponModifiers()");
}
