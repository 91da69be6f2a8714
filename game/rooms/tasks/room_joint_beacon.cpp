// The joint beacons' shared steps.
#include "game/rooms/tasks/room_joint_beacon.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/libgpu.h"

namespace jointbeacon
{

// Builds matrices, draws recoloured models and tests a beam against the player, for effects that
// share these steps. Load hands on a model or null and Pass accepts that null, so a caller need
// not check in between. Frame, Turned and Scaled make matrices that Pass can draw with, while
// ModelPage and ModelClut compute the texture page and palette words.
FieldFxModel *Load(uint32_t key, int du, int dv)
{
    FieldFxModel *m = RoomFx_FindModel(key);
    if (m) FieldFx_ModelScrollUv(m, du, dv);
    return m;
}

int ModelPage(int slot, int semi)
{
    return g_FieldFxTpageTable[g_FieldFxTpageSlots[slot] & 3] | GetTPage(0, semi, 0, 0);
}

int ModelClut(int x, int k)
{
    return GetClut(x, g_FieldFxPaletteTable[3] + k);
}

Matrix Frame(const SVector &at, const SVector *turn, bool yxz)
{
    const FieldActor *o = roomtask::Owner();
    // Joint 0 lends its axes but not its place, since the translation is overwritten with at
    // below; without an owner the axes are the world's.
    Matrix m = o ? FieldFx_JointMatrix(o, 0) : RoomFx_Identity();
    if (turn) {
        Matrix r{};
        if (yxz)
            RotMatrixYXZ(turn, &r);
        else
            RotMatrix(turn, &r);
        m = RoomFx_Mul(m, r);
    }
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    return m;
}

Matrix Turned(int ax, int ay, int az, int sx, int sy, int sz, const SVector &at)
{
    const SVector angles = {int16_t(ax), int16_t(ay), int16_t(az), 0};
    Matrix m{};
    RotMatrixYXZ(&angles, &m);
    m = RoomFx_Scaled(m, sx, sy, sz);
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    return m;
}

Matrix Scaled(Matrix m, int sx, int sy, int sz)
{
    return RoomFx_Scaled(m, sx, sy, sz);
}

void Pass(FieldFxModel *model, const Matrix &m, int tpage, int clut, int semi, const Colours &op)
{
    if (!model) return;
    FieldFx_ModelSetDepthBias(0);
    FieldFx_ModelSetTexture(tpage, clut);
    FieldFx_ModelSetSemiTrans(semi);
    // The operations below change the model itself, so its colours are saved first and put back
    // after the draw. A save that does not return 0 leaves nothing to restore from.
    const bool saved = FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) == 0;
    switch (op.kind) {
    case Colours::Keep:
        break;
    case Colours::Scale:
        FieldFx_ModelScaleColors(model, op.a);
        break;
    case Colours::Shift:
        FieldFx_ModelShiftColors(model, op.a, op.b, op.c);
        break;
    case Colours::Set:
        FieldFx_ModelSetColors(model, op.a, op.b, op.c);
        // 128 is the neutral scale, so that call is skipped.
        if (op.scale != 128) FieldFx_ModelScaleColors(model, op.scale);
        break;
    }
    FieldFx_ModelDraw(model, &m);
    if (saved) FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

bool Strike(const SVector &origin, SVector *end, const SVector &look, int length, int half,
            bool armed, uint32_t clear, uint32_t bits)
{
    const int16_t angles[3] = {look.vx, look.vy, look.vz};
    *end = roomtask::Along(origin, angles, length);
    const int16_t a[3] = {origin.vx, origin.vy, origin.vz}, b[3] = {end->vx, end->vy, end->vz};
    // end is already set here, so a caller has the beam's far point on a miss too. An unarmed beam
    // that touches the player still returns true but deals no hit.
    if (!g_PlayerEntity || !FieldFx_IsPlayerInSegmentBand(a, b, half)) return false;
    if (armed) roomtask::Hit(clear, bits);
    return true;
}

} // namespace jointbeacon
