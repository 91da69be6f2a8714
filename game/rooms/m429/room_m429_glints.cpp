// Scene room 429's decorative programs: glint ribbons along the boss's
// limb with sparks, twin joint glows with a spark ring, and the jitter
// sparks around the boss while it lives.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"

using scenefx::At;

namespace
{

const FieldFxTaskCommand g_SceneE19GlintRibbonProgramScript[] = {
    {FXOP_SET_COUNTER, 6, 92}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};
const FieldFxTaskCommand g_SceneE19TwinGlowProgramScript[] = {
    {FXOP_SET_COUNTER, 6, 93}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};
const FieldFxTaskCommand g_SceneE19JitterSparkProgramScript[] = {
    {FXOP_SET_COUNTER, 6, 94}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};

// Three joints give two ribbons, 41 to 42 and 42 to 43.
const int16_t g_SceneE19GlintRibbonJoints[3] = {41, 42, 43};
const SVector g_SceneE19JointOrigin = {0, 0, 0, 0};
const SVector g_SceneE19JointAnchor = {0, 0, -40, 0};
const uint8_t g_SceneE19GlintRibbonHeadColor[3] = {0, 0, 0};
// This colour closes the first ribbon and opens the second, which keeps the gradient unbroken
// across the middle joint.
const uint8_t g_SceneE19GlintRibbonMidColor[3] = {0, 0, 140};
const uint8_t g_SceneE19GlintRibbonTailColor[3] = {10, 160, 200};
const uint8_t g_SceneE19GlintRibbonSparkColor[3] = {10, 120, 230};
const SVector g_SceneE19TwinGlowJointOrigin = {0, 0, -32, 0};
const uint8_t g_SceneE19TwinGlowColor[3] = {80, 70, 70};

// kTrail is the length used when drawing a ribbon, and each history holds one entry more.
// kJitterLife is a threshold on the owner's hp, not a spark's lifetime: the jitter sparks stop
// once hp is below 11.
enum { kTrail = 10, kJitterLife = 11 };
enum { kFloorSpark = 0, kBurstSpark = 1 };

struct RibbonState {
    int16_t n;
    int16_t fade;
    FieldFxTrailEntry ribbons[2][kTrail + 1];
};
static_assert(sizeof(RibbonState) <= 360);

// A spark of the ribbon, twin-glow and jitter pools.
struct Spark {
    int16_t x, y, z;
    int16_t spin;
    int16_t vx, vy, vz;
    int16_t kind; // the jitter spark's size
    int16_t hidden;
    int16_t age;
};
// The three pools in this file are all created with a record size of 20, so this layout can't grow
// without changing those calls.
static_assert(sizeof(Spark) == 20);

// spot passes from draw to update: the draw at n = 14 writes it from a joint's position, and the
// next update throws the sparks from there.
struct TwinState {
    int16_t n;
    int16_t joint_a, joint_b;
    int16_t spot[3];
};
static_assert(sizeof(TwinState) <= 16);

// Turns a joint and an offset from it into a world point, or the origin when there is no owner.
// The view is restored on each call, so callers can draw straight after it.
SVector Joint(int joint, const SVector &offset)
{
    int16_t p[3] = {};
    if (FieldActor *o = roomtask::Owner()) FieldFx_TransformMatrixPoint(o, joint, &offset, p);
    stockfx::RestoreView();
    return At(p);
}

// Spin and age start at 0. If the pool returns null the spark is left out and the caller isn't
// told.
void Spawn(const SVector &at, int vx, int vy, int vz, int kind)
{
    if (auto *s = static_cast<Spark *>(stockfx::Acquire()))
        *s = {at.vx, at.vy, at.vz, 0, int16_t(vx), int16_t(vy), int16_t(vz), int16_t(kind), 0, 0};
}

// Moves a spark; x and z slow by num / den. The y speed then bounces off
// the floor (`fall` 0) or, with `fall`, grows by one and turns around
// with one more at the floor.
void Move(Spark *s, int num, int den, bool fall)
{
    // The position changes first, so the floor test sees the new height; y grows downward, and the
    // spark is not moved back to the floor. With `fall`, a y speed of 7 at the floor becomes -8.
    // The slowing cuts towards zero: 16 at 63 / 64 becomes 15, so sideways drift dies out.
    s->x = int16_t(s->x + s->vx), s->y = int16_t(s->y + s->vy), s->z = int16_t(s->z + s->vz);
    s->vx = int16_t(s->vx * num / den);
    s->vz = int16_t(s->vz * num / den);
    const bool floor = s->y >= g_RoomFloorY;
    if (fall)
        s->vy = int16_t(floor ? -s->vy - 1 : s->vy + 1);
    else if (floor)
        s->vy = int16_t(-s->vy);
}

// Init and draw both take their points from here, so the history is filled with the same joints it
// is later drawn from. The ribbons share r[1] and therefore meet without a gap.
void RibbonPoints(SVector r[3])
{
    r[0] = Joint(g_SceneE19GlintRibbonJoints[0], g_SceneE19JointOrigin);
    r[1] = Joint(g_SceneE19GlintRibbonJoints[1], g_SceneE19JointOrigin);
    r[2] = Joint(g_SceneE19GlintRibbonJoints[2], g_SceneE19JointAnchor);
}

// Draws a small core of size l and a wider halo of size d at one point. It leaves the 64-unit
// cells set, and the floor quad in SceneE19_TwinGlow uses that layout.
void GlowPair(const SVector &g, int l, int d, int e)
{
    roomtask::Cells(32, 2, 32, 32);
    FieldFx_DrawShapeQuads(&g, nullptr, l, l, 152, stockfx::Clut(16, 0), 1, e, nullptr);
    roomtask::Cells(64, 4, 64, 64);
    FieldFx_DrawShapeQuads(&g, nullptr, d, d, 8, stockfx::Clut(16, 0), 3, e, nullptr);
}

} // namespace

const FieldFxTaskProgram g_SceneE19GlintRibbonProgram = {{SceneE19_GlintRibbon},
                                                         {360},
                                                         SceneE19_GlintRibbonConfigure,
                                                         g_SceneE19GlintRibbonProgramScript};
const FieldFxTaskProgram g_SceneE19TwinGlowProgram = {
    {SceneE19_TwinGlow}, {16}, SceneE19_TwinGlowConfigure, g_SceneE19TwinGlowProgramScript};
const FieldFxTaskProgram g_SceneE19JitterSparkProgram = {{SceneE19_JitterSparkSpawner},
                                                         {12},
                                                         SceneE19_JitterSparkConfigure,
                                                         g_SceneE19JitterSparkProgramScript};

// Sheds sparks from the last joint for 12 updates while both ribbons follow the limb, then fades
// the ribbons out. Init sets the fade and histories, update handles sparks and fade, and any other
// phase draws.
int SceneE19_GlintRibbon(int phase, void *state, void *)
{
    auto *s = static_cast<RibbonState *>(state);
    if (phase == FIELDFX_INIT) {
        s->n = 0;
        s->fade = 128;
        SVector r[3];
        RibbonPoints(r);
        // Feeds both histories the joints' current points with no colours and a fade of 0, so the
        // first visible draw has a trail to start from.
        FieldFx_DrawHistoryTrail(&r[0], &r[1], 999 + kTrail + 1, nullptr, nullptr, 0, s->ribbons[0],
                                 1);
        FieldFx_DrawHistoryTrail(&r[1], &r[2], 999 + kTrail + 1, nullptr, nullptr, 0, s->ribbons[1],
                                 1);
        return stockfx::Pool(36, 20, SceneE19_GlintRibbonSparkCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int n = ++s->n;
        const SVector p = Joint(g_SceneE19GlintRibbonJoints[2], g_SceneE19JointOrigin);
        // Two sparks per update make 24 in total, which fits the pool of 36. One starts on the
        // floor below the joint and heads upward, the other leaves the joint itself in any
        // direction. From n = 13 the fade drops by 16 per update and reaches 0 at n = 20.
        if (n <= 12) {
            const int fx = Lumo_Rand() % 32 - 16, fy = -(Lumo_Rand() % 32),
                      fz = Lumo_Rand() % 32 - 16;
            Spawn(At(p.vx, g_RoomFloorY, p.vz), fx, fy, fz, kFloorSpark);
            const int bx = Lumo_Rand() % 32 - 16, by = Lumo_Rand() % 32 - 16,
                      bz = Lumo_Rand() % 32 - 16;
            Spawn(p, bx, by, bz, kBurstSpark);
        } else if (s->fade > 0) {
            s->fade = int16_t(s->fade - 16);
        }
        // Returns 2 from the twelfth update on, not the 1 used elsewhere for an end. The fade
        // above begins at n = 13, so it depends on updates going on after this value is returned.
        return n >= 12 ? 2 : 0;
    }
    if (s->fade >= 0) {
        SVector r[3];
        RibbonPoints(r);
        FieldFx_DrawHistoryTrail(&r[0], &r[1], kTrail, g_SceneE19GlintRibbonHeadColor,
                                 g_SceneE19GlintRibbonMidColor, s->fade, s->ribbons[0], 1);
        FieldFx_DrawHistoryTrail(&r[1], &r[2], kTrail, g_SceneE19GlintRibbonMidColor,
                                 g_SceneE19GlintRibbonTailColor, s->fade, s->ribbons[1], 1);
    }
    roomtask::Sprites(16, 1, 2, 0, scenefx::kPage4, 0, 16, 16, 16);
    return 0;
}

// Burst sparks turn by 32 per update, bounce and last 16 updates. Floor sparks fall back under
// `fall` and last 24.
int SceneE19_GlintRibbonSparkCallback(int phase, void *data, void *)
{
    auto *s = static_cast<Spark *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++s->age;
        if (s->kind == kBurstSpark) {
            s->spin = int16_t(s->spin + 32);
            Move(s, 63, 64, false);
            return s->age > 15;
        }
        Move(s, 63, 64, true);
        return s->age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    roomtask::Cells(16, 1, 16, 16);
    const int a = s->age;
    const SVector at = At(s->x, s->y, s->z);
    if (s->kind == kBurstSpark) {
        const SVector turn = stockfx::Screen(s->spin);
        const int sc = rsin(64 * a) / 2 + 2048;
        // a / 2 holds each picture for two ages, so the 16 ages run through eight pictures
        // starting at 184. The 16 added to the brightness keeps the spark visible to the end: 80
        // at age 0 and 61 at age 8.
        FieldFx_DrawShapeQuads(&at, &turn, sc, sc, stockfx::Step() * (a / 2) + 184,
                               stockfx::Clut(128, 0), 1, rcos(64 * a) / 64 + 16,
                               g_SceneE19GlintRibbonSparkColor);
    } else {
        // b spreads a quarter turn over the 24 ages. The floor spark grows from 6144 towards 10240
        // while its brightness goes from 32 to 0, and a / 8 gives it three pictures.
        const int b = a * 128 / 3;
        const SVector turn = stockfx::Screen(s->spin + 32 * a);
        const int sc = rsin(b) + 6144;
        FieldFx_DrawShapeQuads(&at, &turn, sc, sc, stockfx::Step() * (a / 8) + 253,
                               stockfx::Clut(128, 0), 1, rcos(b) / 128, nullptr);
    }
    return 0;
}

// The two glows build up for 14 updates, then burst: they widen and fade over 20 more, with a ring
// on the floor and 32 sparks thrown from below the first joint.
int SceneE19_TwinGlow(int phase, void *state, void *)
{
    auto *s = static_cast<TwinState *>(state);
    if (phase == FIELDFX_INIT) {
        *s = {0, 6, 18, {}};
        return stockfx::Pool(32, 20, SceneE19_TwinGlowSparkCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int old = s->n++;
        // old is 14 on the update after the draw that stored the spot. Moving this an update
        // earlier would throw the sparks from the cleared spot at the origin.
        if (old == 14) {
            const SVector spot = At(s->spot);
            // Each pass adds one spark to an even ring and one to a loose burst, so 16 passes use
            // up the pool of 32. The ring sparks are 256 units of angle apart at an outward speed
            // of 60: k = 0 goes along x, k = 4 along z, and k = 2 gets 42 on both axes.
            for (int k = 0; k < 16; ++k) {
                const int t = 256 * k;
                const int x = spot.vx + (Lumo_Rand() & 255) - 128;
                const int z = spot.vz + (Lumo_Rand() & 255) - 128;
                // Ring sparks are thrown upward at 8 to 23 units; the burst sparks below may start
                // up or down.
                const int vy = -8 - (Lumo_Rand() & 15);
                Spawn(At(x, spot.vy, z), rcos(t) * 60 / 4096, vy, rsin(t) * 60 / 4096, 0);
                const int bx = Lumo_Rand() % 49 - 24, by = Lumo_Rand() % 128 - 64,
                          bz = Lumo_Rand() % 49 - 24;
                Spawn(spot, bx, by, bz, 1);
            }
        }
        return s->n > 33 ? 2 : 0;
    }
    const int n = s->n;
    stockfx::RestoreView();
    const SVector ga = Joint(s->joint_a, g_SceneE19TwinGlowJointOrigin);
    const SVector gb = Joint(s->joint_b, g_SceneE19TwinGlowJointOrigin);
    roomtask::Sprites(64, 4, 3, 0, scenefx::kPage4, g_FieldFxSpriteParams.shape, 32, 64, 64);
    if (n < 14) {
        const int d = rsin(32 * n) / 2 + 2048, l = 2 * d / 3;
        // The brightness climbs 0, 32, 64, 96 over the first four values of n, then flickers
        // between 192 on odd and 128 on even ones.
        const int e = n < 4 ? 32 * n : (n & 1) ? 192 : 128;
        GlowPair(ga, l, d, e);
        GlowPair(gb, l, d, e);
    } else if (n <= 34) {
        // The floor point is taken under the first joint just once, so the ring and sparks stay
        // there while the glows go on following the joints.
        if (n == 14) s->spot[0] = ga.vx, s->spot[1] = int16_t(g_RoomFloorY), s->spot[2] = ga.vz;
        const int f = n - 14;
        // f runs from 0 to 20. The size g grows from 4096 to 8192 along a quarter sine, and m
        // falls in a straight line from 128 to exactly 0 at f = 20.
        const int g = rsin(f * 256 / 5) + 4096, l = 2 * g / 3, m = 128 - f * 32 / 5;
        GlowPair(ga, l, g, m);
        GlowPair(gb, l, g, m);
        const SVector spot = At(s->spot), flat = {1024, 0, 0, 1};
        FieldFx_DrawRingBand(&spot, 800, 400, 20, &flat, g, g, g_SceneE19TwinGlowColor, nullptr,
                             m / 2, 1);
        const SVector floor = At(s->spot[0], g_RoomFloorY, s->spot[2]);
        // The angle goes from 800 to 2048, a half turn, so the floor glow swells a little past its
        // first size of about 5900, then shrinks to 2048.
        const int sc = rsin(800 + f * 1248 / 20) + 2048;
        FieldFx_DrawShapeQuads(&floor, &flat, sc, sc, 8, stockfx::Clut(16, 0), 1, 2 * m / 3,
                               nullptr);
    }
    // The pair of glows leaves other cells set; this puts back a known layout once the drawing is
    // done.
    roomtask::Cells(32, 2, 32, 32);
    stockfx::Shape(0, g_FieldFxSpriteParams.depth_offset);
    return 0;
}

// Both kinds fall and bounce and last 24 updates. Burst sparks lose sideways speed twice as fast
// as ring sparks, at 1/32 per update against 1/64.
int SceneE19_TwinGlowSparkCallback(int phase, void *data, void *)
{
    auto *s = static_cast<Spark *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++s->age;
        if (s->kind == 1) {
            s->spin = int16_t(s->spin + 20);
            Move(s, 31, 32, true);
        } else {
            Move(s, 63, 64, true);
        }
        return s->age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = s->age, b = a * 128 / 3;
    const SVector at = At(s->x, s->y, s->z);
    if (s->kind == 1) {
        roomtask::Cells(32, 2, 32, 32);
        const SVector turn = stockfx::Screen(s->spin);
        // Burst sparks shrink from 1024 to nothing as they fade, whereas the ring sparks below
        // grow from 8192 towards 12288.
        FieldFx_DrawShapeQuads(&at, &turn, rcos(b) / 4, rcos(b) / 4, 152, stockfx::Clut(16, 0), 1,
                               rcos(b) / 46, nullptr);
    } else {
        roomtask::Cells(16, 1, 16, 16);
        const SVector turn = stockfx::Screen(s->spin + 32 * a);
        const int sc = rsin(b) + 8192;
        FieldFx_DrawShapeQuads(&at, &turn, sc, sc, stockfx::Step() * (a / 8) + 253,
                               stockfx::Clut(128, 0), 1, rcos(b) / 80, nullptr);
    }
    return 0;
}

// Keeps no state of its own: each update reads the owner afresh and adds sparks around it. It ends
// when its owner isn't the first slot's instance or the owner's hp is too low.
int SceneE19_JitterSparkSpawner(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(10, 20, SceneE19_JitterSparkCallback);
    if (phase == FIELDFX_UPDATE) {
        // Only the instance in the first large slot shows the sparks.
        if (g_FieldFxOwner != Pm_Slot(0)) return 1;
        FieldFxRecord r;
        FieldActor *owner = roomtask::Owner();
        // If the record can't be read the hp test is skipped and the sparks go on.
        if (FieldFx_ReadRecord(owner, &r) && r.hp < kJitterLife) return 1;
        int16_t p[3] = {};
        if (owner) FieldFx_GetActorPosition(owner, 0, p);
        // Three tries with an even chance each add one or two sparks per update on average. As a
        // spark lives eight updates, the pool of 10 can run out, and further ones are then
        // dropped.
        for (int i = 0; i < 3; ++i) {
            if (!(Lumo_Rand() & 1)) continue;
            auto *s = static_cast<Spark *>(stockfx::Acquire());
            if (!s) continue;
            // The shift adds up within one update: the first spark is centred 110 units below the
            // owner's point, the second 220 and the third 330. A lost toss or a null record
            // doesn't shift it, and p is read again on the next update.
            p[1] = int16_t(p[1] + 110);
            const int x = p[0] + Lumo_Rand() % 400 - 200, y = p[1] + Lumo_Rand() % 800 - 400,
                      z = p[2] + Lumo_Rand() % 400 - 200;
            // Gives 682 to 1193. It is stored in kind, which the callback multiplies by 6, for a
            // drawn scale of 4092 to 7158.
            const int size = (Lumo_Rand() & 0x1FF) + 682;
            const int spin = Lumo_Rand();
            const int vx = Lumo_Rand() % 24 - 12, vy = -(Lumo_Rand() % 24),
                      vz = Lumo_Rand() % 24 - 12;
            *s = {int16_t(x),  int16_t(y),
                  int16_t(z),  int16_t(spin),
                  int16_t(vx), int16_t(vy),
                  int16_t(vz), int16_t(size),
                  0,           0};
        }
        return 0;
    }
    // SceneE19_JitterSparkCallback sets no page or cells itself, so the layout its sparks need is
    // set here.
    roomtask::Sprites(16, 1, 3, 0, scenefx::kPage4, 0, 32, 16, 16);
    return 0;
}

int SceneE19_JitterSparkCallback(int phase, void *data, void *)
{
    auto *s = static_cast<Spark *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++s->age;
        // Without `fall` the y speed stays constant and only flips at the floor, so the upward
        // throw carries on for the spark's whole life.
        Move(s, 63, 64, false);
        // Each axis is shaken by -3 to 4 on top of the movement. This changes only the position,
        // so the jitter doesn't build up in the speed.
        s->x = int16_t(s->x + (Lumo_Rand() & 7) - 3);
        s->y = int16_t(s->y + (Lumo_Rand() & 7) - 3);
        s->z = int16_t(s->z + (Lumo_Rand() & 7) - 3);
        s->spin = int16_t(s->spin + 8);
        return s->age > 7;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(s->x, s->y, s->z), turn = stockfx::Screen(s->spin);
    // The picture moves on by one step per age from 184, and the brightness stays at 88, so the
    // spark vanishes at the end of its life without fading.
    FieldFx_DrawShapeQuads(&at, &turn, 6 * s->kind, 6 * s->kind, stockfx::Step() * s->age + 184,
                           stockfx::Clut(208, 0), 1, 88, nullptr);
    return 0;
}
