// The floor-walker class.
#include "game/rooms/lib/room_floor_walker.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/gameplay/battle/combat_fields.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"

namespace
{

// Holds the owner at a joint of a bound carrier until the carrier's action 7 reaches frame 3, then
// sends it hopping over the floor polygon, turning at the edges. Each update runs the current
// step, Carried or Hop, and then rebuilds the owner's render matrix from the result. Hop tests its
// next point with the two edge helpers, which read the shared floor vertices. A landing sets
// squash_count, which stops Hop from moving while the update counts it down.
struct RoomFloorWalker {
    PmInstance header; // 0
    RoomController c;  // 16
    RoomActorRef carrier;
    int32_t speed;
    // The first fall uses this value as it is, downward when positive; each landing uses its
    // negative, upward.
    int32_t hop_velocity;
    int32_t vertical; // added to y; positive is downward
    int32_t gravity;
    uint16_t heading; // moves towards heading ^ 0x800
    int16_t squash_count;
    int16_t squash_frames;
    // Non-zero when the next edge contact may reflect. It starts at zero and is set by a candidate
    // point inside the polygon.
    uint16_t bounce_armed;
};
static_assert(sizeof(RoomFloorWalker) <= PM_SMALL_SLOT_BYTES, "the walker fits a small slot");

enum { kCarryJoint = 4, kThrowAction = 7, kReleaseFrame = 3 };

RoomFloorWalker *G(PmInstance *instance)
{
    return reinterpret_cast<RoomFloorWalker *>(instance);
}

// Works out the next point without moving the owner, so Hop can test it and try another heading
// first.
void Candidate(const FieldActor *owner, const RoomFloorWalker *g, int32_t *x, int32_t *z)
{
    int32_t rx, rz;
    RoomLib_RotateYaw((g->heading & 0xFFF) ^ 0x800, 0, g->speed >> 12, &rx, &rz);
    *x = WrapAdd(owner->position.vx, RoomLib_Shl(rx, 12));
    *z = WrapAdd(owner->position.vz, RoomLib_Shl(rz, 12));
}

void Hop(PmInstance *instance)
{
    RoomFloorWalker *g = G(instance);
    FieldActor *owner = instance->owner;
    if (!g->c.started) {
        g->c.started = 1;
        owner->velocity.vy = owner->gravity.vy = 0;
        // Drops an interrupt raised during the carry, which would otherwise reverse the first hop
        // below.
        owner->flags &= ~ACTOR_INTERRUPT_A;
        // Carried copied this yaw from the carrier. Travel is half a turn from the heading, so a
        // yaw of 0 moves towards negative z.
        g->heading = uint16_t(owner->rotation.vy);
        g->vertical = g->hop_velocity;
    }
    if (owner->action < 2) return;
    if (owner->flags & ACTOR_INTERRUPT_A) {
        g->heading = uint16_t((g->heading & 0xFFF) ^ 0x800);
        owner->flags &= ~ACTOR_INTERRUPT_A;
    }
    // Placed after the interrupt test, so a reversal during the squash still counts.
    if (g->squash_count) return;
    int32_t x, z;
    int p, i;
    Candidate(owner, g, &x, &z);
    if (!RoomLib_FloorEdgeBlocked(x >> 16, z >> 16, &p, &i)) {
        g->bounce_armed = 1;
    } else if (g->bounce_armed) {
        // In a corner the reflected path can leave through a second edge. The heading is then
        // reflected off that one too and disarmed, so a further blocked point turns towards the
        // player instead of reflecting again.
        g->heading = RoomLib_ReflectOffEdge(g->heading, p, i);
        Candidate(owner, g, &x, &z);
        if (RoomLib_FloorEdgeBlocked(x >> 16, z >> 16, &p, &i)) {
            g->heading = RoomLib_ReflectOffEdge(g->heading, p, i);
            g->bounce_armed = 0;
        } else {
            g->bounce_armed = 1;
        }
    } else if (g_PlayerEntity) {
        // Stored half a turn away from the player because travel reverses it. x and z are already
        // computed, so the new heading takes effect on the next move.
        g->heading = uint16_t(
            (FieldFx_VecToAngle(&owner->position, &g_PlayerEntity->position) & 0xFFF) ^ 0x800);
    }
    owner->position.vx = x;
    owner->position.vz = z;
    owner->position.vy = WrapAdd(owner->position.vy, g->vertical);
    // Smaller y is higher. With floor 0, hop velocity 0x40000 and gravity 0x10000, a bounce rises
    // 10 units and lands on its ninth moving update.
    if (g_RoomFloorY > (owner->position.vy >> 16)) {
        g->vertical = WrapAdd(g->vertical, g->gravity);
    } else {
        owner->position.vy = RoomLib_Shl(g_RoomFloorY, 16);
        g->vertical = WrapSub(0, g->hop_velocity);
        g->squash_count = g->squash_frames;
    }
}

void Carried(PmInstance *instance)
{
    RoomFloorWalker *g = G(instance);
    FieldActor *owner = instance->owner, *carrier = RoomLib_BoundActor(&g->carrier);
    // Also taken when command 0 has bound no carrier before the first update.
    if (!carrier) {
        RoomLib_Stop(instance); // the carrier is gone
        return;
    }
    int32_t at[3];
    RoomLib_JointPoint(carrier, kCarryJoint, at);
    owner->position = Vector{RoomLib_Shl(at[0], 16), RoomLib_Shl(at[1], 16), RoomLib_Shl(at[2], 16),
                             owner->position.pad};
    owner->rotation = carrier->rotation;
    // Tests for crossing the frame, not for equality, so an animation that steps from 2 to 4 still
    // releases. Hop first runs on the next update.
    if (carrier->action == kThrowAction && (carrier->frame >> 16) >= kReleaseFrame &&
        (carrier->previous_frame >> 16) < kReleaseFrame)
        g->c.step = Hop;
    // The instance goes on only while the carrier has a combat record whose field 44 is above 0,
    // on the releasing update too. Otherwise it stops, after zeroing the owner's three fields if
    // there is a record.
    if (carrier->combat_record) {
        if (Battle_GetEnemyContextField(carrier, 44) > 0) return;
        Entity_WriteFieldByCmd(owner, 45, 0);
        Entity_WriteFieldByCmd(owner, 44, 0);
        Entity_WriteFieldByCmd(owner, 95, 0);
    }
    RoomLib_Stop(instance);
}

} // namespace

// The first polygon edge (previous vertex p, vertex i) the point lies
// outside of; false when it is inside (or there is no polygon).
bool RoomLib_FloorEdgeBlocked(int32_t x, int32_t z, int *p_out, int *i_out)
{
    const int32_t *v = g_FloorPolygonVertices;
    const int n = v ? g_FloorPolygonVertexCount : 0;
    for (int i = 0; i < n; ++i) {
        const int p = i == 0 ? n - 1 : i - 1;
        const int32_t vix = v[2 * i] >> 16, viz = v[2 * i + 1] >> 16;
        const int32_t vpx = v[2 * p] >> 16, vpz = v[2 * p + 1] >> 16;
        // The sign depends on the winding, and passing all edges means inside only for a convex
        // polygon. With p at (0, 0) and i at (10, 0), point (5, -5) gives 50 and is inside, (5, 5)
        // gives -50 and is outside; 0, on the edge, counts as inside.
        const int32_t cross =
            WrapSub(WrapAdd(WrapAdd(WrapMul(x, viz), WrapMul(vix, vpz)), WrapMul(vpx, z)),
                    WrapAdd(WrapAdd(WrapMul(x, vpz), WrapMul(vix, z)), WrapMul(vpx, viz)));
        if (cross < 0) {
            *p_out = p;
            *i_out = i;
            return true;
        }
    }
    return false;
}

// The heading mirrored about edge (p, i).
uint16_t RoomLib_ReflectOffEdge(uint16_t heading, int p, int i)
{
    const int32_t *v = g_FloorPolygonVertices;
    // Taking x before z gives the same yaw scale as RoomLib_RotateYaw. An edge along x is 0x400,
    // so heading 0x200 becomes 0x600. The half-turn offset of the heading survives the mirroring.
    const int edge =
        ratan2((v[2 * i] >> 16) - (v[2 * p] >> 16), (v[2 * i + 1] >> 16) - (v[2 * p + 1] >> 16));
    return uint16_t((2 * edge - heading) & 0xFFF);
}

const PmClass g_RoomFloorWalkerHandlers = {
    RoomLib_HandlerGNop0, RoomLib_InitHandlerG,   RoomLib_ConfigureHandlerG,
    RoomLib_HandlerGNop3, RoomLib_UpdateHandlerG, RoomLib_ReleaseHandlerG,
    RoomLib_HandlerGNop6,
};

int RoomLib_HandlerGNop0(void)
{
    return 0;
}

int RoomLib_InitHandlerG(PmInstance *instance)
{
    RoomFloorWalker *g = RoomLib_ClearRecord<RoomFloorWalker>(instance);
    g->c.arm_action = g->c.arm_frame = g->c.loop_frame = -1;
    g->c.gate = 3;
    g->c.step = Carried;
    if (FieldActor *owner = instance->owner) {
        owner->flags |= ACTOR_AIRBORNE;
        RoomLib_Hold(owner);
    }
    return 0;
}

int RoomLib_ConfigureHandlerG(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomFloorWalker *g = G(instance);
    if (!RoomLib_Values(get)) {
        if (number == 25) RoomLib_KeepWord(&g->c.report, x, 1);
        return 0;
    }
    if (number == 0) {
        // A failed bind requests the stop at once, since Carried cannot place the owner without a
        // carrier.
        if (!RoomLib_BindActor(&g->carrier, int32_t(x), int32_t(y))) RoomLib_Stop(instance);
    } else if (number == 4) {
        g->speed = int32_t(x);
    } else if (number == 12) {
        g->hop_velocity = int32_t(x);
        g->gravity = int32_t(y);
        g->squash_frames = int16_t(z);
    }
    return 0;
}

int RoomLib_HandlerGNop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerG(PmInstance *instance)
{
    RoomFloorWalker *g = G(instance);
    FieldActor *owner = instance->owner;
    if (!owner) return 0;
    // The step runs first so that the matrix shows this update's position and rotation.
    g->c.step(instance);
    Matrix &m = owner->render.matrix;
    m.t[0] = owner->position.vx >> 16;
    m.t[1] = owner->position.vy >> 16;
    m.t[2] = owner->position.vz >> 16;
    RotMatrixYXZ(&owner->rotation, &m);
    const Vector scale = {owner->scale, owner->scale, owner->scale, 0};
    ScaleMatrix(&m, &scale);
    if (g->squash_count) {
        // Follows half a sine wave. With 8 frames, count 8 gives no squash and count 4 gives the
        // peak, o = 4096: x and z scale to 6144 and y to 2048, where 4096 is full size.
        const int o =
            rsin(div0((g->squash_frames - g->squash_count) << 11, g->squash_frames) & 0xFFF);
        const Vector squash = {4096 + (o >> 1), 4096 - (o >> 1), 4096 + (o >> 1), 0};
        ScaleMatrix(&m, &squash);
        // The landing update already counts one down, so 8 squash frames hold Hop still for 7
        // further updates.
        --g->squash_count;
    }
    return 0;
}

int RoomLib_ReleaseHandlerG(PmInstance *instance)
{
    RoomLib_Stop(instance);
    return 0;
}

int RoomLib_HandlerGNop6(void)
{
    return 0;
}
