// Room 5's orbiters, cross flare and joint beacon.
#include "game/rooms/m005/room_m005.h"

#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_joint_beacon.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstring>
#include <initializer_list>

using namespace attackfx;
using jointbeacon::Colours;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Draws and runs three effect tasks, whose functions are called with a phase for init, update or
// draw and keep their progress in a state block. Two of them also own a pool of small items, each
// moved and drawn by its own callback. The tasks feed their items through shared data written
// while drawing: Orbiter stores two joint points in the script words, and JointBeacon stores the
// centre and angles for its streaks. Counter 0 of the task context is the outside signal that ends
// the orbiting.
FieldFxModel *g_RoomM005BeaconModel0, *g_RoomM005BeaconModel1;
SVector g_RoomM005BeaconCenter;
SVector g_RoomM005BeaconOffset;
// Each view spans three words, 2 to 4 and 6 to 8, so the two points do not overlap.
int16_t *const g_RoomM005ScriptAnchorView = &g_RoomScriptRecordWords[2];
int16_t *const g_RoomM005ScriptFadeView = &g_RoomScriptRecordWords[6];

namespace
{

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kBeaconTint[3] = {128, 128, 128};
// The first and last colours are equal, so the sample time can wrap at 64 without a jump.
StockFxColorTrack s_OrbiterTrack = {
    {0, 0}, {{32, 200, 32, 32, 0, 0}, {32, 128, 200, 32, 0, 0}, {32, 200, 32, 0, 0, 0}}};
StockFxColorTrack s_CrossFlareTrack = {{0, 0},
                                       {{0, 0, 0, 8, 0, 0},
                                        {0, 255, 64, 16, 0, 0},
                                        {128, 128, 255, 8, 0, 0},
                                        {255, 255, 255, 0, 0, 0}}};
enum : uint32_t { kHoldBits = 0x3F000000, kBeaconHit = 0x91000000 };
enum { kBeamKey = 0xC5462704, kFlashKey = 0xC5862704 };
// kOrbit has to be 0: a new spark is cleared with Orbiter{} and gets its mode from that.
enum { kOrbit = 0, kGather = 1 };

int R(void)
{
    return Lumo_Rand();
}

// Reads as 0 without a task context, which leaves the sparks orbiting.
int Counter0(void)
{
    return g_FieldFxTaskContext ? g_FieldFxTaskContext->counters[0] : 0;
}

SVector View(const int16_t *w)
{
    return stockfx::At(w[0], w[1], w[2]);
}

void Store(int16_t *w, const SVector &v)
{
    w[0] = v.vx, w[1] = v.vy, w[2] = v.vz;
}

// angle serves both as the place on the orbit and as the sprite's roll; counter runs only while
// gathering.
struct Orbiter {
    int16_t x, y, z, intensity, angle, radius, mode, counter;
};
struct OrbiterState {
    int16_t spare[4];
    int16_t ending, counter;
};
// Holds angles and their change per update, not a position: the streaks share one centre.
struct Drift {
    int16_t ax, ay, az, vx, vy, vz;
};
struct Beacon {
    int16_t ox, oy, oz, ex, ey, ez;
    SVector look;
    int32_t length;
    int16_t width, phase, counter;
    SVector origin() const { return stockfx::At(ox, oy, oz); }
};

} // namespace

// Clears the whole word array, not just the six words behind the views. The model pointers are
// dropped without freeing anything here; JointBeacon loads them again at its init.
void RoomM005_ResetModule(void)
{
    std::memset(g_RoomScriptRecordWords, 0, sizeof g_RoomScriptRecordWords);
    g_RoomM005BeaconModel0 = g_RoomM005BeaconModel1 = nullptr;
    g_RoomM005BeaconOffset = g_RoomM005BeaconCenter = SVector{};
}

int RoomM005_FxOrbiter(int phase, void *data, void *)
{
    auto *p = static_cast<Orbiter *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (p->mode == kOrbit) {
            const SVector c = View(g_RoomM005ScriptAnchorView);
            // The bob adds at most 8 units per update and repeats every 64. Height is not tied to
            // the anchor after the spawn, while x and z are recomputed from it, so the ring
            // follows the joint sideways only.
            p->y = int16_t(p->y + rsin(age << 6) / 512);
            p->x = int16_t(c.vx + p->radius * rcos(p->angle) / 4096);
            p->z = int16_t(c.vz + p->radius * rsin(p->angle) / 4096);
            p->angle = int16_t(p->angle + 24);
            // Fades in by 8 per update; the test still passes at 128, so the value settles at 136.
            if (p->intensity <= 128) p->intensity = int16_t(p->intensity + 8);
            if (Counter0() == 1) p->mode = kGather, p->counter = 0;
            return 0;
        }
        ++p->counter;
        const SVector g = View(g_RoomM005ScriptFadeView);
        // Blends from the current place, not from where the gathering began, so the pull grows:
        // 1/32 of the remaining way at counter 1, and at counter 32 the weight is 4096 and the
        // spark sits exactly on the gather point as it ends.
        const int w = 128 * p->counter;
        p->x = int16_t((p->x * (4096 - w) + g.vx * w) / 4096);
        p->y = int16_t((p->y * (4096 - w) + g.vy * w) / 4096);
        p->z = int16_t((p->z * (4096 - w) + g.vz * w) / 4096);
        return p->counter > 31;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t rgb[3];
    // The height shifts the colour phase, so sparks differ. The mask also copes with negative
    // sums: age 3 and y -10 give -7 & 63 = 57.
    stockfx::Sample(s_OrbiterTrack, (age + p->y) & 63, rgb);
    const SVector turn = stockfx::Screen(p->angle), at = stockfx::At(p->x, p->y, p->z);
    stockfx::Sprite(at, &turn, 2048, 2048, Step() + 216, Clut(32, 0), 3, p->intensity, rgb);
    stockfx::Sprite(at, &turn, 4096, 4096, 2 * Step() + 216, Clut(32, 0), 3, p->intensity, rgb);
    return 0;
}

// Spawns at most one spark per update up to age 24 and then waits for the signal. Joint points are
// refreshed in the draw phase, so updates work with the points of the latest draw.
int RoomM005_Orbiter(int phase, void *state, void *)
{
    auto *s = static_cast<OrbiterState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->ending = s->counter = 0;
        return stockfx::Pool(24, sizeof(Orbiter), RoomM005_FxOrbiter);
    }
    if (phase == FIELDFX_DRAW) {
        // The first joint (the position of an owner without joints).
        Store(g_RoomM005ScriptAnchorView, Joint(Owner(), 0));
        Store(g_RoomM005ScriptFadeView, roomtask::JointPoint(20, 0, 0, -60));
        SetUp(S16, 8);
        return 0;
    }
    if (age == 7) {
        roomtask::TableSound(1451, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1452, 128);
    }
    // A full pool returns null and that update's spark is left out.
    if (age <= 24)
        if (auto *p = static_cast<Orbiter *>(stockfx::Acquire())) {
            *p = Orbiter{};
            p->angle = int16_t(R());
            p->y = int16_t((R() & 511) + g_RoomM005ScriptAnchorView[1] - 256);
            // Setting bit 8 keeps the radius within 256 to 511: a low byte of 52 gives 308.
            p->radius = int16_t((R() & 255) | 256);
        }
    // Tested before the flag is set, so counting starts one update after the signal and runs for
    // 32 updates, as long as the sparks need to gather.
    if (s->ending) return ++s->counter > 31;
    if (Counter0()) s->ending = 1;
    return 0;
}

// Age alone drives this task, which has no state. The twin flares follow half a sine, brightest at
// age 17 (17 * 2048 / 34 = 1024, a quarter turn) and out at 34, while rings join in from age 18.
int RoomM005_CrossFlare(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        roomtask::TableSound(1528, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1529, 128);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 34;
    if (phase != FIELDFX_DRAW || age > 34) return 0;
    const SVector twin = roomtask::JointPoint(9, 0, 16, 60);
    Shapes(32, 2, 3, 0, 3, 64);
    const SVector spin = stockfx::Screen(age * 64);
    // The brightness runs 0..4096 into a primitive that keeps the low 8
    // bits of each colour component: the twin flares' grey wraps.
    const int b = rsin(age * 2048 / 34);
    // The 16 units are added after the joint point is resolved, so the pair stays spread along x
    // however the joint turns.
    for (int dx : {-16, 16})
        stockfx::Sprite(stockfx::At(twin.vx + dx, twin.vy, twin.vz), &spin, 4096, 4096, 2,
                        Clut(16, 0), 1, b, nullptr);
    stockfx::Depth(24);
    const SVector flash = roomtask::JointPoint(20, 0, 0, -70);
    uint8_t rgb[3];
    const int k = age - 18;
    if (k >= 0 && k <= 16) {
        // Falls from 4096 at k = 0 to 0 at k = 16. The two bands meet at 700 in the same colour,
        // so no seam shows there.
        const int a = rcos(k << 6);
        stockfx::Sample(s_CrossFlareTrack, 2 * k, rgb);
        FieldFx_DrawRingBand(&flash, 600 - 100 * k, 700, 24, nullptr, a, a, kBlack, rgb, 64, 1);
        FieldFx_DrawRingBand(&flash, 700, 800, 24, nullptr, a, a, rgb, kBlack, 64, 1);
    }
    stockfx::Sample(s_CrossFlareTrack, age, rgb);
    Shapes(64, 4, 3, 1, 11, 24);
    // A quarter sine, so the central sprite grows throughout and reaches 4096 at age 34.
    const int size = rsin(age * 1024 / 34);
    stockfx::Sprite(flash, &spin, size, size, 64, Clut(0, 2), 1, 96, rgb);
    return 0;
}

int RoomM005_BeaconDriftCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Drift *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        p->ax = int16_t(p->ax + p->vx), p->ay = int16_t(p->ay + p->vy);
        p->az = int16_t(p->az + p->vz);
        return age > 5;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    const SVector &o = g_RoomM005BeaconOffset;
    // Adding the shared offset turns the streaks along with the beam's yaw.
    const SVector angles = stockfx::At(p->ax + o.vx, p->ay + o.vy, p->az + o.vz);
    FieldFx_DrawRotatedQuad(&g_RoomM005BeaconCenter, &angles, 1100, 110, (age & 1) * 128,
                            age & 2 ? 48 : 32, 127, 15, Clut(0, 0), kBeaconTint, kBeaconTint,
                            rcos(age * 1024 / 6) / 24, 1);
    return 0;
}

// Origin and look are taken once at init, so the beam stays put even if the joint moves on. Update
// grows, narrows and strikes; draw uses the stored results.
int RoomM005_JointBeacon(int phase, void *state, void *)
{
    auto *b = static_cast<Beacon *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *b = Beacon{};
        const SVector o = roomtask::JointPoint(20, 0, -40, -92);
        b->ox = o.vx, b->oy = o.vy, b->oz = o.vz;
        b->look = roomtask::LookAngles();
        b->look.pad = 1;
        g_RoomM005BeaconModel0 = jointbeacon::Load(kBeamKey);
        g_RoomM005BeaconModel1 = jointbeacon::Load(kFlashKey);
        roomtask::Acknowledge();
        return stockfx::Pool(8, sizeof(Drift), RoomM005_BeaconDriftCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 9)
            if (auto *d = static_cast<Drift *>(stockfx::Acquire())) {
                // All six fields are assigned because the slot is not cleared first. Angles start
                // within -512 to 511 and change by -3 to 4 per update.
                d->ax = int16_t((R() & 1023) - 512);
                d->ay = int16_t((R() & 1023) - 512);
                d->az = 0;
                d->vx = int16_t((R() & 7) - 3);
                d->vy = int16_t((R() & 7) - 3);
                d->vz = 0;
            }
        int result = 0;
        ++b->counter;
        // Five updates of 512 bring the length to 2560, where it stays. The width then loses 512
        // per update and reaches 0 at counter 8, the update that ends the task.
        if (b->phase == 0) {
            b->length += 512;
            b->width = 4096;
            if (b->counter > 4) b->phase = 1, b->counter = 0;
        } else {
            b->width = int16_t(4096 - 512 * b->counter);
            result = b->counter > 7;
        }
        // Hurts on every update in the band: again whenever the owner's
        // hold count has decayed back to 1.
        SVector end;
        // Must follow the length change above, since the tested band uses it. It also fills end,
        // which the draw needs for the far sprite.
        jointbeacon::Strike(b->origin(), &end, b->look, b->length, 100, true, kHoldBits,
                            kBeaconHit);
        b->ex = end.vx, b->ey = end.vy, b->ez = end.vz;
        return result;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector o = b->origin();
    const int tpage = jointbeacon::ModelPage(3, 1), clut = jointbeacon::ModelClut(48, 0);
    stockfx::RestoreView();
    // A scale of 4096 is 1.0, which a length of 8680 would give; the full 2560 gives 1208.
    Matrix m = jointbeacon::Scaled(jointbeacon::Frame(o, nullptr, false), b->width / 40,
                                   b->width / 40, b->length * 4096 / 8680);
    FieldFxModel *beam = g_RoomM005BeaconModel0;
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Scale, 50, 0, 0, 0});
    // Scalings build on the previous matrix: twice the width here, then a quarter of that, which
    // is half the first pass, then twice again, back to the first width. Reordering the passes
    // changes their sizes.
    m = jointbeacon::Scaled(m, 8192, 8192, 4096);
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Shift, -255, -130, 48, 0});
    m = jointbeacon::Scaled(m, 1024, 1024, 4096);
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Scale, 200, 0, 0, 0});
    // Moves the last pass to floor height; a pass placed after this line would land there too.
    m.t[1] = g_RoomFloorY;
    m = jointbeacon::Scaled(m, 8192, 8192, 4096);
    jointbeacon::Pass(beam, m, tpage, clut, 1, {Colours::Scale, 24, 0, 0, 0});

    Shapes(32, 2, 3, 1, 11, 32);
    const bool odd = age & 1;
    // Odd ages draw half as large again but dimmer, which makes the glow flicker.
    const int v = odd ? b->width * 3 / 2 : b->width, i = odd ? 128 : 160;
    stockfx::Sprite(o, nullptr, v, v, 2, jointbeacon::ModelClut(0, 4), 1, i, nullptr);
    stockfx::Sprite(stockfx::At(b->ex, b->ey, b->ez), nullptr, b->width / 2, b->width / 2, 2,
                    Clut(0, 4), 1, i, nullptr);
    const SVector down = stockfx::World(1024, 0, 0);
    stockfx::Sprite(stockfx::At(o.vx, g_RoomFloorY, o.vz), &down, v, v, 2, Clut(0, 4), 3, i,
                    nullptr);

    if (age <= 12) {
        // Over 12 ages the size rises from 0 to 2048 while the brightness falls from 64 to 0.
        const int t = age * 1024 / 12, s = rsin(t) / 2;
        scenefx::Model(g_RoomM005BeaconModel1, scenefx::kPage8, jointbeacon::ModelClut(0, 3),
                       b->look.vx + 2048, b->look.vy, age * 128, s, s, s, o, rcos(t) / 64);
    }
    Shapes(32, 2, 3, 0, 3, 4);
    // Published for BeaconDriftCallback, which has no other access to this beam's state.
    g_RoomM005BeaconCenter = o;
    g_RoomM005BeaconOffset = stockfx::At(0, b->look.vy, 0);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kScript[] = {{5, 0, 0},  {1, 6, 32}, {1, 0, 0},  {2, 0, 0}, {4, 0, 1},
                     {4, 11, 0}, {2, 1, 0},  {4, 35, 0}, {2, 2, 0}, {0, 0, 0}};
} // namespace

// The numbers go with the tasks in order. 12 is exactly the six int16 fields of OrbiterState, so a
// state struct that grows needs its number checked.
const FieldFxTaskProgram g_RoomM005Effects = {
    {RoomM005_Orbiter, RoomM005_CrossFlare, RoomM005_JointBeacon},
    {12, 4, 36},
    RoomLib_SetTaskVar0,
    kScript};
