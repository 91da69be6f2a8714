// Owner gates and positional sounds of the effects.
#include "game/effects/fx_owner.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_music.h"

namespace
{

// Decides what an effect instance may do on behalf of the actor that owns it: make a sound, land a
// hit or be driven this frame. The decisions rest on the owner's identity, the instance type and
// the record that FieldFx_ReadRecord fills in; the record's flags member is a pointer, so hits are
// written through it to the owner's and the player's own flags. The rest reads actor positions and
// restarts a linked animation.
enum : uint32_t {
    kPlayerHit = 0x4000,
};
enum { kActing = 2 };

bool StockType(const PmInstance *instance)
{
    return instance->type == 7 || instance->type == 14;
}

// The owner's record when it may make sounds and hits: not the player,
// with a record, alive or of a stock type.
bool SoundOwner(const PmInstance *instance, FieldFxRecord *r)
{
    // The record in r is valid only when this function gets past the read below, so callers use it
    // only on true.
    if (instance->owner == g_PlayerEntity) return false;
    if (!FieldFx_ReadRecord(instance->owner, r)) return false;
    return r->hp > 0 || StockType(instance);
}

} // namespace

int FieldFx_GetStatus(const PmInstance *instance)
{
    int status = FXOWNER_NONE;
    FieldFxRecord r;
    if (instance->owner) {
        if (!FieldFx_ReadRecord(instance->owner, &r))
            status = FXOWNER_NO_RECORD;
        else
            status = r.hp > 0 ? FXOWNER_ALIVE : FXOWNER_DEAD;
    }
    // Later tests override earlier ones: a type 7 instance with a dead owner is FXOWNER_STOCK, and
    // with the player as owner FXOWNER_PLAYER.
    if (StockType(instance)) status = FXOWNER_STOCK;
    if (instance->owner == g_PlayerEntity) status = FXOWNER_PLAYER;
    return status;
}

int FieldFx_PlaySoundAtMatrixPosition(const PmInstance *instance, int id, const Matrix *m)
{
    const int16_t at[3] = {int16_t(m->t[0]), int16_t(m->t[1]), int16_t(m->t[2])};
    return FieldFx_FindAssetAtShortPosition(instance, id, at);
}

int FieldFx_FindAssetAtShortPosition(const PmInstance *instance, int id, const int16_t point[3])
{
    FieldFxRecord r;
    if (!SoundOwner(instance, &r)) return 0;
    return Asset_Find08w(id, r.voice, point[0], point[1], point[2]);
}

int FieldFx_TriggerActorHit(const PmInstance *instance)
{
    FieldFxRecord r;
    if (instance->owner == g_PlayerEntity || StockType(instance) ||
        !FieldFx_ReadRecord(instance->owner, &r) || r.hp <= 0)
        return 1;
    // 0 means not yet, so the caller can ask again until the trigger reads 2.
    if (!r.trigger || *r.trigger != 2) return 0;
    FieldFxRecord player;
    // The player is marked only if it has a record; the owner is marked either way.
    if (FieldFx_ReadRecord(g_PlayerEntity, &player)) *player.flags |= kPlayerHit;
    *r.flags |= ENEMY_TOUCHED_PLAYER;
    return 1;
}

int FieldFx_IsOwnerBusy(const PmInstance *instance, uint8_t gate)
{
    FieldActor *owner = instance->owner;
    if (!owner) return 0;
    // Tested first, so an owner that is not acting keeps its interrupt bits for a later call.
    if ((gate & FXGATE_ACTING) && owner->action < kActing) return 1;
    // One bit is consumed per call, B before A: with both set and gated, two calls report busy.
    if ((gate & FXGATE_INTERRUPT_B) && (owner->flags & ACTOR_INTERRUPT_B)) {
        owner->flags &= ~ACTOR_INTERRUPT_B;
        return 1;
    }
    if ((gate & FXGATE_INTERRUPT_A) && (owner->flags & ACTOR_INTERRUPT_A)) {
        owner->flags &= ~ACTOR_INTERRUPT_A;
        return 1;
    }
    FieldFxRecord r;
    // No gate bit controls this test; running reaction timers make the owner busy even with gate
    // 0.
    return FieldFx_ReadRecord(owner, &r) && (*r.flags & ENEMY_REACTION_TIMERS) ? 1 : 0;
}

void FieldFx_GetActorPosition(const FieldActor *actor, int mode, int16_t out[3])
{
    if (mode == 1) {
        // Positions are 16.16, so the shift leaves whole units.
        out[0] = int16_t(actor->position.vx >> 16);
        out[1] = int16_t(actor->position.vy >> 16);
        out[2] = int16_t(actor->position.vz >> 16);
    } else if (mode == 0) {
        // Joint 0 through the joint read: an actor without joint matrices
        // (no model loaded) gives its own position instead of faulting.
        const Matrix m = FieldFx_JointMatrix(actor, 0);
        for (int i = 0; i < 3; ++i)
            out[i] = int16_t(m.t[i]);
    }
}

void FieldFx_LoopLinkedAnimation(FieldFxLinkedLoop *loop)
{
    FieldActor *a = loop->actor;
    // previous_frame is 16.16 and last_frame whole, hence the shift before comparing.
    if (!a || loop->loops == 0 || (a->previous_frame >> 16) < a->last_frame) return;
    // The loop frame is a whole frame: it goes into the integer half.
    a->frame = int32_t(uint32_t(int32_t(loop->loop_frame)) << 16);
    // 0xFFFF is never counted down, which makes the loop endless.
    if (loop->loops != 0xFFFF) --loop->loops;
}
