// What the action players and the transformation attack share: the player's
// pose tests, target liveness, the weapon block's fields and the marking of
// a tested enemy. Game thread.
#pragma once

#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"

#include <cstdint>

struct EnemyCombatRecord;

enum : uint32_t {
    BATTLE_WEAPON_SPREAD = 6,
    BATTLE_WEAPON_MELEE = 8,
    BATTLE_ROUNDS_LOADED = 0x3FF,
};

/// The pose has ended: its previous frame is the last one.
inline bool BattleAction_PoseEnded(const FieldActor *a)
{
    return uint32_t(a->previous_frame) >> 16 == a->last_frame;
}
/// The current frame has reached the last one.
inline bool BattleAction_AtLastFrame(const FieldActor *a)
{
    return uint32_t(a->frame) >> 16 >= a->last_frame;
}
inline uint32_t BattleWeapon_Rounds(const WeaponCombatBlock &w)
{
    return w.rounds & BATTLE_ROUNDS_LOADED;
}
inline uint32_t BattleWeapon_KindClass(const WeaponCombatBlock &w)
{
    return (w.rounds >> 20) & 3;
}

/// The player's weapon block; a zeroed block when the record has none.
WeaponCombatBlock &BattleWeapon_Of(CombatRecord *r);
const WeaponCombatBlock &BattleWeapon_Of(const CombatRecord *r);
/// The player's idle action.
void BattleAction_SetIdle(FieldActor *p, const CombatRecord *r);
/// An actor with a combat record and HP of at least 1.
bool BattleAction_Alive(const FieldActor *a);
/// An enemy's record; null for the player and for actors without one.
EnemyCombatRecord *BattleAction_EnemyOf(const FieldActor *a);
/// Marks `target` by g_EvasionOutcome: a hit sets its hit state, the weapon's
/// kind class and the hit kind; a miss starts its miss number.
void BattleAction_Mark(FieldActor *target);
