// STAND-IN for the enemy update: an attack's added effect is only recorded.
#include "game/gameplay/battle_enemy.h"

#include "game/gameplay/enemy_record.h"
#include "game/runtime/standin_calls.h"

void Battle_ApplyEnemyAttack(EnemyCombatRecord *record)
{
    Standin_Record("Battle_ApplyEnemyAttack(%d)",
                   record && record->current ? record->current->effect : -1);
}
