// Shaded rings and textured strips along particle chains, and the strip's
// per-frame lighting and player test.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_gte.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_sprite.h"
#include "game/effects/fx_sprite_quad.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

using namespace fxgte;
using namespace fxsprite;

namespace
{

// Draws two shapes from the shared sprite state: rings of Gouraud quads and strips of textured
// quads along a chain of segments. Ring vertices must be filled before the ring is drawn, and each
// ring quad is reserved together with a mode packet that carries its blend rate. Building a chain
// fixes its edge points in world space; updates then light, fade and test the segments, and the
// draw only reads them. The build leaves segment colour, intensity and state alone, so the caller
// must supply them.
struct RingQuad {
    PolyG4 quad;
    DrawTPage mode;
};
static_assert(sizeof(RingQuad) == 72);

// v + (R x (x, y, z)) >> 12, each component wrapped to 16 bits.
SVector Offset(const Matrix &m, int32_t x, int32_t y, int32_t z)
{
    const SVector d = {int16_t(x), int16_t(y), int16_t(z), 0};
    Vector r{};
    ApplyMatrix(&m, &d, &r);
    return {int16_t(WrapAdd(r.vx, m.t[0])), int16_t(WrapAdd(r.vy, m.t[1])),
            int16_t(WrapAdd(r.vz, m.t[2])), 0};
}

// The ground position the chain steers toward: the player's whole x, z.
void PlayerGround(int32_t *x, int32_t *z)
{
    *x = *z = 0;
    // Without a player entity the target is the world origin, and the chain steers toward that.
    if (!g_PlayerEntity) return;
    *x = g_PlayerEntity->position.vx >> 16;
    *z = g_PlayerEntity->position.vz >> 16;
}

} // namespace

void FieldFx_BuildRingGeometry(FieldFxRing *ring)
{
    if (!ring || !ring->vertices) return;
    // Integer division leaves the remainder to the last gap: with 12 quads the step is 341, the
    // last vertex sits at 3751 and the closing quad spans 345.
    const int n = ring->count, step = div0(4096, n);
    for (int i = 0; i < n; ++i) {
        const int a = i * step;
        ring->vertices[i] = {int16_t((rsin(a) * ring->radius_a) >> 12),
                             int16_t((rcos(a) * ring->radius_a) >> 12), 0, 0};
        ring->vertices[n + i] = {int16_t((rsin(a) * ring->radius_b) >> 12),
                                 int16_t((rcos(a) * ring->radius_b) >> 12), 0, 0};
    }
}

void FieldFx_DrawShadedRing(const FieldFxRing *ring, Matrix *m, int view_relative)
{
    if (!ring || !ring->vertices || ring->count == 0 || !LoadPlacement(m, view_relative)) return;
    uint8_t a[3], b[3];
    FieldFx_ScaleColor(ring->intensity, ring->colour_a, a);
    FieldFx_ScaleColor(ring->intensity, ring->colour_b, b);
    const int n = ring->count;
    const SVector *v = ring->vertices;
    for (int i = 0; i < n; ++i) {
        auto *q = static_cast<RingQuad *>(FieldFx_ReservePackets(sizeof(RingQuad)));
        if (!q) return;
        PolyG4 *p = &q->quad;
        SetPolyG4(p);
        p->code = uint8_t(g_FieldFxSpriteSemiTrans ? 0x3A : 0x38);
        p->r0 = p->r1 = a[0], p->g0 = p->g1 = a[1], p->b0 = p->b1 = a[2];
        p->r2 = p->r3 = b[0], p->g2 = p->g3 = b[1], p->b2 = p->b3 = b[2];
        const int j = (i + 1) % n;
        const int32_t otz =
            Project4(v[i], v[j], v[n + i], v[n + j], &p->x0, &p->x1, &p->x2, &p->x3);
        SetDrawTPage(&q->mode, 0, 0, (g_FieldFxSpriteBlendRate & 3) << 5);
        if (PrimTag *entry = Entry(WrapAdd(otz, ring->depth_bias), 0)) {
            AddPrim(entry, p);
            // AddPrim puts a packet at the head of its entry, so the mode added second runs before
            // the quad it applies to.
            AddPrim(entry, &q->mode);
        }
    }
}

void FieldFx_BuildParticleChain(FieldFxParticleChain *chain)
{
    if (!chain || !chain->segments) return;
    chain->calls = 0;
    chain->steering = 0;
    Matrix r = chain->start;
    const int w = chain->half_width;
    int32_t px, pz;
    PlayerGround(&px, &pz);
    for (int i = 0; i < chain->count; ++i) {
        FieldFxChainSegment &seg = chain->segments[i];
        // Edges are taken before this segment's turn and step, so they lie where the previous
        // segment ended, while seg.matrix holds the frame after the step.
        seg.right = Offset(r, w, 0, 0);
        seg.left = Offset(r, -w, 0, 0);
        SVector turn = {seg.pitch, seg.yaw, 0, 0};
        if (i >= 2) {
            chain->steering = 1;
            const Matrix &m1 = chain->segments[i - 1].matrix, &m2 = chain->segments[i - 2].matrix;
            const Vector d1 = {WrapSub(m1.t[0], m2.t[0]), 0, WrapSub(m1.t[2], m2.t[2]), 0};
            const Vector d2 = {WrapSub(px, m2.t[0]), 0, WrapSub(pz, m2.t[2]), 0};
            Vector cross{};
            // The sign of cross.y tells on which side of the last step's direction the player
            // lies, and it picks the sign of the yaw: j = 100 gives 164 or -164. Segments 2 to 5
            // turn like this; later ones run straight on.
            OuterProduct0(&d1, &d2, &cross);
            turn = {0, 0, 0, 0};
            if (i < 6) {
                const int j = Lumo_Rand() % 512;
                turn.vy = int16_t(cross.vy > 0 ? 64 + j : -64 - j);
            }
        }
        Matrix step{};
        RotMatrix(&turn, &step);
        MulRotation(&r, &step, &r);
        const SVector ahead = Offset(r, 0, 0, -chain->step);
        r.t[0] = ahead.vx, r.t[1] = ahead.vy, r.t[2] = ahead.vz;
        seg.matrix = r;
    }
}

void FieldFx_DrawTexturedStrip(const FieldFxParticleChain *chain)
{
    const Matrix *view = g_GeomScroll.camera;
    if (!chain || !chain->segments || !view) return;
    // Quad i spans the edges of segments i and i + 1 in segment i's colour and cell, so the last
    // segment only lends its edges.
    for (int i = 0; i + 1 < chain->count; ++i) {
        const FieldFxChainSegment &a = chain->segments[i], &b = chain->segments[i + 1];
        auto *p = static_cast<PolyFT4 *>(FieldFx_ReservePackets(sizeof(PolyFT4)));
        if (!p) return;
        FillQuad(p, &a.r, a.intensity, chain->clut, CellOf(a.cell + chain->base_cell));
        SetRotMatrix(view);
        SetTransMatrix(view);
        const int32_t otz =
            Project4(a.right, a.left, b.right, b.left, &p->x0, &p->x1, &p->x2, &p->x3);
        if (a.state == 0) continue;
        if (PrimTag *entry = Entry(otz, 1)) AddPrim(entry, p);
    }
}

int FieldFx_UpdateStripCollision(FieldFxParticleChain *chain, const int16_t *ignored, int32_t *hit)
{
    (void)ignored;
    if (hit) *hit = 0;
    if (!chain || !chain->segments) return 0;
    const int k = chain->calls, n = chain->count;
    if (k < n) chain->segments[k].state = 2;
    if (n != 1) {
        for (int i = 0; i + 1 < n; ++i) {
            FieldFxChainSegment &s = chain->segments[i];
            const FieldFxChainSegment &next = chain->segments[i + 1];
            s.cell = uint8_t(Lumo_Rand() % 4);
            if (s.state != 2) continue;
            const SVector quad[4] = {s.right, s.left, next.right, next.left};
            // The test comes before the fade, so a segment still counts on the call that puts it
            // out.
            if (g_PlayerEntity && FieldFx_IsPlayerInQuadXZ(quad) && hit) *hit = 1;
            // Intensity 128 falls by 12 a call to 8 after ten calls, and the eleventh turns the
            // segment off; the limit of 13 keeps the unsigned value from wrapping.
            if (s.intensity < 13) {
                s.intensity = 0;
                s.state = 0;
            } else {
                s.intensity = uint16_t(s.intensity - 12);
            }
        }
    }
    chain->calls = uint16_t(k + 1);
    return k == 100 ? 1 : 0;
}
