// STAND-IN for targets and escape: no targets, an escape that always fails,
// a counterattack that is only recorded, every shot within 1.8 times the
// weapon's range a plain hit (beyond it a miss, an enemy with flag 0x4000
// never hit) and no weapon effect modules.
#include "game/gameplay/battle_target.h"
#include "game/gameplay/battle_ui.h"

#include "game/gameplay/battle_react.h"
#include "game/gameplay/combat_record.h"
#include "game/runtime/actors.h"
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

void Battle_CheckEvasion(FieldActor *enemy, uint8_t *result, int)
{
    const auto *w = static_cast<const WeaponCombatBlock *>(g_EzuBattleState.weapon_block);
    const int64_t reach = w ? int64_t(w->range) * 1800 : 0;
    result[1] = 0;
    if (enemy && (enemy->flags & 0x4000)) {
        result[0] = 255;
    } else if (enemy && int64_t(Battle_CalcDistToPlayer(enemy, g_PlayerEntity)) * 1000 > reach) {
        result[0] = 0;
    } else {
        result[0] = 1;
        result[1] = 2;
    }
}

void Battle_DispatchEntityEffect(void) {}
