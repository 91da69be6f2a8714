// Room 350's hand program (type 155): the monster sweeps its hands, the
// hands spark, pulse and glow, and a beam from each hand lays a trap quad
// on the floor that hits the player standing in it.
#include "game/rooms/m350/room_m350.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"

#include <initializer_list>

using namespace attackfx;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

const uint8_t kSparkColor[3] = {80, 80, 128};
// Taken in turn by the pulse emitter, which masks its index with 7, so the table has to keep eight
// rows.
const uint8_t kPulseColors[8][3] = {{128, 0, 0},  {128, 128, 0}, {128, 64, 0}, {0, 128, 0},
                                    {0, 64, 128}, {0, 128, 128}, {0, 0, 128},  {128, 0, 128}};
// The trap swaps between these two on odd and even ages, which makes the beam flicker.
const uint8_t kTrapPulseColors[2][3] = {{192, 192, 240}, {128, 128, 240}};
const uint8_t kTrapTriangleColor[3] = {48, 48, 64};
const uint8_t kTrapRingColor[3] = {24, 24, 32};
const uint8_t kSweepHitColor[3] = {0, 128, 240};

// kSweepMode is compared with the owner's action; the traps and flashes wait until it matches.
enum { kSweepMode = 11, kTrapSound = 1478 };

const uint8_t *Black(void)
{
    return g_RoomM350BlackColor;
}

struct Point {
    int16_t x, y, z;
};
// hand points into g_RoomM350HandPoints, which the controller refreshes, so a pulse stays on the
// moving hand. The record does not own the point.
struct PulseRecord {
    SVector angles; // pad 1: composed with the view
    const SVector *hand;
    uint8_t rgb[3];
};
// level is copied when the glow is made, so later changes of the emitter's level affect only new
// glows.
struct GlowRecord {
    const SVector *hand;
    int16_t level;
};
// level moves towards target in steps of 4096. Setting target to 0 starts the fade-out.
struct GlowState {
    int16_t target, level;
};
// hit limits each beam to one strike.
struct TrapRecord {
    const SVector *hand;
    int16_t hit;
};
// Passed as raw data to RoomM350_RiseFlash, so the layout must match what that function reads.
struct RiseRecord {
    int16_t x, y, z, rise;
};
struct FlashRecord {
    const SVector *hand;
};

// Also covers a missing owner, so code behind this test can use Owner() without a check of its
// own.
bool SweepMode(void)
{
    const FieldActor *o = Owner();
    return o && o->action == kSweepMode;
}

int SparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Point *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, 6144, 6144, Step() + 220, Clut(48, 0),
                    1, P256(age), kSparkColor);
    return 0;
}

int PulseCallback(int phase, void *data, void *)
{
    auto *p = static_cast<PulseRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // Shrinks from 18432 at age 1 to 2048 at age 9.
    const int s = rcos(((age - 1) * 128) & 0xFFF) * 4 + 2048;
    stockfx::Sprite(*p->hand, &p->angles, s, s, 110, Clut(48, 0), 1, P128(age), p->rgb);
    return 0;
}

int GlowCallback(int phase, void *data, void *)
{
    auto *p = static_cast<GlowRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // Swells along a sine from 0 at age 1 to almost the full level at age 16.
    const int s = rsin(((age - 1) * 64) & 0xFFF) * p->level / 4096;
    stockfx::Sprite(*p->hand, nullptr, s, s, Step() + 216, Clut(32, 0), 1, P128(age),
                    g_RoomM350GlowSpriteColor);
    return 0;
}

int HitCallback(int phase, void *data, void *)
{
    return RoomM350_RiseFlash(phase, data, 8192, 1, kSweepHitColor);
}

int FlashCallback(int phase, void *data, void *)
{
    auto *p = static_cast<FlashRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // Grows from 0 at age 1 to about 12200 at age 16.
    const int s = 3 * rsin(((age - 1) * 64) & 0xFFF);
    stockfx::Sprite(*p->hand, nullptr, s, s, Step() * 6 + 128, Clut(0, 4), 1, P128(age), nullptr);
    return 0;
}

// The beam quads run at most this far: a step that does not go down never
// reaches the floor.
enum { kMaxBeamQuads = 256 };

} // namespace

// Keeps the hand points current for the other tasks, repeats and turns the sweep, and raises the
// flag that ends the hit emitter.
int RoomM350_HandSweepController(int phase, void *, void *)
{
    FieldActor *o = Owner();
    if (phase == FIELDFX_INIT) {
        AttackMark(o);
        // Three repeats after the first pass make four sweeps in all.
        g_RoomM350HandSweepRepeats = 3;
        g_RoomM350HandSweepDone = 0;
        g_RoomM350HandSweepHit = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    roomtask::Acknowledge(o);
    // Done ahead of the action test, because the sparks, pulses and glows follow these points
    // outside the sweep too. Without a hand actor the points keep their last values.
    if (const FieldActor *h = g_RoomM350HandActor) {
        g_RoomM350HandPoints[0] = JointPoint(h, 11, -112, 0, -80);
        g_RoomM350HandPoints[1] = JointPoint(h, 15, 112, 0, -80);
    }
    if (!o || o->action != kSweepMode) return 0;
    const int f = Frame(o);
    int16_t &repeats = g_RoomM350HandSweepRepeats;
    if (repeats > 0) {
        // While repeats are left, a pass is cut off at frame 40 and goes back to 3, and the owner
        // does not turn before frame 28.
        if (f > 39) {
            RepeatFrom(o, 3);
            --repeats;
        } else if (f < 28) {
            return 0;
        }
    }
    // Aims 128 to one side of the player, and the side changes with each repeat: +128 for an odd
    // count, -128 for an even one. The speed is 0 at frame 28, about 128 at frame 34 and close to
    // 0 again at frame 40.
    Turn(o, Bearing(o) + (repeats & 1) * 256 - 128, rsin((f * 170 - 664) & 0xFFF) / 32);
    if (repeats == 0 && f >= o->last_frame - 1) {
        FinishStatus(o);
        g_RoomM350HandSweepDone = 1;
        return 1;
    }
    return 0;
}

int RoomM350_HandSparkEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) return stockfx::Pool(64, sizeof(Point), SparkCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    if (age > 32) return 2;
    // Flipping bit 0x800 turns the wave by half, so the count starts low, peaks and falls again: 2
    // sparks at age 0, 6 at age 8, 10 at age 16.
    const int c = rcos(((age & 31) << 7) ^ 0x800);
    // Even for each value of c, so both hands get the same number below.
    const int n = 2 * ((c + 4096) / 2048) + 2;
    for (int i = 0; i < n; ++i) {
        auto *p = static_cast<Point *>(stockfx::Acquire());
        if (!p) break;
        const SVector &hand = g_RoomM350HandPoints[i & 1];
        // Sparks start 64 .. 255 units from the hand and then stay in place.
        const SVector d = RandomOffset(R16() % 192 + 64);
        *p = {int16_t(hand.vx + d.vx), int16_t(hand.vy + d.vy), int16_t(hand.vz + d.vz)};
    }
    return 0;
}

int RoomM350_HandPulseEmitter(int phase, void *state, void *)
{
    // The counter is the second int16_t of the state; the first is not used here.
    auto *counter = static_cast<int16_t *>(state) + 1;
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *counter = 0;
        return stockfx::Pool(18, sizeof(PulseRecord), PulseCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S32);
        return 0;
    }
    if (age > 16) return 2;
    for (int i = 0; i < 2; ++i) {
        auto *p = static_cast<PulseRecord *>(stockfx::Acquire());
        // Records last until the age passes 15, so nine updates that place both pulses use up all
        // 18. After that a hand goes without until one is free.
        if (!p) continue;
        const int x = R8() * 16;
        p->angles = {int16_t(x), int16_t(R8() * 16), 0, 1};
        p->hand = &g_RoomM350HandPoints[i];
        // The two hands are one colour apart and both move on by one each update.
        const uint8_t *c = kPulseColors[(*counter + i) & 7];
        p->rgb[0] = c[0], p->rgb[1] = c[1], p->rgb[2] = c[2];
    }
    ++*counter;
    return 0;
}

int RoomM350_HandGlowEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<GlowState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *s = {16384, 0};
        return stockfx::Pool(6, sizeof(GlowRecord), GlowCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    // Past frame 40 the glow is told to fade; the emitter ends once the level has come down to 0.
    if (s->target != 0 && Frame(Owner()) > 40) s->target = 0;
    if (s->target == 0 && s->level < 1) return 2;
    // Every eighth update makes one step and one glow per hand: 4096, 8192, 12288, 16384, then
    // steady until the target drops. Glows last until age 16, so neighbouring ones overlap.
    if ((age & 7) == 0) {
        if (s->level < s->target)
            s->level = int16_t(s->level + 4096);
        else if (s->level > s->target)
            s->level = int16_t(s->level - 4096);
        for (int i = 0; s->level != 0 && i < 2; ++i)
            if (auto *p = static_cast<GlowRecord *>(stockfx::Acquire()))
                *p = {&g_RoomM350HandPoints[i], s->level};
    }
    return 0;
}

// Draws one hand's beam with its floor marks and also tests the player. The hit test sits in the
// draw phase because it needs the floor point found while the beam is drawn.
int RoomM350_HandSweepTrapCallback(int phase, void *data, void *)
{
    auto *p = static_cast<TrapRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    const FieldActor *o = Owner();
    const int yaw = o ? o->rotation.vy : 0;
    const int a = age <= 9 ? (age - 1) * 128 : 1024;
    // From -1280 at age 1 to -1888 at age 9, then held. -1024 would be straight down, so the beam
    // starts steep and swings outwards: its reach grows from about 0.4 to about 4 times the hand's
    // height.
    const int pitch = -1280 - 608 * rsin(a) / 4096;
    const SVector pyr = {int16_t(pitch), int16_t(yaw), 1024, 0};
    Matrix m;
    RotMatrixYXZ(&pyr, &m);
    const SVector ahead = {0, 0, 112, 0};
    SVector step;
    ApplyMatrixSV(&m, &ahead, &step);
    // Full strength while the beam swings, then a cosine fade: 125 at age 10, 48 at age 15.
    const int e = age <= 9 ? 128 : rcos((age * 128 + 2944) & 0xF80) >> 5;
    const uint8_t *colour = kTrapPulseColors[age & 1];

    // The beam: quads down the hand's line until the floor.
    Shapes(32, 2, 3, 0, 3, 0);
    const SVector &hand = *p->hand;
    int32_t x = hand.vx, y = hand.vy, z = hand.vz;
    const SVector beam = stockfx::World(pitch + 1024, yaw, 1024);
    // Starting k at the age shifts the pattern along the beam from frame to frame. The loop leaves
    // x, y, z at the first point on or below the floor, which the rest of the function builds on.
    for (int k = age - 1, n = 0; y < g_RoomFloorY && n < kMaxBeamQuads; ++k, ++n) {
        stockfx::Sprite(stockfx::At(x, y, z), &beam, 2048, 6144, Step() * (k & 7) + 64, Clut(0, 0),
                        1, e, colour);
        x += step.vx, y += step.vy, z += step.vz;
    }
    const SVector floor = stockfx::At(x, y, z);

    Shapes(32, 2, 3, 1, 11, 0);
    const SVector flat = stockfx::World(1024, 0, age * 128);
    stockfx::Sprite(floor, &flat, 8192, 8192, Step() * 17 + 132,
                    GetClut(0, g_FieldFxPaletteTable[3] + 4), 1, e, colour);

    // Ground distance from the hand to the floor point. It sets the length of the two triangles
    // and of the trap quad.
    const int dx = x - hand.vx, dz = z - hand.vz;
    const int length = FieldFx_IntSqrt(dx * dx + dz * dz);
    for (int side : {-20, 20}) {
        const SVector turn = stockfx::World(0, yaw + side, 0);
        FieldFx_DrawRotatedTriangle(&floor, &turn, length, 512, kTrapTriangleColor, Black(),
                                    Black(), e, 1);
    }

    const SVector roll = stockfx::Screen(age * 128);
    // The ring round the hand grows from 4096 to almost twice that by age 16 while its intensity
    // falls from 128 to 12.
    const int t = rsin(((age - 1) & 63) << 6) + 4096;
    FieldFx_DrawRingBand(&hand, 256, 448, 16, &roll, t, t, Black(), kTrapRingColor,
                         rcos(((age - 1) * 64) & 0xFFF) >> 5, 1);

    if (p->hit != 0 || !PlayerActing()) return 0;
    SVector *c = g_RoomM350HandSweepTrapCorners;
    // The corner table is shared by both hands, so its far edge must be set again before each
    // test. Local -z points away from the owner's front, which puts that edge a further length
    // beyond the floor point.
    c[2].vz = c[3].vz = int16_t(-length);
    const int cs = rcos(yaw), sn = rsin(yaw);
    SVector quad[4];
    for (int i = 0; i < 4; ++i) {
        // Turns the corner by the owner's yaw and moves it to the floor point; at yaw 0, (x,
        // -length) is simply added to it. Only x and z are filled in, so the player's height plays
        // no part.
        quad[i].vx = int16_t(((cs * c[i].vx + sn * c[i].vz) >> 12) + floor.vx);
        quad[i].vz = int16_t(((-sn * c[i].vx + cs * c[i].vz) >> 12) + floor.vz);
    }
    const SVector player = WorldPosition(g_PlayerEntity);
    if (InsideQuad(player.vx, player.vz, quad)) {
        RoomFx_StrikePlayer(g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr);
        p->hit = 1;
        // Asks the hit emitter for a flash on the player.
        g_RoomM350HandSweepHit = 1;
    }
    return 0;
}

int RoomM350_HandSweepTrapEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT)
        return stockfx::Pool(2, sizeof(TrapRecord), RoomM350_HandSweepTrapCallback);
    if (phase == FIELDFX_DRAW) {
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.cell_size = 32, sp.cell_step = 2, sp.shape = 0, sp.depth_offset = 0;
        sp.cell_width = sp.cell_height = 32;
        return 0;
    }
    if (!SweepMode()) return 0;
    FieldActor *o = Owner();
    // While repeats are left the controller sends the animation back at frame 40, so a frame past
    // 49 belongs to the last pass.
    if (Frame(o) > 49) return 2;
    // Each pass crosses frame 8 again and lays a fresh pair of traps. The loop variable is a
    // reference, so the stored address is that of the global point and stays valid.
    if (Crossing(o, 8)) {
        for (const SVector &hand : g_RoomM350HandPoints)
            if (auto *p = static_cast<TrapRecord *>(stockfx::Acquire())) *p = {&hand, 0};
        Sound(kTrapSound, Joint(o, 0));
    }
    return 0;
}

int RoomM350_HandSweepHitEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(4, sizeof(RiseRecord), HitCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        return 0;
    }
    if (g_RoomM350HandSweepDone) return 2;
    if (g_RoomM350HandSweepHit) {
        if (auto *p = static_cast<RiseRecord *>(stockfx::Acquire())) {
            const SVector j = stockfx::PlayerRoot();
            *p = {j.vx, j.vy, j.vz, 0};
        }
        // Cleared even when no record was free: a missed flash is dropped rather than shown late.
        g_RoomM350HandSweepHit = 0;
    }
    return 0;
}

int RoomM350_HandFlashEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(2, sizeof(FlashRecord), FlashCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        return 0;
    }
    if (!SweepMode()) return 0;
    const FieldActor *o = Owner();
    // Comes three frames ahead of the traps, so each hand flashes before its beam appears.
    if (Crossing(o, 5)) {
        for (const SVector &hand : g_RoomM350HandPoints)
            if (auto *p = static_cast<FlashRecord *>(stockfx::Acquire())) p->hand = &hand;
    } else if (Frame(o) > 40) {
        return 2;
    }
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kHandScript[] = {{2, 7, 0}, {4, 1, 0}, {2, 0, 0}, {4, 4, 0}, {2, 1, 0},
                         {2, 2, 0}, {2, 3, 0}, {2, 4, 0}, {2, 5, 0}, {0, 0, 0}};
} // namespace

// Only the pulse and glow emitters use their state, and theirs are the two slots with a 4 in the
// second list.
const FieldFxTaskProgram g_RoomM350HandEffects = {
    {RoomM350_HandSparkEmitter, RoomM350_HandPulseEmitter, RoomM350_HandGlowEmitter,
     RoomM350_HandSweepTrapEmitter, RoomM350_HandSweepHitEmitter, RoomM350_HandFlashEmitter,
     nullptr, RoomM350_HandSweepController},
    {0, 4, 4, 0, 0, 0, 0, 0},
    RoomM350_HandConfigure,
    kHandScript};
