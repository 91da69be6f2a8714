// Room 349's flare ring.
#include "game/rooms/m349/room_m349.h"

#include "game/effects/fx_math.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "game/sound/orvo_queue.h"
#include "lumo/kernel.h"

using namespace attackfx;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// SetFlareParams writes this block and the ring reads it back. The centre is copied once when the
// ring starts, so moving it later leaves a running ring in place, whereas radius, period and
// duration are read live and take effect at once.
RoomM349FlareParams g_RoomM349FlareParams;

namespace
{

const uint8_t kFlareColor[3] = {32, 200, 0};
const uint8_t kBlack[3] = {0, 0, 0};

// The kind picks a spark's motion, lifetime and drawing: rising flares last 48 updates, small ones
// 32 and haze 8.
enum { kRising = 0, kSmall = 1, kHaze = 2 };

// Pool record. Only haze uses size; the flares derive theirs from counter, which counts updates
// from 0.
struct Spark {
    int16_t x, y, z, angle, vx, vy, vz, size, kind, counter;
};
struct RingState {
    int16_t x, y, z, sound;
};

int R(void)
{
    return Lumo_Rand();
}

// Velocity (R % n - n/2, -(R % n), R % n - n/2).
void Scatter(Spark *p, int n)
{
    // Negative y is up, so vy never starts downwards. With a non-negative random number, n = 32
    // gives -16..15 sideways and -31..0 vertically.
    p->vx = int16_t(R() % n - n / 2);
    p->vy = int16_t(-(R() % n));
    p->vz = int16_t(R() % n - n / 2);
}

void Flare(const RingState *s, int kind)
{
    auto *p = static_cast<Spark *>(stockfx::Acquire());
    // With the pool full the flare is simply dropped.
    if (!p) return;
    const RoomM349FlareParams &f = g_RoomM349FlareParams;
    const int a = R();
    // The factor 0..255 over 256 keeps r just inside the radius: 1000 gives at most 996. Starts
    // therefore spread over the whole disc, not only its rim.
    const int r = (R() & 255) * f.radius / 256;
    *p = Spark{};
    p->x = int16_t(s->x + rcos(a) * r / 4096);
    p->y = int16_t(s->y - (R() & 31));
    p->z = int16_t(s->z + rsin(a) * r / 4096);
    p->angle = int16_t(R());
    p->kind = int16_t(kind);
    Scatter(p, kind == kRising ? 32 : 24);
}

void Haze(void)
{
    auto *p = static_cast<Spark *>(stockfx::Acquire());
    const FieldActor *o = Owner();
    if (!p || !o) return;
    // The first joint, or the position of an owner without joints.
    const SVector at = Joint(o, 0);
    *p = Spark{};
    p->x = int16_t(at.vx + (R() & 511) - 256);
    p->y = int16_t(at.vy + R() % 800 - 400);
    p->z = int16_t(at.vz + (R() & 511) - 256);
    p->size = int16_t((R() & 511) + 682);
    p->angle = int16_t(R());
    p->kind = kHaze;
    Scatter(p, 24);
}

// Advances one cell every two updates and skips from 3 to 16, giving 0..3 and then 16..19. For n =
// 10, 10 / 2 = 5 has bit 4 set, so the cell is 5 + 12 = 17.
int Cell(int n)
{
    return ((n / 2) & 7) + ((n / 2) & 4 ? 12 : 0);
}

} // namespace

void *RoomM349_SetFlareParams(intptr_t selector, intptr_t a, intptr_t b, intptr_t c)
{
    RoomM349FlareParams &f = g_RoomM349FlareParams;
    if (selector == 2) {
        f.radius = int32_t(a);
        f.duration = int32_t(b);
    } else {
        if (selector == 1) f.x = int16_t(a), f.y = int16_t(b), f.z = int16_t(c);
        // A floor of 2 keeps period / 2 at 1 or more, so rising and small flares fall on different
        // frames. With 2, rising flares take the even ages and small ones the odd.
        f.period = a < 3 ? 2 : int32_t(a);
    }
    return &g_RoomM349FlareParams;
}

void RoomM349_ResetFlareParams(void)
{
    // A zero duration also stops the flares of a ring already running, since the ring compares its
    // age with this field on every update.
    g_RoomM349FlareParams = RoomM349FlareParams{};
}

int RoomM349_FlareSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    const int n = p->counter;
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
        // Sideways drag. Division truncates towards zero, so any nonzero speed loses at least one
        // unit: 16 becomes 15 and 1 becomes 0.
        p->vx = int16_t(p->vx * 63 / 64), p->vz = int16_t(p->vz * 63 / 64);
        const bool floor = p->y >= g_RoomFloorY;
        if (p->kind == kHaze) {
            if (floor) p->vy = int16_t(-p->vy);
            // The jitter is -3..4 on each axis.
            p->x = int16_t(p->x + (R() & 7) - 3);
            p->y = int16_t(p->y + (R() & 7) - 3);
            p->z = int16_t(p->z + (R() & 7) - 3);
            p->angle = int16_t(p->angle + 8);
            return p->counter >= 8;
        }
        const int g = p->kind == kSmall ? 2 : 1, mask = p->kind == kSmall ? 7 : 15;
        const int bias = p->kind == kSmall ? 3 : 7;
        // In the air g is subtracted, so a flare gathers speed upwards. One falling onto the floor
        // is turned back slightly slower: vy 10 with g 1 becomes -9, before the jitter below.
        p->vy = int16_t(floor ? g - p->vy : p->vy - g);
        p->vx = int16_t(p->vx + (R() & mask) - bias);
        p->vy = int16_t(p->vy + (R() & mask) - bias);
        p->vz = int16_t(p->vz + (R() & mask) - bias);
        return p->counter >= (p->kind == kSmall ? 32 : 48);
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    if (p->kind == kHaze) {
        stockfx::Depth(128);
        const SVector turn = stockfx::Screen(p->angle);
        stockfx::Sprite(at, &turn, p->size, 2 * p->size, Step() * (n / 2) + 128, Clut(16, 0), 1, 80,
                        nullptr);
        FieldFx_DrawStarFan(&at, 500, 500, 8, nullptr, p->size, p->size, kFlareColor, kBlack,
                            rcos(n << 5) / 40, 3);
    } else if (p->kind == kSmall) {
        stockfx::Depth(128);
        const SVector turn = stockfx::Screen(p->angle + 12 * n);
        // The size eases from 9216 down to 8192 over the 32 updates, while the intensity rises
        // from 0 to 128 at n = 16 and returns to 0 at the end.
        const int d = rcos(n << 5) / 4 + 8192;
        stockfx::Sprite(at, &turn, d, d, Step() * Cell(n), Clut(0, 0), 3, rsin(n << 6) / 32,
                        nullptr);
    } else {
        stockfx::Depth(550);
        // Stretches a quarter turn (1024) over the 48 updates. The intensity uses twice this
        // angle, so it peaks at 42 when n = 24 and is back at 0 when the flare ends.
        const int b = 64 * n / 3;
        const SVector turn = stockfx::Screen(p->angle - 8 * n);
        const int d = rcos(b) / 2 + 8192;
        stockfx::Sprite(at, &turn, d, d, Step() * Cell(n), Clut(0, 0), 2, rsin(2 * b) / 96,
                        nullptr);
    }
    return 0;
}

int RoomM349_FlareRing(int phase, void *state, void *)
{
    auto *s = static_cast<RingState *>(state);
    const int age = stockfx::Age();
    const RoomM349FlareParams &f = g_RoomM349FlareParams;
    if (phase == FIELDFX_INIT) {
        // Nothing of this program plays a sound it would keep: the handle
        // stays -1 and nothing is stopped.
        *s = {f.x, int16_t(g_RoomFloorY), f.z, -1};
        return stockfx::Pool(70, sizeof(Spark), RoomM349_FlareSparkCallback);
    }
    if (phase == FIELDFX_DRAW) {
        Shapes(16, 1, 2, 0, 2, 4);
        // One random intensity of 32..63 per frame, shared by both glows so that they flicker
        // together.
        const int i = (R() & 31) | 32;
        const FieldActor *o = Owner();
        for (int y : {-13, 13})
            stockfx::Sprite(JointPoint(o, 13, -36, y, -15), nullptr, 682, 682, Step() + 216,
                            Clut(32, 0), 1, i, kFlareColor);
        Shapes(64, 4, 3, 0, 3, 4);
        return 0;
    }
    if (age <= f.duration) {
        // A period of 0 (never configured) gives 0 for every age.
        const int phase_in = mod0(age, f.period);
        if (phase_in == 0) Flare(s, kRising);
        // Small flares come half a period after the rising ones: period 20 puts rising flares at
        // ages 0, 20, 40 and small ones at 10, 30, 50.
        if (phase_in == f.period / 2) Flare(s, kSmall);
    }
    // Haze is tried on even ages and then passes a coin flip. It does not depend on duration, so
    // it goes on for as long as the ring is updated.
    if (!(age & 1) && (R() & 1)) Haze();
    if (age == f.duration + 16 && s->sound != -1) Orvo_Cmd_21(uint32_t(s->sound), 0);
    return age >= 16 ? 2 : 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kFlareScript[] = {{5, 0, 0}, {1, 6, 37}, {4, 62, 0}, {1, 0, 1}, {2, 0, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM349FlareEffects = {
    {RoomM349_FlareRing}, {12}, RoomM349_SetFlareParams, kFlareScript};
