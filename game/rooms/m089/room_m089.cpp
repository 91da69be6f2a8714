// Room 89's spiral trails, spinning core and model pulse.
#include "game/rooms/m089/room_m089.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_joint_beacon.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"

using namespace attackfx;
using jointbeacon::Colours;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Plays three tasks around one anchor: light trails that wind in onto it, a pair of models that
// shrink as they sink towards it, and a pulse of models that strikes a nearby player. The setter
// has to supply the anchor first. The trails, the spinning models and the swirls read it live on
// each call, while the pulse keeps the copy it took at init. Trails and pulse take records from a
// pool that their callbacks age and draw. The last two tasks load the same core model into one
// shared pointer.
RoomM089Anchor g_RoomM089Anchor;
FieldFxModel *g_RoomM089CoreModel, *g_RoomM089PulseModel;
// The fourth values add up to 48, the last age at which the pulse samples this track, so its
// length and that limit belong together.
StockFxColorTrack g_RoomM089PulseColorTrack = {{0, 0},
                                               {{160, 120, 255, 8, 0, 0},
                                                {255, 255, 255, 16, 0, 0},
                                                {220, 160, 10, 16, 0, 0},
                                                {128, 40, 0, 8, 0, 0},
                                                {0, 0, 0, 0, 0, 0}}};

namespace
{

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kGrey[3] = {128, 128, 128};
const uint8_t kTrailHeadColor[3] = {160, 80, 255};
const uint8_t kTrailTailColor[3] = {50, 0, 200};
const uint8_t kSpinGlowColor[3] = {128, 32, 50};
enum { kCoreKey = 0xC5864704, kPulseKey = 0xC5464704 };
enum { kSpiral = 0, kFlash = 1, kSwirl = 0, kStreak = 1 };
enum : uint32_t { kHoldBits = 0x3F000000, kPulseHit = 0x80000000 | (41u << 24) };

int R(void)
{
    return Lumo_Rand();
}

SVector Anchor(void)
{
    return stockfx::At(g_RoomM089Anchor.x, g_RoomM089Anchor.y, g_RoomM089Anchor.z);
}

// Point 0 is the head (its w: the radius), point 1 the newest older one
// (its w: the spin).
struct Trail {
    SVector points[6];
    int16_t counter, mode, yaw, height;
};
struct Spin {
    int16_t counter, phase;
};
struct Sprite {
    // A swirl keeps its position in a, b and c. A streak keeps rotation angles there and leaves
    // angle and radius at zero.
    int16_t a, b, c, kind, angle, radius;
};

} // namespace

void *RoomM089_SetAnchor(intptr_t selector, intptr_t a, intptr_t b, intptr_t c)
{
    if (selector == 1) g_RoomM089Anchor = {int16_t(a), int16_t(b), int16_t(c)};
    return &g_RoomM089Anchor;
}

void RoomM089_ResetModule(void)
{
    g_RoomM089Anchor = RoomM089Anchor{};
    g_RoomM089CoreModel = g_RoomM089PulseModel = nullptr;
    FieldFx_RewindColorTrack(&g_RoomM089PulseColorTrack.head);
}

int RoomM089_SpiralTrailCallback(int phase, void *data, void *)
{
    auto *t = static_cast<Trail *>(data);
    SVector *pt = t->points;
    const SVector anchor = Anchor();
    if (phase == FIELDFX_UPDATE) {
        const int n = ++t->counter;
        if (t->mode == kFlash) {
            pt[0].vx = anchor.vx, pt[0].vy = anchor.vy, pt[0].vz = anchor.vz;
            return n > 7;
        }
        // Only the positions move down the line: the radius and spin stay.
        for (int i = 5; i >= 1; --i)
            pt[i].vx = pt[i - 1].vx, pt[i].vy = pt[i - 1].vy, pt[i].vz = pt[i - 1].vz;
        // The shift above runs from the tail, so a point takes its neighbour's old place before
        // that is overwritten. A radius of 1600 is down to 1200 at n = 4; at n = 16 both the
        // radius and the height offset reach 0, so the head lands on the anchor as the flash
        // begins.
        const int radius = pt[0].pad, r = radius - n * radius / 16;
        pt[0].vx = int16_t(anchor.vx + r * rcos(t->yaw) / 4096);
        pt[0].vy = int16_t(anchor.vy + t->height * n / 16 - t->height);
        pt[0].vz = int16_t(anchor.vz + r * rsin(t->yaw) / 4096);
        t->yaw = int16_t(t->yaw + pt[1].pad);
        if (n > 15) t->mode = kFlash, t->counter = 0;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    const SVector head = stockfx::At(pt[0].vx, pt[0].vy, pt[0].vz);
    if (t->mode == kFlash) {
        const SVector turn = stockfx::World(1024, 0, 128 * t->counter);
        stockfx::Sprite(head, &turn, 4096, 4096, 6, Clut(0, 4), 1, rcos(t->counter << 7) / 32,
                        kTrailHeadColor);
        return 0;
    }
    // From the tail to the head; a line to a point still at (0, 0, 0) is
    // not drawn yet.
    static const int kWidths[6] = {128, 100, 75, 50, 25, 0};
    // Points fill from the head backwards, so near is set whenever far is and testing far is
    // enough. Width i belongs to point i: the segment at the head widens from 100 to 128, the last
    // one from 0 to 25.
    for (int i = 4; i >= 0; --i) {
        const SVector near = stockfx::At(pt[i].vx, pt[i].vy, pt[i].vz);
        const SVector far = stockfx::At(pt[i + 1].vx, pt[i + 1].vy, pt[i + 1].vz);
        if (!far.vx && !far.vy && !far.vz) continue;
        FieldFx_DrawGlowLine(&far, &near, kTrailTailColor, kTrailHeadColor, kWidths[i + 1],
                             kWidths[i], 1);
    }
    return 0;
}

int RoomM089_SpiralTrail(int phase, void *state, void *)
{
    auto *at = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        at[0] = g_RoomM089Anchor.x, at[1] = g_RoomM089Anchor.y, at[2] = g_RoomM089Anchor.z;
        return stockfx::Pool(8, sizeof(Trail), RoomM089_SpiralTrailCallback);
    }
    if (phase == FIELDFX_DRAW) {
        // The trail callback sets no shape of its own, so its flash sprite depends on these
        // parameters.
        Shapes(32, 2, 3, 1, 11, 4);
        return 0;
    }
    if (age <= 8)
        if (auto *t = static_cast<Trail *>(stockfx::Acquire())) {
            *t = Trail{};
            t->yaw = int16_t(R());
            // The radius is 1024 to 2047. The spin below is 428 to 555 either way, which over 16
            // updates makes about 1.7 to 2.2 turns of 4096.
            t->points[0].pad = int16_t((R() & 1023) | 1024);
            const bool left = R() & 1;
            const int turn = (R() & 127) + 428;
            t->points[1].pad = int16_t(left ? turn : -turn);
            t->height = int16_t((R() & 1023) + 1500);
        }
    if (age == 9) {
        roomtask::TableSound(1467, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1468, 128);
    }
    // A trail taken at age 8 needs 16 updates to wind in and 8 to flash, so it is done by about
    // age 32.
    return age > 35;
}

int RoomM089_SpinModel(int phase, void *state, void *)
{
    auto *s = static_cast<Spin *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *s = Spin{};
        g_RoomM089CoreModel = jointbeacon::Load(kCoreKey);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->counter;
        return s->phase > 1;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int n = s->counter;
    int a = 0, b = 0, c = 4096, e = 0;
    // The counter grows in the update branch but the phase advances here, in the draw branch, so
    // the task cannot end without being drawn. Over phase 0 the models shrink from 4096 to 0 and
    // are brightest, at 128, at n = 8, while the glow grows from 0 to 4096. Phase 1 fades the glow
    // from 192 to 0, and the next update after phase 2 is set ends the task.
    if (s->phase == 0) {
        a = rcos(n << 6), b = rsin(n << 7) / 32, c = rsin(n << 6), e = 64;
        if (n > 15) s->phase = 1, s->counter = 0;
    } else if (s->phase == 1) {
        c = 4096, e = (rcos(n << 6) / 32) * 3 / 2;
        if (n > 15) s->phase = 2, s->counter = 0;
    } else {
        c = 0;
    }
    const SVector anchor = Anchor();
    Shapes(32, 2, 3, 1, 11, 2);
    if (c) {
        const SVector turn = stockfx::World(1024, 0, -64 * age);
        stockfx::Sprite(anchor, &turn, c, c, 38, jointbeacon::ModelClut(0, 5), 1, e,
                        kSpinGlowColor);
    }
    const int clut = jointbeacon::ModelClut(0, 3);
    // The upper model is 512 above the anchor at age 0 and 256 at age 16; the lower one is at half
    // those heights. Both offsets would reach 0 at age 32.
    const SVector high = stockfx::At(anchor.vx, anchor.vy + 16 * age - 512, anchor.vz);
    const SVector low = stockfx::At(anchor.vx, anchor.vy + 8 * age - 256, anchor.vz);
    scenefx::Model(g_RoomM089CoreModel, scenefx::kPage8, clut, 0, -64 * age, 0, 2 * a / 3,
                   2 * a / 3, 2 * a / 3, high, b);
    scenefx::Model(g_RoomM089CoreModel, scenefx::kPage8, clut, 0, -64 * age, 0, a / 3, a / 3, a / 3,
                   low, b);
    return 0;
}

int RoomM089_SwirlRiseSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Sprite *>(data);
    const int age = stockfx::Age();
    const SVector anchor = Anchor();
    if (phase == FIELDFX_UPDATE) {
        if (p->kind == kStreak) {
            p->a = int16_t(p->a + 32);
            return age >= 6;
        }
        // The circle widens evenly to the full radius at age 64, while the height follows half a
        // sine wave: 120 above the anchor at age 32 and level with it again at 64.
        const int reach = p->radius * age / 64;
        p->a = int16_t(anchor.vx + reach * rcos(p->angle) / 4096);
        p->b = int16_t(anchor.vy - rsin(age << 5) * 120 / 4096);
        p->c = int16_t(anchor.vz + reach * rsin(p->angle) / 4096);
        p->angle = int16_t(p->angle + 12);
        return age >= 64;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    if (p->kind == kStreak) {
        const SVector angles = stockfx::At(p->a, p->b, p->c);
        FieldFx_DrawRotatedQuad(&anchor, &angles, 960, 140, 0, age & 1 ? 144 : 128, 255, 15,
                                Clut(16, 0), kGrey, kBlack, rcos(1024 * age / 6) / 32, 1);
        return 0;
    }
    const SVector turn = stockfx::Screen(p->angle + p->radius + 12 * age);
    // The size grows from 2048 to 6144 by age 64, where the brightness 128 - 2 * age reaches 0.
    const int size = rsin(age << 4) + 2048;
    stockfx::Sprite(stockfx::At(p->a, p->b, p->c), &turn, size, size, Step() * (age / 16) + 36,
                    Clut(32, 0), 1, 128 - 2 * age, nullptr);
    return 0;
}

int RoomM089_ModelPulse(int phase, void *state, void *)
{
    auto *at = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        at[0] = g_RoomM089Anchor.x, at[1] = g_RoomM089Anchor.y, at[2] = g_RoomM089Anchor.z;
        roomtask::Acknowledge();
        g_RoomM089PulseModel = jointbeacon::Load(kPulseKey);
        g_RoomM089CoreModel = jointbeacon::Load(kCoreKey);
        return stockfx::Pool(24, sizeof(Sprite), RoomM089_SwirlRiseSprite);
    }
    const SVector p = stockfx::At(at[0], at[1], at[2]);
    if (phase == FIELDFX_UPDATE) {
        if (age == 1)
            for (int k = 0; k < 16; ++k)
                if (auto *s = static_cast<Sprite *>(stockfx::Acquire())) {
                    *s = Sprite{};
                    s->kind = kSwirl;
                    // The low eight bits of 256 * k are clear, so the OR adds: k = 3 gives 768 to
                    // 895. The 16 swirls thus start in separate sixteenths of a turn. They also
                    // take 16 of the 24 slots, which leaves 8 for streaks.
                    s->angle = int16_t((R() & 127) | (256 * k));
                    s->radius = int16_t((R() & 255) + 500);
                }
        if ((age & 1) && age < 56)
            if (auto *s = static_cast<Sprite *>(stockfx::Acquire())) {
                *s = Sprite{};
                s->kind = kStreak;
                s->a = int16_t((R() & 127) | 512);
                s->b = int16_t(R());
            }
        // No flag is kept here: Hit is called on every update up to age 39 that finds the player
        // within 240 of the stored anchor.
        if (age <= 39 && roomtask::PlayerWithin(p, 240)) roomtask::Hit(kHoldBits, kPulseHit);
        return age > 63;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Depth(16);
    if (age <= 32) {
        // From age 0 to 32 the brightness n falls from 128 to 0. The first model narrows from 1280
        // to 256 and stretches from 1024 to 5120, the second widens from 682 to 2048 and flattens
        // from 2048 to 1024, and the third narrows like the first while its height halves from
        // 3072 to 1536.
        const int co = rcos(age << 5), si = rsin(age << 5), clut = jointbeacon::ModelClut(0, 2);
        const int n = co / 32, w = (co + 1024) / 4, v = (si + 2048) / 3;
        FieldFxModel *m = g_RoomM089PulseModel;
        scenefx::Model(m, scenefx::kPage8, clut, 0, -32 * age, 0, w, si + 1024, w, p, n);
        scenefx::Model(m, scenefx::kPage8, clut, 0, 32 * age, 0, v, 2048 - si / 4, v, p, n);
        scenefx::Model(m, scenefx::kPage8, clut, 0, 16 * age, 0, w, (6144 - 3 * (si / 4)) / 2, w, p,
                       n);
    }
    if (age <= 24) {
        // The core model swells from 0 to 6144 over 24 ages while its brightness drops from 128 to
        // 0.
        const int t = 1024 * age / 24, s = 3 * rsin(t) / 2;
        jointbeacon::Pass(g_RoomM089CoreModel, jointbeacon::Turned(0, 64 * age, 0, s, s, s, p),
                          jointbeacon::ModelPage(11, 3), jointbeacon::ModelClut(0, 3), 1,
                          {Colours::Scale, rcos(t) / 32, 0, 0, 0});
    }
    if (age <= 48) {
        uint8_t rgb[3];
        stockfx::Sample(g_RoomM089PulseColorTrack, age, rgb);
        FieldFx_DrawStarFan(&p, 500, 500, 12, nullptr, 4096, 4096, rgb, kBlack, 128, 1);
    }
    // This stays last because the swirl callback sets no shape and draws with the parameters left
    // standing.
    Shapes(32, 2, 3, 0, 3, 16);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kScript[] = {{5, 0, 0}, {1, 6, 34}, {2, 1, 0}, {2, 0, 0}, {4, 29, 0}, {2, 2, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM089Program = {
    {RoomM089_SpiralTrail, RoomM089_SpinModel, RoomM089_ModelPulse},
    {8, 4, 12},
    RoomM089_SetAnchor,
    kScript};
