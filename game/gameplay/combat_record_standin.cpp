// STAND-IN for the player's combat record: only the two block references and
// the blocks they point at are kept; start-up sets nothing else up, and the
// player actor gets the record as it stands (all zero), with no stats
// derived from the equipment.
#include "game/gameplay/combat_record.h"

#include "game/runtime/actors.h"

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
