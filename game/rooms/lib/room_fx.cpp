// Pieces the slot-script room classes share.
#include "game/rooms/lib/room_fx.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"

namespace
{
// The player record's state flag of a landed hit.
constexpr uint32_t kPlayerStruck = 0x4000;
} // namespace

// With the hit reported every frame and `period` 3, the first call fires and loads 3, the next two
// count down to 2 and 1 and discard the flag, and the one reaching 0 fires again, so a constant
// contact hits once every 3 frames.
void RoomFx_TickHitTimer(PmInstance *instance, int16_t *timer, int16_t *flag, int period)
{
    bool fire = false;
    if (*timer > 0) {
        --*timer;
        // Read before the next line clears the flag; a hit reported in any earlier frame of the
        // countdown is lost, not queued.
        fire = *flag && *timer == 0;
        *flag = 0;
    } else if (*flag) {
        *flag = 0;
        fire = true;
    }
    if (!fire) return;
    *timer = int16_t(period);
    FieldFx_TriggerActorHit(instance);
}

void RoomFx_StrikePlayer(FieldActor *owner)
{
    FieldFxRecord r;
    // `r` is reused, and each write depends on its own read, so a missing player record does not
    // keep the owner from being marked.
    if (FieldFx_ReadRecord(g_PlayerEntity, &r)) *r.flags |= kPlayerStruck;
    if (FieldFx_ReadRecord(owner, &r)) *r.flags |= ENEMY_TOUCHED_PLAYER;
}

bool RoomFx_RoomPackLoaded(void)
{
    // Both halves are needed because RoomFx_FindModel builds its pack view from this pointer and
    // this size.
    return g_GameState.work_areas.room_pack && g_RoomPackBytes > 0;
}

FieldFxModel *RoomFx_FindModel(uint32_t key)
{
    if (!RoomFx_RoomPackLoaded()) return nullptr;
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    return reinterpret_cast<FieldFxModel *>(
        const_cast<uint8_t *>(Asset_FindTable08ByU32Key(&pack, key)));
}

bool RoomFx_OnFloor(int32_t x, int32_t z)
{
    const int32_t *v = g_FloorPolygonVertices;
    // Vertices are compared in 16.16, so whole units are shifted up, through unsigned to keep
    // negatives well defined: -2 becomes 0xFFFE0000. A null vertex list passes a count of 0.
    return Geo_PointInPoly(int32_t(uint32_t(x) << 16), int32_t(uint32_t(z) << 16), v,
                           v ? g_FloorPolygonVertexCount : 0) != 0;
}

bool RoomFx_PlayerPosition(int16_t out[3])
{
    if (!g_PlayerEntity) return false;
    const Vector &p = g_PlayerEntity->position;
    // The arithmetic shift rounds down, not towards zero: 1.5 gives 1, -1.5 gives -2.
    out[0] = int16_t(p.vx >> 16);
    out[1] = int16_t(p.vy >> 16);
    out[2] = int16_t(p.vz >> 16);
    return true;
}

bool RoomFx_PlayerWithin(const int16_t point[3], int radius)
{
    return g_PlayerEntity && FieldFx_IsPlayerWithinRadius(point, radius);
}

bool RoomFx_PlayerInQuad(const Matrix *m)
{
    int16_t p[3];
    // The order matters: `p` is uninitialised until RoomFx_PlayerPosition succeeds.
    return RoomFx_PlayerPosition(p) && FieldFx_IsPointInSpriteQuad(p, m);
}

Matrix RoomFx_Joint(const FieldActor *owner, int joint)
{
    return FieldFx_JointMatrix(owner, joint);
}

Matrix RoomFx_Identity(void)
{
    Matrix m{};
    // 4096 is 1.0 in these matrices.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    return m;
}

Matrix RoomFx_RotX(int angle)
{
    Matrix m{};
    const SVector a = {int16_t(angle), 0, 0, 0};
    // RotMatrix fills only the rotation part; the zero translation comes from the initialiser.
    // 4096 is a full turn.
    RotMatrix(&a, &m);
    return m;
}

Matrix RoomFx_Mul(const Matrix &a, const Matrix &b)
{
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int32_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a.m[i][k] * b.m[k][j];
            // The shift comes after the whole sum, so rounding happens once per element: 2048 *
            // 2048 >> 12 is 1024, a half times a half. The result must fit 16 bits.
            out.m[i][j] = int16_t(sum >> 12);
        }
    return out;
}

Matrix RoomFx_Scaled(Matrix m, int sx, int sy, int sz)
{
    const Vector s = {sx, sy, sz, 0};
    // 4096 leaves an axis unchanged. `m` is a by-value copy, so the caller's matrix stays as it
    // was.
    ScaleMatrix(&m, &s);
    return m;
}

void RoomFx_Rotate(const Matrix &m, int x, int y, int z, int32_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = (m.m[i][0] * x + m.m[i][1] * y + m.m[i][2] * z) >> 12;
}

void RoomFx_Sprites(int preset, int w, int h, int bits, int blend)
{
    // RoomFx_Glow sets none of this state, so call this before the glows that depend on it.
    FieldFx_SetSpriteTexturePreset(preset);
    FieldFx_SetSpriteCellSize(w, h);
    FieldFx_SetSpriteColorMode(bits);
    FieldFx_SetSpriteBlendMode(blend);
}

void RoomFx_Glow(const FieldFxGlowSprite *sprite, const Matrix &rotation, int sx, int sy, int sz,
                 int32_t x, int32_t y, int32_t z, int facing)
{
    Matrix m = RoomFx_Scaled(rotation, sx, sy, sz);
    // Set after scaling; any translation carried in `rotation` is replaced.
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    FieldFx_DrawGlowSprite(sprite, &m, facing);
}

FieldFxGlowSprite RoomFx_Record(uint8_t r, uint8_t g, uint8_t b, uint8_t cell, uint8_t clut,
                                int16_t depth_bias, uint16_t intensity)
{
    return FieldFxGlowSprite{r, g, b, cell, clut, 0, depth_bias, intensity};
}

void RoomFx_RampColour(FieldFxGlowSprite *sprite, const FieldFxColorRamp *ramp, uint32_t time)
{
    uint8_t rgb[3];
    FieldFx_InterpolateColorRamp(ramp, time, rgb);
    // Only the colour changes; cell, CLUT, depth bias and intensity keep their values, so one
    // record can be recoloured each frame.
    sprite->r = rgb[0];
    sprite->g = rgb[1];
    sprite->b = rgb[2];
}

void RoomFx_DrawModel(FieldFxModel *model, const Matrix &m, int depth_bias, uint16_t tpage,
                      uint16_t clut, int semi, int n)
{
    if (!model) return;
    FieldFx_ModelScrollUv(model, 0, 0);
    FieldFx_ModelSetDepthBias(depth_bias);
    FieldFx_ModelSetTexture(tpage, clut);
    FieldFx_ModelSetSemiTrans(semi);
    // A result of 0 means the colours were saved. The scaling edits the model itself, so without
    // the restore n = 64 would halve the colours again at each draw: 200, 100, 50. The backup
    // buffer is shared, so a save must be restored before another model uses it.
    const bool saved = FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) == 0;
    FieldFx_ModelScaleColors(model, n);
    FieldFx_ModelDraw(model, &m);
    if (saved) FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}
