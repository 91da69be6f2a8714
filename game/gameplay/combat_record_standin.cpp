// STAND-IN for the player's combat record: only the two block references and
// the blocks they point at are kept; start-up sets nothing else up, and the
// player actor gets the record as it stands (all zero), with no stats
// derived from the equipment.
#include "game/gameplay/combat_record.h"

#include "game/runtime/actors.h"
#include "game/runtime/standin_calls.h"

uint8_t g_SavedBattleStateTail[64];
uint8_t g_BattleEquipStateBlock[64];
EzuBattleState g_EzuBattleState = [] {
    EzuBattleState record{};
    record.weapon_block = g_SavedBattleStateTail;
    record.armour_block = g_BattleEquipStateBlock;
    return record;
}();

void Save_InitSystem(void) {}

void Battle_InitEquipLists(FieldActor *actor)
{
    actor->combat_record = &g_EzuBattleState;
    g_EzuBattleState.weapon_block = g_SavedBattleStateTail;
    g_EzuBattleState.armour_block = g_BattleEquipStateBlock;
}

// The HP and energy of the game commands are recorded; the energy answers 0.
void BattleCmd_SetCurrentHP(int hp)
{
    Standin_Record("BattleCmd_SetCurrentHP(%d)", hp);
}

void BattleCmd_SetCurrentMP(int n)
{
    Standin_Record("BattleCmd_SetCurrentMP(%d)", n);
}

int BattleCmd_GetRemainingAmmo(int *max)
{
    if (max) *max = 0;
    return 0;
}
