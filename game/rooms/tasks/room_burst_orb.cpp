// The burst orb (a thrown orb that bursts on the floor, with the damped
// sparks of its charge) and the jitter spark (a disc of jittering sparks
// around the owner's aim point).
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

using namespace stockfx;
using roomtask::Cell;
using roomtask::MoveDampBounce;
using roomtask::Page;
using roomtask::Particle;
using roomtask::SpawnParticle;

namespace
{

// The orb's star fan and the kEmberKind points share this colour, so changing it recolours both.
const uint8_t kEmber[3] = {200, 70, 8};

// DampedSparkParticle and JitterSparkParticle pick no cell, page or shape of their own. Their
// controllers call this in the draw phase to put that state in place for them.
void CommonSetup(void)
{
    Cell(32);
    Page(3, 0, 1);
    Shape(0, 8);
}

// --- damped sparks ---

int DampedSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0)
            MoveDampBounce(p, 31, 32, -1);
        else
            MoveDampBounce(p, 511, 512, -2);
        return p->timer > 15;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int t = p->timer;
    if (p->kind == 0) {
        // The step index follows the timer up to 7, then jumps to 16 at t = 8 and ends at 23, so
        // steps 8 to 15 are passed over.
        Sprite(p->at(), nullptr, 3072, 3072, (t > 7 ? t + 8 : t) * Step() + 32, Clut(16, 0), 1, 128,
               nullptr);
    } else {
        // The size grows along a sine, from 2048 at t = 0 to 3496 at t = 12, where rsin(512) is
        // 2896.
        const int s = (rsin(t * 1024 / 24) + 4096) / 2;
        Sprite(p->at(), nullptr, s, s, Step() * (t / 4) + 128, Clut(48, 0), 1, 96, nullptr);
    }
    return 0;
}

int DampedSparkController(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Sound(1419);
        return Pool(16, 20, DampedSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        // Read again on each update, so the sparks keep leaving from the joint while the owner
        // moves.
        const SVector p = roomtask::JointPoint(7, 0, -70, -100);
        const int y = roomtask::LookYaw();
        if (age <= 46) {
            // Odd ages throw the faster kind 0 (speed 8 to 23), even ages the slower kind 1 (speed
            // 4 to 11).
            const int kind = age % 2 ? 0 : 1;
            const int speed = kind ? (Lumo_Rand() & 7) + 4 : (Lumo_Rand() & 15) + 8;
            // The random part spans 768 to 1279, which centres the fan on 1024 - y, the same
            // heading BurstOrbController uses. At 4096 units to the turn the fan is an eighth of a
            // turn wide.
            const int a = (Lumo_Rand() & 511) - y + 768;
            const int vy = kind ? -(Lumo_Rand() & 15) : -(Lumo_Rand() & 7);
            SpawnParticle(p, speed * rcos(a) / 4096, vy, speed * rsin(a) / 4096, kind);
        }
        // Returns 2 from age 2 on, while the branch above spawns until age 46. The spawning
        // therefore counts on updates that continue after the first 2.
        return age < 2 ? 0 : 2;
    }
    CommonSetup();
    return 0;
}

// --- burst orb ---

enum { kOrb, kFloorBurst, kMote, kSpark, kEmberKind, kFlash };

void SpawnAlong(const SVector &at, int speed, int heading, int vy, int kind)
{
    SpawnParticle(at, speed * rcos(heading) / 4096, vy, speed * rsin(heading) / 4096, kind);
}

// Moves the orb, drops its trail and decides how it ends. Landing changes the kind in place and
// lets the rest of the function run, so the landing update still sheds a spark, tests for a hit
// and can be turned into a flash. It returns 0 throughout, because the orb ends by becoming
// another kind.
int UpdateOrb(Particle *p)
{
    // This is the heading from the controller's latest update, not the one at launch, so the
    // debris is thrown where the owner looks now.
    const int h = g_RoomBurstOrbHeading;
    ++p->timer;
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
    // The jitter of -16 to 15 goes into the position and leaves the velocity alone, so the orb
    // shakes about its straight path.
    p->x = int16_t(p->x + (Lumo_Rand() & 31) - 16);
    p->y = int16_t(p->y + (Lumo_Rand() & 31) - 16);
    p->z = int16_t(p->z + (Lumo_Rand() & 31) - 16);
    // Y grows downwards, so reaching the floor means y at or above g_RoomFloorY in value. Each
    // landing asks for 16 particles, an ember and a spark in each of 8 rounds, within an eighth of
    // a turn around h.
    if (p->y >= g_RoomFloorY) {
        p->kind = kFloorBurst, p->timer = 0;
        for (int i = 0; i < 8; ++i) {
            int speed = (Lumo_Rand() & 31) + 100;
            int dir = h + (Lumo_Rand() & 511) - 256;
            SpawnAlong(p->at(), speed, dir, -24 - (Lumo_Rand() & 31), kEmberKind);
            speed = 48 + (Lumo_Rand() & 15);
            dir = h + (Lumo_Rand() & 511) - 256;
            SpawnAlong(p->at(), speed, dir, -(Lumo_Rand() & 15), kSpark);
        }
    }
    // Read after the landing reset. On that update t is 0, which skips the two odd-tick spawns and
    // takes the t % 3 one.
    const int t = p->timer;
    if (t % 2) {
        SVector at = p->at();
        at.vx = int16_t(at.vx + (Lumo_Rand() & 127) - 64);
        at.vy = int16_t(at.vy + (Lumo_Rand() & 127) - 64);
        at.vz = int16_t(at.vz + (Lumo_Rand() & 127) - 64);
        // Drawing vx and vy in a declaration fixes the order of the random numbers. As call
        // arguments their order of evaluation would be unspecified.
        const int vx = (Lumo_Rand() & 15) - 8, vy = (Lumo_Rand() & 15) - 8;
        SpawnParticle(at, vx, vy, (Lumo_Rand() & 15) - 8, kMote);
    }
    if (t % 3 == 0) {
        const int vx = (Lumo_Rand() & 31) - 16, vy = (Lumo_Rand() & 31) - 16;
        SpawnParticle(p->at(), vx, vy, (Lumo_Rand() & 31) - 16, kSpark);
    }
    if (t % 2) {
        const int vx = (Lumo_Rand() & 127) - 64, vy = (Lumo_Rand() & 127) - 64;
        SpawnParticle(p->at(), vx, vy, (Lumo_Rand() & 127) - 64, kEmberKind);
    }
    if (roomtask::PlayerWithin(p->at(), 150)) roomtask::Hit(25);
    // Tested last, so leaving the floor area wins over a landing in the same update: the new
    // kFloorBurst becomes a kFlash.
    if (!RoomFx_OnFloor(p->x, p->z)) p->kind = kFlash, p->timer = 0;
    return 0;
}

int UpdateBurstOrb(Particle *p)
{
    switch (p->kind) {
    case kOrb:
        return UpdateOrb(p);
    case kFloorBurst:
        ++p->timer;
        // The burst lasts 16 updates but can hurt only during the first 8, within a wider radius
        // than the flying orb's 150.
        if (roomtask::PlayerWithin(p->at(), 400) && p->timer <= 8) roomtask::Hit(25);
        return p->timer > 15;
    case kMote:
        ++p->timer;
        MoveDampBounce(p, 127, 128, -1);
        return p->timer > 15;
    case kSpark:
        ++p->timer;
        MoveDampBounce(p, 511, 512, -3);
        return p->timer > 23;
    case kEmberKind:
        ++p->timer;
        MoveDampBounce(p, 61, 62, 4);
        return p->timer > 15;
    default:
        return ++p->timer > 5;
    }
}

void DrawBurstOrb(Particle *p)
{
    const int t = p->timer, h = g_RoomBurstOrbHeading, age = Age();
    const SVector at = p->at();
    switch (p->kind) {
    case kOrb: {
        Cell(32);
        // The spin follows the controller's age, not the particle's timer: 256 units a tick make a
        // full turn in 16 ticks.
        const SVector turn = Screen(age * 256);
        Sprite(at, &turn, 6144, 6144, 160, Clut(80, 0), 1, 128, nullptr);
        FieldFx_DrawStarFan(&at, 200, 200, 8, nullptr, 12288, 12288, kEmber, nullptr,
                            age % 2 ? 160 : 128, 1);
        const SVector flat = World(1024, 0, 0);
        Sprite(At(p->x, g_RoomFloorY, p->z), &flat, 12288, 12288, 0, Clut(0, 0), 3, 80, nullptr);
        break;
    }
    case kFloorBurst: {
        Cell(64);
        // The size rises and the intensity falls together: 4096 and 64 at t = 0, then 6992 and 45
        // at t = 8.
        const int s = rsin(t * 64) + 4096, i = rcos(t * 64) / 64;
        const SVector turn = World(1024, 0, h + 1024);
        // One copy stays 200 ahead of the burst point while the other two run on along the
        // heading. At t = 10 they stand at 200, 360 and 520.
        for (int d : {200, 16 * t + 200, 32 * t + 200})
            Sprite(At(p->x + d * rcos(h) / 4096, p->y, p->z + d * rsin(h) / 4096), &turn, s, s, 108,
                   Clut(32, 0), 1, i, nullptr);
        break;
    }
    case kMote: {
        Cell(32);
        const int hh = rsin(t * 1024 / 24) / 2, s = (9 * hh + 36864) / 4;
        Sprite(at, nullptr, s, s, (t > 7 ? t + 8 : t) * Step() + 32, Clut(16, 0), 1, 128, nullptr);
        break;
    }
    case kSpark: {
        Cell(32);
        const int s = 3 * (rsin(t * 1024 / 24) / 2) + 12288;
        Sprite(at, nullptr, s, s, Step() * (t / 6) + 128, Clut(48, 0), 1,
               rcos(t * 1204 / 24) / 128 + 40, nullptr);
        break;
    }
    case kEmberKind:
        Cell(32);
        FieldFx_DrawHaloedPoint(&at, kEmber, rcos(t * 64) / 32 + 64, 1);
        break;
    default:
        Cell(32);
        // The flash needs another page and shape. Both are put back below, because the other kinds
        // set only their cell and rely on what the controller chose.
        Page(3, 1, 3);
        Shape(5, 32);
        Sprite(at, nullptr, 8192, 8192, Step() * (t / 2) + 96, GetClut(0, 473), 1, 80, nullptr);
        Page(3, 0, 1);
        Shape(0, 8);
        break;
    }
}

int BurstOrbParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateBurstOrb(p);
    if (phase == FIELDFX_DRAW) DrawBurstOrb(p);
    return 0;
}

int BurstOrbController(int phase, void *, void *shared)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Acknowledge();
        return Pool(46, 20, BurstOrbParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector p = roomtask::JointPoint(7, 0, -70, -100);
        // Turns the look yaw into an angle for rcos on x and rsin on z. Yaw 0 gives 1024, which
        // points straight along +z.
        const int h = 1024 - roomtask::LookYaw();
        // The particle callbacks get no controller state, so the heading reaches UpdateOrb and
        // DrawBurstOrb through this global. It is renewed on each update.
        g_RoomBurstOrbHeading = int16_t(h);
        if (age == 1) {
            // Without a shared value the speed is 0 and the orb sinks in place at 24 a tick.
            const int v = shared ? *static_cast<const int32_t *>(shared) : 0;
            SpawnParticle(p, v * rcos(h) / 4096, 24, v * rsin(h) / 4096, kOrb);
            SpawnParticle(p, 0, 0, 0, kFlash);
        }
        return age <= 1 ? 0 : 2;
    }
    Page(3, 0, 1);
    Shape(0, 8);
    return 0;
}

// --- jitter spark ---

SVector DiscPoint(const SVector &centre, int radius)
{
    // The random value serves directly as an angle. Its range of 0 to 32767 covers exactly eight
    // turns, so no direction is favoured.
    const int t = Lumo_Rand();
    // The distance stays below the radius and is even along it, not over the area, so points crowd
    // towards the centre. A radius of 200 and a draw of 128 give 100.
    const int d = radius * (Lumo_Rand() & 255) / 256;
    return At(centre.vx + d * rcos(t) / 4096, centre.vy, centre.vz + d * rsin(t) / 4096);
}

// Both spread and rise must be above 0, since they feed a modulo. A spread of 32 gives -32 to 31,
// and a rise of 44 gives 0 to -43. A negative kind picks 1 or 2 at random.
void SpawnJitter(const SVector &centre, int radius, int spread, int rise, int kind)
{
    const SVector at = DiscPoint(centre, radius);
    const int word = Lumo_Rand();
    const int vx = Lumo_Rand() % (2 * spread) - spread;
    const int vy = -(Lumo_Rand() % rise);
    const int vz = Lumo_Rand() % (2 * spread) - spread;
    const int k = kind < 0 ? (Lumo_Rand() & 1) + 1 : kind;
    // The word gives each spark its starting angle, and its low bit halves the size when drawn. If
    // no particle comes back, the spark is dropped.
    if (Particle *p = SpawnParticle(at, vx, vy, vz, k)) p->word = int16_t(word);
}

int JitterSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0) {
            MoveDampBounce(p, 127, 128, 0);
            p->x = int16_t(p->x + (Lumo_Rand() & 15) - 7);
            p->y = int16_t(p->y + (Lumo_Rand() & 15) - 7);
            p->z = int16_t(p->z + (Lumo_Rand() & 15) - 7);
            return p->timer >= 32;
        }
        MoveDampBounce(p, 63, 64, 0);
        // Here the jitter goes into the velocity, so it builds up and the spark wanders. Kind 0
        // above shakes its position instead.
        p->vx = int16_t(p->vx + (Lumo_Rand() & 15) - 7);
        p->vy = int16_t(p->vy + (Lumo_Rand() & 15) - 7);
        p->vz = int16_t(p->vz + (Lumo_Rand() & 15) - 7);
        return p->timer >= 20;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int t = p->timer;
    if (p->kind == 0) {
        // The angle reaches a quarter turn at t = 32, when kind 0 ends, so the intensity has run
        // down to about 0 by then.
        const int c = rcos(t * 32);
        int h = 3 * (c / 4) + 12288;
        if (p->word & 1) h /= 2;
        const SVector turn = Screen(p->word + 8 * t);
        Sprite(p->at(), &turn, h, h, 128, Clut(64, 0), 1, c / 60, nullptr);
    } else {
        const int c = rcos(t * 1024 / 20);
        int s = 2 * (c / 4) + 8192;
        if (p->word & 1) s /= 2;
        const SVector turn = Screen(p->word + 16 * t);
        Sprite(p->at(), &turn, s, s, Step() * (t / 6) + 128, Clut(64, 0), p->kind == 1 ? 1 : 2,
               p->kind == 1 ? c / 120 : c / 128, nullptr);
    }
    return 0;
}

// The centre is fixed on the floor at init and kept in the state, while the radius is read from
// the shared capture on each update. Without a capture the sparks start at x = 0, z = 0 with
// radius 0.
int JitterSparkController(int phase, void *state, void *shared)
{
    auto *centre = static_cast<SVector *>(state);
    const auto *capture = static_cast<const RoomSparkCapture *>(shared);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::TableSound(1530, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1531, 128);
        *centre = capture ? At(capture->x, g_RoomFloorY, capture->z) : At(0, g_RoomFloorY, 0);
        return Pool(60, 20, JitterSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        const int r = capture ? capture->radius : 0;
        // Age 1 also passes the test below, so the first update asks for 38 sparks: 20 + 16 here
        // and 2 there.
        if (age == 1) {
            for (int i = 0; i < 20; ++i)
                SpawnJitter(*centre, r, 32, 44, 0);
            for (int i = 0; i < 16; ++i)
                SpawnJitter(*centre, r, 64, 80, -1);
        }
        if (age <= 32) {
            if (age % 2) SpawnJitter(*centre, r, 35, 44, 0);
            SpawnJitter(*centre, r, 40, 49, -1);
        }
        return age >= 2 ? 2 : 0;
    }
    CommonSetup();
    return 0;
}

constexpr FieldFxTaskCommand kBurstOrbScript[] = {{5, 0, 0}, {1, 6, 44}, {2, 1, 0}, {4, 46, 0},
                                                  {2, 0, 0}, {4, 8, 0},  {0, 0, 0}};
constexpr FieldFxTaskCommand kJitterSparkScript[] = {{5, 0, 0}, {1, 6, 37}, {4, 62, 0},
                                                     {1, 0, 1}, {2, 0, 0},  {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomBurstOrbProgram = {
    {BurstOrbController, DampedSparkController}, {4, 4}, RoomLib_SetArg1, kBurstOrbScript};
// The 8 is the room for the centre that JitterSparkController keeps in its state, and has to grow
// if more is stored there.
const FieldFxTaskProgram g_RoomJitterSparkProgram = {
    {JitterSparkController}, {8}, RoomLib_CaptureFrameSample, kJitterSparkScript};
