// Pieces shared by the boss-scene task programs.
#include "game/rooms/room_scene_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/enemy_record.h"
#include "game/rooms/room_controller.h"
#include "game/rooms/room_fx.h"
#include "game/runtime/actors.h"
#include "lumo/libgpu.h"

namespace scenefx
{

// Sets up sprite and model drawing for task programs and carries out the handshake by which a held
// owner strikes the player. Sprites and Cells write the shared g_FieldFxSpriteParams, which keeps
// its values until the next write, so the set-up has to come before the draw that relies on it.
// HeldHit and Acknowledge act for the current task's owner and do nothing unless the task context
// is held.
void Sprites(int cell, int step, int palette, int half, int page, int shape, int depth, int w,
             int h)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    Cells(cell, step, w, h);
    sp.palette = uint16_t(palette);
    sp.half_cell = uint16_t(half);
    sp.tpage = g_FieldFxTpageTable[page & 3];
    sp.shape = uint16_t(shape);
    sp.depth_offset = uint16_t(depth);
}

void Cells(int cell, int step, int w, int h)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = uint16_t(cell);
    sp.cell_step = uint16_t(step);
    sp.cell_width = uint16_t(w);
    sp.cell_height = uint16_t(h);
}

FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

void RootPoint(const FieldActor *actor, int16_t out[3])
{
    const Matrix m = FieldFx_JointMatrix(actor, 0);
    for (int i = 0; i < 3; ++i)
        out[i] = int16_t(m.t[i]);
}

void HeldHit(int hold)
{
    FieldFxRecord r;
    if (!g_FieldFxTaskContext || !g_FieldFxTaskContext->held) return;
    // A hold count of exactly 1 is the moment to strike; writing `hold` over it afterwards keeps
    // the next call from striking again, provided `hold` is not 1 itself.
    if (!FieldFx_ReadRecord(Owner(), &r) || FieldFx_HoldCount(&r) != 1) return;
    RoomLib_HitPlayer();
    FieldFx_SetHoldCount(&r, uint32_t(hold));
    *r.flags |= ENEMY_TOUCHED_PLAYER;
}

void Acknowledge(void)
{
    if (!g_FieldFxTaskContext || !g_FieldFxTaskContext->held) return;
    uint8_t *t = RoomLib_Trigger(Owner());
    if (t && *t == 1) *t = 2;
}

void Model(FieldFxModel *model, int page, int clut, int ax, int ay, int az, int sx, int sy, int sz,
           const SVector &at, int s)
{
    if (!model) return;
    const SVector angles = At(ax, ay, az);
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    // The matrix starts uninitialised and the rotation and scale calls leave its translation
    // alone, so all three terms have to be set here. In the scale, 4096 stands for 1.0.
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    RoomFx_DrawModel(model, m, 0, GetTPage(page == kPage8 ? 1 : 0, 1, 832, 256), uint16_t(clut), 1,
                     s);
}

} // namespace scenefx
