// STAND-IN for targets and escape: no targets, an escape that always fails,
// and a counterattack that is only recorded.
#include "game/gameplay/battle_target.h"
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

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
