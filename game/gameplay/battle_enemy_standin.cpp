// STAND-IN for the enemies' battle frame: the calls are recorded so the
// battle frame that makes them can be followed. So that a fight can still
// be played and won, the player's gauge speed and action table are set and
// an enemy at HP 0 or less starts its death; nothing else happens.
#include "game/gameplay/battle_enemy.h"

#include "game/gameplay/battle.h"
#include "game/gameplay/battle_react.h"
#include "game/gameplay/combat_record.h"
#include "game/gameplay/enemy_record.h"
#include "game/runtime/actors.h"
#include "game/runtime/standin_calls.h"

void Battle_SetupEnemyAnims(void)
{
    Standin_Record("Battle_SetupEnemyAnims()");
    CombatRecord *r = Battle_PlayerRecord();
    if (!r) return;
    static const uint8_t kSpeedFactor[9] = {0, 10, 8, 10, 8, 8, 4, 10, 20};
    static const uint8_t kActions[8] = {4, 5, 6, 8, 10, 7, 9, 11};
    const auto *weapon = static_cast<const WeaponCombatBlock *>(r->weapon_block);
    const unsigned kind = weapon ? weapon->kind & 0xFF : 0;
    r->gauge_speed = uint16_t(kind < 9 ? kSpeedFactor[kind] * r->gauge_base_speed / 10 : 0);
    for (int i = 0; i < 8; ++i)
        r->actions[i] = kActions[i];
}

void Battle_UpdateEnemy(FieldActor *actor)
{
    Standin_Record("Battle_UpdateEnemy(%u)", actor->sub);
    auto *r = static_cast<EnemyCombatRecord *>(actor->combat_record);
    if (!r || r->hp > 0) return;
    Battle_StepEntityAnimState(actor);
    r->shown_hp = r->hp;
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
