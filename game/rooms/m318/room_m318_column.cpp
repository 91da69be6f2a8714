// Room 318's rising column, ember fountain and spiral, gated flash and twin
// ribbon programs.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_fight_fx.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m318/room_m318.h"
#include "game/rooms/m318/room_m318_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"

#include <cstring>

using namespace fightfx;
using namespace m318fx;
using roomtask::Particle;
using roomtask::SpawnParticle;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// RoomM318_PlayerGate clears kGateBit in the player's record flags on INIT and then waits for it
// to be set.
enum : uint32_t { kSpiralModelKey = 0xC5509704, kGateBit = 0x10000000 };

// A quarter turn about x, which lays the column's sprite flat.
const SVector kFlatTilt = {1024, 0, 0, 1};
const uint8_t kFlashBurstColor[3] = {116, 80, 128};
const uint8_t kFountainParticleColor[3] = {140, 140, 50};
const SVector kRibbonRoot = {0, 0, 0, 0};
// Joint-local points. Ribbons flips the x of the tip and fork by side, so the tip lies at x = 41
// on one side and -41 on the other.
const SVector kRibbonTip = {-41, 0, -235, 0};
const SVector kRibbonFork = {0, 0, -400, 0};
const SVector kRibbonShed = {0, 0, -32, 0};
const uint8_t kRibbonColorA[3] = {128, 128, 40};
const uint8_t kRibbonColorB[3] = {128, 50, 50};
const uint8_t kRibbonColorC[3] = {128, 0, 100};
StockFxColorTrack s_ColumnTrack = {{0, 0}, {{10, 80, 200, 8, 0, 0}, {0, 180, 0, 8, 0, 0}, {}}};
// The fourth numbers add up to 8 + 8 + 8 = 24, the life of a ray. Embers live 16 updates, so they
// sample at n * 24 / 16 to cover the same span.
StockFxColorTrack s_FountainTrack = {
    {0, 0},
    {{0, 0, 0, 8, 0, 0}, {0, 100, 10, 8, 0, 0}, {100, 180, 50, 8, 0, 0}, {200, 240, 120, 0, 0, 0}}};
StockFxColorTrack s_SpiralTrack = {
    {0, 0}, {{190, 190, 140, 10, 0, 0}, {100, 180, 50, 12, 0, 0}, {20, 140, 10, 10, 0, 0}, {}}};
StockFxColorTrack s_FlashBurstTrack = {
    {0, 0}, {{200, 128, 160, 10, 0, 0}, {200, 128, 128, 10, 0, 0}, {128, 0, 40, 12, 0, 0}, {}}};
StockFxColorTrack s_CrossFlashTrack = {
    {0, 0}, {{0, 40, 80, 8, 0, 0}, {200, 128, 128, 12, 0, 0}, {96, 0, 10, 12, 0, 0}, {}}};

// Six bytes, kept small because it sits in task state whose size is fixed in the program tables at
// the end.
struct Anchor {
    int16_t x, y, z;
    SVector at() const { return {x, y, z, 0}; }
    void set(const SVector &a) { x = a.vx, y = a.vy, z = a.vz; }
};

// mask must be a power of two minus one. With 63 each axis moves by -32..31.
SVector Jitter(const SVector &a, int mask)
{
    const int half = (mask + 1) / 2;
    return stockfx::At(a.vx + (R() & mask) - half, a.vy + (R() & mask) - half,
                       a.vz + (R() & mask) - half);
}

// Without a task context the callers get a static dummy array, so they can read and write counters
// with no null check.
uint16_t *Counters(void)
{
    static uint16_t none[FIELDFX_COUNTERS];
    return g_FieldFxTaskContext ? g_FieldFxTaskContext->counters : none;
}

SVector Plus(const SVector &a, const SVector &b)
{
    return stockfx::At(a.vx + b.vx, a.vy + b.vy, a.vz + b.vz);
}

// Three quarters of n on odd ages.
int OddQuarter(int n)
{
    // Makes the fans flicker: a brightness of 128 becomes 96 on odd ages.
    return (stockfx::Age() & 1) ? n * 3 / 4 : n;
}

// An ember of the fountain and spiral: from p, velocity random % 32 - 16.
void SpawnEmber(const SVector &p)
{
    // The start lies in a box of about 256 units each way around p, so embers appear around the
    // actor and not at one point.
    const SVector at =
        stockfx::At(p.vx + (R() & 511) - 256, p.vy - (R() & 511) + 256, p.vz + (R() & 511) - 256);
    const int vx = R() % 32 - 16, vy = R() % 32 - 16, vz = R() % 32 - 16;
    SpawnParticle(at, vx, vy, vz, kEmber);
}

// The fountain's and spiral's particles after their own ray step: glows
// rise, rays last 24 frames, embers fall and bounce.
int UpdateRising(Particle *p)
{
    // The timer advances before the tests, so a limit of 24 means the particle ends on its 24th
    // update. The callers change their rays first and leave the ageing to this function.
    ++p->timer;
    if (p->kind == kGlow) {
        --p->y;
        return p->timer >= 24;
    }
    if (p->kind == kRay) return p->timer >= 24;
    roomtask::MoveDampBounce(p, 50, 51, -1);
    return p->timer >= 16;
}

// ---- 172 ----

struct ColumnState {
    Anchor at;
    int16_t frames;
};

// ---- 173 ----

struct FountainState {
    // brightness and ring are worked out in UPDATE and used in DRAW.
    Anchor at;
    int16_t frames, brightness, ring;
};

// The angles are taken once at INIT, so the spiral keeps its direction if the owner turns. The
// position is not stored: it is read from the owner on each update and draw.
struct SpiralState {
    int16_t pitch, yaw, roll, frames, brightness;
};

// ---- 175 ----

struct RibbonState {
    // joints are where the pulses are shed; the ribbons hang from two other joints listed in
    // Ribbons. Each trail holds one entry more than the count it is drawn with, 5 for 4 and 7 for
    // 6.
    int16_t joints[2];
    int16_t counter, pad;
    FieldFxTrailEntry short_trail[2][5];
    FieldFxTrailEntry long_trail[2][7];
};
// 392 is the state size given in g_RoomM318TwinRibbonEffects; the two must change together.
static_assert(sizeof(RibbonState) <= 392);

// The four ribbons: counts 4 and 6 draw, 1004 and 1006 clear.
void Ribbons(RibbonState *s, int short_count, int long_count)
{
    static const int kJoints[2] = {8, 21};
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const SVector tip_offset = {int16_t(sign * kRibbonTip.vx), kRibbonTip.vy, kRibbonTip.vz, 0};
        const SVector fork_offset = {int16_t(sign * kRibbonFork.vx), kRibbonFork.vy, kRibbonFork.vz,
                                     0};
        const int j = kJoints[side];
        const SVector root =
            roomtask::JointPoint(j, kRibbonRoot.vx, kRibbonRoot.vy, kRibbonRoot.vz);
        const SVector tip = roomtask::JointPoint(j, tip_offset.vx, tip_offset.vy, tip_offset.vz);
        const SVector fork =
            roomtask::JointPoint(j, fork_offset.vx, fork_offset.vy, fork_offset.vz);
        // On each side the short trail spans root to tip and the long one fork to tip, so both
        // meet at the tip. They need separate histories because their lengths differ.
        FieldFx_DrawHistoryTrail(&root, &tip, short_count, kRibbonColorA, kRibbonColorB, 128,
                                 s->short_trail[side], 1);
        FieldFx_DrawHistoryTrail(&fork, &tip, long_count, kRibbonColorC, kRibbonColorB, 128,
                                 s->long_trail[side], 1);
    }
}

} // namespace

// A full setup takes two calls, since command 1 leaves the sizes alone and the others leave the
// direction alone. The returned record has the type RoomM318_RisingColumn expects in shared.
void *RoomM318_SetRisingColumnParams(intptr_t command, intptr_t x, intptr_t y, intptr_t z)
{
    RoomM318ColumnParams &p = g_RoomM318RisingColumnParams;
    if (command == 1) {
        p.upward = int32_t(x);
    } else {
        p.frames = int32_t(x), p.height = int32_t(y), p.lift = int32_t(z);
    }
    return &p;
}

void *RoomM318_GetActorParams(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_RoomM318ActorParams;
}

// A non-zero x makes the ribbons stop at their next update, and it must be set back to 0 before
// they can run again.
void *RoomM318_SetScriptArg2(intptr_t, intptr_t x, intptr_t, intptr_t)
{
    g_RoomM318ScriptArg2 = int32_t(x);
    return &g_RoomM318ScriptArg2;
}

// ---- 172: rising column ----

int RoomM318_RisingColumnParticleCallback(int phase, void *data, void *)
{
    // Kind 0 is a flat ring drawn at the column's moving head, and kind 1 a spark that flies free
    // from where it was spawned.
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0) return p->timer >= 16;
        roomtask::MoveDampBounce(p, 127, 128, 1);
        return p->timer >= 24;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    if (p->kind == 0) {
        Cells(32, 2, 10);
        g_FieldFxSpriteParams.half_cell = 1;
        const SVector turn = {kFlatTilt.vx, kFlatTilt.vy,
                              int16_t(kFlatTilt.vz + stockfx::Age() * 32), kFlatTilt.pad};
        // Over 16 updates the ring opens as it fades: at n = 8 its size is 2896 * 5 / 2 = 7240 and
        // its brightness 2896 / 32 = 90.
        const int s = rsin(n * 64) * 5 / 2;
        stockfx::Sample(s_ColumnTrack, n, c);
        // The ring's own position is unused; the shared anchor keeps all live rings at the head of
        // the column.
        stockfx::Sprite(g_RoomM318RisingColumnAnchor, &turn, s, s, 68, Clut(0, 4), 1,
                        rcos(n * 64) / 32, c);
        return 0;
    }
    Cells(16, 2, 2);
    // Reaches a quarter turn at n = 24, the end of the spark's life, so the brightness k / 32
    // falls from 128 to 0.
    const int k = rcos(n * 128 / 3);
    const int s = (k / 2 + 2048) / 2;
    // Sparks run through the colours at twice the rings' pace.
    stockfx::Sample(s_ColumnTrack, 2 * n, c);
    stockfx::Sprite(p->at(), nullptr, s, s, Step() * 2 + 216, Clut(32, 0), 1, k / 32, c);
    return 0;
}

int RoomM318_RisingColumn(int phase, void *state, void *shared)
{
    auto *s = static_cast<ColumnState *>(state);
    if (phase == FIELDFX_INIT) {
        s->frames = 0;
        FieldFx_PlaySoundAtOwner(1514, FieldFx_GetOwnerProgress());
        return stockfx::Pool(32, sizeof(Particle), RoomM318_RisingColumnParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // Settings passed in shared win over the global ones.
        const RoomM318ColumnParams &p = shared ? *static_cast<const RoomM318ColumnParams *>(shared)
                                               : g_RoomM318RisingColumnParams;
        const int f = ++s->frames;
        s->at.set(OwnerRoot());
        // The distance covered so far, linear in time: a height of 1000 over 50 frames gives 200
        // at frame 10.
        const int d = div0(p.height * f, p.frames);
        // y grows downward. In that example with lift 0, a rising head is 200 above the floor at
        // frame 10, and a sinking one started 1000 above it and is now at 800.
        s->at.y =
            int16_t(p.upward ? g_RoomFloorY - p.lift - d : g_RoomFloorY - p.lift + d - p.height);
        if (f <= p.frames) {
            // The empty position is fine because rings are drawn at the shared anchor.
            if (f % 4 == 0) SpawnParticle(SVector{}, 0, 0, 0, 0);
            const SVector at =
                stockfx::At(s->at.x + (R() & 255) - 128, s->at.y, s->at.z + (R() & 255) - 128);
            const int vx = R() % 32 - 16, vz = R() % 32 - 16;
            SpawnParticle(at, vx, 0, vz, 1);
        }
        // Eight updates without new particles follow the last one that spawns.
        return f >= p.frames + 8 ? 1 : 0;
    }
    stockfx::RestoreView();
    // The ring callback reads this global when it draws, so it has to be refreshed in this task's
    // draw.
    g_RoomM318RisingColumnAnchor = s->at.at();
    stockfx::Shape(0, 4);
    return 0;
}

// ---- 173: ember fountain and spiral ----

int RoomM318_EmberFountainParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        if (p->kind == kRay) {
            // A ray is tied to the fountain's current anchor, so it follows the owner and its
            // spawn position lasts until its first update. For rays vx, vy and vz hold angles, not
            // speeds, and two of them turn a little each time.
            const SVector &a = g_RoomM318EmberFountainAnchor;
            p->x = a.vx, p->y = a.vy, p->z = a.vz;
            p->vx = int16_t(p->vx + 29), p->vy = int16_t(p->vy + 11);
        }
        return UpdateRising(p);
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t col[3];
    if (p->kind == kEmber) {
        Cells(16, 2, 2);
        const SVector turn = stockfx::Screen(-24 * n);
        stockfx::Sample(s_FountainTrack, n * 24 / 16, col);
        // The ember shrinks from full size to nothing over its 16 updates while it brightens.
        const int s = rcos(n * 64);
        stockfx::Sprite(p->at(), &turn, s, s, 216, Clut(32, 0), 1, rsin(n * 64) / 32, col);
        return 0;
    }
    const int c = n * 128 / 3;
    Cells(32, 3, 11);
    g_FieldFxSpriteParams.half_cell = 1;
    if (p->kind == kGlow) {
        // The glow shrinks from 8192 toward 4096; its brightness peaks at 64 halfway, at n = 12.
        const int s = rcos(c) + 4096;
        stockfx::Sprite(p->at(), nullptr, s, s, 66, ClutPlus(0, 3, 4), 1, rsin(2 * c) / 64,
                        kFountainParticleColor);
        return 0;
    }
    // The distance from the anchor is p->word times a falling cosine, so the ray starts far out
    // and is drawn inward, reaching the anchor as c nears 1024 at n = 24. Its sprite grows on the
    // way in.
    const SVector tip =
        Plus(p->at(), Along(stockfx::At(p->vx, p->vy, p->vz), p->word * rcos(c) / 4096));
    const SVector turn = stockfx::Screen(32 * n);
    stockfx::Sample(s_FountainTrack, n, col);
    const int s = 3 * rsin(c) / 2;
    stockfx::Sprite(tip, &turn, s, s, 6, Clut(0, 3), 1, 128, col);
    return 0;
}

int RoomM318_EmberFountain(int phase, void *state, void *)
{
    auto *s = static_cast<FountainState *>(state);
    if (phase == FIELDFX_INIT) {
        s->frames = s->brightness = s->ring = 0;
        FieldFx_PlaySoundAtOwner(1515, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1516, 128);
        return stockfx::Pool(40, sizeof(Particle), RoomM318_EmberFountainParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int f = ++s->frames;
        s->at.set(OwnerRoot());
        // f = 141 gives 1024, a quarter turn, so over the run the brightness climbs from 0 to 128
        // while the ring closes from 4096 to 0.
        const int e = f * 2048 / 282;
        s->brightness = int16_t(rsin(e) / 32);
        s->ring = int16_t(rcos(e));
        const SVector p = s->at.at();
        // Spawning stops eight updates before the end. Until then there is a ray on each update,
        // an ember on odd ones and a glow on every fourth.
        if (f <= 133) {
            SpawnRay(Jitter(p, 63), (R() & 1023) + 1000);
            if (f & 1) SpawnEmber(p);
            if (f % 4 == 0) SpawnParticle(Jitter(p, 511), 0, 0, 0, kGlow);
        }
        g_RoomM318EmberFountainAnchor = p;
        // Ends at f = 141, the same number the script waits for before it starts the spiral.
        return f > 140 ? 1 : 0;
    }
    stockfx::RestoreView();
    if (s->frames <= 141) {
        stockfx::Depth(40);
        const int d = OddQuarter(s->brightness);
        const SVector at = s->at.at();
        FieldFx_DrawStarFan(&at, 1000, 1000, 16, nullptr, 4096, 4096, kEmberRingColor, kBlack, d,
                            1);
        FieldFx_DrawRingBand(&at, 1400, 1800, 24, nullptr, s->ring, s->ring, kBlack,
                             kEmberRingColor, d / 2, 1);
    }
    stockfx::Shape(0, 4);
    return 0;
}

int RoomM318_EmberSpiralParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        // For rays accel is the angle around the axis; the steady 50 an update winds them into a
        // spiral.
        if (p->kind == kRay) p->accel = int16_t(p->accel + 50);
        return UpdateRising(p);
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t col[3];
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    if (p->kind == kGlow) {
        // Falls from 4096 to 0 over the glow's 24 updates, taking the size from 8192 to 4096 and
        // the brightness from 64 to 0.
        const int d = rcos(n * 128 / 3);
        Cells(64, 3, 11);
        sp.half_cell = 1, sp.depth_offset = 32;
        stockfx::Sample(s_SpiralTrack, n, col);
        stockfx::Sprite(p->at(), nullptr, d + 4096, d + 4096, 0, Clut(0, 2), 1, d / 64, col);
        // The sprite settings are global, so the glow's depth offset has to be put back before the
        // next particle draws.
        sp.depth_offset = 4;
        return 0;
    }
    if (p->kind == kRay) {
        const int16_t from[3] = {p->x, p->y, p->z};
        const SVector angles = stockfx::At(p->vx, p->vy, p->vz);
        int16_t out[3];
        // The radius follows a sine: it swells to the full p->word at n = 16 and then narrows.
        FieldFx_OffsetPointByAngles(from, out, 200, &angles, p->word * rsin(n * 64) / 4096,
                                    p->accel);
        Cells(32, 3, 11);
        sp.half_cell = 1;
        const SVector turn = stockfx::Screen(p->accel + 32 * n);
        stockfx::Sample(s_SpiralTrack, n * 3 / 2, col);
        const int s = 3 * rcos(n * 64) / 2;
        stockfx::Sprite(stockfx::At(out[0], out[1], out[2]), &turn, s, s, 4, Clut(0, 3), 1, 128,
                        col);
        return 0;
    }
    Cells(32, 2, 2);
    const SVector turn = stockfx::Screen(-32 * n);
    stockfx::Sample(s_SpiralTrack, n, col);
    const int s = rsin(n * 64) / 2 + 4096;
    // The cell advances every second update while the size grows from 4096 toward 6144.
    stockfx::Sprite(p->at(), &turn, s, s, Step() * (n / 2) + 160, Clut(48, 0), 1, 128, col);
    return 0;
}

int RoomM318_EmberSpiral(int phase, void *state, void *)
{
    auto *s = static_cast<SpiralState *>(state);
    if (phase == FIELDFX_INIT) {
        s->frames = s->brightness = 0;
        roomtask::TableSound(1517, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1518, 128);
        // Without a room pack there is no model to find: it stays null and
        // is not drawn.
        g_RoomM318EmberSpiralModel = RoomFx_FindModel(kSpiralModelKey);
        if (g_RoomM318EmberSpiralModel) FieldFx_ModelScrollUv(g_RoomM318EmberSpiralModel, 0, 0);
        roomtask::Acknowledge();
        // The owner's look angles at this moment fix the axis for the rays and for the model.
        const SVector look = Look(0);
        s->pitch = look.vx, s->yaw = look.vy, s->roll = look.vz;
        return stockfx::Pool(40, sizeof(Particle), RoomM318_EmberSpiralParticleCallback);
    }
    const SVector p = OwnerRoot();
    if (phase == FIELDFX_UPDATE) {
        const int f = ++s->frames;
        // Fades from about 127 at f = 1 to 0 at f = 24.
        s->brightness = int16_t(rcos(f * 128 / 3) / 32);
        if (f <= 24) {
            // The record can be null, so the axis is written just when the spawn succeeded. The
            // size lies in 512..1023.
            if (Particle *r = SpawnRay(Jitter(p, 63), (R() & 511) | 512, R()))
                r->vx = s->pitch, r->vy = s->yaw, r->vz = s->roll;
            if (f & 1) SpawnEmber(p);
            SpawnParticle(Jitter(p, 31), 0, 0, 0, kGlow);
        }
        // Tested on each update around the owner's current position, so a player who comes within
        // 410 units late is still caught.
        if (roomtask::PlayerWithin(p, 410)) roomtask::Hit(25);
        return f >= 24 ? 2 : 0;
    }
    stockfx::RestoreView();
    const int f = s->frames;
    if (f <= 24) {
        const int c = OddQuarter(s->brightness);
        stockfx::Depth(40);
        uint8_t col[3];
        // Stretches the 24 updates over the track's 10 + 12 + 10 = 32 steps.
        stockfx::Sample(s_SpiralTrack, f * 4 / 3, col);
        FieldFx_DrawStarFan(&p, 900, 800, 12, nullptr, 4096, 4096, col, kBlack, c, 1);
        const int e = f * 128 / 3;
        const SVector angles = stockfx::At(s->pitch, s->yaw, s->roll);
        // The model sits 200 units along the stored axis, turned half round in yaw and rolling 44
        // more each frame.
        const SVector at = Plus(p, Along(angles, 200));
        const SVector turn = stockfx::At(s->pitch, s->yaw + 2048, f * 44 + s->roll);
        stockfx::Depth(4);
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.tpage = PageOf(3), sp.palette = 3;
        // Over the run the width grows from 3072 to 4096 and the depth from 2048 to 4096, so the
        // model lengthens faster than it widens.
        const int sxy = rsin(e) / 4 + 3072;
        DrawModel(g_RoomM318EmberSpiralModel, Placed(turn, sxy, sxy, rsin(e) / 2 + 2048, at), 3,
                  Clut(64, 0), c, nullptr);
    }
    stockfx::Shape(0, 4);
    return 0;
}

// ---- 174: gated flash ----

int RoomM318_PlayerGate(int phase, void *, void *shared)
{
    uint16_t *counters = Counters();
    FieldFxRecord r;
    const bool player = FieldFx_ReadRecord(g_PlayerEntity, &r) != 0;
    if (phase == FIELDFX_INIT) {
        counters[0] = counters[1] = 0;
        // A bit left over from earlier would otherwise open the gate on the first update.
        if (player) *r.flags &= ~kGateBit;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // Checked before the time limit, so the bit wins if both come on the same update. Without a
    // player record the limit alone can end the wait.
    if (player && (*r.flags & kGateBit)) {
        counters[0] = counters[1] = 1;
        return 1;
    }
    const int limit = shared ? *static_cast<const int32_t *>(shared) : g_RoomScriptArg;
    if (stockfx::Age() >= limit) {
        // On a timeout counter 1 stays 0, and the flash tasks then end on their first update
        // without spawning anything.
        counters[0] = 1, counters[1] = 0;
        return 1;
    }
    return 0;
}

int RoomM318_FlashBurstParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 1) {
            roomtask::MoveDampBounce(p, 31, 32, 1);
        } else {
            p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy),
            p->z = int16_t(p->z + p->vz);
            // Truncation makes this drag take one unit off any speed up to 128: a drop from 95
            // goes 94, 93 and so on, ending near 71 after 24 updates, and small speeds do reach 0.
            p->vx = int16_t(p->vx * 127 / 128), p->vy = int16_t(p->vy * 127 / 128);
            p->vz = int16_t(p->vz * 127 / 128);
        }
        return p->timer >= 24;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int m = n * 128 / 3;
    if (p->kind == 1) {
        roomtask::Cell(64);
        const SVector turn = stockfx::Screen(14 * n);
        // The puff doubles from 12288 to 24576, brightest at n = 12 and dark again at n = 24.
        const int s = 3 * rsin(m) + 0x3000;
        stockfx::Sprite(p->at(), &turn, s, s, 0, Clut(0, 2), 1, rsin(2 * m) / 32, nullptr);
        return 0;
    }
    roomtask::Cell(32);
    const SVector turn = stockfx::Screen(32 * n);
    // p->word scales the sprite: with 2048 it grows from 1024 to 3072. The added 40 keeps the
    // brightness from reaching 0 before the particle ends.
    const int s = (rsin(m) + 2048) * p->word / 4096;
    stockfx::Sprite(p->at(), &turn, s, s, 6, Clut(0, 4), 1, rcos(m) / 32 + 40, nullptr);
    return 0;
}

int RoomM318_FlashBurst(int phase, void *state, void *)
{
    auto *s = static_cast<Anchor *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        // The position is taken once, so the flash stays where the player stood.
        s->set(stockfx::PlayerRoot());
        return stockfx::Pool(16, sizeof(Particle), RoomM318_FlashBurstParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // Counter 1 is 0 when the gate timed out, and then there is no flash.
        if (Counters()[1] == 0) return 1;
        if (age == 2) {
            roomtask::TableSound(1511, FieldFx_GetOwnerProgress());
            roomtask::TableSound(1512, 128);
        }
        // The age test inside the loop condition makes this run on one update only, giving three
        // puffs.
        for (int i = 0; age == 3 && i < 3; ++i) {
            const int vx = R() % 50 - 25, vy = R() % 50 - 25, vz = R() % 50 - 25;
            SpawnParticle(s->at(), vx, vy, vz, 1);
        }
        for (int i = 0; age < 5 && i < 2; ++i) {
            const SVector at = Jitter(s->at(), 127);
            // The size lies in 2048..4095, so no piece is less than half size.
            const int size = (R() & 0x7FF) | 0x800;
            const int vx = R() % 190 - 95, vy = R() % 190 - 95, vz = R() % 190 - 95;
            if (Particle *p = SpawnParticle(at, vx, vy, vz, 0)) p->word = int16_t(size);
        }
        return age >= 8 ? 2 : 0;
    }
    stockfx::RestoreView();
    attackfx::Shapes(32, 2, 3, 0, 3, 32);
    if (age == 1 || age == 2) FieldFx_DrawScreenTint(kFlashBurstColor, 128, 8, age + 1);
    if (age <= 32) {
        // b reaches 1024 at age 32, so the sprite and the fan fade out just as the drawing stops.
        const int b = age * 32, d = rcos(b) / 32;
        const SVector at = s->at();
        stockfx::Sprite(at, nullptr, 8192, 8192, Step() * (age / 4) + 160, Clut(48, 0), 1, d,
                        nullptr);
        uint8_t c[3];
        stockfx::Sample(s_FlashBurstTrack, age, c);
        const int fan = rsin(b) + 4096, ring = rsin(b) + 2048;
        FieldFx_DrawStarFan(&at, 500, 500, 10, nullptr, fan, fan, c, kBlack,
                            (age & 1) ? 2 * d / 3 : d, 1);
        FieldFx_DrawRingBand(&at, 1100, 1700, 16, nullptr, ring, ring, kBlack, c, rcos(b) / 64, 1);
    }
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    // Left set for the particle callback, which calls nothing but Cell before it draws a sprite.
    sp.depth_offset = 16, sp.palette = 3, sp.half_cell = 1, sp.tpage = PageOf(11), sp.shape = 0;
    return 0;
}

int RoomM318_CrossFlashParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0) return p->timer >= 32;
        // A blade: angular velocity in x, y, z, angles in vx, vy, vz.
        p->vx = int16_t(p->vx + p->x), p->vy = int16_t(p->vy + p->y), p->vz = int16_t(p->vz + p->z);
        return p->timer >= 40;
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (p->kind == 0) {
        const SVector at = p->at();
        // A ring does not spin: its angles stay as the emitter set them, and it opens from 0 to
        // full size over 32 updates.
        const SVector turn = {p->vx, p->vy, p->vz, p->accel};
        uint8_t c[3];
        stockfx::Sample(s_CrossFlashTrack, n, c);
        const int s = rsin(n * 32);
        FieldFx_DrawRingBand(&at, 1400, 2200, 12, &turn, s, s, kBlack, c, 128, 1);
        return 0;
    }
    const int b = n * 128 / 5, e = rcos(b) / 32;
    stockfx::RestoreView();
    const SVector angles = stockfx::At(p->vx, p->vy, p->vz);
    // The blade shoots out to 1900 by n = 32 (1343 at n = 16) and then holds its length while e
    // fades to 0 at n = 40.
    const int length = n <= 32 ? 1900 * rsin(n * 32) / 4096 : 1900;
    // Blades are drawn from the shared anchor because their own x, y and z are taken up by the
    // angular velocity.
    FieldFx_DrawRotatedQuad(&g_RoomM318CrossFlashAnchor, &angles, length, rcos(b) / 64 + 32,
                            (n & 1) * 128, (n & 2) ? 144 : 128, 128, 16, Clut(80, 0),
                            kEmberParticleColor, kEmberParticleColor, (n & 1) ? 2 * e / 3 : e, 1);
    return 0;
}

int RoomM318_CrossFlash(int phase, void *state, void *)
{
    // The state is six values: the player's position at INIT, then the angles. The pitch is set to
    // 0, so the rings stand level however the look tilts.
    auto *s = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        const SVector at = stockfx::PlayerRoot();
        const SVector look = Look(0);
        s[0] = at.vx, s[1] = at.vy, s[2] = at.vz;
        s[3] = 0, s[4] = look.vy, s[5] = look.vz;
        return stockfx::Pool(40, sizeof(Particle), RoomM318_CrossFlashParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (Counters()[1] == 0) return 1;
        const SVector at = stockfx::At(s[0], s[1], s[2]);
        // Two bursts of one ring and four blades. The second ring is pitched a further 1024, a
        // quarter turn from the first, which makes the cross.
        if (age == 2 || age == 8) {
            if (Particle *ring = SpawnParticle(at, 0, 0, 0, 0)) {
                ring->vx = int16_t(s[3] + (age == 8 ? 1024 : 0)), ring->vy = s[4], ring->vz = s[5];
                ring->accel = 1;
            }
            for (int i = 0; i < 4; ++i) {
                Particle *blade = SpawnParticle(at, 0, 0, 0, 1);
                if (!blade) continue;
                // The first burst's blades start at random pitches and turn about x, those of the
                // second start at random yaws and turn about y. Both roll by 16..47 an update.
                if (age == 2) {
                    blade->x = int16_t((R() & 127) - 64), blade->y = 0;
                    blade->z = int16_t((R() & 31) + 16);
                    blade->vx = int16_t(s[3] + R()), blade->vy = int16_t(s[4] + 1024);
                } else {
                    blade->x = 0, blade->y = int16_t((R() & 127) - 64);
                    blade->z = int16_t((R() & 31) + 16);
                    blade->vx = s[3], blade->vy = int16_t(s[4] + R());
                }
                blade->vz = s[5];
            }
        }
        return age >= 8 ? 2 : 0;
    }
    stockfx::RestoreView();
    // Has to be refreshed in this draw because the blade callback reads it in place of a position
    // of its own.
    g_RoomM318CrossFlashAnchor = stockfx::At(s[0], s[1], s[2]);
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.depth_offset = 32, sp.palette = 3, sp.half_cell = 0, sp.tpage = PageOf(3), sp.shape = 0;
    return 0;
}

// ---- 175: twin ribbons ----

int RoomM318_TwinRibbonPulseCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        // Rises by 5 to 12 units an update; the sideways drift of -3 to 4 leans slightly to the
        // positive side.
        p->y = int16_t(p->y - (R() & 7) - 5);
        p->x = int16_t(p->x + (R() & 7) - 3);
        p->z = int16_t(p->z + (R() & 7) - 3);
        return p->timer >= 6;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Falls to 0 at n = 6, the end of the pulse's life, and takes both size and brightness with
    // it.
    const int c = rcos(n * 512 / 3);
    Cells(32, 3, 3);
    stockfx::Sprite(p->at(), nullptr, c / 2, c / 2, Step() * (n & 3) + 104, ClutPlus(16, 3, 0), 1,
                    c / 64, nullptr);
    return 0;
}

int RoomM318_TwinRibbon(int phase, void *state, void *shared)
{
    auto *s = static_cast<RibbonState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        std::memset(s, 0, sizeof *s);
        s->joints[0] = 6, s->joints[1] = 19;
        // Both counts are the clearing ones, so the trails start without old points.
        Ribbons(s, 1004, 1006);
        return stockfx::Pool(16, sizeof(Particle), RoomM318_TwinRibbonPulseCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int c = s->counter++;
        const int stop = shared ? *static_cast<const int32_t *>(shared) : g_RoomM318ScriptArg2;
        // Tested before the spawn, so no pulse is shed on the stopping update.
        if (stop) return 2;
        // Pulses alternate between the joints: the first call has c = 0 and uses joint 19, the
        // next uses joint 6.
        const int joint = s->joints[(c & 1) ? 0 : 1];
        SpawnParticle(roomtask::JointPoint(joint, kRibbonShed.vx, kRibbonShed.vy, kRibbonShed.vz),
                      0, 0, 0, 0);
        return 0;
    }
    stockfx::RestoreView();
    attackfx::Shapes(64, 4, 3, 1, 11, 48);
    const bool odd = age & 1;
    // The glow flickers between a large dim sprite (12288 at 100) and a small bright one (6144 at
    // 140).
    const int size = odd ? 0x3000 : 6144;
    stockfx::Sprite(roomtask::JointPoint(0, kRibbonRoot.vx, kRibbonRoot.vy, kRibbonRoot.vz),
                    nullptr, size, size, 0, Clut(0, 2), 3, odd ? 100 : 140, nullptr);
    Ribbons(s, 4, 6);
    attackfx::Shapes(32, 2, 3, 0, 3, 16);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kColumnScript[] = {{FXOP_SET_COUNTER, 6, 87}, {FXOP_WAIT, 8, 0}, {FXOP_SPAWN, 0, 0}, {}};
// The spiral in slot 1 starts after the fountain's 141 updates. If the fountain's length changes,
// this wait must change with it.
const C kFountainScript[] = {{FXOP_SET_COUNTER, 6, 88}, {FXOP_SPAWN, 0, 0}, {FXOP_WAIT, 141, 0},
                             {FXOP_HOLD_OWNER, 0, 0},   {FXOP_SPAWN, 1, 0}, {}};
// The gate in slot 2 is spawned before the flashes in slots 0 and 1, since they depend on the
// counter it sets.
const C kFlashScript[] = {{FXOP_SET_COUNTER, 6, 89},
                          {FXOP_SET_COUNTER, 1, 0},
                          {FXOP_SPAWN, 2, 0},
                          {FXOP_WAIT, 0, 1},
                          {FXOP_SPAWN, 0, 0},
                          {FXOP_SPAWN, 1, 0},
                          {}};
const C kRibbonScript[] = {{FXOP_SET_COUNTER, 6, 90}, {FXOP_SPAWN, 0, 0}, {}};
} // namespace

// The second list gives the bytes of state per slot and must cover the struct its task casts to;
// ColumnState needs 8 of these 12.
const FieldFxTaskProgram g_RoomM318RisingColumnEffects = {
    {RoomM318_RisingColumn}, {12}, RoomM318_SetRisingColumnParams, kColumnScript};
const FieldFxTaskProgram g_RoomM318EmberFountainEffects = {
    {RoomM318_EmberFountain, RoomM318_EmberSpiral},
    {16, 16},
    RoomM318_GetActorParams,
    kFountainScript};
// The gate asks for no state because it keeps its result in the task counters.
const FieldFxTaskProgram g_RoomM318FlashEffects = {
    {RoomM318_FlashBurst, RoomM318_CrossFlash, RoomM318_PlayerGate},
    {8, 16, 0},
    RoomLib_SetArg1,
    kFlashScript};
const FieldFxTaskProgram g_RoomM318TwinRibbonEffects = {
    {RoomM318_TwinRibbon}, {392}, RoomM318_SetScriptArg2, kRibbonScript};
