// Pieces shared by the boss-scene task programs.
#include "game/rooms/tasks/room_scene_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"
#include "lumo/libgpu.h"

namespace scenefx
{

// Composes a YXZ rotation, a per-axis scale and a position into one matrix and hands it to
// RoomFx_DrawModel. kPage8 selects the 8-bit texture mode, and every other page value falls to
// 4-bit. The translation is written last, so the scale leaves the position alone.
void Model(FieldFxModel *model, int page, int clut, int ax, int ay, int az, int sx, int sy, int sz,
           const SVector &at, int s)
{
    if (!model) return;
    const SVector angles = At(ax, ay, az);
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    RoomFx_DrawModel(model, m, 0, GetTPage(page == kPage8 ? 1 : 0, 1, 832, 256), uint16_t(clut), 1,
                     s);
}

} // namespace scenefx
