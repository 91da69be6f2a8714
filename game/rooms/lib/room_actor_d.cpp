// Class D of the room actor controllers: carries its owner from where it
// stands out to a target point and back along an ellipse in the
// start-to-target frame, optionally re-aiming at a moving target and
// turning the owner to a second point or along its path.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/rooms/lib/room_actors.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

namespace
{

// Works as a step machine: configure commands fill the record, and c.step selects ArmStep for
// waiting or MainStep for moving. The first MainStep stores the start point, resolves the target
// and builds the look matrix. Each MainStep then advances the phase, turns the loop offset by that
// matrix and adds it to the stored start, so the position is rebuilt every frame rather than
// accumulated. Angles, and the phase above its 16 fraction bits, count 4096 to a turn.
struct RoomActorD {
    PmInstance header;   // 0
    RoomController c;    // 16
    Matrix look;         // 56
    int32_t loop[3];     // 88  lateral, 0, forward (16.16)
    Vector target;       // 100
    int32_t reach;       // 116
    Vector start;        // 120
    Vector second;       // 136
    int16_t offsets[3];  // 152
    SVector look_angles; // 158
    RoomActorRef target_actor;
    RoomActorRef second_actor;
    int32_t speed;
    int32_t acceleration;
    int32_t lateral_scale;
    int32_t angular_rate;
    int32_t phase;
    uint16_t reaim_rate;
    int16_t reaim_first;
    int16_t reaim_last;
    int16_t facing_rate;
    int16_t travel_rate;
    int16_t phase_limit;
    uint8_t notify_armed;
    uint8_t stop_half;
    uint8_t no_facing;
    uint8_t keep_height;
    uint8_t release_mode;
};
static_assert(sizeof(RoomActorD) <= PM_SMALL_SLOT_BYTES, "class D fits a small slot");

// The cast relies on header being the first member and on the whole record fitting the slot, which
// the assertion above checks.
RoomActorD *D(PmInstance *instance)
{
    return reinterpret_cast<RoomActorD *>(instance);
}

void MainStep(PmInstance *instance);

// With release_mode set, a trigger byte of 1 becomes 4 and any other value stays, so a second call
// in the same step does not change it again.
void Finish(PmInstance *instance)
{
    RoomActorD *d = D(instance);
    if (d->release_mode) {
        uint8_t *t = RoomLib_Trigger(instance->owner);
        if (t && *t == 1) *t = 4;
        RoomLib_Finish(instance, 0);
    } else {
        RoomLib_Finish(instance, d->c.loops != 0);
    }
}

// Needs d->start, since both the reach and the turned offset are measured from it. A bound actor
// replaces the stored point first. A nonzero reach then keeps only the direction and sets the
// distance: 0x640000 puts the target 100 units from the start in x and z. The offsets come last,
// so they also apply to a reached point.
void ResolveTarget(RoomActorD *d)
{
    if (FieldActor *t = RoomLib_BoundActor(&d->target_actor)) d->target = t->position;
    if (d->reach) {
        int32_t rx, rz;
        RoomLib_RotateYaw(FieldFx_VecToAngle(&d->start, &d->target), 0, d->reach >> 16, &rx, &rz);
        d->target.vx = WrapAdd(d->start.vx, RoomLib_Shl(rx, 16));
        d->target.vz = WrapAdd(d->start.vz, RoomLib_Shl(rz, 16));
    }
    RoomLib_AddTurnedOffset(&d->start, &d->target, d->offsets[0], d->offsets[2], 16);
    d->target.vy = WrapAdd(d->target.vy, RoomLib_Shl(d->offsets[1], 16));
}

// Turns the owner to the second point, or along its path.
void FxNotify(FieldActor *owner, RoomActorD *d)
{
    if (d->facing_rate >= 1) {
        RoomLib_FaceSecond(owner, &d->second_actor, &d->second, d->facing_rate);
        // Both rates are cleared at the half turn because a facing_rate of 0 sends the next call
        // to the path branch, where travel_rate would otherwise go on turning the owner.
        if (d->stop_half && d->phase >= 0x8000000) d->facing_rate = d->travel_rate = 0;
        return;
    }
    int16_t angles[3];
    FieldFx_FixedVecToLookAngles(&owner->position, &owner->previous_position, angles);
    // Pitch is taken over at once, while yaw turns under travel_rate and is masked to 0..4095.
    owner->rotation.vx = angles[0];
    owner->rotation.vz = 0;
    owner->rotation.vy =
        int16_t(FieldFx_TurnToward(owner->rotation.vy, angles[1], d->travel_rate) & 0xFFF);
}

void BuildLook(RoomActorD *d)
{
    RotMatrixYXZ(&d->look_angles, &d->look);
}

// The order matters: the start must be stored before ResolveTarget, and both points must be known
// before the loop and the look angles are derived from them.
void FirstStep(PmInstance *instance, RoomActorD *d, FieldActor *owner)
{
    d->c.started = 1;
    // Restarting the age here makes the re-aim window count from the first moving step, not from
    // the time spent armed.
    instance->age = 0;
    owner->flags &= ~(ACTOR_INTERRUPT_A | ACTOR_INTERRUPT_B);
    if (d->c.loops) RoomLib_MarkDriven(owner);
    d->start = owner->position;
    ResolveTarget(d);
    RoomLib_StartLoop(&d->start, &d->target, d->acceleration, &d->angular_rate, &d->phase);
    int16_t angles[3];
    FieldFx_FixedVecToLookAngles(&d->start, &d->target, angles);
    d->look_angles = SVector{angles[0], angles[1], angles[2], 0};
    BuildLook(d);
}

void MainStep(PmInstance *instance)
{
    RoomActorD *d = D(instance);
    FieldActor *owner = instance->owner;
    if (!d->c.started) FirstStep(instance, d, owner);
    const int32_t before = d->phase;
    const int32_t rz = RoomLib_AdvanceLoop(&d->loop[0], &d->loop[2], &d->speed, d->acceleration,
                                           d->angular_rate, &d->phase, -0x400);
    // Tests the phase from before this advance, and exactly 0x8000000 is not enough, so the value
    // 2, readable through command 19, shows up only after a step that began past the half turn.
    if (before >= 0x8000001) instance->arg_b = 2;
    Vector disp = {};
    // A lateral value of zero or less ends the trip only in the last quarter turn. disp is then
    // still zero, so the code below puts the owner exactly back on its start point.
    if ((d->phase >> 16) > 0xC00 && d->loop[0] <= 0) {
        Finish(instance);
    } else {
        // Adding 0x8000 rounds to whole units before scaling, where 4096 means 1.0. With the
        // default scale of 1024, a lateral of 0x640000 gives 100, then 100 * 1024 >> 12 = 25.
        const SVector l = {
            int16_t(WrapMul(WrapAdd(d->loop[0], 0x8000) >> 16, d->lateral_scale) >> 12), 0,
            int16_t(WrapAdd(d->loop[2], 0x8000) >> 16), 0};
        ApplyMatrix(&d->look, &l, &disp);
    }
    // Zero means no limit. The comparison is strict on whole phase units: a limit of 0x800 ends
    // the trip at 0x801. The displacement of this frame is still applied afterwards.
    if (d->phase_limit != 0 && d->phase_limit < int16_t(d->phase >> 16)) Finish(instance);
    owner->position.vx = WrapAdd(d->start.vx, RoomLib_Shl(disp.vx, 16));
    // The render matrix gets the same position rounded to whole units, so the picture follows in
    // this very step.
    owner->render.matrix.t[0] = WrapAdd(owner->position.vx, 0x8000) >> 16;
    if (!d->keep_height) {
        owner->position.vy = WrapAdd(d->start.vy, RoomLib_Shl(disp.vy, 16));
        owner->render.matrix.t[1] = WrapAdd(owner->position.vy, 0x8000) >> 16;
    }
    owner->position.vz = WrapAdd(d->start.vz, RoomLib_Shl(disp.vz, 16));
    owner->render.matrix.t[2] = WrapAdd(owner->position.vz, 0x8000) >> 16;
    const int32_t age = int32_t(instance->age);
    // A reaim_last of 0 leaves the window open-ended. The owner has already been placed, so a new
    // aim first shows in the next step's displacement.
    if (d->reaim_rate && rz >= 0 && age >= d->reaim_first &&
        (d->reaim_last == 0 || age <= d->reaim_last)) {
        ResolveTarget(d);
        int16_t angles[3];
        FieldFx_FixedVecToLookAngles(&d->start, &d->target, angles);
        // Only yaw is limited by reaim_rate; pitch follows the target at once. The mask wraps the
        // sum: 4090 + 16 becomes 10.
        const int yaw = FieldFx_TurnToward(d->look_angles.vy, angles[1], d->reaim_rate) & 0xFFF;
        d->look_angles = SVector{angles[0], int16_t(yaw), angles[2], 0};
        BuildLook(d);
    }
    if (!d->no_facing) FxNotify(owner, d);
    RoomLib_LoopAnimation(&d->c, owner);
}

// Only swaps the step and does not call MainStep, so the start point is taken where the owner
// stands when MainStep first runs.
void ArmStep(PmInstance *instance)
{
    RoomActorD *d = D(instance);
    if (d->notify_armed) FxNotify(instance->owner, d);
    if (RoomLib_ArmReached(&d->c, instance->owner, 0)) d->c.step = MainStep;
}

} // namespace

int RoomLib_HandlerDNop0(void)
{
    return 0;
}

int RoomLib_InitHandlerD(PmInstance *instance)
{
    // Clearing has to come first, or it would wipe the defaults set below.
    RoomActorD *d = RoomLib_ClearRecord<RoomActorD>(instance);
    instance->arg_b = 1;
    d->c.arm_action = d->c.arm_frame = d->c.loop_frame = -1;
    d->c.gate = FXGATE_INTERRUPT_A | FXGATE_INTERRUPT_B;
    d->lateral_scale = 1024;
    // 256 of 4096 is 22.5 degrees per frame.
    d->travel_rate = 256;
    d->c.step = MainStep;
    return 0;
}

int RoomLib_ConfigureHandlerD(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomActorD *d = D(instance);
    if (!RoomLib_Values(get)) {
        if (number == 19) {
            RoomLib_Answer(get, x, instance->arg_b);
            RoomLib_Answer(get, y, int16_t(d->phase >> 16));
        } else if (number == 25) {
            RoomLib_KeepWord(&d->c.report, x, 1);
        }
        return 0;
    }
    switch (number) {
    case 0:
        RoomLib_BindActor(&d->target_actor, x, y);
        break;
    case 2:
        d->acceleration = int32_t(x);
        break;
    case 3:
        d->lateral_scale = int32_t(x);
        d->phase_limit = int16_t(y);
        // A z below 1 keeps the current travel rate.
        if (z >= 1) d->travel_rate = int16_t(z);
        break;
    case 4:
        d->speed = int32_t(x);
        break;
    case 6:
        d->offsets[0] = int16_t(x >> 16);
        d->offsets[1] = int16_t(y >> 16);
        d->offsets[2] = int16_t(z >> 16);
        break;
    case 10:
        d->c.arm_action = int8_t(x);
        d->c.loops = uint16_t(y);
        d->notify_armed = uint8_t(z);
        d->c.step = ArmStep;
        break;
    case 11:
        d->c.arm_frame = int8_t(x);
        d->c.loop_frame = int8_t(y);
        break;
    case 17:
        d->target = Vector{int32_t(x), RoomLib_TargetY(y), int32_t(z), 0};
        // Unbinding is needed because ResolveTarget would overwrite the fixed point with a bound
        // actor's position.
        d->target_actor = RoomActorRef{};
        break;
    case 19:
        if (get == 0) instance->arg_b = uint8_t(x);
        break;
    case 20:
        d->reaim_rate = uint16_t(x);
        d->reaim_first = int16_t(y);
        d->reaim_last = int16_t(z);
        break;
    case 21:
        RoomLib_BindActor(&d->second_actor, x, y);
        [[fallthrough]];
    case 22:
        // Command 21 falls through for the shared rate and flag, but its x and y name an actor and
        // must not land in the second point.
        if (number == 22) {
            d->second.vx = int32_t(x);
            d->second.vz = int32_t(y);
        }
        d->facing_rate = int16_t(z & 0xFFF);
        // Bit 31 of z carries the flag and the low 12 bits the rate: 0x80000040 gives rate 0x40
        // with the stop at the half turn.
        d->stop_half = uint8_t((uint64_t(z) >> 31) & 1);
        break;
    case 23:
        d->c.gate = RoomLib_GateFlags(x, y, z);
        break;
    case 26:
        // The height comes from the owner at the time of the command, or is 0 without an owner; z
        // is the reach in 16.16.
        d->target =
            Vector{int32_t(x), instance->owner ? instance->owner->position.vy : 0, int32_t(y), 0};
        d->reach = int32_t(z);
        d->target_actor = RoomActorRef{};
        break;
    case 30:
        d->no_facing = uint8_t(x);
        break;
    case 31:
        d->keep_height = uint8_t(x);
        d->release_mode = uint8_t(y);
        break;
    default:
        break;
    }
    return 0;
}

int RoomLib_HandlerDNop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerD(PmInstance *instance)
{
    return RoomLib_RunGated(instance, Finish);
}

// Takes the same exit as a completed trip, so release_mode applies here too.
int RoomLib_ReleaseHandlerD(PmInstance *instance)
{
    Finish(instance);
    return 0;
}

int RoomLib_HandlerDNop6(void)
{
    return 0;
}
