// STAND-IN for the reward screen of the menus: it never closes, so a won
// battle waits at its reward step.
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

void Ezu_SetTotalExp(int32_t exp, int32_t bonus, BattleRewardSlot *)
{
    Standin_Record("Ezu_SetTotalExp(%d, %d)", exp, bonus);
}
