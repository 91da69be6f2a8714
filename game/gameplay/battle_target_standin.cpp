// STAND-IN for targets and escape: no targets, an escape that always fails,
// a counterattack that is only recorded, every shot a plain hit and no
// weapon effect modules.
#include "game/gameplay/battle_target.h"
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

BattleTarget g_BattleTargetList[BATTLE_TARGETS + 1];
int8_t g_BattleTargetIndex;

int Battle_BuildTargetList(void)
{
    return 0;
}

int Battle_RollEscapeChance(void)
{
    Standin_Record("Battle_RollEscapeChance()");
    return 0;
}

void Battle_SetupEntityTarget(FieldActor *enemy)
{
    Standin_Record("Battle_SetupEntityTarget(%s)", enemy ? "actor" : "null");
}

void Battle_CheckEvasion(FieldActor *, uint8_t *result, int)
{
    result[0] = 1;
    result[1] = 2;
}

void Battle_DispatchEntityEffect(void) {}
