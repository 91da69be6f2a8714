// Classes B and C of the room actor controllers, the jumps. B throws its
// owner backwards from its facing on a ballistic arc and lands it at the
// player's height; C jumps it to a target point in a fixed number of frames
// on a symmetric arc. Both may hold at the top of the arc until the script
// sends them on to a target (command 18).
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/rooms/lib/room_actors.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

namespace
{

// The private part of both jump classes.
struct RoomJump {
    PmInstance header; // 0
    RoomController c;  // 16
    Vector target;     // 56
    Vector landing;    // 72  C: target plus rotated offset
    int32_t offset[3]; // 88
    Vector second;     // 100
    RoomActorRef target_actor;
    RoomActorRef second_actor;
    int32_t speed;        // B
    int32_t max_speed;    // B
    int32_t acceleration; // B
    int32_t vertical;     // first phase: up is positive; second phase: added to y
    int32_t step_x, step_z;
    int32_t gravity;
    int16_t floor;      // B: landing height
    int16_t dir_offset; // B
    int16_t direction;  // B: throw yaw
    int16_t frames;     // C
    uint16_t apex_hold;
    int16_t facing_rate;
    uint8_t interrupted;
};
static_assert(sizeof(RoomJump) <= PM_SMALL_SLOT_BYTES, "the jumps fit a small slot");

enum : int { kPhaseStart = 1, kPhaseApex = 2, kPhaseFall = 3 };
constexpr int kMaxFallFrames = 32767;

RoomJump *J(PmInstance *instance)
{
    return reinterpret_cast<RoomJump *>(instance);
}

void Finish(PmInstance *instance)
{
    RoomLib_Finish(instance, J(instance)->c.loops != 0);
}

// The gate of the jumps, then the action check: false when the step stops
// here this frame. `returns` makes a busy owner stop the step at once.
bool Gate(PmInstance *instance, RoomJump *j, bool returns)
{
    if (!j->interrupted && FieldFx_IsOwnerBusy(instance, j->c.gate) == 1) {
        j->interrupted = 1;
        j->step_x = j->step_z = 0;
        RoomLib_WriteWord(&j->c.report, 2);
        if (returns) return false;
    }
    return instance->owner->action >= 2;
}

void StartJump(RoomJump *j, FieldActor *owner)
{
    j->c.started = 1;
    j->interrupted = 0;
    owner->flags = (owner->flags & ~(ACTOR_INTERRUPT_A | ACTOR_INTERRUPT_B)) | ACTOR_AIRBORNE;
    if (j->c.loops) RoomLib_MarkDriven(owner);
}

// The target (bound actor or point) plus the offset turned by the yaw from
// the owner to it.
Vector Landing(RoomJump *j, const FieldActor *owner, bool player_y)
{
    Vector t = j->target;
    if (FieldActor *a = RoomLib_BoundActor(&j->target_actor))
        t = a->position;
    else if (player_y && t.vy == -1)
        t.vy = RoomLib_TargetY(-1);
    RoomLib_AddTurnedOffset(&owner->position, &t, j->offset[0] >> 12, j->offset[2] >> 12, 12);
    return t;
}

void Face(FieldActor *owner, RoomJump *j)
{
    RoomLib_FaceSecond(owner, &j->second_actor, &j->second, j->facing_rate);
}

// First step of the second phase: the landing point and the number of
// frames the fall takes from here (at most 32767: a gravity that does not
// bring the owner down would never end the count).
void StartFall(RoomJump *j, FieldActor *owner, Vector *landing)
{
    j->c.started = 1;
    j->interrupted = 0;
    *landing = Landing(j, owner, false);
    int64_t y = owner->position.vy, v = j->vertical;
    int32_t n = 0;
    do {
        y += v;
        v += j->gravity;
        ++n;
    } while (y < landing->vy && n < kMaxFallFrames);
    j->step_x = WrapSub(landing->vx, owner->position.vx) / n;
    j->step_z = WrapSub(landing->vz, owner->position.vz) / n;
}

// One frame of the second phase; true when the owner landed.
bool Fall(FieldActor *owner, RoomJump *j, const Vector *landing)
{
    owner->position.vx = WrapAdd(owner->position.vx, j->step_x);
    owner->position.vy = WrapAdd(owner->position.vy, j->vertical);
    owner->position.vz = WrapAdd(owner->position.vz, j->step_z);
    j->vertical = WrapAdd(j->vertical, j->gravity);
    return (owner->position.vy >> 16) >= (landing->vy >> 16);
}

void ApexWait(PmInstance *) {}

void FallB(PmInstance *instance)
{
    RoomJump *j = J(instance);
    FieldActor *owner = instance->owner;
    if (!j->c.started) StartFall(j, owner, &j->target);
    if (!Gate(instance, j, false)) return;
    const bool landed = Fall(owner, j, &j->target);
    if (landed)
        owner->position = Vector{j->target.vx, j->target.vy, j->target.vz, owner->position.pad};
    RoomLib_LoopAnimation(&j->c, owner);
    if (landed) Finish(instance);
}

void FallC(PmInstance *instance)
{
    RoomJump *j = J(instance);
    FieldActor *owner = instance->owner;
    if (!j->c.started) StartFall(j, owner, &j->landing);
    if (!Gate(instance, j, false)) return;
    const bool landed = Fall(owner, j, &j->landing);
    if (landed) owner->position.vy = j->landing.vy;
    RoomLib_LoopAnimation(&j->c, owner);
    if (landed) Finish(instance);
}

// The hold at the top of the arc, when asked for: true when it begins.
bool Apex(PmInstance *instance, RoomJump *j, int32_t before)
{
    if (!j->apex_hold || (before < 0) == (j->vertical < 0)) return false;
    j->c.step = ApexWait;
    j->c.started = 0;
    instance->arg_b = kPhaseApex;
    return true;
}

void MainB(PmInstance *instance)
{
    RoomJump *j = J(instance);
    FieldActor *owner = instance->owner;
    if (!j->c.started) {
        StartJump(j, owner);
        j->direction = int16_t(((j->dir_offset ^ 0x800) + owner->rotation.vy) & 0xFFF);
        j->floor = g_PlayerEntity ? int16_t(g_PlayerEntity->position.vy >> 16) : 0;
    }
    if (!Gate(instance, j, true)) return;
    const int32_t v = j->vertical;
    int32_t s = int16_t(j->speed >> 12);
    const int32_t ny = WrapSub(owner->position.vy, v);
    bool landed = false;
    if (v >= 0 || j->floor > (ny >> 16)) {
        owner->position.vy = ny;
    } else {
        s = div0(WrapMul(WrapSub(owner->position.vy, RoomLib_Shl(j->floor, 16)) >> 12, s), v >> 12);
        owner->position.vy = RoomLib_Shl(j->floor, 16);
        landed = true;
    }
    int32_t rx, rz;
    RoomLib_RotateYaw(j->direction, 0, s, &rx, &rz);
    owner->position.vx = WrapAdd(owner->position.vx, RoomLib_Shl(rx, 12));
    owner->position.vz = WrapAdd(owner->position.vz, RoomLib_Shl(rz, 12));
    j->vertical = WrapSub(v, j->gravity);
    Apex(instance, j, v);
    j->speed = WrapAdd(j->speed, j->acceleration);
    if (j->max_speed && j->speed > j->max_speed) j->speed = j->max_speed;
    Face(owner, j);
    RoomLib_LoopAnimation(&j->c, owner);
    if (landed) Finish(instance);
}

void MainC(PmInstance *instance)
{
    RoomJump *j = J(instance);
    FieldActor *owner = instance->owner;
    if (!j->c.started) {
        StartJump(j, owner);
        j->vertical = WrapMul(j->gravity, j->frames - 1) >> 1;
        j->landing = Landing(j, owner, true);
        // A jump of 0 frames has steps of 0: straight up and down.
        j->step_x = div0(WrapSub(j->landing.vx, owner->position.vx), j->frames);
        j->step_z = div0(WrapSub(j->landing.vz, owner->position.vz), j->frames);
    }
    if (!Gate(instance, j, false)) return;
    owner->position.vx = WrapAdd(owner->position.vx, j->step_x);
    owner->position.vy = WrapSub(owner->position.vy, j->vertical);
    owner->position.vz = WrapAdd(owner->position.vz, j->step_z);
    const int32_t before = j->vertical;
    j->vertical = WrapSub(j->vertical, j->gravity);
    if (Apex(instance, j, before)) j->offset[0] = j->offset[1] = j->offset[2] = 0;
    bool landed = false;
    if (j->vertical < 0 && owner->position.vy >= j->landing.vy) {
        owner->position.vy = j->landing.vy;
        landed = true;
    }
    Face(owner, j);
    RoomLib_LoopAnimation(&j->c, owner);
    if (landed) Finish(instance);
}

void ArmB(PmInstance *instance)
{
    if (RoomLib_ArmReached(RoomLib_ControllerOf(instance), instance->owner, 1))
        RoomLib_ControllerOf(instance)->step = MainB;
}

void ArmC(PmInstance *instance)
{
    if (RoomLib_ArmReached(RoomLib_ControllerOf(instance), instance->owner, 0))
        RoomLib_ControllerOf(instance)->step = MainC;
}

void Create(PmInstance *instance, RoomStep step)
{
    RoomJump *j = RoomLib_ClearRecord<RoomJump>(instance);
    instance->arg_b = kPhaseStart;
    j->c.gate = FXGATE_INTERRUPT_A | FXGATE_INTERRUPT_B | FXGATE_ACTING;
    j->c.arm_action = j->c.arm_frame = j->c.loop_frame = -1;
    j->gravity = 0x10000;
    j->frames = 16;
    j->c.step = step;
    if (FieldActor *owner = instance->owner)
        owner->velocity = owner->acceleration = owner->gravity = Vector{};
}

// The commands B and C share; false for a number neither knows.
bool CommonCommand(PmInstance *instance, RoomJump *j, int get, int number, intptr_t x, intptr_t y,
                   intptr_t z, RoomStep fall)
{
    switch (number) {
    case 0:
        RoomLib_BindActor(&j->target_actor, x, y);
        return true;
    case 6:
        j->offset[0] = int32_t(x);
        j->offset[1] = int32_t(y);
        j->offset[2] = int32_t(z);
        return true;
    case 13:
        j->gravity = int32_t(x);
        return true;
    case 16:
        j->apex_hold = uint16_t(x);
        return true;
    case 17:
        j->target = Vector{int32_t(x), RoomLib_TargetY(y), int32_t(z), 0};
        j->target_actor = RoomActorRef{};
        return true;
    case 18:
        if (instance->arg_b == kPhaseApex) {
            j->c.step = fall;
            j->vertical = int32_t(x);
            instance->arg_b = kPhaseFall;
        }
        return true;
    case 19:
        if (get == 0) instance->arg_b = uint8_t(x);
        return true;
    case 21:
        RoomLib_BindActor(&j->second_actor, x, y);
        j->facing_rate = int16_t(z);
        return true;
    case 22:
        j->second.vx = int32_t(x);
        j->second.vz = int32_t(y);
        j->facing_rate = int16_t(z);
        return true;
    case 23:
        j->c.gate = RoomLib_GateFlags(x, y, z);
        return true;
    default:
        return false;
    }
}

// Command 1: the reporting commands.
int Report(PmInstance *instance, int get, int number, intptr_t x)
{
    if (number == 19)
        RoomLib_Answer(get, x, instance->arg_b);
    else if (number == 25)
        RoomLib_KeepWord(&RoomLib_ControllerOf(instance)->report, x, 1);
    return 0;
}

int Update(PmInstance *instance)
{
    if (instance->owner) RoomLib_ControllerOf(instance)->step(instance);
    return 0;
}

} // namespace

int RoomLib_HandlerBNop0(void)
{
    return 0;
}

int RoomLib_InitHandlerB(PmInstance *instance)
{
    Create(instance, MainB);
    return 0;
}

int RoomLib_ConfigureHandlerB(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomJump *j = J(instance);
    if (!RoomLib_Values(get)) return Report(instance, get, number, x);
    if (CommonCommand(instance, j, get, number, x, y, z, FallB)) return 0;
    switch (number) {
    case 2:
        j->acceleration = int32_t(x);
        break;
    case 4:
        j->speed = int32_t(x);
        j->max_speed = int32_t(y);
        break;
    case 10:
        j->c.arm_action = int8_t(x);
        j->c.loops = uint16_t(y);
        j->c.step = ArmB;
        break;
    case 11:
        j->c.arm_frame = int8_t(x);
        j->c.loop_frame = int8_t(y);
        break;
    case 12:
        j->vertical = int32_t(x);
        break;
    case 14:
        j->dir_offset = int16_t(y);
        break;
    default:
        break;
    }
    return 0;
}

int RoomLib_HandlerBNop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerB(PmInstance *instance)
{
    return Update(instance);
}

int RoomLib_ReleaseHandlerB(PmInstance *instance)
{
    Finish(instance);
    return 0;
}

int RoomLib_HandlerBNop6(void)
{
    return 0;
}

int RoomLib_HandlerCNop0(void)
{
    return 0;
}

int RoomLib_InitHandlerC(PmInstance *instance)
{
    Create(instance, MainC);
    return 0;
}

int RoomLib_ConfigureHandlerC(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomJump *j = J(instance);
    if (!RoomLib_Values(get)) return Report(instance, get, number, x);
    if (CommonCommand(instance, j, get, number, x, y, z, FallC)) return 0;
    switch (number) {
    case 10:
        j->c.arm_action = int8_t(x);
        j->c.loops = uint16_t(y);
        if (instance->arg_b == kPhaseStart) j->c.step = ArmC;
        break;
    case 11:
        if (instance->arg_b == kPhaseStart) {
            j->c.arm_frame = int8_t(x);
            j->c.loop_frame = int8_t(y);
        }
        break;
    case 15:
        j->frames = int16_t(x);
        break;
    default:
        break;
    }
    return 0;
}

int RoomLib_HandlerCNop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerC(PmInstance *instance)
{
    return Update(instance);
}

int RoomLib_ReleaseHandlerC(PmInstance *instance)
{
    Finish(instance);
    return 0;
}

int RoomLib_HandlerCNop6(void)
{
    return 0;
}
