// Class E of the room actor controllers: moves its owner in a straight
// line from where it stands to a target point in a fixed or speed-derived
// number of frames, linear or cosine-eased, optionally showing each frame
// again at lagged progress values.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/rooms/lib/room_actors.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

namespace
{

// Interpolates between two points fixed by the first MainStep: that step stores start, frame count
// and delta, and later steps only compute a progress value and place the owner at start plus that
// share of delta. The frame counter and lag_index work as a nested count, with one lag shown per
// step and the frame advancing after the last lag. Configure commands choose the target, timing
// and lags beforehand, and ArmStep can delay the start.
struct RoomActorE {
    PmInstance header; // 0
    RoomController c;  // 16
    Vector start;      // 56
    Vector target;     // 72
    int32_t delta[3];  // 88  the move in 1/16 units
    int32_t offset[3]; // 100
    Vector second;     // 112
    RoomActorRef target_actor;
    RoomActorRef second_actor;
    int32_t speed;
    int16_t frames;
    int16_t facing_rate;
    uint16_t ease;
    int16_t heading;
    uint16_t notify_armed;
    int16_t lag_count;
    int16_t lag_index;
    int16_t frame;
    int16_t lags[4];
    uint8_t keep_height;
    uint8_t copy_previous;
};
static_assert(sizeof(RoomActorE) <= PM_SMALL_SLOT_BYTES, "class E fits a small slot");

RoomActorE *E(PmInstance *instance)
{
    return reinterpret_cast<RoomActorE *>(instance);
}

void Finish(PmInstance *instance)
{
    RoomLib_Finish(instance, E(instance)->c.loops != 0);
}

void Face(FieldActor *owner, RoomActorE *e)
{
    RoomLib_FaceSecond(owner, &e->second_actor, &e->second, e->facing_rate);
}

// The start must be stored before the offset is turned, and the target must be final before the
// frame count, delta and heading are taken from it. A bound actor is read only here, so its later
// movement does not bend the path.
void FirstStep(RoomActorE *e, FieldActor *owner)
{
    e->frame = 1;
    e->c.started = 1;
    owner->flags &= ~(ACTOR_INTERRUPT_A | ACTOR_INTERRUPT_B);
    if (e->c.loops) RoomLib_MarkDriven(owner);
    e->start = owner->position;
    if (FieldActor *t = RoomLib_BoundActor(&e->target_actor)) e->target = t->position;
    RoomLib_AddTurnedOffset(&e->start, &e->target, e->offset[0] >> 12, e->offset[2] >> 12, 12);
    // An explicit frame count is kept. Otherwise a distance of 100 at speed 0x20000 gives 0x640000
    // / 0x20000 + 1 = 51 frames.
    if (e->frames == 0)
        e->frames = int16_t(
            div0(RoomLib_Shl(FieldFx_GetFixedDistance3D(&e->start, &e->target), 16), e->speed) + 1);
    // The pointers walk vx, vy and vz as consecutive words, as MainStep does too.
    const int32_t *t = &e->target.vx, *s = &e->start.vx;
    for (int i = 0; i < 3; ++i)
        e->delta[i] = WrapAdd(WrapSub(t[i], s[i]), 0x800) >> 12;
    e->heading = int16_t(ratan2(e->delta[0], e->delta[2]));
}

void MainStep(PmInstance *instance)
{
    RoomActorE *e = E(instance);
    FieldActor *owner = instance->owner;
    if (!e->c.started) FirstStep(e, owner);
    // Lag 0 is never configured and stays 0, so the first pass shows the current frame. With lags
    // 2 and 4, frame 5 is shown at progress 5, 3 and 1 in three successive steps. The clamps hold
    // the owner at the start or the target when a lag falls outside the move.
    int i = e->frame - e->lags[e->lag_index & 3];
    if (i < 0) i = 0;
    if (i > e->frames) i = e->frames;
    int32_t *p = &owner->position.vx;
    const int32_t *s = &e->start.vx;
    // The angle runs from 0 to 2048, a half turn, so the factor runs from 0 to 8192, which the
    // shift by 13 below turns into 0 to 1. Halfway, the factor is 4096, and a delta of 1600 (100
    // units) gives 800, the same as linear; only the speed in between differs.
    const int32_t cosine = e->ease ? 4096 - rcos(div0(i << 11, e->frames) & 0xFFF) : 0;
    for (int k = 0; k < 3; ++k) {
        if (k == 1 && e->keep_height) continue;
        // The eased product fits 32 bits for moves under 16384 units on an axis; a longer one
        // wraps.
        const int32_t move = e->ease ? WrapAdd(WrapMul(e->delta[k], cosine), 4096) >> 13
                                     : div0(WrapMul(e->delta[k], i), e->frames);
        p[k] = WrapAdd(s[k], RoomLib_Shl(move, 12));
    }
    // Making both positions equal hides this step's movement from code that compares them. The
    // height is read after the loop, so it is right with keep_height as well.
    if (e->copy_previous)
        owner->previous_position = Vector{p[0], owner->position.vy, p[2], owner->position.pad};
    // The move ends only when the last lagged pass has reached the target, so frame can run past
    // frames: with 10 frames and a last lag of 4, it ends at frame 14.
    if (i >= e->frames && e->lag_index >= e->lag_count) {
        Finish(instance);
    } else if (++e->lag_index > e->lag_count) {
        e->lag_index = 0;
        ++e->frame;
    }
    Face(owner, e);
    RoomLib_LoopAnimation(&e->c, owner);
}

void ArmStep(PmInstance *instance)
{
    RoomActorE *e = E(instance);
    // Facing while armed needs both the flag and a rate of at least 1.
    if (e->notify_armed && e->facing_rate >= 1) Face(instance->owner, e);
    if (RoomLib_ArmReached(&e->c, instance->owner, 0)) e->c.step = MainStep;
}

} // namespace

int RoomLib_HandlerENop0(void)
{
    return 0;
}

int RoomLib_InitHandlerE(PmInstance *instance)
{
    RoomActorE *e = RoomLib_ClearRecord<RoomActorE>(instance);
    instance->arg_b = 1;
    e->c.arm_action = e->c.arm_frame = e->c.loop_frame = -1;
    e->c.gate = FXGATE_INTERRUPT_A | FXGATE_INTERRUPT_B;
    // One unit per frame; frames stays 0, so FirstStep derives the count unless command 15 sets
    // it.
    e->speed = 0x10000;
    e->c.step = MainStep;
    return 0;
}

int RoomLib_ConfigureHandlerE(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomActorE *e = E(instance);
    if (!RoomLib_Values(get)) {
        if (number == 19)
            RoomLib_Answer(get, x, instance->arg_b);
        else if (number == 24)
            RoomLib_Answer(get, x, e->heading);
        else if (number == 25)
            RoomLib_KeepWord(&e->c.report, x, 1);
        return 0;
    }
    switch (number) {
    case 0:
        RoomLib_BindActor(&e->target_actor, x, y);
        break;
    case 4:
        e->speed = int32_t(x);
        e->ease = uint16_t(y);
        // Zero asks FirstStep to derive the count from the speed. Of commands 4 and 15, the later
        // one decides both timing and easing.
        e->frames = 0;
        break;
    case 6:
        e->offset[0] = int32_t(x);
        e->offset[1] = int32_t(y);
        e->offset[2] = int32_t(z);
        break;
    case 10:
        e->c.arm_action = int8_t(x);
        e->c.loops = uint16_t(y);
        e->notify_armed = uint16_t(z);
        e->c.step = ArmStep;
        break;
    case 11:
        e->c.arm_frame = int8_t(x);
        e->c.loop_frame = int8_t(y);
        break;
    case 15:
        e->frames = int16_t(x);
        e->ease = uint16_t(y);
        break;
    case 17:
        e->target = Vector{int32_t(x), RoomLib_TargetY(y), int32_t(z), 0};
        // A binding left in place would replace this point in FirstStep.
        e->target_actor = RoomActorRef{};
        break;
    case 19:
        if (get == 0) instance->arg_b = uint8_t(x);
        break;
    case 21:
        RoomLib_BindActor(&e->second_actor, x, y);
        e->facing_rate = int16_t(z);
        break;
    case 22:
        e->second.vx = int32_t(x);
        e->second.vz = int32_t(y);
        e->facing_rate = int16_t(z);
        break;
    case 23:
        e->c.gate = RoomLib_GateFlags(x, y, z);
        break;
    case 27:
        e->lags[1] = int16_t(x);
        e->lags[2] = int16_t(y);
        e->lags[3] = int16_t(z);
        // The first -1 ends the list: 2, 4, -1 gives a count of 2, and each frame then takes three
        // steps. The -1 itself is stored but not reached by lag_index.
        e->lag_count = x == -1 ? 0 : y == -1 ? 1 : z == -1 ? 2 : 3;
        break;
    case 31:
        e->keep_height = uint8_t(x);
        break;
    case 32:
        e->copy_previous = uint8_t(x);
        break;
    default:
        break;
    }
    return 0;
}

int RoomLib_HandlerENop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerE(PmInstance *instance)
{
    return RoomLib_RunGated(instance, Finish);
}

// Ends through the same Finish as an arrival and leaves the owner where it is rather than moving
// it to the target.
int RoomLib_ReleaseHandlerE(PmInstance *instance)
{
    Finish(instance);
    return 0;
}

int RoomLib_HandlerENop6(void)
{
    return 0;
}
