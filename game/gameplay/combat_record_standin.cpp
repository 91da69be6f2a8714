// STAND-IN for the player's combat record: only the two block references and
// the blocks they point at are kept; start-up sets nothing else up.
#include "game/gameplay/combat_record.h"

uint8_t g_SavedBattleStateTail[64];
uint8_t g_BattleEquipStateBlock[64];
EzuBattleState g_EzuBattleState = {g_SavedBattleStateTail, g_BattleEquipStateBlock};

void Save_InitSystem(void) {}
