// Pieces the attack programs of the later rooms share.
#include "game/rooms/tasks/room_attack_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/gameplay/inventory/rng.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"

namespace attackfx
{

// Small stateless helpers for attack programs: random draws, owner animation and record access,
// positions and turning, a floor-plane quad test, pulse curves and sprite set-up. Helpers that
// take an actor accept null and then do nothing or return a zero value. The random helpers consume
// the shared inventory generator, so adding or reordering draws changes the values that later
// callers get.
int R8(void)
{
    return Inv_ScrambleGrid() & 0xFF;
}

int R16(void)
{
    // Drawn in its own statement because the operands of | have no fixed evaluation order.
    const int hi = R8();
    return (hi << 8) | R8();
}

SVector RandomOffset(int length)
{
    const int x = R8() * 16;
    const SVector angles = {int16_t(x), int16_t(R8() * 16), 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const SVector v = {0, 0, int16_t(length), 0};
    SVector out;
    ApplyMatrixSV(&m, &v, &out);
    return out;
}

int Frame(const FieldActor *a)
{
    return a ? int(uint16_t(uint32_t(a->frame) >> 16)) : 0;
}

bool Crossing(const FieldActor *a, int k)
{
    // With k = 5, a step from 4.5 to 5.25 passes, and the next update fails because the previous
    // frame is already past 5. A jump from 4 to 6 passes as well.
    return a && Frame(a) > k - 1 && a->previous_frame < k * 65536;
}

void RepeatFrom(FieldActor *a, int k)
{
    if (a) a->frame = k * 65536;
}

void FinishStatus(FieldActor *a)
{
    FieldFxRecord r;
    // The record can be read and still have no trigger byte, hence the second test.
    if (FieldFx_ReadRecord(a, &r) && r.trigger) *r.trigger = 4;
}

void AttackMark(FieldActor *a)
{
    FieldFxRecord r;
    if (FieldFx_ReadRecord(a, &r)) *r.flags |= ENEMY_HOLD;
}

bool PlayerActing(void)
{
    return g_PlayerEntity && g_PlayerEntity->action > 3;
}

SVector WorldPosition(const FieldActor *a)
{
    if (!a) return {};
    const Matrix &m = a->render.matrix;
    return {int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]), 0};
}

SVector Joint(const FieldActor *a, int joint)
{
    if (!a) return {};
    const Matrix m = FieldFx_JointMatrix(a, joint);
    return {int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]), 0};
}

int Bearing(const FieldActor *owner)
{
    if (!owner || !g_PlayerEntity) return 0;
    return FieldFx_VecToAngle(&g_PlayerEntity->position, &owner->position);
}

void Turn(FieldActor *owner, int target, int rate)
{
    if (owner) owner->rotation.vy = int16_t(FieldFx_TurnToward(owner->rotation.vy, target, rate));
}

int Sound(int id, const SVector &at)
{
    if (!g_FieldFxOwner) return -1;
    const int16_t p[3] = {at.vx, at.vy, at.vz};
    return FieldFx_FindAssetAtShortPosition(g_FieldFxOwner, id, p);
}

int64_t NormalXZ(int ax, int az, int bx, int bz, int cx, int cz)
{
    // The first factor of each product is widened, so large coordinates cannot overflow 32 bits.
    return int64_t(ax) * bz + int64_t(bx) * cz + int64_t(cx) * az - int64_t(ax) * cz -
           int64_t(bx) * az - int64_t(cx) * bz;
}

bool InsideQuad(int x, int z, const SVector c[4])
{
    // The corner order matters. For (0,0), (0,10), (10,10), (10,0) the point (5,5) gives 50 on the
    // first edge and passes; with the corners reversed the values turn negative and interior
    // points fail.
    for (int i = 0; i < 4; ++i) {
        const SVector &a = c[(i + 1) & 3], &b = c[i];
        if (NormalXZ(x, z, a.vx, a.vz, b.vx, b.vz) < 0) return false;
    }
    return true;
}

int P128(int age)
{
    // One sine cycle in 32 frames, from -128 to 128: age 1 gives 0, age 9 gives 128. The negative
    // half is returned as it is.
    return rsin(((age - 1) & 31) << 7) >> 5;
}

int P256(int age)
{
    // The same swing in 16 frames: the mask keeps sixteen steps, and age 5 reaches 128.
    return rsin(((age - 1) * 256) & 0xF00) >> 5;
}

int C64(int age)
{
    // A 64-frame cosine that starts at its peak: age 1 gives 128, age 33 gives -128.
    return rcos(((age - 1) & 63) << 6) >> 5;
}

void Shapes(int cell, int step, int palette, int half, int page_slot, int depth)
{
    roomtask::Sprites(cell, step, palette, half, g_FieldFxTpageSlots[page_slot] & 3, 0, depth, cell,
                      cell);
}

void SetUp(Setup s, int depth)
{
    switch (s) {
    case S16:
        Shapes(16, 1, 2, 0, 2, depth);
        break;
    case S32:
        Shapes(32, 2, 3, 0, 3, depth);
        break;
    case S32B:
        Shapes(32, 2, 3, 1, 11, depth);
        break;
    }
}

} // namespace attackfx
