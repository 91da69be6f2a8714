// Script opcodes of actor motion: the current actor's motion vectors,
// walking to a point, to another actor or by an offset over several frames,
// turning toward a point, an actor or an angle, launches, polar offsets,
// angle queries and the room's floor and wall polygons.
#include "game/runtime/int_math.h"
#include "game/runtime/view_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "lumo/libgte.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstdlib>

namespace
{

// Runs motion commands, mostly on g_CurrentEntity: handlers read operands through the pointers in
// op and write results back the same way. Returning 1 lets the script go on, while Script_Retry
// asks for another call. Walks and gradual turns span several calls: the first stores the target
// and step in the script node's scratch words and sets SCRIPT_NODE_BUSY, later calls work from
// those words, and Finish clears the bit. The walks share StepToward, which sets a velocity and
// writes the position only on arrival, so the actor must be advanced elsewhere between calls.
enum { TURN = 4096, HALF_TURN = 2048, ANGLE_MASK = 4095 };

// The payload of hook 22 from a walking opcode: the step length a mod may
// change (the animation advance passes the frame step in the last word).
struct ActorStepPayload {
    FieldActor *actor;
    // Points at the local length in StepToward, so a value written by the hook is the one the
    // velocity is computed from.
    int32_t *value;
    // Null when the payload comes from a walk, so a hook must test it before use.
    int32_t *step;
};

int32_t S(const uint32_t *p)
{
    return int32_t(*p);
}

// Subtracts as unsigned words so that coordinates far apart wrap around instead of overflowing a
// signed int, which would be undefined. Add works the same way.
int32_t Sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

int32_t Add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

FieldActor *Self(void)
{
    return g_CurrentEntity;
}

ScriptNode *Node(void)
{
    return g_ScriptNodePool;
}

// A clear busy bit means the running opcode has not stored its target yet, so the scratch words
// still hold leftovers.
bool FirstPass(void)
{
    return (Node()->flags & SCRIPT_NODE_BUSY) == 0;
}

// Ends an opcode that set the busy bit. If the bit stayed set, the next multi-frame opcode on this
// node would skip its first pass and read these scratch words as its own.
int32_t Finish(void)
{
    Node()->flags &= uint16_t(~SCRIPT_NODE_BUSY);
    return 1;
}

FieldActor *Other(const uint32_t *type, const uint32_t *sub)
{
    // The operands are unsigned here, so a negative script value appears as a huge number and is
    // turned away by the same test.
    if (*type > 255 || *sub > 255) return nullptr;
    return Entity_FindOther(int(*type), int(*sub));
}

// The vector named by the selector of opcodes 11, 12 and 94; null for
// rotation (three 16-bit angles) and unknown selectors.
Vector *SelectedVector(FieldActor *a, uint32_t which)
{
    switch (which) {
    case 0:
        return &a->position;
    case 1:
        return &a->previous_position;
    case 2:
        return &a->velocity;
    case 3:
        return &a->acceleration;
    case 4:
        return &a->gravity;
    case 6:
        return &a->displacement;
    default:
        return nullptr;
    }
}

// Widens the 16-bit angles with their sign, so -1 reads back as 0xFFFFFFFF. An unknown selector
// leaves x, y and z as they were.
void ReadVector(FieldActor *a, uint32_t which, uint32_t *x, uint32_t *y, uint32_t *z)
{
    if (which == 5) {
        *x = uint32_t(int32_t(a->rotation.vx));
        *y = uint32_t(int32_t(a->rotation.vy));
        *z = uint32_t(int32_t(a->rotation.vz));
        return;
    }
    if (const Vector *v = SelectedVector(a, which)) {
        *x = uint32_t(v->vx);
        *y = uint32_t(v->vy);
        *z = uint32_t(v->vz);
    }
}

// Sine and cosine of a 12-bit angle as 16.16 values.
int32_t Sin16(int32_t angle)
{
    // rsin gives 4096 for 1.0, and 4096 * 16 = 65536 is 1.0 in 16.16.
    return rsin(angle) * 16;
}

int32_t Cos16(int32_t angle)
{
    return rcos(angle) * 16;
}

// Speed factor x (scale x 16); the player's factor counts five times.
int32_t StepLength(const FieldActor *a)
{
    int32_t speed = a->speed;
    if (a->type == 0) speed = Math_FixedMul(speed, 5 << 16);
    // A scale of 4096 becomes 65536, or 1.0, and leaves the speed unchanged; 2048 halves it.
    return Math_FixedMul(speed, int32_t(a->scale) * 16);
}

// Turns toward target by at most step along the shorter way round; at
// exactly half a turn it goes down from below and up from above.
int32_t TurnStep(int32_t current, int32_t target, int32_t step)
{
    // The mask gives the upward distance across the wrap: from 4000 to 100 it is -3900 & 4095 =
    // 196, so a step of 64 goes up to 4064 rather than down through 3900 units. The result can
    // leave 0..4095, so callers mask it before storing.
    const int32_t d = (target - current) & ANGLE_MASK;
    if (d == 0) return target;
    bool up = d < HALF_TURN;
    if (d == HALF_TURN) up = current > target;
    const int32_t remaining = up ? d : TURN - d;
    if (remaining <= step) return target;
    return up ? current + step : current - step;
}

int32_t Heading(const FieldActor *a, int32_t x, int32_t z)
{
    // Gives the yaw whose (-sin, -cos) direction points at (x, z). For a target straight along
    // negative z, ratan2 returns 1024 and the heading is 0; StepToward then moves by -cos(0) on z,
    // toward the target.
    return (1024 - ratan2(Sub(a->position.vz, z), Sub(a->position.vx, x))) & ANGLE_MASK;
}

// Steps 3 to 5 of a walk toward (x, z) in `direction`: the velocity for
// this frame, or arrival. 1 on arrival (the actor put on the target).
bool StepToward(FieldActor *a, int32_t x, int32_t z, int32_t direction)
{
    int32_t length = StepLength(a);
    ActorStepPayload payload = {a, &length, nullptr};
    // The hook has to run before the velocity is computed, or its change to length would have no
    // effect on this frame.
    vq_hook_dispatch(VQ_HOOK_ACTOR_STEP, &payload);
    a->velocity.vx = Math_FixedMul(length, -Sin16(direction));
    a->velocity.vz = Math_FixedMul(length, -Cos16(direction));
    // Arrival is judged in whole units and in 64 bits, since two squares of 32768 already add up
    // to 2^31. A step of (3, 4) against a remainder of (3, 4) compares 25 with 25 and counts as
    // arrived.
    const int64_t sx = a->velocity.vx >> 16, sz = a->velocity.vz >> 16;
    const int64_t rx = Sub(x, a->position.vx) >> 16, rz = Sub(z, a->position.vz) >> 16;
    if (sx * sx + sz * sz < rx * rx + rz * rz) return false;
    // Puts the actor exactly on the target so that it does not overshoot, then stops the
    // horizontal motion. The y values are left alone.
    a->position.vx = x;
    a->position.vz = z;
    a->velocity.vx = 0;
    a->velocity.vz = 0;
    return true;
}

// One pass of the walks of opcodes 68, 97 and 54: turn by step (0: keep
// the yaw and walk along the heading), then step or arrive.
int32_t WalkPass(FieldActor *a, int32_t x, int32_t z, int32_t step, int count)
{
    // The heading is worked out again on each pass from the current position, so a walk corrects
    // itself if the actor was pushed aside.
    const int32_t h = Heading(a, x, z);
    int32_t direction = h;
    if (step != 0) {
        a->rotation.vy = int16_t(TurnStep(a->rotation.vy, h, step) & ANGLE_MASK);
        // With a turn step the actor walks where it faces, not straight at the target, so its path
        // curves until the yaw has caught up with the heading.
        direction = a->rotation.vy;
    }
    if (!StepToward(a, x, z, direction)) return Script_Retry(count);
    return Finish();
}

void KeepTarget(int32_t x, int32_t z, int32_t step)
{
    ScriptNode *n = Node();
    n->scratch_a = uint32_t(x);
    // Other opcodes keep an actor pointer in scratch_b, so the raw word is cleared before the
    // smaller value goes in.
    n->scratch_b.raw = 0;
    n->scratch_b.value = uint32_t(z);
    n->scratch_c = step;
    n->flags |= SCRIPT_NODE_BUSY;
}

// First pass of the walks to a point (68, 219): false, with the scratch
// words untouched, when the actor already stands on the target.
bool BeginPointWalk(const FieldActor *a, uint32_t **op)
{
    // Compares the full 16.16 words. On false the busy bit was never set, so the caller returns 1
    // directly instead of going through Finish.
    if (a->position.vx == S(op[0]) && a->position.vz == S(op[1])) return false;
    KeepTarget(S(op[0]), S(op[1]), S(op[2]));
    return true;
}

int32_t KeptX(void)
{
    return int32_t(Node()->scratch_a);
}

int32_t KeptZ(void)
{
    return int32_t(Node()->scratch_b.value);
}

// Relative angle of (x, z) from the actor's yaw, 0..4095.
int32_t RelativeAngle(const FieldActor *a, int32_t x, int32_t z)
{
    const int32_t g = ratan2(Sub(a->position.vz, z) >> 16, Sub(a->position.vx, x) >> 16);
    // Choosing 1024 or 5120 keeps the heading from going negative before the yaw is taken off.
    // With g = 0 and a yaw of 1500 the result is 1024 - 1500 = -476, and one added turn makes it
    // 3620.
    int32_t r = (g < 1024 ? 1024 : 5120) - g - a->rotation.vy;
    if (r < 0) r += TURN;
    return r;
}

int32_t PointInQuad(uint32_t **op, int32_t px, int32_t pz)
{
    // The first eight operands are four corners as x, z pairs. They are compared with px and pz
    // unshifted, so both must use the same scale.
    int32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = S(op[i]);
    return Geo_PointInPoly(px, pz, v, 4);
}

// A vertex list stored in the script at t: n pairs of s32 {x, z}, all of
// them inside the script block (else a fatal script error).
const int32_t *ScriptVertices(int32_t t, int64_t n)
{
    const uint8_t *at = Script_Target(t);
    const uint64_t from = uint64_t(at - g_ScriptBlockBase);
    // The count is 64 bits wide so that 8 * n cannot overflow for a 32-bit operand. A count of
    // zero or less skips the check, so the pointer must not be read in that case.
    if (n > 0 && from + 8 * uint64_t(n) > g_ScriptBlockBytes)
        Script_FailOutsideBlock(Self(), 2 * int64_t(t) + 8 * n);
    return reinterpret_cast<const int32_t *>(at);
}

// One pass of the turns of opcodes 184 and 75.
int32_t TurnPass(FieldActor *a, int32_t x, int32_t z, int32_t step, int count)
{
    const int32_t h = Heading(a, x, z);
    // Finishes without writing when the yaw already matches. Otherwise, from 1000 toward 1100 by
    // 64, one pass reaches 1064 and retries; the next has 36 left, lands on 1100 and finishes in
    // that same call.
    if (a->rotation.vy == h) return Finish();
    a->rotation.vy = int16_t(TurnStep(a->rotation.vy, h, step) & ANGLE_MASK);
    if (a->rotation.vy != h) return Script_Retry(count);
    return Finish();
}

} // namespace

int32_t Script_SetEntityVec3(uint32_t **op, int)
{
    FieldActor *a = Self();
    const uint32_t which = *op[0];
    if (which == 5) {
        // Only the low 16 bits of each operand are kept for rotation, and they are not masked to
        // one turn.
        a->rotation.vx = int16_t(*op[1]);
        a->rotation.vy = int16_t(*op[2]);
        a->rotation.vz = int16_t(*op[3]);
        return 1;
    }
    Vector *v = SelectedVector(a, which);
    if (!v) return 1;
    v->vx = S(op[1]);
    v->vy = S(op[2]);
    v->vz = S(op[3]);
    if (which == 0) {
        // The floor search comes before the copy, so previous_position matches the position as the
        // search leaves it and the jump does not look like movement. For type 0 the view is marked
        // dirty as well.
        Entity_FindFloor(a);
        a->previous_position = a->position;
        if (a->type == 0) g_GameAreas.g_GeomScroll->flags |= VIEW_DIRTY;
    }
    return 1;
}

int32_t Script_GetEntityVec3(uint32_t **op, int)
{
    ReadVector(Self(), *op[0], op[1], op[2], op[3]);
    return 1;
}

int32_t Script_PlayerPointInPoly(uint32_t **op, int)
{
    *op[8] = uint32_t(PointInQuad(op, Self()->position.vx, Self()->position.vz));
    return 1;
}

int32_t Entity_YieldWhileMoving(uint32_t **, int count)
{
    // Waits on the flag that Entity_ComputeVelocityToTarget and Script_EnableEntityGravity set,
    // until something clears it.
    if (Self()->flags & ACTOR_AIRBORNE) return Script_Retry(count);
    return 1;
}

int32_t Entity_ComputeVelocityToTarget(uint32_t **op, int)
{
    FieldActor *a = Self();
    a->flags |= ACTOR_AIRBORNE;
    // Turns a whole-number duration into 16.16, so 10 becomes 0xA0000 and matches the scale of the
    // coordinates it divides.
    const int32_t e = int32_t(*op[3] << 16);
    a->velocity.vx = Math_FixedDivide(Sub(a->position.vx, S(op[0])), e);
    a->velocity.vz = Math_FixedDivide(Sub(a->position.vz, S(op[2])), e);
    // The gravity share is half of (duration + 1) times gravity: for 10 frames 5.5 times
    // gravity.vy, the mean of a pull that grows from 1 to 10 times over the flight.
    a->velocity.vy = Add(Math_FixedMul(Add(e, 0x10000), a->gravity.vy) >> 1,
                         Math_FixedDivide(Sub(a->position.vy, S(op[1])), e));
    return 1;
}

int32_t Script_SetEntityMoveSpeed(uint32_t **op, int)
{
    FieldActor *a = Self();
    // The operand is 16.16 and the stored scale has 12 fraction bits: 0x10000 becomes 4096, which
    // StepLength multiplies by 16 again.
    const uint32_t v = *op[0] >> 4;
    a->scale = uint16_t(v);
    // For type 0 the view height follows the scale: 4096 gives 384 and 2048 gives 192. The product
    // is 64-bit because v can have 28 bits.
    if (a->type == 0) g_GameAreas.g_GeomScroll->target_height = uint16_t(uint64_t(v) * 384 / 4096);
    return 1;
}

int32_t Script_MoveTowardPoint(uint32_t **op, int count)
{
    FieldActor *a = Self();
    if (FirstPass() && !BeginPointWalk(a, op)) return 1;
    return WalkPass(a, KeptX(), KeptZ(), Node()->scratch_c, count);
}

int32_t Render_CameraTrackRelativeOffset(uint32_t **op, int count)
{
    FieldActor *a = Self();
    // The offset is added to the position once, on the first pass. Adding it again later would
    // push the target ahead of the walking actor.
    if (FirstPass())
        KeepTarget(Add(a->position.vx, S(op[0])), Add(a->position.vz, S(op[1])), S(op[2]));
    return WalkPass(a, KeptX(), KeptZ(), Node()->scratch_c, count);
}

int32_t Render_CameraTrackEntityZoom(uint32_t **op, int count)
{
    FieldActor *a = Self();
    ScriptNode *n = Node();
    if (FirstPass()) {
        FieldActor *other = Other(op[0], op[1]);
        if (!other) return 1;
        n->scratch_b.actor = other;
        n->scratch_c = S(op[2]);
        // The serial is kept with the pointer because the record may later belong to a different
        // actor; a mismatch on a later pass ends the walk.
        n->scratch_d = other->serial;
        n->flags |= SCRIPT_NODE_BUSY;
    }
    const FieldActor *other = n->scratch_b.actor;
    if ((other->flags & ACTOR_DEAD) || other->serial != uint16_t(n->scratch_d)) return Finish();
    if (a->position.vx == other->position.vx && a->position.vz == other->position.vz)
        return Finish();
    // The other actor's position is read anew on each pass, so the walk follows it while it moves.
    return WalkPass(a, other->position.vx, other->position.vz, n->scratch_c, count);
}

int32_t Script_GetAngleToEntity(uint32_t **op, int)
{
    const FieldActor *other = Other(op[0], op[1]);
    *op[2] = other ? uint32_t(RelativeAngle(Self(), other->position.vx, other->position.vz))
                   : uint32_t(-1);
    return 1;
}

int32_t Script_GetAngleToPoint(uint32_t **op, int)
{
    *op[2] = uint32_t(RelativeAngle(Self(), S(op[0]), S(op[1])));
    return 1;
}

int32_t Script_TurnTowardPointStep(uint32_t **op, int count)
{
    FieldActor *a = Self();
    if (FirstPass()) KeepTarget(S(op[0]), S(op[1]), S(op[2]));
    const int32_t x = KeptX(), z = KeptZ();
    // With no whole unit between actor and point on either axis there is no useful heading, so the
    // yaw stays as it is.
    if ((Sub(a->position.vx, x) >> 16) == 0 && (Sub(a->position.vz, z) >> 16) == 0) return Finish();
    return TurnPass(a, x, z, Node()->scratch_c, count);
}

int32_t Render_CameraSnapToEntity(uint32_t **op, int count)
{
    ScriptNode *n = Node();
    if (FirstPass()) {
        FieldActor *other = Other(op[0], op[1]);
        if (!other) return 1;
        n->scratch_b.actor = other;
        n->scratch_c = S(op[2]);
        n->flags |= SCRIPT_NODE_BUSY;
    }
    const FieldActor *other = n->scratch_b.actor;
    if (other->flags & ACTOR_DEAD) return Finish();
    // Aims at where the other actor is now, so the turn tracks a moving target and ends once the
    // yaw equals the current heading.
    return TurnPass(Self(), other->position.vx, other->position.vz, n->scratch_c, count);
}

int32_t Render_CameraStepAngleFade(uint32_t **op, int count)
{
    FieldActor *a = Self();
    ScriptNode *n = Node();
    if (FirstPass()) {
        const int32_t target = S(op[0]) & ANGLE_MASK;
        const int32_t yaw = a->rotation.vy & ANGLE_MASK;
        if (yaw == target) return 1;
        const int32_t step = S(op[1]);
        // The direction is chosen once and kept as the sign of the stored step. At exactly half a
        // turn a target above the yaw is reached going up, the reverse of TurnStep.
        const bool up =
            (target > yaw && target - yaw < 2049) || (target < yaw && yaw - target >= 2049);
        n->scratch_a = uint32_t(up ? step : -step);
        n->scratch_c = target;
        n->flags |= SCRIPT_NODE_BUSY;
    }
    const int32_t step = int32_t(n->scratch_a), target = n->scratch_c;
    const int32_t yaw = a->rotation.vy & ANGLE_MASK;
    // The distance still to go in the step's direction, across the wrap.
    const int32_t left = step >= 0 ? (target - yaw) & ANGLE_MASK : (yaw - target) & ANGLE_MASK;
    // From 4000 to 100 by 64 the yaw goes 4064, 32, 96; then 4 units are left and it lands on 100.
    // Measuring along the step's own direction also lets a negative step take the long way round.
    // The 64-bit abs covers the lowest 32-bit value.
    if (step != 0 && std::abs(int64_t(step)) >= left) {
        a->rotation.vy = int16_t(target);
        return Finish();
    }
    a->rotation.vy = int16_t((yaw + step) & ANGLE_MASK);
    return Script_Retry(count);
}

int32_t Entity_GetDistanceComponents(uint32_t **op, int)
{
    const FieldActor *a = Self();
    const FieldActor *o = Other(op[0], op[1]);
    if (!o) {
        *op[2] = uint32_t(-1);
        return 1;
    }
    // Adds up the distances along the axes instead of taking a straight line: offsets of 3, 4 and
    // 0 units give 7.0, stored as 0x70000. The 64-bit differences cannot overflow, but the result
    // keeps just the low 32 bits.
    const int64_t d = std::llabs(int64_t(a->position.vx) - o->position.vx) +
                      std::llabs(int64_t(a->position.vy) - o->position.vy) +
                      std::llabs(int64_t(a->position.vz) - o->position.vz);
    *op[2] = uint32_t(d);
    return 1;
}

int32_t Script_SetCurrentEntityField20(uint32_t **op, int)
{
    Self()->speed = S(op[0]);
    return 1;
}

int32_t Entity_GetPositionByType(uint32_t **op, int)
{
    FieldActor *o = Other(op[1], op[2]);
    if (!o) {
        *op[6] = uint32_t(-1);
        return 1;
    }
    *op[6] = 1;
    // The found mark is written first, so an unknown selector still reports 1 while the three
    // output words keep their old values.
    ReadVector(o, *op[0], op[3], op[4], op[5]);
    return 1;
}

int32_t Entity_ClearMotionVectors(uint32_t **, int)
{
    FieldActor *a = Self();
    a->velocity = {};
    a->acceleration = {};
    return 1;
}

int32_t Entity_ComputeVelocity(uint32_t **, int)
{
    FieldActor *a = Self();
    const int32_t length = StepLength(a);
    // Sets the same velocity as a walk along the current yaw, but without a target, an arrival
    // test or a call to the step hook.
    a->velocity.vx = Math_FixedMul(length, -Sin16(a->rotation.vy));
    a->velocity.vz = Math_FixedMul(length, -Cos16(a->rotation.vy));
    return 1;
}

int32_t Script_PointInPoly(uint32_t **op, int)
{
    *op[10] = uint32_t(PointInQuad(op, S(op[8]), S(op[9])));
    return 1;
}

// Flag 0x80 of a floor triangle lives in its first byte; the bound mesh is
// the room pack's own buffer, so scripts may change it.
int32_t SetTriangleFlag(uint32_t n, bool on)
{
    const uint8_t *t = Geo_Triangle(n);
    // A number without a triangle changes nothing, and the script goes on.
    if (!t) return 1;
    uint8_t *first = const_cast<uint8_t *>(t);
    *first = on ? uint8_t(*first | 0x80) : uint8_t(*first & ~0x80);
    return 1;
}

int32_t Script_SetObjEntryFlag80(uint32_t **op, int)
{
    return SetTriangleFlag(*op[0], true);
}

int32_t Script_ClearObjEntryFlag80(uint32_t **op, int)
{
    return SetTriangleFlag(*op[0], false);
}

int32_t Entity_ResolveCurrentPosition(uint32_t **op, int)
{
    Entity_ResolvePosition(Self(), uint16_t(*op[0]));
    return 1;
}

// Gives the point at distance d along the yaw, with the signs the walks use: at yaw 0 it lies d
// below the actor on z. The actor itself does not move.
int32_t Entity_PolarToPosition2(uint32_t **op, int)
{
    const FieldActor *a = Self();
    const int32_t d = S(op[0]);
    *op[1] = uint32_t(Add(a->position.vx, Math_FixedMul(d, -Sin16(a->rotation.vy))));
    *op[2] = uint32_t(Add(a->position.vz, Math_FixedMul(d, -Cos16(a->rotation.vy))));
    return 1;
}

int32_t Script_RotateEntityAngle(uint32_t **op, int)
{
    FieldActor *a = Self();
    // Adds in 16 bits, then corrects by at most one turn: 4000 + 200 = 4200 becomes 104, and -100
    // becomes 3996.
    int32_t yaw = int16_t(uint16_t(a->rotation.vy) + uint16_t(*op[0]));
    if (yaw > TURN)
        yaw -= TURN;
    else if (yaw < 0)
        yaw += TURN;
    a->rotation.vy = int16_t(yaw);
    return 1;
}

int32_t Script_SnapPosToSpawnPos(uint32_t **, int)
{
    FieldActor *a = Self();
    const int16_t *c = a->render.top_point;
    // The point is in whole units, so each part moves up 16 bits: 5 becomes 0x50000. Shifting as
    // unsigned keeps negative values well defined, and pad is carried over.
    a->position = {int32_t(uint32_t(int32_t(c[0])) << 16), int32_t(uint32_t(int32_t(c[1])) << 16),
                   int32_t(uint32_t(int32_t(c[2])) << 16), a->position.pad};
    return 1;
}

int32_t Render_CameraTrackEntityAngle(uint32_t **op, int count)
{
    FieldActor *a = Self();
    if (FirstPass()) {
        if (!BeginPointWalk(a, op)) return 1;
        // Lifts a negative yaw by one turn, since the code below compares yaw and heading as plain
        // numbers without masking.
        if (a->rotation.vy < 0) a->rotation.vy = int16_t(a->rotation.vy + TURN);
    }
    const int32_t x = KeptX(), z = KeptZ(), step = Node()->scratch_c;
    const int32_t h = Heading(a, x, z);
    int32_t v = a->rotation.vy;
    const int32_t d = h - v;
    if (d > 0) {
        // A gap of more than half a turn is closed the other way: from 100 toward 4000 by 64 the
        // yaw goes to 36, then 4068, then 4004. A gap no larger than the step leaves the yaw
        // unchanged.
        if (step < d) v += d <= HALF_TURN ? step : -step;
    } else if (step < v - h) {
        v += v - h <= HALF_TURN ? -step : step;
    }
    a->rotation.vy = int16_t(v & ANGLE_MASK);
    // Passes the heading instead of the yaw, so this walk runs straight at the target while the
    // body is still turning.
    if (!StepToward(a, x, z, h)) return Script_Retry(count);
    return Finish();
}

int32_t Entity_PolarToPosition(uint32_t **op, int)
{
    const FieldActor *a = Self();
    const int32_t d = S(op[0]);
    // 5120 is a turn and a quarter, which swaps the roles of sine and cosine. Angle 0 gives 5120,
    // equal to 1024, so the point lies d below the actor on z, as with yaw 0 in
    // Entity_PolarToPosition2.
    const int32_t b = int16_t(uint16_t(5120 - S(op[1])));
    *op[2] = uint32_t(Add(a->position.vx, Math_FixedMul(d, -Cos16(b))));
    *op[3] = uint32_t(Add(a->position.vz, Math_FixedMul(d, -Sin16(b))));
    return 1;
}

int32_t Script_EnableEntityGravity(uint32_t **, int)
{
    Self()->flags |= ACTOR_AIRBORNE;
    return 1;
}

int32_t Script_DisableEntityGravity(uint32_t **, int)
{
    // Also releases a script waiting in Entity_YieldWhileMoving.
    Self()->flags &= ~ACTOR_AIRBORNE;
    return 1;
}

int32_t Entity_CallAction(uint32_t **op, int)
{
    // The count is cut to 16 bits and so cannot be negative when ScriptVertices checks the list.
    const int n = int(uint16_t(*op[2]));
    *op[4] = uint32_t(Geo_PointInPoly(S(op[0]), S(op[1]), ScriptVertices(S(op[3]), n), n));
    return 1;
}

int32_t Script_SetInventorySlotPointer(uint32_t **op, int)
{
    const int32_t n = S(op[1]);
    const int32_t *vertices = ScriptVertices(S(op[0]), n);
    // Pointer and count change together, and a count of zero or less clears both. The pointer
    // leads into the script block itself, so it is good only as long as that block stays in place.
    g_FloorPolygonVertices = n > 0 ? vertices : nullptr;
    g_FloorPolygonVertexCount = n > 0 ? n : 0;
    return 1;
}

int32_t Script_SetAnimSlotPointer(uint32_t **op, int)
{
    const int32_t n = S(op[1]);
    // Here the count is handed on as given, even when it is zero or negative.
    Entity_SetBoundaryPolygon(ScriptVertices(S(op[0]), n), n);
    return 1;
}
