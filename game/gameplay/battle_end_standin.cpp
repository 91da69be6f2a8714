// STAND-IN for the battle end sequences: a won fight is only recorded.
#include "game/gameplay/battle_end.h"

#include "game/runtime/standin_calls.h"

void Battle_StartDeathAnim(int)
{
    Standin_Record("Battle_StartDeathAnim()");
}
