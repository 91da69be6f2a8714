// The stock effects' shared drawing helpers, published statics and the
// start-up install.
#include "game/effects/stock_fx.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/stock_fx_data.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_sprite.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

// Holds the helpers the stock task handlers draw with, and installs their program records at
// start-up. Setup, Shape and Depth write the one shared g_FieldFxSpriteParams, which Clut and Step
// read back, so a handler must choose its setup before asking for either. Pool lays out a task's
// records while it starts and Acquire hands them out later. The globals below carry values such as
// an anchor from one handler to another; instances of a program share them, so the last writer
// wins.
SVector g_SpiralEffectAnchor;
int32_t g_SpiralEffectRadius;
SVector g_FanSweepSparkAnchor;
FieldFxCallbackList *g_FanSweepSparkTrailPool;
SVector g_OrbitingEffectAnchor;
FieldFxCallbackList *g_OrbitingEffectParticlePool;
SVector g_HelicalEffectAnchor;
FieldFxCallbackList *g_HelicalEffectParticlePool;
SVector g_VerticalEffectAnchor;
SVector g_SpinningModelAnchorA;
SVector g_SpinningModelAnchorB;
SVector g_SineEffectAnchor;
SVector g_DiamondParticleAnchor;
SVector g_TiltingSpriteAnchor;
SVector g_ConvergingSpriteAnchor;
SVector g_SettlingSpriteAnchor;
int16_t g_FadeEmitterIntensity;
int32_t g_SparkEmitterPhaseSeed;

namespace stockfx
{

namespace
{

struct SetupRow {
    uint8_t cell, step, width, height, page_slot, palette;
    int8_t image; // -1: the image is not touched
    uint8_t half;
};
// S1..S7.
constexpr SetupRow kSetups[] = {
    {32, 2, 32, 32, 9, 1, 1, 1},  {32, 2, 32, 32, 1, 1, 1, 0}, {16, 1, 16, 16, 1, 1, 1, 0},
    {32, 2, 32, 32, 0, 0, 0, 0},  {32, 2, 32, 32, 8, 0, 0, 1}, {16, 1, 16, 16, 0, 0, 0, 0},
    {16, 1, 32, 16, 2, 2, -1, 0},
};

} // namespace

void Setup(int n)
{
    // Setups count from 1 and n is not checked, so it must lie in 1 to 7. Shape and depth offset
    // are left as the previous caller set them.
    const SetupRow &r = kSetups[n - 1];
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = r.cell;
    sp.cell_step = r.step;
    sp.cell_width = r.width;
    sp.cell_height = r.height;
    // page_slot is not a page itself: it picks a slot, whose low two bits then pick one of the
    // first four texture pages.
    sp.tpage = g_FieldFxTpageTable[g_FieldFxTpageSlots[r.page_slot] & 3];
    sp.palette = r.palette;
    sp.half_cell = r.half;
    if (r.image >= 0) FieldFx_EnsureEffectTexturePage(r.image);
}

void Shape(int shape, int depth)
{
    g_FieldFxSpriteParams.shape = uint16_t(shape);
    g_FieldFxSpriteParams.depth_offset = uint16_t(depth);
}

void Depth(int depth)
{
    g_FieldFxSpriteParams.depth_offset = uint16_t(depth);
}

// Needs the palette that Setup stored. With palette 4 and the alternate flag set, k = 2 gives row
// g_FieldFxPaletteTable[4] + 6; otherwise the row is simply the table entry plus k.
int Clut(int x, int k)
{
    const int palette = g_FieldFxSpriteParams.palette & 7;
    const int alt = palette == 4 && g_FieldFxAltPaletteFlag ? 4 : 0;
    return GetClut(x, g_FieldFxPaletteTable[palette] + k + alt);
}

void RestoreView(void)
{
    if (!g_GeomScroll.camera) return;
    SetRotMatrix(g_GeomScroll.camera);
    SetTransMatrix(g_GeomScroll.camera);
}

// Gives the zero vector when there is no owner. The point is copied, so a handler that calls this
// once at its start stays where the owner was then.
SVector OwnerAim(void)
{
    const FieldActor *o = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    if (!o) return {};
    return {o->render.top_point[0], o->render.top_point[1], o->render.top_point[2], 0};
}

SVector PlayerPosition(void)
{
    if (!g_PlayerEntity) return {};
    int16_t p[3];
    FieldFx_GetActorPosition(g_PlayerEntity, 1, p);
    return {p[0], p[1], p[2], 0};
}

// Reads the joint's world position from its bone matrix, cut to 16 bits, and falls back to the
// actor's position when no bone is found.
SVector PlayerJoint(int joint)
{
    const Matrix *m = FieldFx_JointBone(g_PlayerEntity, joint);
    if (!m) return PlayerPosition();
    return {int16_t(m->t[0]), int16_t(m->t[1]), int16_t(m->t[2]), 0};
}

SVector PlayerRoot(void)
{
    return PlayerJoint(0);
}

int Variant(void)
{
    return g_FieldFxTaskContext ? g_FieldFxTaskContext->counters[6] : 0;
}

// The list pointer is dropped here because Acquire finds this pool again through the active task
// slot. Note that count and size swap places in the allocator call.
int Pool(int count, int size, int (*callback)(int, void *, void *))
{
    FieldFxCallbackList *list = nullptr;
    return FieldFx_AllocCallbackList(&list, 0, size, count, callback);
}

int SecondPool(FieldFxCallbackList **out, int offset, int count, int size,
               int (*callback)(int, void *, void *))
{
    return FieldFx_AllocCallbackList(out, offset, size, count, callback);
}

// A null pool means the running task's own, so passing a published pool that is still null also
// lands there. Callers must handle null, which is what they get without a pool.
void *Acquire(FieldFxCallbackList *pool)
{
    if (!pool) pool = g_FieldFxActiveTaskSlot ? g_FieldFxActiveTaskSlot->pool : nullptr;
    return pool ? FieldFx_AcquireCallbackSlot(pool) : nullptr;
}

void Sample(StockFxColorTrack &track, int time, uint8_t rgb[3])
{
    FieldFx_SampleColorTrack(&track.head, rgb, time);
}

void Sprite(const SVector &at, const SVector *turn, int sx, int sy, int cell, int clut, int blend,
            int intensity, const uint8_t *tint)
{
    FieldFx_DrawShapeQuads(&at, turn, sx, sy, cell, clut, blend, intensity, tint);
}

// The last component tells the two kinds of turn apart, 0 here and 1 in World. Cutting an angle to
// 16 bits is harmless because 65536 is a whole number of 4096-unit turns.
SVector Screen(int a)
{
    return {0, 0, int16_t(a), 0};
}

SVector World(int a, int b, int c)
{
    return {int16_t(a), int16_t(b), int16_t(c), 1};
}

int Step(void)
{
    return g_FieldFxSpriteParams.cell_step;
}

// Sines are scaled so that 4096 is one: s = 300 at h = 1024, a quarter turn, gives 300 here and 0
// in AlongZ.
int AlongX(int s, int h)
{
    return s * rsin(h) / 4096;
}

int AlongZ(int s, int h)
{
    return s * rcos(h) / 4096;
}

Matrix ModelMatrix(int ax, int ay, int az, int sx, int sy, int sz, const SVector &at)
{
    const SVector angles = {int16_t(ax), int16_t(ay), int16_t(az), 0};
    Matrix m;
    RotMatrix(&angles, &m);
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    // RotMatrix fills only the rotation part, so the translation must be written before the matrix
    // is used.
    m.t[0] = at.vx;
    m.t[1] = at.vy;
    m.t[2] = at.vz;
    return m;
}

} // namespace stockfx

namespace
{

// Position decides the type: entry i serves type 85 + i, so the order must not change.
const FieldFxTaskProgram *const kPrograms[STOCKFX_PROGRAMS] = {
    &g_FieldFxTaskProgramCmd85,  &g_FieldFxTaskProgramCmd86,  &g_FieldFxTaskProgramCmd87,
    &g_FieldFxTaskProgramCmd88,  &g_FieldFxTaskProgramCmd89,  &g_FieldFxTaskProgramCmd90,
    &g_FieldFxTaskProgramCmd91,  &g_FieldFxTaskProgramCmd92,  &g_FieldFxTaskProgramCmd93,
    &g_FieldFxTaskProgramCmd94,  &g_FieldFxTaskProgramCmd95,  &g_FieldFxTaskProgramCmd96,
    &g_FieldFxTaskProgramCmd97,  &g_FieldFxTaskProgramCmd98,  &g_FieldFxTaskProgramCmd99,
    &g_FieldFxTaskProgramCmd100, &g_FieldFxTaskProgramCmd101, &g_FieldFxTaskProgramCmd102,
    &g_FieldFxTaskProgramCmd103, &g_FieldFxTaskProgramCmd104, &g_FieldFxTaskProgramCmd105,
    &g_FieldFxTaskProgramCmd106, &g_FieldFxTaskProgramCmd107,
};

} // namespace

const FieldFxTaskProgram *StockFx_Program(int type)
{
    // Type 85 gives 0 and type 107 gives 22; anything outside yields null.
    const int i = type - STOCKFX_FIRST_PROGRAM;
    return i >= 0 && i < STOCKFX_PROGRAMS ? kPrograms[i] : nullptr;
}

void StockFx_Install(void)
{
    StockFx_RewindTracks();
    g_SpiralEffectAnchor = g_FanSweepSparkAnchor = g_OrbitingEffectAnchor = SVector{};
    g_HelicalEffectAnchor = g_VerticalEffectAnchor = g_SpinningModelAnchorA = SVector{};
    g_SpinningModelAnchorB = g_SineEffectAnchor = g_DiamondParticleAnchor = SVector{};
    g_TiltingSpriteAnchor = g_ConvergingSpriteAnchor = g_SettlingSpriteAnchor = SVector{};
    g_SpiralEffectRadius = 0;
    g_FanSweepSparkTrailPool = g_OrbitingEffectParticlePool = g_HelicalEffectParticlePool = nullptr;
    g_FadeEmitterIntensity = 0;
    g_SparkEmitterPhaseSeed = 0;
    for (int i = 0; i < STOCKFX_PROGRAMS; ++i)
        g_FieldFxTaskPrograms[i] = kPrograms[i];
    StockFx_InstallClasses();
}
