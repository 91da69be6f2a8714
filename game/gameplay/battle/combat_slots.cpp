// The enemy combat slots: allocation, release and the battle-end sweep.
#include "game/gameplay/battle/combat_slots.h"

#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"

#include <cstring>

EnemyCombatSlot g_BattleEnemySlots[ENEMY_SLOTS];
uint8_t g_EntityInstanceCounter;
uint8_t g_BattleLiveEnemyCount;

namespace
{

constexpr uint32_t kRate1 = 0x10000;
// An actor with this flag takes a record without joining the fight.
constexpr uint32_t kNotCounted = 0x2000;

constexpr EnemyCombatRecord MakeInitial()
{
    EnemyCombatRecord r{};
    r.idle_action = 2;
    for (EnemyAttackEntry &e : r.attacks)
        e.start_rate = e.follow_rate = kRate1;
    for (int i = 0; i < 2; ++i)
        for (int8_t &x : r.attack_extras[i])
            x = -1;
    r.bonus_item_extra = -1;
    r.death_sound_on = 1;
    r.death_fade_on = 1;
    r.saved_anim_state = 1;
    r.saved_rate = kRate1;
    r.resistances = 10u << RESIST_REACH_SHIFT;
    return r;
}

bool InSlot(const void *record)
{
    for (const EnemyCombatSlot &slot : g_BattleEnemySlots)
        if (record == &slot.record) return true;
    return false;
}

} // namespace

const EnemyCombatRecord g_EnemyCombatantInitial = MakeInitial();

void Entity_AllocSlot(FieldActor *actor)
{
    if (!actor) return;
    for (uint32_t i = 0; i < ENEMY_SLOTS; ++i) {
        EnemyCombatSlot &slot = g_BattleEnemySlots[i];
        if (slot.in_use) continue;
        slot.record = g_EnemyCombatantInitial;
        slot.in_use = 1;
        actor->combat_record = &slot.record;
        slot.record.instance = ++g_EntityInstanceCounter;
        slot.record.slot_bit = 1u << i;
        if (actor->flags & kNotCounted) return;
        slot.record.current = &slot.record.attacks[0];
        Entity_SetActionMode(actor, 2);
        ++g_BattleLiveEnemyCount;
        return;
    }
}

void Battle_SlotFree(FieldActor *actor)
{
    if (!actor) return;
    for (EnemyCombatSlot &slot : g_BattleEnemySlots)
        if (actor->combat_record == &slot.record) slot.in_use = 0;
    actor->combat_record = nullptr;
}

void Battle_ClearMotionTable(void)
{
    for (EnemyCombatSlot &slot : g_BattleEnemySlots)
        slot.in_use = 0;
    // A record left on an actor would be handed to the next enemy too, and
    // two actors would then share one record.
    for (FieldActor &actor : g_EntityPool)
        if (actor.combat_record && InSlot(actor.combat_record)) actor.combat_record = nullptr;
}
