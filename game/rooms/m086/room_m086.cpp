// Room 86's seeker program and bounce glints.
#include "game/rooms/m086/room_m086.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_joint_beacon.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"

#include <initializer_list>

using namespace attackfx;
using jointbeacon::Colours;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Runs two effects: a thrown ball that bursts near the floor into splashes and a fan of seekers,
// and a fountain of glints. At init a controller fills its state and sets up a pool of records;
// later updates add records at chosen moments, and the matching record callback moves and draws
// them. Sizes, speed and fan come from two global parameter records that are read afresh on each
// call, so a setter call also changes what is already in flight. Y grows downwards: a value at or
// past g_RoomFloorY is on the floor, and a negative vy rises.
RoomM086ControllerParams g_RoomM086ControllerParams;
RoomM086BounceGlintParams g_RoomM086BounceGlintParams;
FieldFxModel *g_RoomM086SeekerModelA, *g_RoomM086SeekerModelB;

namespace
{

enum { kBallKey = 0xC5465704, kSeekerKey = 0xC5865704 };
enum { kSeeker = 0, kSpark = 1, kSplash = 2 };
enum { kFalling = 0, kBouncing = 1 };
enum { kBall = 0, kFlash = 1, kLinger = 2 };
enum : uint32_t { kHoldBits = 0x3F000000, kSeekerHit = 0x80000000 | (17u << 24) };

int R(void)
{
    return Lumo_Rand();
}

int Palette(int x, int n)
{
    return roomtask::ClutRow(x, n);
}

// Moved by v; x and z slowed by 31/32; vy + g, or -old - g once at or
// below the floor.
void MoveBounce(int16_t *p, int16_t *v, int g)
{
    // The position moves before the speed changes, so the floor test sees the new place, and p is
    // not clamped to the floor. With g = 4, a fall of 20 that ends at the floor turns into -24, a
    // rise.
    for (int i = 0; i < 3; ++i)
        p[i] = int16_t(p[i] + v[i]);
    // The division truncates towards zero, so a speed of 32 becomes 31 and a speed of 1 becomes 0:
    // sideways drift dies out completely.
    v[0] = int16_t(v[0] * 31 / 32), v[2] = int16_t(v[2] * 31 / 32);
    v[1] = int16_t(p[1] >= g_RoomFloorY ? -v[1] - g : v[1] + g);
}

// A model drawn opaque with its own colours.
void Solid(FieldFxModel *model, const Matrix &m, int clut)
{
    jointbeacon::Pass(model, m, jointbeacon::ModelPage(3, 0), clut, 0, {Colours::Keep, 0, 0, 0, 0});
}

void Shadow(int x, int z, int size, int cell, int clut_x)
{
    Shapes(16, 1, 2, 0, 2, g_FieldFxSpriteParams.depth_offset);
    const SVector down = stockfx::World(1024, 0, 0);
    stockfx::Sprite(stockfx::At(x, g_RoomFloorY, z), &down, size, size, cell, Palette(clut_x, 2), 2,
                    128, nullptr);
}

struct Controller {
    int16_t p[3], v[3];
    int16_t pitch, yaw, roll, mode, counter;
};
struct Particle {
    int16_t p[3], v[3]; // v: a seeker's pitch, yaw, roll
    int16_t counter, kind;
};
struct Glint {
    int16_t p[3], variant, v[3], counter, kind;
};

// Overwrites the whole record, so a reused slot starts with counter 0. Without a free slot it
// returns null and the particle is simply dropped.
Particle *Take(const int16_t *at, int kind, int a, int b, int c)
{
    auto *q = static_cast<Particle *>(stockfx::Acquire());
    if (q) *q = {{at[0], at[1], at[2]}, {int16_t(a), int16_t(b), int16_t(c)}, 0, int16_t(kind)};
    return q;
}

// Turns angle and speed into a level velocity: speed 16 gives x = 16, z = 0 at angle 0 and x = 0,
// z = 16 at 1024, a quarter turn. The variant starts at 0; a caller that wants another sets it on
// the result after a null check.
Glint *TakeGlint(const int16_t *at, int kind, int angle, int speed, int vy)
{
    auto *g = static_cast<Glint *>(stockfx::Acquire());
    if (g)
        *g = {
            {at[0], at[1], at[2]},
            0,
            {int16_t(speed * rcos(angle) / 4096), int16_t(vy), int16_t(speed * rsin(angle) / 4096)},
            0,
            int16_t(kind)};
    return g;
}

} // namespace

void *RoomM086_SetControllerParams(intptr_t selector, intptr_t a, intptr_t b, intptr_t c)
{
    RoomM086ControllerParams &p = g_RoomM086ControllerParams;
    if (selector == 1) p.size = int32_t(a), p.speed = int32_t(b), p.step = int32_t(c);
    if (selector == 2) p.count = int32_t(a);
    return &g_RoomM086ControllerParams;
}

void *RoomM086_SetBounceGlintParams(intptr_t selector, intptr_t, intptr_t b, intptr_t c)
{
    if (selector == 1) g_RoomM086BounceGlintParams = {4096, int32_t(b), int32_t(c)};
    return &g_RoomM086BounceGlintParams;
}

void RoomM086_ResetModule(void)
{
    g_RoomM086ControllerParams = RoomM086ControllerParams{};
    g_RoomM086BounceGlintParams = RoomM086BounceGlintParams{};
    g_RoomM086SeekerModelA = g_RoomM086SeekerModelB = nullptr;
}

int RoomM086_SeekerCallback(int phase, void *data, void *)
{
    auto *q = static_cast<Particle *>(data);
    // a is the size rounded down to a multiple of 8 and b an eighth of the size: 4100 gives 4096
    // and 512. The touch radius below follows from b: 512 * 41 >> 9 = 41.
    const int size = g_RoomM086ControllerParams.size, a = size & ~7, b = size >> 3;
    if (phase == FIELDFX_UPDATE) {
        ++q->counter;
        if (q->kind == kSplash) {
            MoveBounce(q->p, q->v, 4);
            return q->counter > 31;
        }
        if (q->kind == kSpark) {
            q->p[1] = int16_t(q->p[1] - 6);
            return q->counter > 7;
        }
        // A seeker's v holds angles, not a velocity, so the step is worked out from them and the
        // configured speed on each update.
        SVector angles = stockfx::At(q->v[0], q->v[1], q->v[2]);
        int16_t step[3];
        FieldFx_AnglesToVector(&angles, g_RoomM086ControllerParams.speed, step);
        for (int i = 0; i < 3; ++i)
            q->p[i] = int16_t(q->p[i] + step[i]);
        bool spent = q->p[1] >= g_RoomFloorY;
        // Tested after the move, and a touch counts only within 514 units above the floor, so a
        // seeker passing higher over the player does nothing.
        if (FieldFx_IsPlayerWithinRadius(q->p, (b * 41) >> 9) && q->p[1] >= g_RoomFloorY - 514) {
            // Spent on touching the player even when the owner may not
            // strike.
            roomtask::Hit(kHoldBits, kSeekerHit);
            spent = true;
        }
        // Turning the seeker into a spark ends its flight and its hits together, and clearing the
        // counter gives the spark its full 8 updates in the same slot.
        if (spent) q->kind = kSpark, q->counter = 0;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int depth = g_FieldFxSpriteParams.depth_offset;
    const SVector at = stockfx::At(q->p[0], q->p[1], q->p[2]);
    if (q->kind == kSplash) {
        const SVector spin = stockfx::Screen(128 * stockfx::Age());
        Shapes(16, 1, 3, 0, 3, depth);
        stockfx::Sprite(at, &spin, 1365, 1365, 26, Palette(16, 3), 1, 128, nullptr);
    } else if (q->kind == kSpark) {
        Shapes(16, 1, 2, 0, 2, depth);
        stockfx::Sprite(at, nullptr, a, a, q->counter + 200, Palette(16, 2), 1, 128, nullptr);
    } else {
        Solid(g_RoomM086SeekerModelB,
              jointbeacon::Turned(q->v[0] + 2048, q->v[1], 256 * q->counter, b, b, b, at),
              jointbeacon::ModelClut(32, 0));
        Shadow(q->p[0], q->p[2], a, 232, 80);
    }
    return 0;
}

int RoomM086_SeekerController(int phase, void *state, void *)
{
    auto *s = static_cast<Controller *>(state);
    const int age = stockfx::Age();
    const RoomM086ControllerParams &cfg = g_RoomM086ControllerParams;
    if (phase == FIELDFX_INIT) {
        stockfx::RestoreView();
        *s = Controller{};
        const SVector ball = roomtask::JointPoint(7, 0, 0, -30);
        s->p[0] = ball.vx, s->p[1] = ball.vy, s->p[2] = ball.vz;
        // Without an owner just vy = -24 is left: with 5 added per update the ball climbs 24, 19,
        // 14, 9 and 4, 70 in all, before it falls. With an owner, joint 0's matrix first turns a
        // throw of 41 along -z.
        if (Owner()) {
            const Matrix m = FieldFx_JointMatrix(Owner(), 0);
            const SVector launch = {0, 0, -41, 0};
            FieldFx_RotateVector(&m, &launch, s->v);
        }
        s->v[1] = int16_t(s->v[1] - 24);
        const SVector look = roomtask::LookAngles();
        s->pitch = look.vx, s->yaw = look.vy, s->roll = look.vz;
        roomtask::Acknowledge();
        g_RoomM086SeekerModelA = jointbeacon::Load(kBallKey);
        g_RoomM086SeekerModelB = jointbeacon::Load(kSeekerKey);
        roomtask::Sound(1399);
        // The burst takes 6 of the 14 slots for splashes before it asks for seekers, so at most 8
        // seekers fit and further ones are dropped. Sparks still alive from age 1 lower that
        // number.
        return stockfx::Pool(14, sizeof(Particle), RoomM086_SeekerCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->counter;
        // The modes run in order: ball until the burst, flash for 8 updates, linger for 64. The
        // splashes need 32 of those 72 updates.
        if (s->mode == kFlash) {
            if (s->counter > 7) s->mode = kLinger, s->counter = 0;
            return 0;
        }
        if (s->mode == kLinger) return s->counter > 63;
        for (int i = 0; i < 3; ++i)
            s->p[i] = int16_t(s->p[i] + s->v[i]);
        s->v[0] = int16_t(s->v[0] * 31 / 32), s->v[2] = int16_t(s->v[2] * 31 / 32);
        s->v[1] = int16_t(s->v[1] + 5);
        if (age == 1)
            for (int i = 0; i < 6; ++i) {
                // The coordinates are drawn in separate statements to keep the random numbers in a
                // fixed order, which C++ does not promise for calls inside one argument list.
                const int x = s->p[0] + (R() & 127) - 64;
                const int y = s->p[1] + (R() & 127) - 64;
                const int z = s->p[2] + (R() & 127) - 64;
                const int16_t at[3] = {int16_t(x), int16_t(y), int16_t(z)};
                Take(at, kSpark, 0, 0, 0);
            }
        // Runs once, since the mode set at its end closes this branch. Steps of 682 spread the six
        // splashes over a turn of 4096. For the seekers, a count of 4 and a step of 200 give yaw
        // offsets of -400, -200, 0 and 200.
        if (s->p[1] >= g_RoomFloorY - 514) {
            const int a = R();
            for (int k = 0; k < 6; ++k) {
                const int speed = (R() & 31) + 16, vy = -(R() & 15) - 8;
                Take(s->p, kSplash, speed * rcos(a + 682 * k) / 4096, vy,
                     speed * rsin(a + 682 * k) / 4096);
            }
            // The fan runs from yaw - n·d/2 in steps of d.
            for (int k = 0; k < cfg.count; ++k)
                Take(s->p, kSeeker, s->pitch - 200,
                     s->yaw - cfg.count * cfg.step / 2 + k * cfg.step, s->roll);
            s->mode = kFlash, s->counter = 0;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    g_FieldFxSpriteParams.shape = 0;
    // Shadow reads this depth offset back, so it has to be set before the ball is drawn.
    g_FieldFxSpriteParams.depth_offset = 4;
    const int b = cfg.size / 20, c = 20 * b;
    const SVector at = stockfx::At(s->p[0], s->p[1], s->p[2]);
    if (s->mode == kFlash) {
        Shapes(32, 2, 3, 0, 3, 4);
        stockfx::Sprite(at, nullptr, c, c, 2 * s->counter + 32, Palette(128, 3), 1, 128, nullptr);
    } else if (s->mode == kBall) {
        Solid(g_RoomM086SeekerModelA,
              jointbeacon::Turned(s->pitch, s->yaw, s->roll + 128 * s->counter, b, b, b, at),
              jointbeacon::ModelClut(16, 0));
        Shadow(s->p[0], s->p[2], c, 254, 128);
    }
    return 0;
}

int RoomM086_BounceGlintCallback(int phase, void *data, void *)
{
    auto *g = static_cast<Glint *>(data);
    const int s = g_RoomM086BounceGlintParams.size;
    if (phase == FIELDFX_UPDATE) {
        ++g->counter;
        // Bouncing glints live 32 updates with damping and the floor test; falling ones live 24
        // and have neither.
        if (g->kind == kBouncing) {
            MoveBounce(g->p, g->v, 4);
            return g->counter > 31;
        }
        for (int i = 0; i < 3; ++i)
            g->p[i] = int16_t(g->p[i] + g->v[i]);
        g->v[1] = int16_t(g->v[1] + 1);
        return g->counter > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(g->p[0], g->p[1], g->p[2]);
    const int n = g->counter;
    if (g->kind == kBouncing) {
        const SVector spin = stockfx::Screen(128 * stockfx::Age());
        Shapes(16, 1, 3, 0, 3, 16);
        stockfx::Sprite(at, &spin, 3 * s / 2, 3 * s / 2, g->variant + 26, Palette(112, 3), 255, 128,
                        nullptr);
        return 0;
    }
    Shapes(32, 2, 3, 0, 3, 16);
    // At n = 0 this is 4096, so the brightness e / 32 starts at 128; at n = 24 the angle is 1024
    // and the cosine 0, so the glint is dark just as its life ends.
    const int e = rcos(128 * n / 3);
    if (g->variant == 1)
        stockfx::Sprite(at, nullptr, s, s, Step() * (n / 6), Clut(0, 0), 2, e / 32, nullptr);
    else
        stockfx::Sprite(at, nullptr, 3 * s / 2, 3 * s / 2, Step() * ((n / 2) & 3), Clut(0, 0), 1,
                        e / 32, nullptr);
    return 0;
}

int RoomM086_BounceGlint(int phase, void *state, void *)
{
    auto *at = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        const SVector p = roomtask::JointPoint(7, 0, 0, -30);
        at[0] = p.vx, at[1] = int16_t(g_RoomFloorY), at[2] = p.vz;
        roomtask::Sound(1401);
        return stockfx::Pool(24, sizeof(Glint), RoomM086_BounceGlintCallback);
    }
    if (phase == FIELDFX_DRAW) {
        Shapes(32, 2, 3, 0, 3, 16);
        return 0;
    }
    if (age == 1) {
        // These six take variant 0: the large sprite on blend page 1.
        const int a = R();
        for (int k = 0; k < 6; ++k) {
            const int speed = (R() & 15) + 7, vy = -(R() & 15) - 14;
            TakeGlint(at, kFalling, a + 682 * k, speed, vy);
        }
    }
    // Two bouncing glints per age, with 2730, two thirds of a turn, between them.
    if (age >= 2 && age <= 4) {
        const int b = R();
        for (int angle : {b, b + 2730}) {
            const int speed = (R() & 31) + 24, vy = -(R() & 31) - 24;
            if (Glint *g = TakeGlint(at, kBouncing, angle, speed, vy))
                g->variant = int16_t(R() & 1);
        }
    }
    if (age >= 2 && age <= 22) {
        const int a = R();
        const int x = at[0] + (R() & 255) - 128;
        const int z = at[2] + (R() & 255) - 128;
        int speed = (R() & 15) + 7;
        // Odd ages throw high, with speed 7 to 22 and vy -30 to -61; even ages halve the speed to
        // 3 to 11 and use vy -8 to -23.
        if (!(age & 1)) speed /= 2;
        const int vy = age & 1 ? -(R() & 31) - 30 : -(R() & 15) - 8;
        const int16_t from[3] = {int16_t(x), at[1], int16_t(z)};
        // Without a free slot the variant's random number is not drawn either, so a full pool also
        // shifts the random sequence that follows.
        if (Glint *g = TakeGlint(from, kFalling, a, speed, vy)) g->variant = int16_t(R() & 1);
    }
    return age > 69;
}

namespace
{
using C = FieldFxTaskCommand;
const C kSeekerScript[] = {{5, 0, 0}, {1, 6, 35}, {4, 41, 0}, {2, 0, 0}, {0, 0, 0}};
const C kGlintScript[] = {{1, 6, 36}, {4, 5, 0}, {2, 0, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM086SeekerProgram = {
    {RoomM086_SeekerController}, {28}, RoomM086_SetControllerParams, kSeekerScript};
const FieldFxTaskProgram g_RoomM086GlintProgram = {
    {RoomM086_BounceGlint}, {8}, RoomM086_SetBounceGlintParams, kGlintScript};
