// The parts every room actor controller shares.
#include "game/rooms/lib/room_controller.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/effects/fx_math.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actors.h"
#include "vq/bytes_le.h"
#include "lumo/libgte.h"

namespace
{

// Supplies the helpers that controller classes build on: checked references to actors and script
// words, fixed-point motion, animation arming, record marks and the ending of an instance. A
// reference pairs a pointer with the actor's serial; RoomLib_BoundActor and RoomLib_WordPointer
// compare both with the live list and clear the reference when they no longer match. Stopping uses
// the same path, because it reports through RoomLib_WriteWord. Positions are 16.16 and a full turn
// is 4096.
constexpr uint32_t kPlayerHit = 0x4000; // the player's status word

// Looks for the address in the list before reading a serial, so a stale pointer is compared but
// not dereferenced. A record reused for another actor is told apart by the serial.
bool Live(const FieldActor *actor, uint16_t serial)
{
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a == actor) return a->serial == serial;
    return false;
}

// The pool record whose locals hold `word`, or null.
FieldActor *LocalsHolder(const int32_t *word)
{
    // Compared as integers because the word may lie outside the pool, where ordering raw pointers
    // has no defined result.
    const auto p = reinterpret_cast<uintptr_t>(word);
    for (FieldActor &a : g_EntityPool) {
        const auto from = reinterpret_cast<uintptr_t>(a.locals);
        if (p >= from && p < from + sizeof a.locals) return &a;
    }
    return nullptr;
}

} // namespace

// The reference is cleared first, so a failed search also drops an earlier binding.
FieldActor *RoomLib_BindActor(RoomActorRef *ref, int64_t type, int64_t sub)
{
    *ref = RoomActorRef{};
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (type == a->type && sub == a->sub && !(a->flags & ACTOR_DEAD)) {
            *ref = RoomActorRef{a, a->serial};
            break;
        }
    return ref->actor;
}

FieldActor *RoomLib_BoundActor(RoomActorRef *ref)
{
    if (ref->actor && !Live(ref->actor, ref->serial)) *ref = RoomActorRef{};
    return ref->actor;
}

// A word outside the pool's locals gets a null holder and is never dropped, so it has to stay
// valid for as long as the controller may write to it.
void RoomLib_BindWord(RoomScriptWord *w, intptr_t pointer)
{
    w->word = reinterpret_cast<int32_t *>(pointer);
    w->holder = LocalsHolder(w->word);
    w->serial = w->holder ? w->holder->serial : 0;
}

void RoomLib_KeepWord(RoomScriptWord *w, intptr_t pointer, int32_t value)
{
    RoomLib_BindWord(w, pointer);
    RoomLib_WriteWord(w, value);
}

int32_t *RoomLib_WordPointer(RoomScriptWord *w)
{
    // Checked at each use, because the holder can be collected between two updates.
    if (w->word && w->holder && !Live(w->holder, w->serial)) *w = RoomScriptWord{};
    return w->word;
}

void RoomLib_WriteWord(RoomScriptWord *w, int32_t value)
{
    if (int32_t *word = RoomLib_WordPointer(w)) *word = value;
}

void RoomLib_Answer(int command, intptr_t pointer, int32_t value)
{
    if (command == 1 && pointer) *reinterpret_cast<int32_t *>(pointer) = value;
}

int RoomLib_ArmReached(const RoomController *c, const FieldActor *a, int strict)
{
    if (c->arm_action >= 0 && c->arm_action != a->action) return 0;
    if (c->arm_frame < 0) return 1;
    const int previous = a->previous_frame >> 16, current = a->frame >> 16;
    // With arm frame 5, a step from 4 to 5 passes both tests. The next step, from 5 to 6, passes
    // only the loose one, so strict fires once per crossing.
    const bool after = strict ? previous < c->arm_frame : previous <= c->arm_frame;
    return after && c->arm_frame <= current;
}

void RoomLib_LoopAnimation(RoomController *c, FieldActor *a)
{
    FieldFxLinkedLoop loop = {a, c->loops, c->loop_frame};
    FieldFx_LoopLinkedAnimation(&loop);
    c->loops = loop.loops;
}

void RoomLib_MarkDriven(FieldActor *a)
{
    RoomLib_MarkRecord(a, ENEMY_HOLD);
}

void RoomLib_MarkRecord(FieldActor *a, uint32_t bits)
{
    FieldFxRecord r;
    // The record holds a pointer to the flag word, so the bits reach the actor although r is a
    // local.
    if (FieldFx_ReadRecord(a, &r)) *r.flags |= bits;
}

void RoomLib_HitPlayer(void)
{
    RoomLib_MarkRecord(g_PlayerEntity, kPlayerHit);
}

void RoomLib_Unhold(FieldActor *a)
{
    a->flags &= ~uint32_t(ACTOR_NO_MODEL_MATRIX);
    a->render.flags &= uint16_t(~RENDER_FLAG_HELD);
}

void RoomLib_Hold(FieldActor *a)
{
    a->flags |= ACTOR_NO_MODEL_MATRIX;
    a->render.flags |= RENDER_FLAG_HELD;
}

void RoomLib_StartLoop(const Vector *start, const Vector *target, int32_t acceleration,
                       int32_t *angular_rate, int32_t *phase)
{
    int32_t d =
        WrapAdd(FieldFx_GetFixedDistance3D(start, target), WrapMul(acceleration, 112) >> 21);
    // Keeps the divisor above zero and limits q: at 328, q is 260145, and the shift by 8 still
    // fits in 32 bits. The starting phase is an eighth of the angular rate.
    if (d < 328) d = 328;
    const uint32_t q = 0x5160000u / uint32_t(d);
    *angular_rate = int32_t(q << 8);
    *phase = int32_t(q << 5);
}

int32_t RoomLib_AdvanceLoop(int32_t *lateral, int32_t *forward, int32_t *speed,
                            int32_t acceleration, int32_t angular_rate, int32_t *phase, int turn)
{
    const int a = (WrapAdd(*phase, 0x8000) >> 16) + turn;
    const int v = int16_t(*speed >> 12);
    const int32_t rx = (rsin(a) * v) >> 12, rz = (rcos(a) * v) >> 12;
    *lateral = WrapAdd(*lateral, RoomLib_Shl(rx, 12));
    *forward = WrapAdd(*forward, RoomLib_Shl(rz, 12));
    // On the forward half the speed grows before it sets the phase step; on the return half the
    // step uses the old speed, which drops afterwards. Moving either line across the step changes
    // the path.
    if (rz >= 0) *speed = WrapAdd(*speed, acceleration);
    // Speed is rounded to whole units. Speed 0x20000 with rate 66597120 gives 2 x 16259 = 32518,
    // then 127 << 12, a phase step of about 7.9 angle units.
    const int32_t m = WrapMul(WrapAdd(*speed, 0x8000) >> 16, angular_rate >> 12);
    if (rz < 0) *speed = WrapSub(*speed, acceleration);
    *phase = WrapAdd(*phase, RoomLib_Shl(int32_t(uint32_t(m) >> 8), 12));
    return rz;
}

void RoomLib_JointPoint(const FieldActor *a, int joint, int32_t out[3])
{
    if (!a->render.bones) {
        out[0] = a->position.vx >> 16;
        out[1] = a->position.vy >> 16;
        out[2] = a->position.vz >> 16;
        return;
    }
    // Without a model only joint 0 is taken to exist.
    const int joints = a->model ? a->model[MODEL_GROUP_COUNT] : 1;
    const Matrix &m = a->render.bones[joint < joints ? joint : 0];
    for (int i = 0; i < 3; ++i)
        out[i] = m.t[i];
}

uint8_t *RoomLib_Trigger(FieldActor *a)
{
    FieldFxRecord r;
    return FieldFx_ReadRecord(a, &r) ? r.trigger : nullptr;
}

void RoomLib_Finish(PmInstance *instance, int finish_trigger)
{
    instance->arg_b = 0;
    // An owner without a record has no trigger byte; the stop below still goes through.
    if (finish_trigger)
        if (uint8_t *t = RoomLib_Trigger(instance->owner)) *t = 4;
    RoomLib_Stop(instance);
}

// Relies on the RoomController lying directly after the instance header. The report is zeroed at
// once, while the state only requests the stop; a second call repeats the same writes.
void RoomLib_Stop(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    RoomLib_WriteWord(&RoomLib_ControllerOf(instance)->report, 0);
}

void RoomLib_RotateYaw(int a, int32_t x, int32_t z, int32_t *rx, int32_t *rz)
{
    // The products are 64-bit so that large offsets do not overflow before the shift. Yaw 0x400
    // turns (0, 40) into (40, 0).
    const int64_t c = rcos(a & 0xFFF), s = rsin(a & 0xFFF);
    *rx = int32_t((c * x + s * z) >> 12);
    *rz = int32_t((-s * x + c * z) >> 12);
}

void RoomLib_AddTurnedOffset(const Vector *from, Vector *target, int32_t x, int32_t z, int shift)
{
    int32_t rx, rz;
    // The yaw has to be taken before the target moves, as it depends on the target's old position.
    RoomLib_RotateYaw(FieldFx_VecToAngle(from, target), x, z, &rx, &rz);
    target->vx = WrapAdd(target->vx, RoomLib_Shl(rx, shift));
    target->vz = WrapAdd(target->vz, RoomLib_Shl(rz, shift));
}

int32_t RoomLib_TargetY(int64_t y)
{
    // Reads the player's height at the time of the call; with no player the result is 0.
    if (y == -1) return g_PlayerEntity ? g_PlayerEntity->position.vy : 0;
    return int32_t(y);
}

int RoomLib_RunGated(PmInstance *instance, void (*finish)(PmInstance *instance))
{
    // A busy owner ends the controller without running its step. An owner with an action below 2
    // only pauses it, and the step is kept.
    if (FieldFx_IsOwnerBusy(instance, RoomLib_ControllerOf(instance)->gate) == 1)
        finish(instance);
    else if (instance->owner && instance->owner->action >= 2)
        RoomLib_ControllerOf(instance)->step(instance);
    return 0;
}

void RoomLib_FaceSecond(FieldActor *a, RoomActorRef *second_actor, Vector *second, int rate)
{
    if (rate < 1) return;
    if (FieldActor *s = RoomLib_BoundActor(second_actor)) {
        // The copy outlives the binding: once the second actor is collected, turning goes on
        // relative to its last known place.
        second->vx = s->position.vx;
        second->vz = s->position.vz;
    }
    a->rotation.vy = int16_t(
        FieldFx_TurnToward(a->rotation.vy, FieldFx_VecToAngle(second, &a->position), rate) & 0xFFF);
}
