// Enemy reactions: the counterattack roll, the recoil and knock-back of a hit
// enemy, the removal of a dead one with its rewards, and the distance and
// angle measures the battle shares.
#include "game/gameplay/battle/battle_react.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_end.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/int_math.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <cstdint>

// Carries an enemy through being hit, pushed back and removed, with the geometry helpers this
// needs. Battle_UpdateEntityFacing saves the running animation, plays a recoil and takes a
// knock-back step. A dead enemy goes through Battle_StepEntityAnimState call after call:
// death_step in its EnemyCombatRecord moves from counting it out, through the fade, to removal,
// where PayRewards adds to the battle totals and the last enemy ends the fight. The record holds
// the progress between calls, so it must stay attached until StepRemove frees it.
int16_t g_ActorEffectFlag100Timer;

namespace
{

constexpr int32_t kRate1 = 0x10000;
constexpr uint32_t kStunBits = 0xE;

const WeaponCombatBlock &Weapon(const CombatRecord *p)
{
    static const WeaponCombatBlock none{};
    return p && p->weapon_block ? *static_cast<const WeaponCombatBlock *>(p->weapon_block) : none;
}

bool Transformed(void)
{
    const CombatRecord *p = Battle_PlayerRecord();
    return p && (p->status & STATUS_TRANSFORMING);
}

// An enemy's attached actors: live actors without a record that hang on it.
template <typename Fn> void ForEachAttached(FieldActor *owner, Fn fn)
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a != owner && !a->combat_record && a->parent == owner) fn(a);
}

// Saves the running animation so the enemy update can resume it after the
// reaction, unless the transformation attack meets an attack in progress.
void SaveAnimation(FieldActor *enemy, EnemyCombatRecord *r)
{
    // State 1 permits a save and becomes 2, so a second hit during the recoil does not replace the
    // saved animation with the recoil itself.
    if (r->saved_anim_state != 1) return;
    uint32_t entry = (r->flags >> ENEMY_ATTACK_SHIFT) & 7;
    // The three-bit field can read up to 7; values above 5 use entry 5.
    if (entry > 5) entry = 5;
    if (Transformed() && r->attacks[entry].state != 0) return;
    r->saved_anim_state = 2;
    r->saved_action = enemy->action;
    r->saved_reverse = (enemy->flags & ACTOR_STOP_AT_FRAME) ? 1 : 0;
    r->saved_frame = uint32_t(enemy->frame);
    r->saved_prev_frame = uint32_t(enemy->previous_frame);
    r->saved_rate = uint32_t(enemy->frame_step);
}

// The first free reward slot, or null when all ten are taken.
BattleRewardSlot *FreeRewardSlot(void)
{
    for (BattleRewardSlot &s : g_BattleRewardSlots)
        if (s.item == 0) return &s;
    return nullptr;
}

void PayRewards(const EnemyCombatRecord &r)
{
    g_BattleExpReward += r.exp_reward;
    // Hits landed lower the payout: a reward of 100 with a penalty of 20 pays 40 after 3 hits and
    // nothing after 5. A negative result takes nothing away.
    const int32_t bonus = int32_t(r.energy_reward) - int32_t(r.hits_landed) * r.energy_penalty;
    if (bonus >= 1) g_BattleVqBonusReward = uint16_t(g_BattleVqBonusReward + bonus);
    // Item 0 marks a slot as free, which is why a drop of 0 is skipped. With all slots taken the
    // drop is lost.
    if (r.drop_item != 0) {
        if (BattleRewardSlot *s = FreeRewardSlot()) s->item = r.drop_item;
    }
    if (r.bonus_item != 0) {
        if (BattleRewardSlot *s = FreeRewardSlot()) {
            s->item = uint16_t(r.bonus_item);
            if (r.bonus_item_extra >= 0) s->extra = r.bonus_item_extra;
        }
    }
}

bool OnlyPlayerHasRecord(void)
{
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a != g_PlayerEntity && a->combat_record) return false;
    return true;
}

enum : uint8_t { kStepCount = 0, kStepWait = 1, kStepFade = 2, kStepRemove = 3 };

// Without a fade this goes straight to removal. Otherwise kinds 0 and 1 stay here while action 0
// is short of death_frame, compared with the whole part of the 16.16 frame; then the enemy is
// frozen and stopped, and the fade starts from 0.
void StepWaitForFade(FieldActor *enemy, EnemyCombatRecord *r)
{
    if (!r->death_fade_on) {
        Orvo_Cmd_21(0, r->slot_bit);
        r->death_step = kStepRemove;
        return;
    }
    // The fall animation plays out to its death frame first.
    if (enemy->action == 0 && uint32_t(enemy->frame) >> 16 < r->death_frame &&
        (r->kind == 0 || r->kind == 1))
        return;
    enemy->flags |= ACTOR_ANIM_FROZEN | ACTOR_SCRIPTS_PAUSED;
    Anim_SetInterpRate(&enemy->render, 22);
    ForEachAttached(enemy, [](FieldActor *a) { Anim_SetInterpRate(&a->render, 22); });
    r->death_fade = 0;
    Battle_StopMotion(enemy);
    Orvo_Cmd_21(0, r->slot_bit);
    r->death_step = kStepFade;
}

void StepFade(FieldActor *enemy, EnemyCombatRecord *r)
{
    const int n = r->death_fade;
    // The first and third components fall by 16 a call while the second stays 128: n = 0 gives
    // 128, n = 1 gives 112, n = 8 gives 0. At n = 8 the test below matches 0x80, so the fade takes
    // nine calls.
    const int c = (-128 - 16 * n) & 0xF0;
    Render_FadeEntityColor(&enemy->render, c, 128, c);
    ForEachAttached(enemy, [c](FieldActor *a) { Render_FadeEntityColor(&a->render, c, 128, c); });
    if (((16 * n) & 0xF0) == 0x80) {
        enemy->render.flags |= RENDER_FLAG_FADE_OUT;
        ForEachAttached(enemy, [](FieldActor *a) { a->render.flags |= RENDER_FLAG_FADE_OUT; });
        r->death_fade = 0;
        r->death_step = kStepRemove;
        return;
    }
    if (n == 0 && r->death_sound_on) {
        const int16_t *aim = enemy->render.top_point;
        Asset_Find08w(r->death_sound, int(r->slot_bit), aim[0], aim[1], aim[2]);
    }
    r->death_fade = uint8_t(n + 1);
}

void StepRemove(FieldActor *enemy, EnemyCombatRecord *r)
{
    // The fade-out runs while the render object keeps its fade-out flag.
    if ((enemy->render.flags & RENDER_FLAG_FADE_OUT) && r->death_fade_on) return;
    const EnemyCombatRecord paid = *r; // the slot is freed before the rewards count
    enemy->flags |= ACTOR_DEAD | ACTOR_NO_SHADOW;
    Battle_SlotFree(enemy);
    ForEachAttached(enemy, [](FieldActor *a) { a->flags |= ACTOR_DEAD; });
    PayRewards(paid);
    const CombatRecord *p = Battle_PlayerRecord();
    // The live count drops at the first death step, before the removal, so the record scan is
    // needed too: another enemy still fading holds its record and keeps the battle open.
    if (g_BattleLiveEnemyCount == 0 && OnlyPlayerHasRecord() && p && p->hp >= 1)
        Battle_StartDeathAnim(0);
}

} // namespace

void Battle_StopMotion(FieldActor *actor)
{
    actor->speed = 0;
    actor->velocity.vx = actor->velocity.vz = 0;
}

void Battle_MoveByKnockback(FieldActor *actor, const EnemyCombatRecord *r)
{
    const int32_t d = r->knockback_distance;
    // rsin and rcos give 4096 for 1, so the extra 16 makes a 16.16 offset: a distance of 400 along
    // an axis adds 400 << 16.
    actor->position.vx += d * rsin(r->knockback_angle) * 16;
    actor->position.vz += d * rcos(r->knockback_angle) * 16;
}

int32_t Battle_CalcDistToPlayer(const FieldActor *a, const FieldActor *b)
{
    if (!a || !b) return 0;
    // The sum needs 64 bits: 40000 on both axes squares to 3.2 billion, past the 32-bit limit.
    const int64_t dx = int64_t(a->render.top_point[0]) - (b->position.vx >> 16);
    const int64_t dz = int64_t(a->render.top_point[2]) - (b->position.vz >> 16);
    const int64_t sum = dx * dx + dz * dz;
    return Math_IntSqrt(sum > INT32_MAX ? INT32_MAX : int32_t(sum));
}

int16_t Battle_CalcAngleToTarget(const RenderObject *ro, const int32_t position[3])
{
    if (!ro || !position) return 0;
    // 16.16 differences wrap as 32-bit values, as the game's do.
    const int32_t dx =
        int32_t(uint32_t(int32_t(ro->top_point[0])) * 65536u - uint32_t(position[0]));
    const int32_t dz =
        int32_t(uint32_t(int32_t(ro->top_point[2])) * 65536u - uint32_t(position[2]));
    return int16_t(ratan2(dx, dz) + 2048);
}

int32_t Battle_CalcRelativeAngle(const FieldActor *a, const FieldActor *b)
{
    if (!a || !b) return 0;
    const int32_t dx = int32_t(uint32_t(a->position.vx) - uint32_t(b->position.vx));
    const int32_t dz = int32_t(uint32_t(a->position.vz) - uint32_t(b->position.vz));
    // The cast wraps to 16 bits and % keeps the sign, so 5000 gives 904 and -5000 gives -904.
    const int16_t r = int16_t(b->rotation.vy + (2048 - ratan2(dx, dz)));
    return r % 4096;
}

EnemyCombatRecord *Battle_EnemyRecord(const FieldActor *actor)
{
    return actor ? static_cast<EnemyCombatRecord *>(actor->combat_record) : nullptr;
}

int32_t *Battle_GetModifierTable(void)
{
    return g_StatScaleBase;
}

void Battle_CheckDropChance(void)
{
    CombatRecord *p = Battle_PlayerRecord();
    if (!p || !(Weapon(p).effects & WEAPON_QUICKDRAW)) return;
    if (Lumo_Rand() % 100 < p->gauge_base_speed) p->gauge = 9000;
}

void Battle_RollEnemySpawn(FieldActor *enemy)
{
    const EnemyCombatRecord *r = Battle_EnemyRecord(enemy);
    const CombatRecord *p = Battle_PlayerRecord();
    if (!r || !p || r->hp < 1) return;
    const int d = int8_t(uint8_t(p->level) - uint8_t(r->level));
    const int32_t c = Battle_GetAgilityBonus();
    const int32_t roll = Lumo_Rand() % 100;
    bool counter;
    // With a bonus c of 50 the rolls that counter are 0-4 for a higher player level, 0-2 for equal
    // levels, 0-1 for one level below and only 0 for two or more below: 5, 3, 2 and 1 percent.
    if (d >= 1)
        counter = roll * 10 < c;
    else if (d == 0)
        counter = roll * 50 < 3 * c;
    else if (d == -1)
        counter = roll * 100 < 3 * c;
    else
        counter = roll * 50 < c;
    if (counter) Battle_SetupEntityTarget(enemy);
}

void Battle_UpdateEntityFacing(FieldActor *enemy)
{
    EnemyCombatRecord *r = Battle_EnemyRecord(enemy);
    if (!r || r->kind != 0 || (r->flags & kStunBits)) return;
    SaveAnimation(enemy, r);
    if (!g_PlayerEntity) return;
    const int32_t a = Battle_CalcRelativeAngle(g_PlayerEntity, enemy);
    Entity_SetActionMode(enemy, (a >= 1025 && a <= 3071) ? 1 : 0);
    enemy->frame_step = kRate1;
    enemy->flags |= ACTOR_SCRIPTS_PAUSED;

    // The recoil above plays either way; the push also needs the knock-back flag and a player who
    // is not transformed. One step is taken in this very call, so kind 1 moves its full 400 at
    // once.
    if (Transformed() || !(r->flags & ENEMY_KNOCKBACK)) return;
    switch (r->knockback_kind) {
    case 0:
        return;
    case 1:
        r->knockback_distance = 400;
        break;
    case 2:
        r->knockback_distance = 70;
        r->knockback_frames = 2;
        break;
    case 3:
        r->knockback_distance = 20;
        r->knockback_frames = 5;
        break;
    default:
        break; // other kinds keep what a script stored
    }
    r->knockback_angle = int16_t(g_PlayerEntity->rotation.vy + 2048);
    Battle_MoveByKnockback(enemy, r);
}

void Battle_StepEntityAnimState(FieldActor *enemy)
{
    EnemyCombatRecord *r = Battle_EnemyRecord(enemy);
    if (!r) return;
    switch (r->death_step) {
    case kStepCount:
        if (g_BattleLiveEnemyCount > 0) --g_BattleLiveEnemyCount;
        // Leaving kStepCount in the same call makes the enemy count down only once; the wait step
        // then already runs in this call.
        r->death_step = kStepWait;
        [[fallthrough]];
    case kStepWait:
        StepWaitForFade(enemy, r);
        return;
    case kStepFade:
        StepFade(enemy, r);
        return;
    case kStepRemove:
        StepRemove(enemy, r);
        return;
    default:
        return;
    }
}
