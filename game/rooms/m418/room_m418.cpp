// Room 418's module frame (context, hit relay, records, reset) and its
// glow-ring (46) and orb (47) classes.
#include "game/rooms/m418/room_m418.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/rooms/lib/room_script_words.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"

#include <initializer_list>
#include "lumo/libgpu.h"

#include <iterator>

using namespace scriptword;

// Builds two slot-based effects on a shared context: glow rings with a spark cluster, and a volley
// of orbs aimed at the player. In each class a slot type is an index into parallel tables that
// give its data size and its init, update and draw handlers. Type 0 is the context, which stores
// the anchor and fills the sprite records the other types draw with, so the scripts start it
// first. An orb starts its own fade sparks and ring burst, and requests a hit through the context.
// SceneE08_ResetModule must load the colour ramps before they are used.
FieldFxGlowSprite g_SceneE08GlowRingsSprite;
FieldFxGlowSprite g_SceneE08ParticleClusterSprite;
FieldFxGlowSprite g_SceneE08GlowSpritesSprite;
FieldFxGlowSprite g_SceneE08RingSpritesFlashSprite;
FieldFxGlowSprite g_SceneE08RingSpritesGlowSprite;
FieldFxGlowSprite g_SceneE08PlayerOrbPointSprite;
FieldFxRing g_SceneE08RingSpritesOuterRing, g_SceneE08RingSpritesInnerRing;
// Working copies of the constant ramps below; they stay zero until SceneE08_ResetModule copies the
// values in.
FieldFxColorRamp g_SceneE08GlowRingsGlowRamp[4], g_SceneE08GlowRingsRingRamp[4];
FieldFxColorRamp g_SceneE08PlayerOrbRamp[5];
SVector g_SceneE08GlowRingsRotationSeed, g_SceneE08PlayerOrbRotationSeed;

namespace
{

constexpr FieldFxColorRamp kGlowRingsGlowRamp[4] = {
    {128, 200, 64, 10}, {200, 200, 64, 10}, {100, 255, 32, 10}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kGlowRingsRingRamp[4] = {
    {64, 200, 64, 10}, {200, 100, 64, 10}, {200, 255, 32, 10}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kPlayerOrbRamp[5] = {
    {255, 255, 0, 14}, {255, 255, 128, 8}, {80, 80, 255, 30}, {0, 0, 0, 200}, {0, 0, 0, 255}};
const uint8_t kPlayerOrbTrailBColor[3] = {16, 16, 16};

// Vertex storage for the two global burst rings. Their count of 8 goes with 16 vertices, as 16
// goes with 32 in GlowRings, so an array must grow with its ring's count.
SVector s_RingSpritesOuterVertices[16], s_RingSpritesInnerVertices[16];

enum {
    kContext = 0,
    kPointScale = 400,
    kFlashScale = 1800,
    kGlowScale = 2400,
    kOrbHitRadius = 200,
    kClusterSound = 1544,
    kOrbSound = 1542,
};

// --- shared pieces ---

void CopyRamp(FieldFxColorRamp *to, const FieldFxColorRamp *from, int n)
{
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
}

Matrix Flat()
{
    // 1024 is a quarter of the 4096 units in a full turn.
    return RoomFx_RotX(1024);
}

// --- class 46: glow rings (type 1) ---

struct GlowRings {
    // Each ring points into vertices of the same object, so the data must stay at its address once
    // InitGlowRings has run.
    FieldFxRing rings[2];
    SVector vertices[2][32];
    int32_t ring_scale[2];
    int32_t glow_scale[4];
    int16_t glow_angle[4];
    int16_t intensity;
};
// 636 is the size that g_SceneE08FadeSpawnLayout gives slot type 1; a larger struct needs both
// numbers raised.
static_assert(sizeof(GlowRings) <= 636);

void InitGlowRings(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<GlowRings *>(data);
    for (int i = 0; i < 2; ++i) {
        FieldFxRing &r = g->rings[i];
        r = FieldFxRing{g->vertices[i], {0, 0, 0}, {0, 0, 0}, 16, 1300, 800, 0, 128};
        FieldFx_BuildRingGeometry(&r);
    }
    g->ring_scale[0] = 700, g->ring_scale[1] = 1400;
    // The glows start 300 apart in scale and a quarter turn apart. The update adds the same
    // amounts to each, so they keep that spacing.
    for (int i = 0; i < 4; ++i)
        g->glow_scale[i] = 300 * i, g->glow_angle[i] = int16_t(1024 * i);
    g->intensity = 128;
}

void UpdateGlowRings(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<GlowRings *>(data);
    for (int i = 0; i < 4; ++i)
        g->glow_scale[i] += 60, g->glow_angle[i] = int16_t(g->glow_angle[i] + 128);
    // Once below zero a ring is held at -30. The first ring runs from 700 down to 10, then -20,
    // and stays at -30 from the 25th update; the second is still at 200 after 40.
    for (int32_t &s : g->ring_scale)
        s = s < 0 ? -30 : s - 30;
    // Falls from 128 to 48 in 40 updates. The guard stops it at 2, so the uint16_t cast in the
    // draw cannot wrap.
    if (g->intensity > 2) g->intensity = int16_t(g->intensity - 2);
    if (slot->age >= 40) slot->state = FXSLOT_DYING;
}

void DrawGlowRings(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<GlowRings *>(data);
    // The anchor is taken once, when the context starts, so the rings do not follow the owner.
    const Matrix &a = SceneE08_Context()->anchor;
    SceneE08_Sprites(32, 32);
    RoomFx_RampColour(&g_SceneE08GlowRingsSprite, g_SceneE08GlowRingsGlowRamp, slot->age);
    g_SceneE08GlowRingsSprite.intensity = uint16_t(g->intensity);
    for (int i = 0; i < 4; ++i) {
        const SVector turn = {0, 0, g->glow_angle[i], 0};
        Matrix r{};
        RotMatrix(&turn, &r);
        const int s = g->glow_scale[i];
        SceneE08_Glow(&g_SceneE08GlowRingsSprite, r, s, s, s, a.t[0], a.t[1], a.t[2], 1);
    }
    uint8_t c[3];
    FieldFx_InterpolateColorRamp(g_SceneE08GlowRingsRingRamp, slot->age, c);
    for (int i = 0; i < 2; ++i) {
        FieldFxRing &r = g->rings[i];
        // Only colour_b follows the ramp; colour_a keeps the zeros from InitGlowRings.
        r.colour_b[0] = c[0], r.colour_b[1] = c[1], r.colour_b[2] = c[2];
        const int s = g->ring_scale[i];
        Matrix m = RoomFx_Scaled(RoomFx_Identity(), s, s, s);
        m.t[0] = a.t[0], m.t[1] = a.t[1], m.t[2] = a.t[2];
        FieldFx_DrawShadedRing(&r, &m, 1);
    }
}

// --- class 46: spark cluster (type 2) ---

enum SparkKind : uint8_t { kKind68 = 68, kKind76 = 76, kKind88 = 88 };
using ClusterSpark = SceneE08ClusterSpark;
using Cluster = SceneE08SparkCluster;

// Spreads 30 sparks over x -200 to 599 and z -300 to 299, with y left at zero. The draw uses these
// as final positions, without adding the anchor. The first four are kKind68, and a random bit
// picks the kind of each of the others.
void InitParticleCluster(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Cluster *>(data);
    for (int i = 0; i < 30; ++i) {
        ClusterSpark &s = c->sparks[i];
        s = ClusterSpark{};
        s.x = int16_t(Lumo_Rand() % 800 - 200);
        s.z = int16_t(Lumo_Rand() % 600 - 300);
        s.angle = int16_t(Lumo_Rand() % 4096);
        // Must not be zero: the update wakes a spark only when its delay counts down to 0, so one
        // that began at 0 would never live, and left would never run out.
        s.delay = uint8_t(Lumo_Rand() % 50 + 2);
        if (i < 4) {
            s.kind = kKind68, s.palette = 2, s.scale = 124, s.intensity = 128;
            continue;
        }
        s.intensity = 255;
        if (Lumo_Rand() & 1)
            s.kind = kKind88, s.palette = 6, s.scale = int16_t(Lumo_Rand() % 512 + 768);
        else
            s.kind = kKind76, s.palette = 5, s.scale = int16_t(Lumo_Rand() % 256 + 512);
    }
    // Counts the sparks that have not finished. It must equal the number set up above, since the
    // slot dies when it reaches zero.
    c->left = 30;
    SceneE08_Sound(kClusterSound);
}

void UpdateParticleCluster(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Cluster *>(data);
    for (ClusterSpark &s : c->sparks) {
        // A spark takes its first step in the same update that wakes it, so it is first drawn at
        // frame 1. Its delay then stays 0, which keeps it from waking again.
        if (s.delay && --s.delay == 0) s.live = 1;
        if (!s.live) continue;
        s.intensity = int16_t(s.intensity - 16);
        ++s.frame;
        if (s.kind == kKind68) s.scale = int16_t(s.scale + 200);
        // These lifetimes keep intensity from going negative while a spark is drawn. A kKind88
        // spark has 255 - 15 * 16 = 15 on its last drawn frame and reaches -1 on the sixteenth
        // step, just as live is cleared. A longer life would wrap in the draw's uint16_t cast.
        if (s.frame >= (s.kind == kKind88 ? 16 : 8)) {
            s.live = 0;
            if (--c->left == 0) slot->state = FXSLOT_DYING;
        }
    }
}

void DrawParticleCluster(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Cluster *>(data);
    FieldFxGlowSprite &rec = g_SceneE08ParticleClusterSprite;
    for (const ClusterSpark &s : c->sparks) {
        if (!s.live) continue;
        const bool big = s.kind == kKind68;
        // Set for each spark because the cell size is shared state and kKind68 needs 32 by 32
        // where the others need 16 by 16.
        SceneE08_Sprites(big ? 32 : 16, big ? 32 : 16);
        // Cells run backwards, one step every two frames: kKind76 goes from 79 at frame 1 to 76 at
        // frame 7, and kKind88 from 95 to 88 at frame 15. The two kind values are thus the last
        // cells of their runs.
        rec.cell = uint8_t(big ? 68 : (s.kind == kKind76 ? 79 : 95) - s.frame / 2);
        rec.clut = s.palette;
        rec.intensity = uint16_t(s.intensity);
        SceneE08_Glow(&rec, RoomFx_Identity(), s.scale, s.scale, s.scale, s.x, s.y, s.z, 1);
    }
}

// --- class 47: fade sparks (type 1) ---

struct FadeSpark {
    int16_t x, y, z, scale, intensity;
    uint8_t delay, frame, live, pad;
};
static_assert(sizeof(FadeSpark) == 14);

struct FadeSparks {
    FadeSpark sparks[4];
    int16_t left;
};
// 72 is the size that g_SceneE08OrbSpawnLayout gives slot type 1.
static_assert(sizeof(FadeSparks) <= 72);

// Scatters four sparks up to 100 units from the anchor in x and z, at the anchor's height. Delays
// run from 1 to 5, never zero, for the same reason as in the cluster.
void InitFadeSlots(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<FadeSparks *>(data);
    const Matrix &a = SceneE08_Context()->anchor;
    for (FadeSpark &s : f->sparks) {
        s = FadeSpark{};
        s.x = int16_t(a.t[0] + Lumo_Rand() % 200 - 100);
        s.y = int16_t(a.t[1]);
        s.z = int16_t(a.t[2] + Lumo_Rand() % 200 - 100);
        s.delay = uint8_t(Lumo_Rand() % 5 + 1);
        s.scale = int16_t(Lumo_Rand() % 256 + 1024);
        s.intensity = 64;
    }
    f->left = 4;
}

void UpdateFadeSlots(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *f = static_cast<FadeSparks *>(data);
    for (FadeSpark &s : f->sparks) {
        if (s.delay && --s.delay == 0) s.live = 1;
        if (!s.live) continue;
        // Steps from 64 through 48 and 32 to 16, then holds there until the spark ends on its
        // ninth update.
        if (s.intensity > 16) s.intensity = int16_t(s.intensity - 16);
        if (++s.frame < 9) continue;
        s.live = 0;
        if (--f->left == 0) slot->state = FXSLOT_DYING;
    }
}

void DrawFadeSlots(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<FadeSparks *>(data);
    FieldFxGlowSprite &rec = g_SceneE08GlowSpritesSprite;
    SceneE08_Sprites(16, 16);
    for (const FadeSpark &s : f->sparks) {
        if (!s.live) continue;
        // Only frames 1 to 8 are drawn, which gives cells 72 to 76.
        rec.cell = uint8_t(72 + s.frame / 2);
        rec.clut = 4;
        rec.intensity = uint16_t(s.intensity);
        SceneE08_Glow(&rec, RoomFx_Identity(), s.scale, s.scale, s.scale, s.x, s.y, s.z, 1);
    }
}

// --- class 47: player orb (type 2) ---

using PlayerOrb = SceneE08PlayerOrb;

// Declared early because UpdatePlayerOrb starts further slots from these tables, while the tables
// name handlers defined further down.
const uint16_t *OrbSizes();
const FieldFxSlotHandler *OrbInits();

struct RingBurst {
    int16_t x, y, z, scale, intensity, frame;
};
static_assert(sizeof(RingBurst) <= 16);

// Picks a point up to 150 units from the player in x and z, then turns its offset from the anchor
// by the yaw in register 2. The orb script sets that register just before it starts each orb,
// which fans the volley out. The context must already exist, since the anchor is read from it.
void InitPlayerOrb(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *o = static_cast<PlayerOrb *>(data);
    *o = PlayerOrb{};
    const Matrix &a = SceneE08_Context()->anchor;
    int16_t player[3] = {};
    RoomFx_PlayerPosition(player);
    const int tx = player[0] + Lumo_Rand() % 300 - 150;
    const int tz = player[2] + Lumo_Rand() % 300 - 150;
    const SVector yaw = {0, int16_t(*FieldFx_RegPtr(2)), 0, 0};
    Matrix r{};
    RotMatrix(&yaw, &r);
    int32_t v[3];
    // The offset is rotated, not the position, so the turn is about the anchor.
    RoomFx_Rotate(r, int16_t(tx - a.t[0]), int16_t(player[1] - a.t[1]), int16_t(tz - a.t[2]), v);
    for (int i = 0; i < 3; ++i)
        o->start[i] = a.t[i], o->target[i] = a.t[i] + v[i];
    o->points = 3;
    o->intensity = 255;
    // The orb script puts 6 here. Zero would leave the orb waiting for good, because the launch
    // happens only when the delay counts down to 0.
    o->delay = int16_t(*FieldFx_RegPtr(1));
    SceneE08_Sound(kOrbSound);
}

// Waits out the delay, launches and starts a fade-spark slot, then flies until step 12, when it
// starts a ring burst, tests for a hit and dies. With a delay of 6 it launches on the sixth update
// and ends on the seventeenth. The trail points are recomputed even while waiting, but the draw
// ignores them until flying is set.
void UpdatePlayerOrb(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *o = static_cast<PlayerOrb *>(data);
    if (o->delay && --o->delay == 0) {
        o->flying = 1, o->step = 1;
        FieldFx_StartSlot(instance, 1, OrbSizes(), OrbInits());
    } else if (o->flying) {
        ++o->ramp_time;
        if (++o->step == 12) {
            // The position is written after the start because InitRingSprites zeroes it. A null
            // result skips only the burst; the hit test and the orb's end still follow.
            if (auto *b = static_cast<RingBurst *>(
                    FieldFx_StartSlot(instance, 3, OrbSizes(), OrbInits())))
                b->x = int16_t(o->target[0]), b->y = int16_t(o->target[1]),
                b->z = int16_t(o->target[2]);
            const int16_t t[3] = {int16_t(o->target[0]), int16_t(o->target[1]),
                                  int16_t(o->target[2])};
            if (RoomFx_PlayerWithin(t, kOrbHitRadius)) SceneE08_RequestHit();
            slot->state = FXSLOT_DYING;
        }
    }
    const int s = o->step;
    int32_t d[3], p1[3], p0[3];
    for (int i = 0; i < 3; ++i) {
        // One sixteenth of the path for each axis. The remainder is lost, so sixteen steps can
        // fall up to 15 units short of the exact difference.
        d[i] = (o->target[i] - o->start[i]) >> 4;
        // p1 is the tail at start + (s - 2) * d, and p0 the head at start + (2s - 3) * d. The head
        // moves twice as fast, so the streak lengthens: at s = 2 they are 0 and 1 sixteenths
        // along, at s = 9 they are 7 and 15.
        p1[i] = o->start[i] + (s - 2) * d[i];
        p0[i] = p1[i] + (s - 1) * d[i];
    }
    o->streak[0] = {int16_t(p0[0]), int16_t(p0[1]), int16_t(p0[2]), 0};
    o->streak[1] = {int16_t((p0[0] + p1[0]) / 2), int16_t((p0[1] + p1[1]) / 2),
                    int16_t((p0[2] + p1[2]) / 2), 0};
    o->streak[2] = {int16_t(p1[0]), int16_t(p1[1]), int16_t(p1[2]), 0};
    // Copies the streak at floor height, for the dim second ribbon in DrawPlayerOrb.
    for (int i = 0; i < 3; ++i) {
        o->floor[i] = o->streak[i];
        o->floor[i].vy = int16_t(g_RoomFloorY);
    }
    // The glows sit four steps behind the tail in x and z. They get fresh jitter of up to 50 units
    // on every update, so they flicker about instead of flying smoothly.
    for (SVector &g : o->glow) {
        const int x = p1[0] - 4 * d[0] + Lumo_Rand() % 100 - 50;
        const int z = p1[2] - 4 * d[2] + Lumo_Rand() % 100 - 50;
        g = {int16_t(x), int16_t(p1[1]), int16_t(z), 0};
    }
}

void DrawPlayerOrb(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *o = static_cast<PlayerOrb *>(data);
    if (!o->flying) return;
    uint8_t c[3];
    FieldFx_InterpolateColorRamp(g_SceneE08PlayerOrbRamp, uint32_t(o->ramp_time), c);
    const int page = GetTPage(1, 0, 832, 256), clut = GetClut(0, 473);
    FieldFx_DrawTexturedRibbon(o->streak, 2, 60, 32, 144, 81, 16, page, clut, 255, c, c, 1);
    FieldFx_DrawTexturedRibbon(o->floor, 2, 60, 32, 144, 81, 16, page, clut, 255,
                               kPlayerOrbTrailBColor, kPlayerOrbTrailBColor, 2);
    SceneE08_Sprites(16, 16);
    for (const SVector &g : o->glow)
        SceneE08_Glow(&g_SceneE08PlayerOrbPointSprite, RoomFx_Identity(), kPointScale, kPointScale,
                      kPointScale, g.vx, g.vy, g.vz, 1);
}

// --- class 47: ring burst (type 3) ---

void InitRingSprites(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<RingBurst *>(data);
    *b = RingBurst{0, 0, 0, 300, 128, 0};
    // Both rings are globals shared by every live burst. That works because this init writes the
    // same geometry each time and DrawRingSprites sets intensity and matrix before each use. The
    // two have the 1200 and the colour (120, 100, 30) in common, so change them as a pair.
    g_SceneE08RingSpritesOuterRing = {
        s_RingSpritesOuterVertices, {120, 100, 30}, {0, 0, 0}, 8, 1800, 1200, 0, 128};
    g_SceneE08RingSpritesInnerRing = {
        s_RingSpritesInnerVertices, {20, 20, 0}, {120, 100, 30}, 8, 1200, 800, 0, 128};
    FieldFx_BuildRingGeometry(&g_SceneE08RingSpritesOuterRing);
    FieldFx_BuildRingGeometry(&g_SceneE08RingSpritesInnerRing);
}

void UpdateRingSprites(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *b = static_cast<RingBurst *>(data);
    // Grows by 64 at age 0 and by less each time, down to nothing at age 32, where 32 * 32 is a
    // quarter turn. The fade from 128 in steps of 4 also takes 32 updates, so the growth eases out
    // as the light goes.
    b->scale = int16_t(b->scale + (rcos(slot->age * 32) >> 6));
    ++b->frame;
    b->intensity = int16_t(b->intensity > 4 ? b->intensity - 4 : 0);
    if (b->intensity == 0) slot->state = FXSLOT_DYING;
}

void DrawRingSprites(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<RingBurst *>(data);
    SceneE08_Sprites(32, 32);
    if (b->frame < 12) {
        // Clearing the low bit holds each cell for two frames and advances by two: frames 2 and 3
        // show 166, frames 10 and 11 show 174.
        g_SceneE08RingSpritesFlashSprite.cell = uint8_t(164 + (b->frame & ~1));
        g_SceneE08RingSpritesFlashSprite.intensity = uint16_t(b->intensity);
        SceneE08_Glow(&g_SceneE08RingSpritesFlashSprite, RoomFx_Identity(), kFlashScale,
                      kFlashScale, kFlashScale, b->x, b->y, b->z, 1);
    }
    g_SceneE08RingSpritesGlowSprite.intensity = uint16_t(b->intensity / 4);
    SceneE08_Glow(&g_SceneE08RingSpritesGlowSprite, RoomFx_Identity(), kGlowScale, kGlowScale,
                  kGlowScale, b->x, b->y, b->z, 1);
    for (FieldFxRing *r : {&g_SceneE08RingSpritesOuterRing, &g_SceneE08RingSpritesInnerRing}) {
        r->intensity = uint16_t(b->intensity);
        Matrix m = RoomFx_Scaled(Flat(), b->scale, b->scale, b->scale);
        m.t[0] = b->x, m.t[1] = b->y, m.t[2] = b->z;
        FieldFx_DrawShadedRing(r, &m, 0);
    }
}

// --- contexts ---

void InitContext(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    SceneE08_InitContextData(instance, data, false);
    // Draw handlers overwrite the fields that change from sprite to sprite, such as intensity; the
    // others keep the values given here.
    g_SceneE08GlowRingsSprite = RoomFx_Record(0, 0, 0, 70, 3, -30, 0);
    g_SceneE08ParticleClusterSprite = RoomFx_Record(160, 128, 240, 0, 0, -400, 0);
}

void UpdateContext(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    SceneE08_UpdateContextData(instance, slot, data, false);
}

void InitOrbContext(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    // Passing true sets up the hit timer that UpdatePlayerOrb's request feeds.
    SceneE08_InitContextData(instance, data, true);
    g_SceneE08GlowSpritesSprite = RoomFx_Record(240, 64, 64, 0, 0, -400, 0);
    g_SceneE08RingSpritesFlashSprite = RoomFx_Record(160, 128, 240, 0, 10, -30, 0);
    g_SceneE08RingSpritesGlowSprite = RoomFx_Record(160, 128, 240, 68, 2, -30, 0);
    g_SceneE08PlayerOrbPointSprite = RoomFx_Record(160, 128, 240, 76, 5, -30, 128);
}

void UpdateOrbContext(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    SceneE08_UpdateContextData(instance, slot, data, true);
}

// --- class tables ---

constexpr uint32_t kModuleScript[] = {Start(0), Start(1), Wait(10), Start(2), FXSCRIPT_END};
// The script starts the context, then the rings, and the spark cluster after a wait of 10.
const FieldFxScriptTable kModuleTable = {kModuleScript, int32_t(std::size(kModuleScript))};

// Orb k starts when register 0 equals kOrbFrames[k], turned by kOrbTurns[k]. The first is not
// turned, and the rest alternate sides in growing steps; 100 of 4096 units is just under 9
// degrees.
constexpr int kOrbFrames[7] = {34, 36, 38, 40, 42, 44, 46};
constexpr int kOrbTurns[7] = {0, 100, -100, 200, -200, 300, -300};
// Must stay above the last entry of kOrbFrames, or the loop would end before the whole volley has
// started.
constexpr int kOrbEnd = 50;
// Word 5, for example, has k = 1 and part = 0, which gives SkipIfNe(0, 36, 2): the turn and start
// words are passed over unless register 0 is 36. Words 23 to 26 form the loop's tail, counting
// register 0 up by one on each pass.
constexpr uint32_t OrbWord(int i)
{
    // Two header words, then per orb: skip unless the frame, turn, start.
    const int k = (i - 2) / 3, part = (i - 2) % 3;
    if (i == 0) return Set(1, 6);
    if (i == 1) return Start(0);
    // 23 is 2 + 7 * 3, the first word after the seven orbs. The bound also keeps k within the two
    // tables.
    if (i < 23)
        return part == 0   ? SkipIfNe(0, kOrbFrames[k], 2)
               : part == 1 ? Set(2, kOrbTurns[k])
                           : Start(2);
    if (i == 23) return SkipIfEq(0, kOrbEnd, 3);
    if (i == 24) return Add(0, 1);
    if (i == 25) return Wait(0);
    // The offset counts from the word after the jump: 27 - 25 = 2, the first orb's test. In the
    // same way the skip of 3 at word 23 lands on word 27, the end. Adding an orb shifts all of
    // these numbers.
    if (i == 26) return Jump(2 - 26 - 1);
    return FXSCRIPT_END;
}
constexpr uint32_t kOrbScript[] = {
    OrbWord(0),  OrbWord(1),  OrbWord(2),  OrbWord(3),  OrbWord(4),  OrbWord(5),  OrbWord(6),
    OrbWord(7),  OrbWord(8),  OrbWord(9),  OrbWord(10), OrbWord(11), OrbWord(12), OrbWord(13),
    OrbWord(14), OrbWord(15), OrbWord(16), OrbWord(17), OrbWord(18), OrbWord(19), OrbWord(20),
    OrbWord(21), OrbWord(22), OrbWord(23), OrbWord(24), OrbWord(25), OrbWord(26), OrbWord(27),
};
// Stops the build if the table's length and OrbWord's numbering drift apart at the end word.
static_assert(kOrbScript[27] == FXSCRIPT_END);
const FieldFxScriptTable g_SceneE08OrbScript = {kOrbScript, int32_t(std::size(kOrbScript))};

// The index is the slot type, so the init, draw and update lists and g_SceneE08FadeSpawnLayout
// must keep the same order.
const FieldFxSlotHandler kInitList[] = {InitContext, InitGlowRings, InitParticleCluster,
                                        FieldFx_ListEnd()};
const FieldFxSlotHandler kDrawList[] = {SceneE08_Nop, DrawGlowRings, DrawParticleCluster,
                                        FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdateList[] = {UpdateContext, UpdateGlowRings, UpdateParticleCluster,
                                          FieldFx_ListEnd()};
constexpr uint16_t g_SceneE08FadeSpawnLayout[] = {48, 636, 602, 0xFFFF};

const FieldFxSlotHandler g_SceneE08OrbInitList[] = {InitOrbContext, InitFadeSlots, InitPlayerOrb,
                                                    InitRingSprites, FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08OrbDrawList[] = {SceneE08_Nop, DrawFadeSlots, DrawPlayerOrb,
                                                    DrawRingSprites, FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08OrbUpdateList[] = {
    UpdateOrbContext, UpdateFadeSlots, UpdatePlayerOrb, UpdateRingSprites, FieldFx_ListEnd()};
// Data sizes in bytes for slot types 0 to 3. The context gets 56 here against 48 in the other
// class, which does not use the hit fields.
constexpr uint16_t g_SceneE08OrbSpawnLayout[] = {56, 72, 172, 16, 0xFFFF};

const uint16_t *OrbSizes()
{
    return g_SceneE08OrbSpawnLayout;
}

const FieldFxSlotHandler *OrbInits()
{
    return g_SceneE08OrbInitList;
}

int ModulePlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &kModuleTable);
    return 0;
}

int SceneE08_OrbPlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_SceneE08OrbScript);
    return 0;
}

int SceneE08_OrbRegister(PmInstance *instance)
{
    return FieldFx_Register(instance, g_SceneE08OrbDrawList);
}

int SceneE08_OrbStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_SCENE_CLASS, g_SceneE08OrbUpdateList,
                               g_SceneE08OrbInitList, g_SceneE08OrbSpawnLayout);
}

} // namespace

int SceneE08_RegisterDrawList(PmInstance *instance)
{
    return FieldFx_Register(instance, kDrawList);
}

int SceneE08_StartModule(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_SCENE_CLASS, kUpdateList, kInitList,
                               g_SceneE08FadeSpawnLayout);
}

// The rows share their spawn and close handlers and differ in the script, register and start
// entries. Row 0 runs the rings and cluster, row 1 the orb volley.
const PmClass g_SceneE08Classes[4] = {
    {RoomLib_ClassNop0, ModulePlantScript, RoomLib_Spawn6, SceneE08_RegisterDrawList,
     SceneE08_StartModule, RoomLib_CloseTarget, RoomLib_ClassNop6},
    {RoomLib_ClassNop0, SceneE08_OrbPlantScript, RoomLib_Spawn6, SceneE08_OrbRegister,
     SceneE08_OrbStart, RoomLib_CloseTarget, RoomLib_ClassNop6},
    {RoomLib_ClassNop0, SceneE08_SlotsPlantScript, RoomLib_Spawn6, SceneE08_SlotsRegister,
     SceneE08_SlotsStart, RoomLib_CloseTarget, RoomLib_ClassNop6},
    {RoomLib_ClassNop0, SceneE08_LayeredSpritePlantScript, RoomLib_Spawn6,
     SceneE08_LayeredSpriteRegister, SceneE08_LayeredSpriteStart, RoomLib_CloseTarget,
     RoomLib_ClassNop6},
};

// --- shared pieces ---

SceneE08Context *SceneE08_Context(void)
{
    // SceneE08_Sprites and SceneE08_RequestHit accept a null context, but the handlers that read
    // the anchor do not, so they need type 0 started first.
    return static_cast<SceneE08Context *>(FieldFx_GetScriptContext());
}

// Makes this slot's data the current context and records the owner's joint 0 as a fixed anchor.
// With hits false the hit fields are left unwritten, so SceneE08_RequestHit belongs only to
// classes that pass true.
SceneE08Context *SceneE08_InitContextData(PmInstance *instance, void *data, bool hits)
{
    auto *c = static_cast<SceneE08Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->anchor = RoomFx_Joint(instance->owner, 0);
    c->preset = Asset_SearchByKeyType(46);
    if (hits) c->hit_cooldown = SCENE_E08_HIT_COOLDOWN, c->hit_countdown = c->hit_request = 0;
    return c;
}

void SceneE08_UpdateContextData(PmInstance *instance, FieldFxScriptSlot *slot, void *data,
                                bool hits)
{
    auto *c = static_cast<SceneE08Context *>(data);
    // The hit request is handled here, in the context's update, so all orbs share one countdown
    // and cooldown.
    if (hits) RoomFx_TickHitTimer(instance, &c->hit_countdown, &c->hit_request, c->hit_cooldown);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

void SceneE08_Sprites(int w, int h)
{
    const SceneE08Context *c = SceneE08_Context();
    RoomFx_Sprites(c ? c->preset : 0, w, h, 16, 2);
}

void SceneE08_Glow(const FieldFxGlowSprite *sprite, const Matrix &rotation, int sx, int sy, int sz,
                   int32_t x, int32_t y, int32_t z, int facing)
{
    RoomFx_Glow(sprite, rotation, sx, sy, sz, x, y, z, facing);
}

void SceneE08_RequestHit(void)
{
    // Only raises a flag, so several orbs landing before the next timer tick merge into one
    // request.
    if (SceneE08Context *c = SceneE08_Context()) c->hit_request = 1;
}

void SceneE08_Sound(int id)
{
    roomtask::TableSound(id, 0);
}

void SceneE08_Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

// Returns the module's globals to their starting state. The sprite records and rings stay blank
// until the context and ring burst inits fill them again, whereas the ramps are reloaded here
// because no init handler does so.
void SceneE08_ResetModule(void)
{
    for (FieldFxGlowSprite *s : {&g_SceneE08GlowRingsSprite, &g_SceneE08ParticleClusterSprite,
                                 &g_SceneE08GlowSpritesSprite, &g_SceneE08RingSpritesFlashSprite,
                                 &g_SceneE08RingSpritesGlowSprite, &g_SceneE08PlayerOrbPointSprite})
        *s = FieldFxGlowSprite{};
    g_SceneE08RingSpritesOuterRing = g_SceneE08RingSpritesInnerRing = FieldFxRing{};
    for (SVector &v : s_RingSpritesOuterVertices)
        v = SVector{};
    for (SVector &v : s_RingSpritesInnerVertices)
        v = SVector{};
    g_SceneE08GlowRingsRotationSeed = g_SceneE08PlayerOrbRotationSeed = SVector{};
    CopyRamp(g_SceneE08GlowRingsGlowRamp, kGlowRingsGlowRamp, 4);
    CopyRamp(g_SceneE08GlowRingsRingRamp, kGlowRingsRingRamp, 4);
    CopyRamp(g_SceneE08PlayerOrbRamp, kPlayerOrbRamp, 5);
    SceneE08_ResetBinding();
}
