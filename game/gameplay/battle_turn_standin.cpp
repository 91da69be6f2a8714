// STAND-IN for the gauges and turn flow: the poison tick is only recorded and
// the combat filter passes every amount through unchanged.
#include "game/gameplay/battle_turn.h"

#include "game/runtime/standin_calls.h"

uint8_t g_EzuStatusEffectTimer;

void Battle_SubActionStep(void)
{
    Standin_Record("Battle_SubActionStep()");
}

int32_t Vq_FilterCombatHpLoss(CombatRecord *, int32_t hp, int32_t amount, int32_t kind)
{
    Standin_Record("Vq_FilterCombatHpLoss(%d, %d, %d)", hp, amount, kind);
    return amount;
}
