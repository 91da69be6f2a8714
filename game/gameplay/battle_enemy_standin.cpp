// STAND-IN for the enemies' battle frame: the calls are recorded so the
// battle frame that makes them can be followed.
#include "game/gameplay/battle_enemy.h"

#include "game/gameplay/enemy_record.h"
#include "game/runtime/actors.h"
#include "game/runtime/standin_calls.h"

void Battle_SetupEnemyAnims(void)
{
    Standin_Record("Battle_SetupEnemyAnims()");
}

void Battle_UpdateEnemy(FieldActor *actor)
{
    Standin_Record("Battle_UpdateEnemy(%u)", actor->sub);
}

void Battle_ApplyEnemyAttack(EnemyCombatRecord *record)
{
    Standin_Record("Battle_ApplyEnemyAttack(%d)",
                   record && record->current ? record->current->effect : -1);
}

int Battle_ProcessActionSlot(FieldActor *actor)
{
    Standin_Record("Battle_ProcessActionSlot(%u)", actor->sub);
    return 1;
}
