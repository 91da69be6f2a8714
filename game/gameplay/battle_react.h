// How enemies react to hits, how a dead enemy leaves the battle and pays its
// rewards, how enemy attacks hurt the player, the player's ailment and buff
// timers, and the distance and angle measures the battle uses.
#pragma once

#include <cstdint>

struct FieldActor;
struct RenderObject;

/// CombatStatusFlags bits of the player's record that the battle rules use.
enum : uint32_t {
    STATUS_POISON_FIELD = 0x3,
    STATUS_STIFF_FIELD = 0xC,
    STATUS_DARK_FIELD = 0x30,
    STATUS_SLOW_FIELD = 0xC0,
    STATUS_HASTE = 0x100,
    STATUS_BARRIER = 0x200,
    STATUS_REGEN = 0x400,
    STATUS_AUTO_REVIVE = 0x800,
    STATUS_DEFENSE_DOWN = 0x1000,
    STATUS_HALT = 0x2000,
    STATUS_ATTACK_TOUCHED = 0x4000,
    STATUS_CRITICAL = 0x8000,
    STATUS_ACTING = 0x10000,
    STATUS_TRANSFORMED = 0x80000,
    STATUS_ENERGY_SHOT = 0x100000,
    STATUS_COMMAND_GIVEN = 0x200000,
    STATUS_CONTACT_HIT = 0x1000000,
};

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
/// The armor's stat offsets (g_StatScaleBase).
int32_t *Battle_GetModifierTable(void);
/// Battle start: a "Quickdraw" weapon may start the player's gauge full.
void Battle_CheckDropChance(void);
/// The counterattack roll against `enemy`; a counter queues an attack on it.
void Battle_RollEnemySpawn(FieldActor *enemy);
/// An enemy's recoil and knock-back after a shot's damage.
void Battle_UpdateEntityFacing(FieldActor *enemy);
/// One step of the removal of a dead enemy; the last one wins the fight.
void Battle_StepEntityAnimState(FieldActor *enemy);
/// The enemy's current attack lands on the player.
void Entity_ResolveDropTable(FieldActor *enemy);
/// The player's recoil from a hit by `enemy`: the relative angle used, or 0
/// when no reaction plays (halted or acting).
int32_t Entity_ApplyHitAndSetAnim(FieldActor *enemy);
/// The rewards earned so far for the diagnostics: out[0] experience, out[1]
/// energy bonus, then item and extra of each of the 10 reward slots (22
/// values). Returns 0.
int Battle_DescribeRewards(int32_t *out);
/// The player's ailment and buff timers and the armor's automatic items,
/// once per battle frame.
void Entity_UpdateTimers(void);
