// STAND-IN for the enemy reactions and the player's battle status: the calls
// are recorded; a hit plays no reaction (angle 0).
#include "game/gameplay/battle_react.h"

#include "game/runtime/actors.h"
#include "game/runtime/standin_calls.h"

void Entity_ResolveDropTable(FieldActor *enemy)
{
    Standin_Record("Entity_ResolveDropTable(%u)", enemy->sub);
}

int Entity_ApplyHitAndSetAnim(FieldActor *enemy)
{
    Standin_Record("Entity_ApplyHitAndSetAnim(%u)", enemy->sub);
    return 0;
}

void Entity_UpdateTimers(void) {}

void Battle_RollEnemySpawn(FieldActor *enemy)
{
    Standin_Record("Battle_RollEnemySpawn(%u)", enemy->sub);
}

void Battle_CheckDropChance(void)
{
    Standin_Record("Battle_CheckDropChance()");
}
