// Actor ground shadows.
#include "game/render/actor_shadow.h"

#include "game/render/bone_transform.h"
#include "game/render/field_background.h"
#include "game/render/geom_calls.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <algorithm>
#include <vq/bytes_le.h>

// Lays one textured quad on the ground under a bone of an actor and links it into the current
// ordering table. Render_DrawActorShadow takes the quad's heading from the bone, combines it with
// the camera, loads the result into the GTE and projects four corners through it. The quad lives
// in the actor's own model block, one copy per draw slot, so drawing allocates nothing.
int32_t g_RoomFloorY;

namespace
{

constexpr uint32_t kQuadBytes = 56;
constexpr int32_t kUnit = 4096;

// The shadow's facing: the bone's forward axis laid flat on the ground.
Vector FlatForward(const Matrix &bone)
{
    // Dropping y keeps the heading level when the bone is pitched, and normalising restores length
    // 4096: (3000, -500, 0) becomes (4096, 0, 0). A vertical axis leaves nothing to normalise, so
    // it falls back to +z.
    Vector flat = {bone.m[0][2], 0, bone.m[2][2], 0};
    if (flat.vx == 0 && flat.vz == 0) return Vector{0, 0, kUnit, 0};
    Vector unit;
    VectorNormal(&flat, &unit);
    return unit;
}

// During a fade the mean of the three fade colours replaces 128, so the shadow follows the fade.
// Base 128 with intensity 128 gives 16384 >> 8 = 64.
uint8_t ShadowShade(const FieldActor *actor)
{
    const RenderObject &ro = actor->render;
    const int base = (ro.flags & (RENDER_FLAG_FADE_OUT | RENDER_FLAG_FADE_IN))
                         ? (ro.fade_colour[0] + ro.fade_colour[1] + ro.fade_colour[2]) / 3
                         : 128;
    return uint8_t((base * actor->shadow_intensity) >> 8);
}

// The words unpack to (0, 64), (63, 64), (0, 127) and (63, 127), the same order as the corners in
// Render_DrawActorShadow; reordering one without the other twists the image.
void WriteTexture(PolyFT4 *q)
{
    auto uv = [](uint32_t word, uint8_t *u, uint8_t *v) {
        *u = uint8_t(word);
        *v = uint8_t(word >> 8);
    };
    uv(SHADOW_UV0_CLUT, &q->u0, &q->v0);
    q->clut = uint16_t(SHADOW_UV0_CLUT >> 16);
    uv(SHADOW_UV1_PAGE, &q->u1, &q->v1);
    q->tpage = uint16_t(SHADOW_UV1_PAGE >> 16);
    uv(SHADOW_UV2, &q->u2, &q->v2);
    q->pad2 = 0;
    uv(SHADOW_UV3, &q->u3, &q->v3);
    q->pad3 = 0;
}

} // namespace

int Render_DrawActorShadow(FieldActor *actor)
{
    const RenderObject &ro = actor->render;
    if ((actor->flags & ACTOR_NO_SHADOW) || ro.drawn == 0) return 0;
    // A bone past the model's groups has no matrix to stand on.
    if (!actor->model || !actor->model_block || !ro.bones ||
        actor->shadow_bone >= actor->model[MODEL_GROUP_COUNT])
        return 0;
    const Matrix &bone = ro.bones[actor->shadow_bone];
    const Vector forward = FlatForward(bone);
    const Vector side = {-forward.vz, 0, forward.vx, 0};
    // Columns: side, up, forward.
    Matrix frame{};
    frame.m[0][0] = int16_t(side.vx);
    frame.m[2][0] = int16_t(side.vz);
    frame.m[1][1] = kUnit;
    frame.m[0][2] = int16_t(forward.vx);
    frame.m[2][2] = int16_t(forward.vz);
    const Matrix *camera = g_GeomScroll.camera ? g_GeomScroll.camera : &g_EntityRenderScratch;
    Matrix shadow;
    MulMatrix0(camera, &frame, &shadow);
    // The actor's y is 16.16 fixed point, so 0x00640000 becomes 100; g_RoomFloorY is already in
    // whole units.
    const int32_t ground =
        (actor->flags & ACTOR_SHADOW_ON_ROOM_FLOOR) ? g_RoomFloorY : actor->position.vy >> 16;
    const SVector foot = {int16_t(bone.t[0]), int16_t(ground), int16_t(bone.t[2]), 0};
    Vector centre;
    ApplyMatrix(camera, &foot, &centre);
    // ApplyMatrix only rotates the foot point, so the camera's translation is added here.
    shadow.t[0] = centre.vx + camera->t[0];
    shadow.t[1] = centre.vy + camera->t[1];
    shadow.t[2] = centre.vz + camera->t[2];
    SetRotMatrix(&shadow);
    SetTransMatrix(&shadow);
    SetGeomScreen(g_GeomScroll.projection ? *g_GeomScroll.projection : 240);

    // The slot picks byte 0 or 56 of the block, so this frame's quad does not overwrite the one
    // linked for the other slot.
    PolyFT4 *q =
        reinterpret_cast<PolyFT4 *>(actor->model_block + kQuadBytes * (g_ActiveDrawSlot & 1));
    SetPolyFT4(q);
    SetSemiTrans(q, 1);
    q->r0 = q->g0 = q->b0 = ShadowShade(actor);
    WriteTexture(q);
    // Used as the distance from centre to edge: 100 gives a quad 200 units across.
    const int16_t s = int16_t(vq::ReadU16(actor->model + MODEL_CONTACT_DIAMETER));
    const SVector corners[4] = {{int16_t(-s), 0, s, 0},
                                {s, 0, s, 0},
                                {int16_t(-s), 0, int16_t(-s), 0},
                                {s, 0, int16_t(-s), 0}};
    int16_t *xy[4] = {&q->x0, &q->x1, &q->x2, &q->x3};
    // Starting at 0 keeps the table index from going negative.
    int32_t depth = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t sxy, p, flag;
        depth = std::max(depth, RotTransPers(&corners[i], &sxy, &p, &flag));
        xy[i][0] = int16_t(sxy);
        xy[i][1] = int16_t(uint32_t(sxy) >> 16);
    }
    PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot & 1];
    if (depth <= 4095 && table) AddPrim(table + depth, q);
    return 0;
}
