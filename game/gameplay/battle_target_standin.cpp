// STAND-IN for targets and escape: a counterattack is only recorded.
#include "game/gameplay/battle_target.h"

#include "game/runtime/standin_calls.h"

void Battle_SetupEntityTarget(FieldActor *enemy)
{
    Standin_Record("Battle_SetupEntityTarget(%s)", enemy ? "actor" : "null");
}
