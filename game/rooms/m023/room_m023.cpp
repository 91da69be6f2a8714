// Room 23's scatter emitters, joint glows and joint beacons.
#include "game/rooms/m023/room_m023.h"

#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_joint_beacon.h"
#include "game/rooms/tasks/room_task.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"

#include <cstring>

using namespace attackfx;
using jointbeacon::Colours;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Runs three tasks around joint 8 or joint 16: an emitter of streaks and glows, a pulsing joint
// glow, and a beam that can hit the player once. Counter 0 is read when a task starts and picks
// its joint, so the same task can be started for either one. Counter 1 sets the emitter's pace and
// stops it at 0. The emitter's draw stores its joint point in the first three script words, where
// the streaks pick it up. The beam's update works out its geometry and timing, and its draw shows
// what was stored.
FieldFxModel *g_RoomM023BeaconModel;

namespace
{

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kGrey[3] = {128, 128, 128};
const uint8_t kRingBandColor[3] = {100, 200, 10};
const uint8_t kStarFanColor[3] = {100, 200, 100};
// JointBeacon runs its time from 1 to 32 through this track, resting at 16 during its long third
// phase.
StockFxColorTrack s_BeaconTrack = {{0, 0},
                                   {{96, 255, 96, 8, 0, 0},
                                    {255, 255, 255, 8, 0, 0},
                                    {128, 255, 128, 8, 0, 0},
                                    {0, 128, 0, 8, 0, 0},
                                    {0, 0, 0, 0, 0, 0}}};
enum : uint32_t { kHoldBits = 0x3F000000, kBeaconHit = 0x91000000 };
enum { kBeamKey = 0xC5463704, kStreak = 0, kGlow = 1 };

int R(void)
{
    return Lumo_Rand();
}

// Without a task context this reads as 0, which picks joint 8 and makes the emitter end. The index
// is not checked; callers here pass 0 or 1.
int Counter(int n)
{
    return g_FieldFxTaskContext ? g_FieldFxTaskContext->counters[n] : 0;
}

// Counter 0 picks the joint of a task as it starts; other values leave it
// unset.
void PickJoint(int16_t *joint)
{
    if (Counter(0) == 0) *joint = 8;
    if (Counter(0) == 1) *joint = 16;
}

SVector ScatterPoint(void)
{
    return stockfx::At(g_RoomScriptRecordWords[0], g_RoomScriptRecordWords[1],
                       g_RoomScriptRecordWords[2]);
}

// For a streak a, b and c are angles, for a glow they are a position; the velocities are in the
// matching unit.
struct Scatter {
    int16_t a, b, c, mode, vx, vy, vz;
};
struct ScatterState {
    int16_t spare[6];
    int16_t timer, joint;
};
// counter advances in the update phase, phase in the draw.
struct Glow {
    int16_t joint, counter, phase;
};
struct Beacon {
    int16_t ox, oy, oz, ex, ey, ez;
    SVector look;
    int32_t length;
    int16_t width, joint, armed, phase, counter, brightness, time;
    SVector origin() const { return stockfx::At(ox, oy, oz); }
};

} // namespace

void RoomM023_ResetModule(void)
{
    // Room 5 uses the same array, so this also drops values left by it.
    std::memset(g_RoomScriptRecordWords, 0, sizeof g_RoomScriptRecordWords);
    g_RoomM023BeaconModel = nullptr;
}

int RoomM023_DriftPulseCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Scatter *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // Streaks change at twice the rate but end sooner, past age 3 instead of 7.
        const int k = p->mode == kStreak ? 2 : 1;
        p->a = int16_t(p->a + k * p->vx), p->b = int16_t(p->b + k * p->vy);
        p->c = int16_t(p->c + k * p->vz);
        return age > (p->mode == kStreak ? 3 : 7);
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    if (p->mode == kStreak) {
        // Read afresh on each draw, so a streak stays attached to the emitter's joint, unlike a
        // glow, which flies free.
        const SVector at = ScatterPoint(), angles = stockfx::At(p->a, p->b, p->c);
        // The terms in age start from 0 at age 1, the first picture of the run.
        FieldFx_DrawRotatedQuad(&at, &angles, 960, 100, 0, age * 16 - 16, 255, 15, Clut(0, 0),
                                kBlack, kGrey, 190, 1);
        const SVector turn = stockfx::World(p->a, p->b, p->c);
        stockfx::Sprite(at, &turn, 4096, 4096, 2 * Step() * (age - 1) + 96, Clut(32, 0), 3, 128,
                        nullptr);
        return 0;
    }
    const SVector turn = stockfx::Screen(age * 64);
    // Brightness is 128 at age 1 and would reach 0 at age 9, so a glow is nearly dark when it
    // ends.
    stockfx::Sprite(stockfx::At(p->a, p->b, p->c), &turn, 4096, 4096, Step() * age + 64,
                    Clut(16, 0), 1, rcos(128 * age - 128) / 32, nullptr);
    return 0;
}

int RoomM023_ScatterEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<ScatterState *>(state);
    if (phase == FIELDFX_INIT) {
        s->timer = 0;
        PickJoint(&s->joint);
        return stockfx::Pool(12, sizeof(Scatter), RoomM023_DriftPulseCallback);
    }
    if (phase == FIELDFX_DRAW) {
        const SVector at = roomtask::JointPoint(s->joint, 0, 0, -70);
        g_RoomScriptRecordWords[0] = at.vx, g_RoomScriptRecordWords[1] = at.vy;
        g_RoomScriptRecordWords[2] = at.vz;
        SetUp(S32, 12);
        return 0;
    }
    ++s->timer;
    const int n = Counter(1);
    if (n == 0) return 1;
    // One spawn comes every n + 1 updates: with n = 4 the timer waits through 1 to 4 and fires at
    // 5.
    if (s->timer <= n) return 0;
    // Reset before the slot is requested, so a full pool costs this turn and the full wait starts
    // over.
    s->timer = 0;
    auto *p = static_cast<Scatter *>(stockfx::Acquire());
    if (!p) return 0;
    if (R() & 1) {
        p->mode = kStreak;
        // Pitch stays within a quarter turn either way, while the yaw below may be anything.
        p->a = int16_t((R() & 2047) - 1024);
        p->b = int16_t(R());
        p->c = 0;
    } else {
        p->mode = kGlow;
        // Glows start from the owner's joint 0, not from the joint picked at init.
        const SVector at = Joint(Owner(), 0);
        p->a = at.vx, p->b = at.vy, p->c = at.vz;
    }
    p->vx = int16_t(R() % 70 - 35);
    p->vy = int16_t(R() % 70 - 35);
    p->vz = int16_t(R() % 70 - 35);
    return 0;
}

// Update only counts and checks for the end; the draw moves the phases on. The glow therefore ends
// only if it is also being drawn.
int RoomM023_JointGlow(int phase, void *state, void *)
{
    auto *g = static_cast<Glow *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        if (Counter(0) == 1) g->joint = 16;
        // Sounds belong to the joint 8 glow alone, so starting one glow for each joint plays them
        // once.
        if (Counter(0) == 0) {
            g->joint = 8;
            roomtask::Sound(1454);
            FieldFx_PlaySoundAtOwner(1455, 128);
        }
        g->counter = g->phase = 0;
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        ++g->counter;
        return g->phase > 2;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = roomtask::JointPoint(g->joint, 0, 0, -70);
    const int n = g->counter;
    int s = 0, i = 160;
    // The size is worked out before the phase moves on, so the changing draw still uses the old
    // formula. It grows to 2048 at n = 8, then to 4096 at n = 32, jumps to about 6100 and settles
    // back to 4096 at n = 8 of the last phase.
    switch (g->phase) {
    case 0:
        FieldFx_DrawRingBand(&at, 600, 800, 32, nullptr, n, n, kRingBandColor, kBlack,
                             rsin(n << 7) / 32, 1);
        s = n * 256, i = 80;
        if (n > 7) g->phase = 1, g->counter = 0;
        break;
    case 1:
        s = n * 64 + 2048, i = n * 48 / 32 + 80;
        if (n > 31) g->phase = 2, g->counter = 0;
        break;
    case 2:
        s = rcos(n << 7) / 2 + 4096;
        if (n > 7) g->phase = 3, g->counter = 0;
        break;
    default:
        return 0;
    }
    Shapes(64, 4, 3, 0, 3, 24);
    const bool odd = age & 1;
    // Odd ages enlarge the glow by a quarter, and the first sprite is also halved in brightness,
    // for a flicker.
    const int s2 = odd ? s * 5 / 4 : s, f = s2 * 3 / 2;
    const SVector turn = stockfx::Screen(-64 * age);
    stockfx::Sprite(at, &turn, f, f, 128, jointbeacon::ModelClut(48, 0), 1, odd ? i / 2 : i,
                    nullptr);
    stockfx::Sprite(at, &turn, f, f, 132, Clut(64, 0), 1, i, nullptr);
    FieldFx_DrawStarFan(&at, 600, 600, 12, nullptr, s2, s2, kStarFanColor, kBlack, 64, 1);
    return 0;
}

int RoomM023_JointBeacon(int phase, void *state, void *)
{
    auto *b = static_cast<Beacon *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *b = Beacon{};
        // Relies on the clearing above: for a counter other than 0 or 1 the joint stays 0.
        PickJoint(&b->joint);
        b->armed = 1;
        g_RoomM023BeaconModel = jointbeacon::Load(kBeamKey);
        roomtask::Acknowledge();
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        // Joint and look angles are read again on each update, so this beam follows its owner,
        // unlike the one in room 5.
        const SVector o = roomtask::JointPoint(b->joint, 0, 0, -70);
        b->ox = o.vx, b->oy = o.vy, b->oz = o.vz;
        b->look = roomtask::LookAngles();
        int result = 0;
        const int n = ++b->counter;
        switch (b->phase) {
        case 0:
            // Five updates bring the length to 2050, and time reaches 5 * 8 / 5 = 8, where the
            // next phase continues with 9.
            b->length += 410;
            b->width = 1024, b->brightness = 4096;
            b->time = int16_t(n * 8 / 5);
            if (n > 4) b->phase = 1, b->counter = 0;
            break;
        case 1:
            // Starts near 8100 at n = 1 and settles at 4096 at n = 8, the level the next phase
            // holds.
            b->width = b->brightness = int16_t(rcos(n << 7) + 4096);
            b->time = int16_t(n + 8);
            if (n > 7) b->phase = 2, b->counter = 0;
            break;
        case 2:
            b->brightness = 4096, b->time = 16;
            b->width = age & 1 ? 4352 : 4096;
            if (n > 31) b->phase = 3, b->counter = 0;
            break;
        default:
            b->brightness = 4096;
            // Reaches 0 at n = 16, the update that ends the task, just as time arrives at 32 and
            // the colour at black.
            b->width = int16_t(4096 - 256 * n);
            b->time = int16_t(n + 16);
            result = n > 15;
            break;
        }
        // Strikes once: the first test that finds the player disarms it.
        SVector end;
        // Still called once disarmed, because it also supplies the end point stored below.
        if (jointbeacon::Strike(o, &end, b->look, b->length, 80, b->armed, kHoldBits, kBeaconHit))
            b->armed = 0;
        b->ex = end.vx, b->ey = end.vy, b->ez = end.vz;
        return result;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector o = b->origin();
    Shapes(64, 4, 3, 0, 3, 24);
    // Zero until the first update, so a draw before that shows no glow.
    if (b->brightness) {
        uint8_t rgb[3];
        stockfx::Sample(s_BeaconTrack, b->time, rgb);
        int s = b->brightness * 2 / 3;
        if (age & 1) s = s * 9 / 8;
        const SVector turn = stockfx::Screen(96 * age);
        stockfx::Sprite(o, &turn, s, s, 128, Clut(48, 0), 1, 128, rgb);
        FieldFx_DrawStarFan(&o, 400, 400, 12, nullptr, s, s, rgb, kBlack, 64, 1);
        FieldFx_DrawStarFan(&o, 190, 190, 8, nullptr, s, s, rgb, kBlack, 128, 1);
        const SVector down = stockfx::World(1024, 0, 96 * age);
        stockfx::Sprite(stockfx::At(o.vx, g_RoomFloorY, o.vz), &down, s, s, 128, Clut(48, 0), 1, 64,
                        rgb);
    }
    stockfx::RestoreView();
    const SVector spin = stockfx::At(0, 0, 128 * age);
    Matrix m = jointbeacon::Scaled(jointbeacon::Frame(o, &spin, false), b->width / 16,
                                   b->width / 16, b->length * 4096 / 8000);
    const int tpage = jointbeacon::ModelPage(3, 1), clut = jointbeacon::ModelClut(80, 0);
    FieldFxModel *beam = g_RoomM023BeaconModel;
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Keep, 0, 0, 0, 0});
    // Builds on the first matrix: one and a half times its width here, and the halving below
    // leaves three quarters for the floor pass.
    m = jointbeacon::Scaled(m, 6144, 6144, 4096);
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Shift, -255, -140, -255, 0});
    m.t[1] = g_RoomFloorY;
    m = jointbeacon::Scaled(m, 2048, 2048, 4096);
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Scale, 25, 0, 0, 0});
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kScript[] = {{5, 0, 0},  {1, 6, 33}, {1, 1, 4}, {1, 0, 0}, {2, 0, 0}, {1, 0, 1}, {2, 0, 0},
                     {4, 12, 0}, {1, 1, 2},  {1, 0, 0}, {2, 1, 0}, {1, 0, 1}, {2, 1, 0}, {4, 38, 0},
                     {1, 1, 1},  {1, 0, 0},  {2, 2, 0}, {1, 0, 1}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}};
} // namespace

// 16 is exactly the eight int16 fields of ScatterState, and Glow's 6 bytes fit in 8; check these
// numbers when a state struct grows.
const FieldFxTaskProgram g_RoomM023Effects = {
    {RoomM023_ScatterEmitter, RoomM023_JointGlow, RoomM023_JointBeacon},
    {16, 8, 48},
    RoomLib_SetTaskVar0,
    kScript};
