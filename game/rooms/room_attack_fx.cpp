// Pieces the attack programs of the later rooms share.
#include "game/rooms/room_attack_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/enemy_record.h"
#include "game/gameplay/rng.h"
#include "game/render/geom_calls.h"
#include "game/runtime/actors.h"

namespace attackfx
{

int R8(void)
{
    return Inv_ScrambleGrid() & 0xFF;
}

int R16(void)
{
    // The high byte is drawn into a variable first because C++ does not fix the evaluation order
    // of the operands of |. Draws of 0x12 and then 0x34 give 0x1234.
    const int hi = R8();
    return (hi << 8) | R8();
}

SVector RandomOffset(int length)
{
    // Multiplying by 16 spreads 256 values over a full 4096-unit turn. Rotating a vector of the
    // given length then changes its direction but not its length, apart from rounding.
    const int x = R8() * 16;
    const SVector angles = {int16_t(x), int16_t(R8() * 16), 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const SVector v = {0, 0, int16_t(length), 0};
    SVector out;
    ApplyMatrixSV(&m, &v, &out);
    return out;
}

FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

int Frame(const FieldActor *a)
{
    return a ? int(uint16_t(uint32_t(a->frame) >> 16)) : 0;
}

bool Crossing(const FieldActor *a, int k)
{
    // Frames are 16.16 fixed point, so this holds when the step from the previous frame reached or
    // passed k. With k 10, going from 9.75 to 10.25 counts, and the next step, starting at 10.25,
    // does not.
    return a && Frame(a) > k - 1 && a->previous_frame < k * 65536;
}

void RepeatFrom(FieldActor *a, int k)
{
    if (a) a->frame = k * 65536;
}

void Handshake(FieldActor *a)
{
    FieldFxRecord r;
    // Only a trigger of 1 is answered, so repeated calls are harmless. FinishStatus, by contrast,
    // writes 4 whatever the trigger holds.
    if (FieldFx_ReadRecord(a, &r) && r.trigger && *r.trigger == 1) *r.trigger = 2;
}

void FinishStatus(FieldActor *a)
{
    FieldFxRecord r;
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
    // A missing actor yields the zero vector, which callers cannot tell from an actor standing at
    // the world origin.
    if (!a) return {};
    const Matrix &m = a->render.matrix;
    return {int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]), 0};
}

SVector JointPoint(const FieldActor *a, int joint, int x, int y, int z)
{
    if (!a) return {};
    const SVector v = {int16_t(x), int16_t(y), int16_t(z), 0};
    int16_t out[3];
    FieldFx_TransformMatrixPoint(a, joint, &v, out);
    return {out[0], out[1], out[2], 0};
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

bool HoldHit(uint32_t clear, uint32_t bits)
{
    FieldActor *o = Owner();
    FieldFxRecord owner, player;
    // The order of these tests matters: FieldFx_ReadRecord fills `owner` before FieldFx_HoldCount
    // reads it. A count other than exactly 1 leaves both records untouched.
    if (!g_FieldFxTaskContext || !g_FieldFxTaskContext->held || !FieldFx_ReadRecord(o, &owner) ||
        FieldFx_HoldCount(&owner) != 1)
        return false;
    if (FieldFx_ReadRecord(g_PlayerEntity, &player)) *player.flags |= 0x4000;
    *owner.flags = (*owner.flags & ~clear) | bits;
    return true;
}

int64_t NormalXZ(int ax, int az, int bx, int bz, int cx, int cz)
{
    // This is twice the signed area of the triangle. Widening one factor of each product to 64
    // bits keeps large coordinates from overflowing.
    return int64_t(ax) * bz + int64_t(bx) * cz + int64_t(cx) * az - int64_t(ax) * cz -
           int64_t(bx) * az - int64_t(cx) * bz;
}

bool InsideQuad(int x, int z, const SVector c[4])
{
    for (int i = 0; i < 4; ++i) {
        const SVector &a = c[(i + 1) & 3], &b = c[i];
        // The corners must wind so that inside points score positive, as (0,0), (0,10), (10,10),
        // (10,0) do; the reverse order rejects them. A point exactly on an edge scores 0 and
        // counts as inside.
        if (NormalXZ(x, z, a.vx, a.vz, b.vx, b.vz) < 0) return false;
    }
    return true;
}

int P128(int age)
{
    // The wave repeats every 32 ticks between -128 and 128: age 1 gives 0, age 9 gives 128 and age
    // 25 gives -128. P256 runs the same wave in 16 ticks, and C64 a cosine in 64.
    return rsin(((age - 1) & 31) << 7) >> 5;
}

int P256(int age)
{
    return rsin(((age - 1) * 256) & 0xF00) >> 5;
}

int C64(int age)
{
    return rcos(((age - 1) & 63) << 6) >> 5;
}

void Shapes(int cell, int step, int palette, int half, int page_slot, int depth)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = uint16_t(cell);
    sp.cell_step = uint16_t(step);
    sp.palette = uint16_t(palette);
    sp.half_cell = uint16_t(half);
    sp.tpage = g_FieldFxTpageTable[g_FieldFxTpageSlots[page_slot] & 3];
    sp.shape = 0;
    sp.depth_offset = uint16_t(depth);
    sp.cell_width = uint16_t(cell);
    sp.cell_height = uint16_t(cell);
}

void SetUp(Setup s, int depth)
{
    // A value outside these cases leaves the shared sprite parameters as they were.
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
