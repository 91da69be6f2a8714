// How enemies react to hits, how a dead enemy leaves the battle and pays its
// rewards, how enemy attacks hurt the player, the player's ailment and buff
// timers, and the distance and angle measures the battle uses.
#pragma once

#include <cstdint>

#include "game/gameplay/battle/battle.h"

struct EnemyCombatRecord;
struct FieldActor;
struct RenderObject;

/// Weapon and armor effect flags the battle rules test.
enum : uint32_t {
    WEAPON_HEAT = 0x100,
    WEAPON_FROST = 0x200,
    WEAPON_CYANIDE = 0x400,
    WEAPON_ACID = 0x800,
    WEAPON_TRANQUILIZER = 0x1000,
    WEAPON_COUNTERATTACK = 0x8000,
    WEAPON_QUICKDRAW = 0x10000,
    ARMOR_BURDEN_DOWN = 0x200,
    ARMOR_AUTO_MEDICINE = 0x4000,
    ARMOR_AUTO_CURE = 0x8000,
};

/// Haste frames left. Game thread.
extern int16_t g_ActorEffectFlag100Timer;

/// Ground distance from a's aim point to b's position (integer parts). A
/// square sum above 2^31 - 1 gives the largest distance, 46340.
int32_t Battle_CalcDistToPlayer(const FieldActor *a, const FieldActor *b);
/// The facing (4096 a turn) that looks from the 16.16 `position` to the aim
/// point of the actor owning `ro`.
int16_t Battle_CalcAngleToTarget(const RenderObject *ro, const int32_t position[3]);
/// Where a lies as seen from b, -4095..4095 (the sign of the raw angle kept).
int32_t Battle_CalcRelativeAngle(const FieldActor *a, const FieldActor *b);
/// The actor's combat record as an enemy record, or null without an actor.
EnemyCombatRecord *Battle_EnemyRecord(const FieldActor *actor);
/// The armor's stat offsets (g_StatScaleBase).
int32_t *Battle_GetModifierTable(void);
/// Battle start: a "Quickdraw" weapon may start the player's gauge full.
void Battle_CheckDropChance(void);
/// The counterattack roll against `enemy`; a counter queues an attack on it.
void Battle_RollEnemySpawn(FieldActor *enemy);
/// Stops an actor where it stands (speed and ground velocity 0).
void Battle_StopMotion(FieldActor *actor);
/// Moves an enemy one knock-back step along its record's knock-back angle.
void Battle_MoveByKnockback(FieldActor *actor, const EnemyCombatRecord *r);
/// An enemy's recoil and knock-back after a shot's damage.
void Battle_UpdateEntityFacing(FieldActor *enemy);
/// One step of the removal of a dead enemy; the last one wins the fight.
void Battle_StepEntityAnimState(FieldActor *enemy);
/// The enemy's current attack lands on the player.
void Entity_ResolveDropTable(FieldActor *enemy);
/// The player's recoil from a hit by `enemy`: the relative angle used, or 0
/// when no reaction plays (halted or acting).
int32_t Entity_ApplyHitAndSetAnim(FieldActor *enemy);
/// The player's ailment and buff timers and the armor's automatic items,
/// once per battle frame.
void Entity_UpdateTimers(void);
