// Pieces shared by the room-256 and room-318 fight programs.
#include "game/rooms/tasks/room_fight_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

namespace fightfx
{

int R(void)
{
    return Lumo_Rand();
}

SVector Look(int joint)
{
    // The zeros matter: they are the result when the task has no owner.
    int16_t a[3] = {};
    const FieldActor *owner = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    if (owner) FieldFx_GetTransformLookAngles(owner, joint, a);
    return {a[0], a[1], a[2], 0};
}

SVector Along(SVector angles, int length)
{
    int16_t v[3];
    FieldFx_AnglesToVector(&angles, length, v);
    return {v[0], v[1], v[2], 0};
}

uint16_t PageOf(int slot)
{
    // The mask keeps the table index within 0 to 3 whatever the slot entry holds. The slot itself
    // is not checked.
    return g_FieldFxTpageTable[g_FieldFxTpageSlots[slot] & 3];
}

void Cells(int size, int palette, int page_slot)
{
    roomtask::Cell(size);
    g_FieldFxSpriteParams.palette = uint16_t(palette);
    g_FieldFxSpriteParams.tpage = PageOf(page_slot);
}

// A scale of 4096 leaves an axis at its size. The translation is written last and unscaled, so
// `at` is the exact position.
Matrix Placed(const SVector &angles, int sx, int sy, int sz, const SVector &at)
{
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    return m;
}

void DrawModel(FieldFxModel *model, const Matrix &m, int page_slot, int clut, int n,
               const uint8_t *tint)
{
    if (!model) return;
    stockfx::RestoreView();
    // A result of 0 means the colours were saved. They are put back only in that case, so a stale
    // backup is not written into the model.
    const bool saved = FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) == 0;
    // The tint has to come before the scaling, which works on the colours the model holds at that
    // moment.
    if (tint) FieldFx_ModelSetColors(model, tint[0], tint[1], tint[2]);
    FieldFx_ModelSetTexture(GetTPage(0, 1, 0, 0) | PageOf(page_slot), clut);
    FieldFx_ModelSetSemiTrans(1);
    FieldFx_ModelScaleColors(model, n);
    FieldFx_ModelDraw(model, &m);
    if (saved) FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

} // namespace fightfx
