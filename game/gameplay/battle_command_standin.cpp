// STAND-IN for the battle command menu's special actions: a weapon or armor
// change that a field menu made is only recorded.
#include "game/gameplay/battle_command.h"

#include "game/runtime/standin_calls.h"

void Battle_DispatchSpecialAction(int result)
{
    Standin_Record("Battle_DispatchSpecialAction(%d)", result);
}
