// Attack entries of enemy records: the commands that fill them and the
// per-frame step that plays one through its wind-up and follow-through.
#include "game/gameplay/battle/combat_slots.h"

#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"

namespace
{

// Fills an enemy's attack entries and plays them as a wind-up clip followed by a follow-through
// clip. The Script_ functions and Battle_SetEntryCoords must set an entry up before
// Entity_TriggerAnimEvent is called each frame with its number. That step makes the entry current,
// moves its state forward as clips end, and finally returns it to kReady. The state, the current
// pointer and the attack bits in the record's flags are also read by the player's contact step.
constexpr int32_t kRate1 = 0x10000;
constexpr uint32_t kAttackBits = 7u << ENEMY_ATTACK_SHIFT;
constexpr int kExtendedEntries = 3;

enum : uint8_t { kReady = 0, kWoundUp = 1, kEffectRunning = 2, kHitFrame = 3, kFinished = 4 };

EnemyCombatRecord *Record(FieldActor *actor)
{
    return actor ? static_cast<EnemyCombatRecord *>(actor->combat_record) : nullptr;
}

EnemyAttackEntry *Entry(FieldActor *actor, int n)
{
    EnemyCombatRecord *r = Record(actor);
    return r && n >= 0 && n < ENEMY_ATTACKS ? &r->attacks[n] : nullptr;
}

bool IsWindUp(int action)
{
    // Even actions from 6 to 14 are wind-ups and odd ones from 7 to 15 follow-throughs, so an
    // entry with start 8 and follow 9 is recognised in both phases.
    return action >= 6 && action <= 14 && action % 2 == 0;
}

bool IsFollowThrough(int action)
{
    return action >= 7 && action <= 15 && action % 2 == 1;
}

void Play(FieldActor *animated, int action, int32_t rate)
{
    Entity_SetActionMode(animated, uint16_t(action));
    animated->frame_step = rate;
}

} // namespace

void Script_SetObjAnimEntry5(FieldActor *actor, int n, int32_t effect, int32_t start_action,
                             int32_t follow_action, int32_t power)
{
    EnemyAttackEntry *e = Entry(actor, n);
    if (!e) return;
    e->state = kReady;
    e->effect = uint8_t(effect);
    e->start_action = uint8_t(start_action);
    e->follow_action = uint8_t(follow_action);
    e->power = uint16_t(power);
}

void Script_SetObjAnimEntry12(FieldActor *actor, int n, int32_t effect, int32_t start_action,
                              int32_t follow_action, int32_t power, int32_t x0, int32_t x1,
                              uint64_t x2x3, uint64_t hit)
{
    EnemyAttackEntry *e = Entry(actor, n);
    if (!e) return;
    Script_SetObjAnimEntry5(actor, n, effect, start_action, follow_action, power);
    e->hit_mode = uint8_t(hit);
    // Two values travel in one 64-bit argument: 0x0000000C00000001 means hit mode 1 and hit frame
    // 12. x2x3 is split the same way.
    e->hit_frame = uint8_t(hit >> 32);
    // The extension block holds entries 0-2 only: later entries would write
    // over maxHp and the fields after it.
    if (n >= kExtendedEntries) return;
    int8_t *x = Record(actor)->attack_extras[n];
    x[0] = int8_t(x0);
    x[1] = int8_t(x1);
    x[2] = int8_t(x2x3);
    x[3] = int8_t(x2x3 >> 32);
}

void Battle_SetEntryCoords(FieldActor *actor, int n, int32_t start_rate, int32_t follow_rate)
{
    EnemyAttackEntry *e = Entry(actor, n);
    if (!e) return;
    e->start_rate = uint32_t(start_rate);
    e->follow_rate = uint32_t(follow_rate);
}

int Entity_TriggerAnimEvent(FieldActor *actor, int n)
{
    if (!actor) return 0;
    EnemyCombatRecord *r = Record(actor);
    // Without a record or outside battle the answer is 1, the same as for a finished attack.
    if (!r || !(g_GameStateBlock & STATE_BATTLE)) return 1;
    if (n < 0 || n >= ENEMY_ATTACKS) return 0;
    // Parts and groups of kinds 2 and 4 move through the actor they hang on.
    FieldActor *animated = actor;
    if ((r->kind == 2 || r->kind == 4) && actor->parent) animated = actor->parent;

    const uint32_t prev = uint32_t(animated->previous_frame) >> 16;
    const uint32_t now = uint32_t(animated->frame) >> 16;
    uint32_t cur = now;
    // A frame behind the previous one means the clip wrapped. With last_frame 19, going from 19 to
    // 0 gives cur 20, so 19 <= 19 < 20 reports the end.
    if (uint32_t(animated->previous_frame) > uint32_t(animated->frame))
        cur += uint32_t(animated->last_frame) + 1;
    const uint32_t last = animated->last_frame;
    const bool ended = prev <= last && last < cur;

    EnemyAttackEntry *current = r->current;
    int result = 0;
    const int action = animated->action;
    if (IsWindUp(action)) {
        if (ended) {
            Play(animated, current ? current->follow_action : 0,
                 current ? int32_t(current->follow_rate) : 0);
            Asset_Find08w(r->attack_end_sound, int(r->slot_bit), animated->position.vx >> 16,
                          animated->position.vy >> 16, animated->position.vz >> 16);
            if (current) current->state = kWoundUp;
        }
    } else if (IsFollowThrough(action)) {
        // ENEMY_HOLD keeps the follow-through from closing. Entries above 2 only return to the
        // idle action here; their state is not set to finished.
        if (ended && !(r->flags & ENEMY_HOLD)) {
            Play(animated, r->idle_action, kRate1);
            if (n <= 2) {
                if (current) current->state = kFinished;
                result = 1;
            }
        }
        // A hit ends a kind 0 enemy's attack only before its effect runs.
        if (r->kind == 0 && (r->flags & ENEMY_HIT_STATE) && current &&
            current->state < kEffectRunning) {
            current->state = kFinished;
            result = 2;
        }
        // Testing a range catches a hit frame that a fast clip steps over: previous 10 and now 14
        // still pass 12.
        if (n <= 2 && current && (current->hit_mode == 1 || current->hit_mode == 3) &&
            prev <= current->hit_frame && current->hit_frame < now)
            current->state = kHitFrame;
    } else if (action > 1 && r->attacks[n].state == kReady) {
        current = r->current = &r->attacks[n];
        // Drops the last attack's hold and touch marks and stores n in the attack bits, from which
        // LandAttack picks the sound.
        r->flags = (r->flags & ~(kAttackBits | ENEMY_HOLD | ENEMY_TOUCHED_PLAYER)) |
                   uint32_t(n) << ENEMY_ATTACK_SHIFT;
        Play(animated, current->start_action, int32_t(current->start_rate));
    }

    // Going back to kReady lets the entry start again, and a null current stops LandAttack from
    // being called for this enemy.
    if ((current && current->state == kFinished) || r->attacks[n].state == kFinished) {
        Play(animated, r->idle_action, kRate1);
        if (current) current->state = kReady;
        r->current = nullptr;
        return 1;
    }
    return result;
}
