// Effect sprites: the sprite state, colour ramps, glow sprites, oriented
// sprites, billboards and the sprite-quad footprint test.
#include "game/effects/fx_sprite.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_gte.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_sprite_quad.h"
#include "game/render/view_state.h"
#include "lumo/libgpu.h"
#include "lumo/pgxp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

// Setters turn a texture preset, cell size, colour depth and blend mode into global state, which
// the draw functions read as they fill a packet, so it must be set before the draw it is meant
// for. Each draw loads the field camera into the GTE, projects the corners of the unit cell quad
// or, for billboards, a single centre point, and links one textured quad into the ordering table
// at its depth plus a bias. The footprint test places the same unit quad without the camera, and
// the colour ramp stands apart from all this state.
uint16_t g_FieldFxSpriteTpageX, g_FieldFxSpriteTpageY;
uint16_t g_FieldFxSpriteClutX, g_FieldFxSpriteClutY;
uint8_t g_FieldFxSpriteCellVBase;
uint8_t g_FieldFxSpriteColorMode;
uint8_t g_FieldFxSpriteBlendMode;
uint8_t g_FieldFxSpriteBlendRate;
uint8_t g_FieldFxSpriteSemiTrans;
uint16_t g_FieldFxSpriteTpageValue;
uint8_t g_FieldFxSpriteCellUMax, g_FieldFxSpriteCellVExtent;
SVector g_FieldFxCellQuad[4];

using namespace fxgte;

namespace
{

struct Preset {
    uint16_t page_x, page_y, clut_x, clut_y;
    uint8_t v_base;
};
// Texture pages start at multiples of 256 in y, so page_y 352 selects the same page as 256 and
// v_base 96 makes up the difference. The glow sprite adds that base to its v.
constexpr Preset kPresets[] = {
    {832, 256, 0, 471, 0},
    {832, 352, 0, 475, 96},
    {832, 256, 0, 470, 0},
    {896, 256, 0, 456, 0},
};

uint16_t RecomputePage(void)
{
    // The page word is cached, so a setter that changes the depth, rate or page origin must end
    // with this call or later quads keep the old word.
    g_FieldFxSpriteTpageValue = GetTPage(g_FieldFxSpriteColorMode, g_FieldFxSpriteBlendRate,
                                         g_FieldFxSpriteTpageX, g_FieldFxSpriteTpageY);
    return g_FieldFxSpriteTpageValue;
}

PolyFT4 *ReserveQuad(void)
{
    return static_cast<PolyFT4 *>(FieldFx_ReservePackets(sizeof(PolyFT4)));
}

} // namespace

// --- Shared quad and placement ---

namespace fxsprite
{

void FillQuad(PolyFT4 *p, const uint8_t rgb[3], int intensity, int clut_byte, CellUv uv)
{
    SetPolyFT4(p);
    p->code = uint8_t(g_FieldFxSpriteSemiTrans ? 0x2E : 0x2C);
    uint8_t c[3];
    FieldFx_ScaleColor(intensity, rgb, c);
    p->r0 = c[0], p->g0 = c[1], p->b0 = c[2];
    p->tpage = g_FieldFxSpriteTpageValue;
    // The low nibble steps 16 pixels in x and the high nibble one row in y: byte 0x23 gives x +
    // 48, y + 2.
    p->clut = GetClut(g_FieldFxSpriteClutX + (clut_byte & 15) * 16,
                      g_FieldFxSpriteClutY + ((clut_byte & 0xFF) >> 4));
    // UMax and VExtent are sizes less one, so both edges name texels inside the cell: a 16-pixel
    // cell at u 32 runs from 32 to 47.
    const uint8_t u1 = uint8_t(uv.u + g_FieldFxSpriteCellUMax);
    const uint8_t v1 = uint8_t(uv.v + g_FieldFxSpriteCellVExtent);
    p->u0 = uv.u, p->v0 = uv.v;
    p->u1 = u1, p->v1 = uv.v;
    p->u2 = uv.u, p->v2 = v1;
    p->u3 = u1, p->v3 = v1;
}

void MulRotation(const Matrix *a, const Matrix *b, Matrix *out)
{
    // Working in a copy lets out be the same matrix as a or b, as the chain builder needs, and
    // starting from *out keeps its translation.
    Matrix r = *out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += int64_t(a->m[i][k]) * b->m[k][j];
            r.m[i][j] = int16_t(sum >> 12);
        }
    *out = r;
}

// Runs m's translation through the camera first, then reloads the GTE with the final matrix, which
// stays loaded for the caller's projections. With view_relative set the caller's m is changed, so
// its world translation has to be written again before the next call.
bool LoadPlacement(Matrix *m, int view_relative)
{
    const Matrix *view = g_GeomScroll.camera;
    if (!view || !m) return false;
    SetRotMatrix(view);
    SetTransMatrix(view);
    const SVector t = {int16_t(m->t[0]), int16_t(m->t[1]), int16_t(m->t[2]), 0};
    Vector v{};
    int32_t flag = 0;
    RotTrans(&t, &v, &flag);
    Matrix gte{};
    if (view_relative) {
        gte = *m;
        m->t[0] = v.vx, m->t[1] = v.vy, m->t[2] = v.vz;
    } else {
        MulRotation(view, m, &gte);
    }
    gte.t[0] = v.vx, gte.t[1] = v.vy, gte.t[2] = v.vz;
    SetRotMatrix(&gte);
    SetTransMatrix(&gte);
    return true;
}

PrimTag *Entry(int32_t slot, int32_t lo)
{
    if (slot < lo || slot >= FIELDFX_OT_ENTRIES) return nullptr;
    return FieldFx_OrderingEntry(uint32_t(slot));
}

} // namespace fxsprite

using namespace fxsprite;

// --- Sprite state ---

int FieldFx_SetSpriteTexturePreset(int preset)
{
    if (preset >= 0 && preset < int(std::size(kPresets))) {
        const Preset &p = kPresets[preset];
        g_FieldFxSpriteTpageX = p.page_x, g_FieldFxSpriteTpageY = p.page_y;
        g_FieldFxSpriteClutX = p.clut_x, g_FieldFxSpriteClutY = p.clut_y;
        g_FieldFxSpriteCellVBase = p.v_base;
    }
    return RecomputePage();
}

// Corner offsets are half sizes: w = 16 puts the corners at -256 and 256 and sets UMax to 15. A
// width of 256 masks to 0, which leaves the quad no width while UMax becomes 255.
void FieldFx_SetSpriteCellSize(int w, int h)
{
    const int pw = w & 0xFF, ph = h & 0xFF;
    const int16_t x = int16_t(16 * pw), y = int16_t(16 * ph);
    g_FieldFxCellQuad[0] = {int16_t(-x), int16_t(-y), 0, 0};
    g_FieldFxCellQuad[1] = {x, int16_t(-y), 0, 0};
    g_FieldFxCellQuad[2] = {int16_t(-x), y, 0, 0};
    g_FieldFxCellQuad[3] = {x, y, 0, 0};
    g_FieldFxSpriteCellUMax = uint8_t(pw - 1);
    g_FieldFxSpriteCellVExtent = uint8_t(ph - 1);
}

void FieldFx_SetSpriteColorMode(int bits)
{
    if (bits == 16)
        g_FieldFxSpriteColorMode = 0;
    else if (bits == 256)
        g_FieldFxSpriteColorMode = 1;
    else
        std::printf("Wrong Color Mode\n");
    RecomputePage();
}

void FieldFx_SetSpriteBlendMode(int mode)
{
    g_FieldFxSpriteBlendMode = uint8_t(mode);
    if (mode == 0) {
        g_FieldFxSpriteBlendRate = 0;
        g_FieldFxSpriteSemiTrans = 0;
    } else if (mode >= 1 && mode <= 4) {
        g_FieldFxSpriteBlendRate = uint8_t(mode - 1);
        g_FieldFxSpriteSemiTrans = 1;
    }
    RecomputePage();
}

// Walks the entries with sum as the end time of the current one and blends from its colour to the
// next. No length is passed, so the 255 marker is what ends the walk, and once the last blend is
// over the final colour holds.
void FieldFx_InterpolateColorRamp(const FieldFxColorRamp *ramp, uint32_t time, uint8_t rgb[3])
{
    uint32_t sum = 0;
    for (int k = 0;; ++k) {
        const FieldFxColorRamp &e = ramp[k];
        //! a ramp that starts on its final entry has nothing to blend toward
        if (e.frames == 255 && k == 0) {
            rgb[0] = e.r, rgb[1] = e.g, rgb[2] = e.b;
            return;
        }
        sum += e.frames;
        const FieldFxColorRamp &next = ramp[k + 1];
        if (time < sum) {
            // w is the share of the current colour, 4096 at the entry's start and falling toward
            // 0. With 8 frames at time 2, w is 6 x 4096 / 8 = 3072, so red 200 blending to 0 gives
            // 150. A zero-frame entry leaves sum unchanged and is passed over.
            const int32_t w = e.frames ? int32_t(((sum - time) * 4096) / e.frames) : 0;
            const uint8_t a[3] = {e.r, e.g, e.b}, b[3] = {next.r, next.g, next.b};
            for (int i = 0; i < 3; ++i)
                rgb[i] = uint8_t(((4096 - w) * b[i] + w * a[i]) >> 12);
            return;
        }
        if (next.frames == 255) {
            rgb[0] = next.r, rgb[1] = next.g, rgb[2] = next.b;
            return;
        }
    }
}

// --- Drawn sprites ---

void FieldFx_DrawGlowSprite(const FieldFxGlowSprite *sprite, Matrix *m, int view_relative)
{
    if (!sprite || !LoadPlacement(m, view_relative)) return;
    PolyFT4 quad{};
    Rtpt(g_FieldFxCellQuad[0], g_FieldFxCellQuad[1], g_FieldFxCellQuad[2]);
    Store3(&quad.x0, &quad.x1, &quad.x2);
    PrimTag *entry = Entry(WrapAdd(Avsz3(), sprite->depth_bias), 1);
    if (!entry) return;
    PolyFT4 *p = ReserveQuad();
    if (!p) return;
    const uint8_t base = g_FieldFxSpriteCellVBase;
    // Base 96 is a multiple of 16 and drops out of the column: cell 0x23 gives u 48 and v 32 + 96
    // = 128.
    CellUv uv = {uint8_t(((sprite->cell - base) & 15) * 16), uint8_t((sprite->cell & 0xF0) + base)};
    FillQuad(p, &sprite->r, sprite->intensity, sprite->clut, uv);
    if (sprite->flip & 1) {
        std::swap(p->u0, p->u1);
        std::swap(p->u2, p->u3);
    }
    if (sprite->flip & 2) {
        std::swap(p->v0, p->v2);
        std::swap(p->v1, p->v3);
    }
    Store3(&p->x0, &p->x1, &p->x2);
    // Rtps pushes the screen FIFO, so the first three corners must be stored before the fourth is
    // projected.
    Rtps(g_FieldFxCellQuad[3]);
    Lumo_GteStoreSxyTo(kSxy2, &p->x3);
    AddPrim(entry, p);
}

void FieldFx_DrawOrientedSprite(const FieldFxSprite *sprite)
{
    const Matrix *view = g_GeomScroll.camera;
    if (!sprite || !view) return;
    PolyFT4 *p = ReserveQuad();
    if (!p) return;
    Matrix m{};
    RotMatrixYXZ(&sprite->angles, &m);
    const Vector s = {sprite->scale[0], sprite->scale[1], sprite->scale[2], 0};
    ScaleMatrix(&m, &s);
    Matrix gte{};
    MulRotation(view, &m, &gte);
    const Vector at = {sprite->position.vx, sprite->position.vy, sprite->position.vz, 0};
    for (int i = 0; i < 3; ++i) {
        // MulRotation leaves the translation alone, so the position is rotated here. Dividing
        // rounds toward zero where a shift would round down: a sum of -1 gives 0, not -1.
        const int64_t sum = int64_t(view->m[i][0]) * at.vx + int64_t(view->m[i][1]) * at.vy +
                            int64_t(view->m[i][2]) * at.vz;
        gte.t[i] = WrapAdd(view->t[i], int32_t(sum / 4096));
    }
    SetRotMatrix(&gte);
    SetTransMatrix(&gte);
    FillQuad(p, &sprite->r, sprite->intensity, sprite->clut, CellOf(sprite->cell));
    Rtpt(g_FieldFxCellQuad[0], g_FieldFxCellQuad[1], g_FieldFxCellQuad[2]);
    Store3(&p->x0, &p->x1, &p->x2);
    // The average covers the last three depths, so it has to be taken before Rtps pushes the
    // fourth corner's.
    const int32_t slot = WrapAdd(Avsz3(), sprite->depth_bias);
    Rtps(g_FieldFxCellQuad[3]);
    Lumo_GteStoreSxyTo(kSxy2, &p->x3);
    if (PrimTag *entry = Entry(slot, 0)) AddPrim(entry, p);
}

void FieldFx_DrawBillboard(const FieldFxSprite *sprite)
{
    const Matrix *view = g_GeomScroll.camera;
    if (!sprite || !view || !g_GeomScroll.projection) return;
    PolyFT4 *p = ReserveQuad();
    if (!p) return;
    SetRotMatrix(view);
    SetTransMatrix(view);
    // The mode goes back to 0 near the end; a return added in between would leave it at 1.
    Lumo_GteSetPgxpEffectMode(1);
    int32_t sxy = 0, depth_cue = 0, flag = 0;
    const int32_t otz = RotTransPers(&sprite->position, &sxy, &depth_cue, &flag);
    float fx = 0, fy = 0, fw = 0;
    const bool precise = Lumo_GteGetLastPgxpVertex(&fx, &fy, &fw) != 0;
    const int32_t h = *g_GeomScroll.projection, d = WrapAdd(h, WrapMul(4, otz));
    auto half = [&](int32_t scale, int extent) {
        // At scale 4096 an extent of 15 gives 480, the full width in world units. With h 256 and
        // otz 64, d is 512 and the half width is 256 x 480 / 512 / 2 = 120.
        const int32_t size = (WrapMul(scale, extent) >> 7) & ~31;
        return div0(div0(WrapMul(h, size), d), 2);
    };
    const int32_t hx = half(sprite->scale[0], g_FieldFxSpriteCellUMax);
    const int32_t hy = half(sprite->scale[1], g_FieldFxSpriteCellVExtent);
    const int roll = sprite->angles.vz;
    const int32_t c = rcos(roll), s = rsin(roll);
    const double a = roll * 2.0 * M_PI / 4096.0;
    const double fd = double(h) + 4.0 * otz;
    const double fhx =
        fd != 0 ? g_FieldFxSpriteCellUMax * (sprite->scale[0] / 4096.0) * 16 * h / fd : 0;
    const double fhy =
        fd != 0 ? g_FieldFxSpriteCellVExtent * (sprite->scale[1] / 4096.0) * 16 * h / fd : 0;
    const int16_t x = int16_t(sxy), y = int16_t(sxy >> 16);
    FillQuad(p, &sprite->r, sprite->intensity, sprite->clut, CellOf(sprite->cell));
    int16_t *corners[4] = {&p->x0, &p->x1, &p->x2, &p->x3};
    for (int k = 0; k < 4; ++k) {
        const int32_t dx = k & 1 ? hx : -hx, dy = k & 2 ? hy : -hy;
        int32_t ox = dx, oy = dy;
        if (roll != 0) {
            // A roll of 1024 is a quarter turn, with c 0 and s 4096, and takes (dx, dy) to (-dy,
            // dx).
            ox = WrapSub(WrapMul(dx, c), WrapMul(dy, s)) >> 12;
            oy = WrapAdd(WrapMul(dx, s), WrapMul(dy, c)) >> 12;
        }
        corners[k][0] = int16_t(x + ox);
        corners[k][1] = int16_t(y + oy);
        if (precise) {
            const double ex = k & 1 ? fhx : -fhx, ey = k & 2 ? fhy : -fhy;
            const double rx = ex * std::cos(a) - ey * std::sin(a);
            const double ry = ex * std::sin(a) + ey * std::cos(a);
            int32_t word;
            std::memcpy(&word, corners[k], sizeof word);
            Lumo_GteStorePgxpVertex(corners[k], word, float(fx + rx), float(fy + ry), fw);
        }
    }
    // One texel in from the top and left edges.
    p->u0 = p->u2 = uint8_t(p->u0 + 1);
    p->v0 = p->v1 = uint8_t(p->v0 + 1);
    Lumo_GteSetPgxpEffectMode(0);
    if (PrimTag *entry = Entry(WrapAdd(otz, sprite->depth_bias), 0)) AddPrim(entry, p);
}

// The translation in m has to be in the same space as point; a draw with view_relative set
// replaces it with a view-space one. The result also depends on the current cell size.
int FieldFx_IsPointInSpriteQuad(const int16_t point[3], const Matrix *m)
{
    SVector c[4];
    for (int k = 0; k < 4; ++k) {
        Vector v{};
        ApplyMatrix(m, &g_FieldFxCellQuad[k], &v);
        c[k] = {int16_t(WrapAdd(v.vx, m->t[0])), 0, int16_t(WrapAdd(v.vz, m->t[2])), 0};
    }
    return FieldFx_IsPointInTriangleXZ(point, c) || FieldFx_IsPointInTriangleXZ(point, c + 1);
}
