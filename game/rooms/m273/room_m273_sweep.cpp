// Room 273's sweep program (type 185): during the sweeping attack the head
// turns through an arc while a fan of drops flies from a point in front of
// joint 22 toward the player; the drops splash on the floor and hurt a
// player they fall close to, and a rising column and flashes mark the
// sweep point.
#include "game/rooms/m273/room_m273_programs.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"

#include <algorithm>

using attackfx::Frame;
using m273fx::Cos;
using m273fx::Sin;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// The controller recomputes this anchor on each of its phase calls, and the drop, rising, flash
// and arc emitters spawn from it. The state block below carries the timing flags from SweepUpdate
// to the emitters, and the landing and hit positions from the drops to the splash and hit
// emitters.
SVector g_RoomM273SweepPoint;
int16_t g_RoomM273SweepRisingDelay;
RoomM273SweepState g_RoomM273SweepState;

namespace
{

const m273fx::Look kLook1 = {32, 3, 0, 3, 0, 64, 32, 32};

enum {
    kSweepMode = 13,
    kSweepJoint = 22,
    kHeadJoint = 21,
    kAddY = 2,
    kDropSound = 1489,
    kDropReach = 127,
};

// Start frame, window start, window end, end frame, head turn, yaw offset.
struct SweepStep {
    // head_turn is the full turn reached once the sweep counter equals the divisor; yaw_offset is
    // where the drops' yaw starts relative to the actor's own.
    int16_t start, window_start, window_end, end, head_turn, yaw_offset;
};
// Both windows span six frame steps (13 to 19 and 80 to 86), and the 6 * b + 6 divisor in
// RoomM273_SweepConfigure depends on that. A window of another length needs a matching divisor, or
// the head stops short of head_turn or passes it.
const SweepStep kSweepSteps[2] = {{0, 13, 19, 56, -1390, -1280}, {63, 80, 86, 119, 1309, 1280}};

const uint8_t kDropColorA[3] = {192, 96, 48};
const uint8_t kDropColorB[3] = {32, 16, 8};
const uint8_t kDropColorC[3] = {128, 80, 32};
// Rotated by a drop's pitch and yaw this becomes its velocity, so a drop covers about 192 units an
// update whatever its direction.
const SVector kDropVector = {0, 0, -192, 0};
const uint8_t kSplashScale[4] = {0, 1, 16, 17};
const uint8_t kRisingColor[3] = {128, 128, 128};
const uint8_t kFlashColorA[3] = {48, 32, 0};
const uint8_t kFlashColorB[3] = {40, 24, 24};
const uint8_t kArcColor[3] = {48, 32, 0};

RoomM273SweepState &State(void)
{
    return g_RoomM273SweepState;
}

// A splash of 0 means the drop is in flight; from 1 upward it counts the updates since landing.
// hit keeps one drop from striking the player twice.
struct Drop {
    int16_t x, y, z, splash;
    int16_t pitch, yaw, roll, world;
    int16_t vx, vy, vz, hit;
};
static_assert(sizeof(Drop) == 24);

// One record serves the splash, hit, rising, flash and arc particles. speed is used by the rising
// and arc ones alone, through m273fx::Rise.
struct Rise {
    int16_t x, y, z, speed;
};

void RecomputePoint(void)
{
    g_RoomM273SweepPoint = roomtask::JointPoint(Owner(), kSweepJoint, 0, 0, -384);
}

SVector Point(void)
{
    const SVector &p = g_RoomM273SweepPoint;
    return stockfx::At(p.vx, p.vy, p.vz);
}

// Returns false when no record can be had, which the emitter takes as the signal to stop its loop.
bool Spawn(int pitch, int yaw)
{
    auto *d = static_cast<Drop *>(stockfx::Acquire());
    if (!d) return false;
    const SVector angles = {int16_t(pitch), int16_t(yaw), 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    SVector v;
    ApplyMatrixSV(&m, &kDropVector, &v);
    const SVector &p = g_RoomM273SweepPoint;
    *d = {p.vx, p.vy, p.vz, 0, int16_t(pitch), int16_t(yaw), 0, 1, v.vx, v.vy, v.vz, 0};
    return true;
}

// Turns the actor's current frame into the flags the emitters read, and steers the head and body.
// It runs once per controller update, before the sweep point is recomputed.
void SweepUpdate(FieldActor *o)
{
    RoomM273SweepState &s = State();
    roomtask::Acknowledge(o);
    if (o->action != kSweepMode) return;
    const SweepStep &r = kSweepSteps[s.direction_row ? 1 : 0];
    const int b = Frame(o);
    if (b == 0) {
        attackfx::RepeatFrom(o, r.start);
        // The mask brings the difference into 0..4095, with 4096 a full turn, so values above 2048
        // mean the shorter way round is negative.
        const int g = (attackfx::Bearing(o) - o->rotation.vy) & 0xFFF;
        // The body turns by 1/64 of the bearing error per update, and just in the row's own
        // direction. In the second row g = 640 gives 10 and g = 3000 gives 0; in the first, g =
        // 3456 gives (3456 - 4096) >> 6 = -10.
        if (s.direction_row)
            s.turn_per_frame = int16_t(g > 2048 ? 0 : g >> 6);
        else
            s.turn_per_frame = int16_t(g < 2048 ? 0 : (g - 4096) >> 6);
    } else if (b >= r.end) {
        // The controller returns this flag as its result, and all emitters but the arc one test it
        // to stop.
        s.done = 1;
        attackfx::FinishStatus(o);
        return;
    } else if (b >= r.window_end && s.repeats > 0) {
        // The frame goes back to the window's start for another pass while sweep_counter runs on,
        // so the passes together make one continuous head turn. b keeps its old value, so this
        // update still counts as the frame it began with.
        attackfx::RepeatFrom(o, r.window_start);
        --s.repeats;
    }
    // Stays set until the controller's next INIT, so the arcs belong to the wind-up before the
    // first window.
    if (b >= r.window_start) s.arc_stopped = 1;
    const bool window = b >= r.window_start && b <= r.window_end;
    s.rising_active = window;
    // The flash frame (14 or 82) lies just after the window's start (13 or 80), so a repeated pass
    // runs over it again and can fire another fan.
    s.fire = attackfx::Crossing(o, s.flash_frame);
    BoneOverride &head = o->render.override_a;
    if (window) {
        // With one repeat the divisor is 12, so in the first row a counter of 6 gives -1390 * 6 /
        // 12 = -695, half the turn.
        const int m = div0(r.head_turn * s.sweep_counter, s.sweep_divisor);
        head.bone = kHeadJoint, head.mode = kAddY;
        head.angle[0] = 0, head.angle[1] = int16_t(m), head.angle[2] = 0;
        // The emitter adds another 2048. For an actor at yaw 0 the first row's drops therefore
        // swing from -1280 + 2048 = 768 to 768 - 1390 = -622, crossing from one side to the other.
        s.drop_base_yaw = int16_t(r.yaw_offset + o->rotation.vy + m);
        ++s.sweep_counter;
    } else {
        // An empty override outside the window keeps the last head turn from sticking.
        head = BoneOverride{};
    }
    // Halving eases the body to rest after the window: 10, 5, 2, 1, 0. Division truncates toward
    // zero, so a negative turn dies out too; a right shift would stay at -1.
    if (b > r.window_end) s.turn_per_frame = int16_t(s.turn_per_frame / 2);
    o->rotation.vy = int16_t(o->rotation.vy + s.turn_per_frame);
}

} // namespace

// Clears the sway program's globals along with the sweep's. The ring model pointer is just dropped
// here, not released.
void RoomM273_ResetSweepSway(void)
{
    g_RoomM273SweepPoint = SVector{};
    g_RoomM273SweepRisingDelay = 0;
    g_RoomM273SweepState = RoomM273SweepState{};
    g_RoomM273SwayStorage = RoomM273SwayStorage{};
    g_RoomM273SwayPointerSpawned = 0;
    g_RoomM273SwayRingModel = nullptr;
}

// b is the number of extra passes and c the direction; the other two arguments are ignored.
// SweepUpdate counts repeats down and the controller's INIT does not restore it, so a run that
// needs extra passes must be configured again first.
void *RoomM273_SweepConfigure(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    RoomM273SweepState &s = State();
    s.repeats = int16_t(b);
    // Six counter steps for each pass: b = 0 gives 6, b = 2 gives 18.
    s.sweep_divisor = int16_t(6 * b + 6);
    // Two rows: any non-zero direction takes the second.
    s.direction_row = c ? 1 : 0;
    s.flash_frame = int16_t(c ? 82 : 14);
    return &g_RoomM273SweepPoint;
}

// The pitch from the sweep point down to the player, held within 384..768 (33.75 to 67.5 degrees).
// Without a player it is the lower bound.
int RoomM273_SweepElevation(void)
{
    if (!g_PlayerEntity) return 384;
    const SVector &p = g_RoomM273SweepPoint;
    // Positions are fixed point with 16 fraction bits, while the sweep point is in whole units.
    const int px = g_PlayerEntity->position.vx >> 16, py = g_PlayerEntity->position.vy >> 16;
    const int pz = g_PlayerEntity->position.vz >> 16;
    const int dx = px - p.vx, dz = pz - p.vz;
    // y grows downward, so a player below the point gives a positive angle: 500 down and 500 away
    // gives 512, which passes the clamp unchanged.
    const int g = ratan2(py - p.vy, FieldFx_IntSqrt(dx * dx + dz * dz)) & 0xFFF;
    return std::clamp(g, 384, 768);
}

int RoomM273_SweepController(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    FieldActor *o = Owner();
    int result = 0;
    if (phase == FIELDFX_INIT) {
        // INIT clears the flags left by the previous run. The repeats, divisor, row and flash
        // frame are left alone because RoomM273_SweepConfigure sets them.
        s.sweep_counter = s.splash_count = s.hit_pending = 0;
        s.fire = s.done = s.rising_active = s.arc_stopped = 0;
        // Drops can hurt within the last 384 units above the floor, not while they pass higher up.
        s.hit_height = int16_t(g_RoomFloorY - 384);
        attackfx::AttackMark(o);
    } else if (phase == FIELDFX_UPDATE && o) {
        SweepUpdate(o);
        result = s.done;
    }
    // Comes after SweepUpdate so that the point follows the body turn just applied.
    RecomputePoint();
    return result;
}

int RoomM273_SweepDropCallback(int phase, void *data, void *)
{
    auto *d = static_cast<Drop *>(data);
    RoomM273SweepState &s = State();
    if (phase == FIELDFX_UPDATE) {
        // A landed drop no longer moves or hits; it counts from 1 and ends when it reaches 9.
        if (d->splash) return ++d->splash > 8;
        d->x = int16_t(d->x + d->vx), d->y = int16_t(d->y + d->vy), d->z = int16_t(d->z + d->vz);
        if (d->y >= g_RoomFloorY) {
            d->y = int16_t(g_RoomFloorY);
            d->splash = 1;
            // The list holds ROOMM273_SPLASH_LIST landings a frame; the
            // rest splash without their rising ring.
            if (s.splash_count < ROOMM273_SPLASH_LIST) {
                // RoomM273_SweepSplashEmitter reads this list on its update and empties it.
                s.splash_x[s.splash_count] = d->x;
                s.splash_y[s.splash_count] = d->y;
                s.splash_z[s.splash_count] = d->z;
                ++s.splash_count;
            }
        }
        // Tested after the move, so the landing update still counts. If several drops hit in one
        // update each one strikes, but the last one's position is what the hit marker gets.
        if (!d->hit && d->y >= s.hit_height && m273fx::PlayerWithinXZ(d->x, d->z, kDropReach)) {
            d->hit = 1;
            s.hit[0] = d->x, s.hit[1] = d->y, s.hit[2] = d->z;
            s.hit_pending = 1;
            m273fx::Strike();
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(d->x, d->y, d->z);
    if (!d->splash) {
        SVector turn = {d->pitch, d->yaw, d->roll, 1};
        for (int i = 0; i < 2; ++i) {
            FieldFx_DrawRotatedTriangle(&at, &turn, 256, 16, kDropColorB, kDropColorA, kDropColorA,
                                        128, 1);
            // A second triangle a quarter turn round the drop's axis gives it body from other
            // angles.
            turn.vz = int16_t(turn.vz + 1024);
        }
        return 0;
    }
    const int n = d->splash * 128;
    // At splash 8, n is 1024, so the sprite has grown to 2 * 4096 + 4096 = 12288 while Cos(n) >> 5
    // has faded to 0.
    const int k = 2 * Sin(n) + 4096;
    stockfx::Sprite(at, &g_RoomM273FloorRotation, k, k, 220, Clut(48, 0), 1, Cos(n) >> 5,
                    kDropColorC);
    return 0;
}

int RoomM273_SweepDropEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 40, sizeof(Drop), RoomM273_SweepDropCallback,
                                    &m273fx::kLook16);
    if (s.done) return 2;
    const int g = RoomM273_SweepElevation();
    if (!s.fire) return 0;
    // An outer ring of six drops and an inner ring of four around the aim. With g = 512 the outer
    // ring spreads 160 in pitch and 256 in yaw, the inner one 96 and 128; a steeper aim widens the
    // yaw spread.
    for (int k : {0, 682, 1365, 2048, 2730, 3413})
        if (!Spawn(g + Cos(k) * 160 / 4096, s.drop_base_yaw + (g - 256) * Sin(k) / 4096 + 2048))
            break;
    for (int k : {0, 1024, 2048, 3072})
        if (!Spawn(g + Cos(k) * 96 / 4096,
                   s.drop_base_yaw + ((g - 256) / 2) * Sin(k) / 4096 + 2048))
            break;
    attackfx::Sound(kDropSound, Point());
    return 0;
}

namespace
{

int SplashCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        p->y = int16_t(p->y - 6);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Brightness rises from 0 at age 1 to 128 at age 9 and falls again, while the cell changes
    // every four updates.
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, 4096, 4096,
                    Step() * kSplashScale[((age - 1) / 4) & 3] + 44, Clut(64, 0), 1,
                    Sin(((age - 1) & 31) * 128) >> 5, nullptr);
    return 0;
}

int HitCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    // The sprite grows from half size while its brightness peaks at 128 at age 5.
    const int k = Sin(((age - 1) & 31) * 128) + 2048;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, k, k, 102, Clut(0, 5), 1,
                    Sin(((age - 1) & 15) * 256) >> 5, nullptr);
    return 0;
}

int RisingCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return m273fx::Rise(p->y, p->speed, 31);
    if (phase != FIELDFX_DRAW) return 0;
    // The column grows from 8192 toward 12288. Its brightness peaks at age 17, and the cell
    // advances every fourth update.
    const int k = Sin((age - 1) * 32) + 8192;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, k, k, Step() * ((age - 1) / 4) + 200,
                    Clut(16, 0), 1, Sin(((age - 1) & 63) * 64) >> 5, kRisingColor);
    return 0;
}

int FlashCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    const int a = ((age - 1) & 63) * 64;
    const int s = Sin(a), c = Cos(a);
    const SVector at = stockfx::At(p->x, p->y, p->z);
    // The second fan lies on the floor below the point; the 1024 pitch in flat is the quarter turn
    // that lays it down.
    const SVector ground = stockfx::At(p->x, g_RoomFloorY, p->z);
    const SVector spin = {0, 0, int16_t((age - 1) * 256), 0};
    stockfx::Sprite(at, &spin, 3 * s + 2048, 3 * s + 2048, 74, Clut(80, 0), 1, c >> 5, nullptr);
    const SVector star = {0, 0, int16_t((age - 1) * 128), 0};
    FieldFx_DrawStarFan(&at, 512, 512, 16, &star, s + 1024, s + 1024, g_RoomM273BlackColor,
                        kFlashColorA, c >> 5, 1);
    const SVector flat = {1024, 0, int16_t((age - 1) * 256), 1};
    FieldFx_DrawStarFan(&ground, 768, 768, 8, &flat, 4096, 4096, kFlashColorB, g_RoomM273BlackColor,
                        c >> 5, 1);
    return 0;
}

int ArcCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return m273fx::Rise(p->y, p->speed, 15);
    if (phase != FIELDFX_DRAW) return 0;
    const int a = ((age - 1) & 63) * 64;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    const SVector spin = {0, 0, int16_t((age - 1) * 128), 0};
    FieldFx_DrawStarFan(&at, 256, 256, 16, &spin, Sin(a) + 1024, Sin(a) + 1024,
                        g_RoomM273BlackColor, kArcColor, Cos(a) >> 5, 1);
    return 0;
}

// speed starts at 0 as m273fx::Rise's running value, and a negative dy lifts the start. Returns
// null when no record is free.
Rise *TakeAt(const SVector &p, int dy = 0)
{
    auto *r = static_cast<Rise *>(stockfx::Acquire());
    if (r) *r = {p.vx, int16_t(p.vy + dy), p.vz, 0};
    return r;
}

} // namespace

int RoomM273_SweepSplashEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 40, sizeof(Rise), SplashCallback, &m273fx::kLook32);
    if (s.done) return 2;
    for (int i = 0; i < s.splash_count; ++i)
        if (!TakeAt(stockfx::At(s.splash_x[i], s.splash_y[i], s.splash_z[i]), -128)) break;
    // Emptied even when the loop broke off, so landings that found no record are dropped and the
    // drops have the full list again.
    s.splash_count = 0;
    return 0;
}

int RoomM273_SweepDropHitEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 4, sizeof(Rise), HitCallback, &m273fx::kLook32B);
    if (s.done) return 2;
    // The flag is cleared after a successful spawn, so a full pool delays the marker instead of
    // losing it.
    if (s.hit_pending && TakeAt(stockfx::At(s.hit[0], s.hit[1], s.hit[2]))) s.hit_pending = 0;
    return 0;
}

int RoomM273_SweepRisingEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase == FIELDFX_INIT) {
        g_RoomM273SweepRisingDelay = 0;
        return stockfx::Pool(12, sizeof(Rise), RisingCallback);
    }
    if (phase == FIELDFX_DRAW) {
        m273fx::Settings(m273fx::kLook16);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (s.done) return 2;
    if (s.rising_active) {
        // Setting the delay to 2 costs two updates of counting down, so a column rises on every
        // third update of the window.
        if (g_RoomM273SweepRisingDelay > 0)
            --g_RoomM273SweepRisingDelay;
        else if (TakeAt(g_RoomM273SweepPoint, -256))
            g_RoomM273SweepRisingDelay = 2;
    }
    return 0;
}

int RoomM273_SweepFlashEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 4, sizeof(Rise), FlashCallback, &kLook1);
    if (s.done) return 2;
    if (s.fire) TakeAt(g_RoomM273SweepPoint);
    return 0;
}

int RoomM273_SweepArcEmitter(int phase, void *, void *)
{
    RoomM273SweepState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 5, sizeof(Rise), ArcCallback, nullptr);
    // Ends on arc_stopped rather than done, long before the other emitters.
    if (s.arc_stopped) return 2;
    if ((stockfx::Age() & 3) == 0) TakeAt(g_RoomM273SweepPoint);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// Slot 7, the controller, goes first: its INIT clears the arc_stopped and done flags that the last
// run left set, which would otherwise end the emitters at once.
const C kSweepScript[] = {{FXOP_SPAWN, 7, 0}, {FXOP_SPAWN, 5, 0}, {FXOP_WAIT, 1, 0},
                          {FXOP_SPAWN, 0, 0}, {FXOP_SPAWN, 1, 0}, {FXOP_SPAWN, 2, 0},
                          {FXOP_SPAWN, 3, 0}, {FXOP_SPAWN, 4, 0}, {FXOP_END, 0, 0}};
} // namespace

// The state sizes are all 0 because these tasks share the globals instead of keeping state of
// their own.
const FieldFxTaskProgram g_RoomM273SweepEffects = {
    {RoomM273_SweepDropEmitter, RoomM273_SweepSplashEmitter, RoomM273_SweepDropHitEmitter,
     RoomM273_SweepRisingEmitter, RoomM273_SweepFlashEmitter, RoomM273_SweepArcEmitter, nullptr,
     RoomM273_SweepController},
    {0, 0, 0, 0, 0, 0, 0, 0},
    RoomM273_SweepConfigure,
    kSweepScript};
