// The window class (thrown-object controller).
#include "game/rooms/lib/room_window.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/geom_calls.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

namespace
{

// Carries a thrown object through a chain of steps held in c.step: an optional Arm waits for the
// thrower's animation, Flight moves the owner along its loop, and Catch waits for the thrower's
// closing frames. Update either ends the instance or calls the current step. FirstStep turns the
// configured values into a start, a target and a fixed look matrix, from which Flight then places
// the owner. Finish is the common way out and gives up the hold on the owner.
struct RoomWindow {
    PmInstance header;  // 0
    RoomController c;   // 16
    Matrix look;        // 56
    int32_t loop[3];    // 88 lateral, 0, forward
    Vector target;      // 100
    Vector start;       // 116
    // Whole units, cut from the 16.16 arguments of command 6; FirstStep shifts the vertical one
    // back up by 16.
    int16_t offsets[3]; // 132
    SVector look_angles;
    RoomActorRef target_actor;
    int32_t speed;
    int32_t acceleration;
    // 4096 stands for 1.0, so the default of 1024 narrows the loop to a quarter.
    int32_t lateral_scale;
    int32_t angular_rate;
    int32_t phase;
    uint16_t hit_done;
};
// W casts the instance's own slot to this record, so header must stay first and the record must
// not outgrow the slot.
static_assert(sizeof(RoomWindow) <= PM_SMALL_SLOT_BYTES, "the window class fits a small slot");

constexpr int32_t kCatchFrame = 0x380000; // 56.0
// Flight rewinds the thrower's animation to this frame once it reaches 46, which keeps it short of
// the catch frame while the object is out.
constexpr int32_t kLoopFrame = 0x180000;  // 24.0

RoomWindow *W(PmInstance *instance)
{
    return reinterpret_cast<RoomWindow *>(instance);
}

// State and arg_b are written before the owner test, so an instance without an owner stops too.
// Release calls this again after a normal end, so it must bear being run twice.
void Finish(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    instance->arg_b = 0;
    if (!instance->owner) return;
    RoomLib_Unhold(instance->owner);
    if (uint8_t *t = RoomLib_Trigger(instance->owner->parent)) *t = 4;
}

void Catch(PmInstance *instance)
{
    const FieldActor *parent = instance->owner->parent;
    if (!parent || (parent->previous_frame >> 16) >= parent->last_frame - 1) Finish(instance);
}

// Runs once per throw, guarded by c.started. The order matters: the target must be final, offsets
// included, before StartLoop and the look angles are derived from it.
void FirstStep(PmInstance *instance, RoomWindow *w, FieldActor *owner, FieldActor *parent)
{
    w->c.started = 1;
    RoomLib_Hold(owner);
    instance->age = 0;
    RoomLib_MarkDriven(parent);
    int32_t rx, rz;
    RoomLib_RotateYaw(parent->rotation.vy, 128, -350, &rx, &rz);
    w->start = Vector{WrapAdd(parent->position.vx, RoomLib_Shl(rx, 16)), parent->position.vy,
                      WrapAdd(parent->position.vz, RoomLib_Shl(rz, 16)), 0};
    // The actor's position is sampled here once; the flight does not follow it afterwards. With no
    // bound actor, the point from command 17 stays.
    if (FieldActor *t = RoomLib_BoundActor(&w->target_actor)) w->target = t->position;
    RoomLib_AddTurnedOffset(&w->start, &w->target, w->offsets[0], w->offsets[2], 16);
    w->target.vy = WrapAdd(w->target.vy, RoomLib_Shl(w->offsets[1], 16));
    RoomLib_StartLoop(&w->start, &w->target, w->acceleration, &w->angular_rate, &w->phase);
    int16_t angles[3];
    FieldFx_FixedVecToLookAngles(&w->start, &w->target, angles);
    w->look_angles = SVector{angles[0], angles[1], angles[2], 0};
    RotMatrixYXZ(&w->look_angles, &w->look);
}

void Flight(PmInstance *instance)
{
    RoomWindow *w = W(instance);
    FieldActor *owner = instance->owner, *parent = owner->parent;
    if (!parent) {
        Finish(instance); // the thrower is gone: nobody to catch the object
        return;
    }
    if (!w->c.started) FirstStep(instance, w, owner, parent);
    const int32_t rz = RoomLib_AdvanceLoop(&w->loop[0], &w->loop[2], &w->speed, w->acceleration,
                                           w->angular_rate, &w->phase, 0xC00);
    // Both roundings add half a unit before the shift. A lateral of 100.0 at scale 1024 gives
    // (102400 + 2048) >> 12 = 25.
    const int32_t lx =
        WrapAdd(WrapMul(WrapAdd(w->loop[0], 0x8000) >> 16, w->lateral_scale), 0x800) >> 12;
    const int32_t lz = WrapAdd(w->loop[2], 0x8000) >> 16;
    // The catch distance uses the unscaled lateral value. Two squares of 16-bit values can add up
    // to 2^31, hence 64 bits.
    const int64_t la = w->loop[0] >> 16, fo = w->loop[2] >> 16;
    const int64_t back = la * la + fo * fo;
    // Nearness alone could also hold just after launch, so the sign of rz must show the way back
    // as well.
    if (rz < 0 && back < 256 * 256) {
        parent->frame = kCatchFrame;
        RoomLib_Unhold(owner);
        w->c.step = Catch;
        return;
    }
    // A full turn is 4096, so cutting to 16 bits drops whole turns and leaves the angle intact.
    const int spin = int16_t(instance->age * 640 + 1600);
    const SVector spin_angles = {0, int16_t(spin), -1024, 0};
    Matrix s;
    RotMatrixYXZ(&spin_angles, &s);
    int32_t ox, oz;
    RoomLib_RotateYaw(spin, 256, 0, &ox, &oz);
    const SVector lp = {int16_t(lx), 0, int16_t(lz), 0};
    // The drawn model circles the flight point at 256 units, while position, and with it the hit
    // test, stays on the flight point itself.
    const SVector lq = {int16_t(lx + ox), -200, int16_t(lz + oz), 0};
    Vector p, q;
    ApplyMatrix(&w->look, &lp, &p);
    ApplyMatrix(&w->look, &lq, &q);
    Matrix &m = owner->render.matrix;
    MulMatrix0(&w->look, &s, &m);
    owner->position = Vector{WrapAdd(w->start.vx, RoomLib_Shl(p.vx, 16)),
                             WrapAdd(w->start.vy, RoomLib_Shl(p.vy, 16)),
                             WrapAdd(w->start.vz, RoomLib_Shl(p.vz, 16)), owner->position.pad};
    m.t[0] = q.vx + (w->start.vx >> 16);
    m.t[1] = q.vy + (w->start.vy >> 16);
    m.t[2] = q.vz + (w->start.vz >> 16);
    if (!w->hit_done && g_PlayerEntity &&
        FieldFx_GetDistanceXZ(&owner->position, &g_PlayerEntity->position) <= 199) {
        w->hit_done = 1;
        RoomLib_HitPlayer();
        RoomLib_MarkRecord(parent, ENEMY_TOUCHED_PLAYER);
    }
    if ((parent->previous_frame >> 16) >= 46) parent->frame = kLoopFrame;
}

// Without a parent this step just keeps waiting; Flight, in contrast, finishes.
void Arm(PmInstance *instance)
{
    const FieldActor *parent = instance->owner->parent;
    if (parent && RoomLib_ArmReached(RoomLib_ControllerOf(instance), parent, 0))
        RoomLib_ControllerOf(instance)->step = Flight;
}

} // namespace

const PmClass g_RoomWindowClassHandlers = {
    RoomLib_WindowClassNop0, RoomLib_InitWindowClass,   RoomLib_ConfigureWindowClass,
    RoomLib_WindowClassNop3, RoomLib_UpdateWindowClass, RoomLib_ReleaseWindowClass,
    RoomLib_WindowClassNop6,
};

int RoomLib_WindowClassNop0(void)
{
    return 0;
}

int RoomLib_InitWindowClass(PmInstance *instance)
{
    RoomWindow *w = RoomLib_ClearRecord<RoomWindow>(instance);
    instance->arg_b = 1;
    w->c.arm_action = w->c.arm_frame = w->c.loop_frame = -1;
    w->lateral_scale = 1024;
    // Update calls step without a null test, so one must be set here. Unless command 10 puts Arm
    // in front, the throw starts on the first update.
    w->c.step = Flight;
    return 0;
}

int RoomLib_ConfigureWindowClass(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                                 intptr_t z)
{
    RoomWindow *w = W(instance);
    if (!RoomLib_Values(get)) {
        if (number == 19) RoomLib_Answer(get, x, instance->arg_b);
        return 0;
    }
    switch (number) {
    case 0:
        RoomLib_BindActor(&w->target_actor, x, y);
        break;
    case 2:
        w->acceleration = int32_t(x);
        break;
    case 3:
        w->lateral_scale = int32_t(x);
        break;
    case 4:
        w->speed = int32_t(x);
        break;
    case 6:
        w->offsets[0] = int16_t(x >> 16);
        w->offsets[1] = int16_t(y >> 16);
        w->offsets[2] = int16_t(z >> 16);
        break;
    case 10:
        w->c.arm_action = int8_t(x);
        w->c.loops = uint16_t(y);
        w->c.step = Arm;
        break;
    case 11:
        w->c.arm_frame = int8_t(x);
        break;
    case 17:
        w->target = Vector{int32_t(x), RoomLib_TargetY(y), int32_t(z), 0};
        // A binding left in place would overwrite this point in FirstStep.
        w->target_actor = RoomActorRef{};
        break;
    case 19:
        if (get == 0) instance->arg_b = uint8_t(x);
        break;
    case 23:
        w->c.gate = RoomLib_GateFlags(x, y, z);
        break;
    default:
        break;
    }
    return 0;
}

int RoomLib_WindowClassNop3(PmInstance *)
{
    return 0;
}

// The steps use the owner unchecked and rely on the test made here.
int RoomLib_UpdateWindowClass(PmInstance *instance)
{
    if (FieldFx_IsOwnerBusy(instance, RoomLib_ControllerOf(instance)->gate) == 1)
        Finish(instance);
    else if (instance->owner)
        RoomLib_ControllerOf(instance)->step(instance);
    return 0;
}

int RoomLib_ReleaseWindowClass(PmInstance *instance)
{
    Finish(instance);
    return 0;
}

int RoomLib_WindowClassNop6(void)
{
    return 0;
}
