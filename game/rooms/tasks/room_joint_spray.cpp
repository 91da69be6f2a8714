// The joint spray (gliding seekers from joint 3), the orbit flares (three
// flares that gather at a joint and fly out in a fan) and the dropped
// flare (thrown towards the player, falling under gravity).
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::MoveDampBounce;
using roomtask::Page;
using roomtask::Particle;
using roomtask::SpawnParticle;

// Runs three monster attacks as task controllers with pooled particles. On init a controller takes
// its start values and opens its pool, on update it moves or spawns, and on draw it sets sprite
// state that its particles lean on. Records change kind or phase in place, as when a seeker that
// strikes the player turns into its own flash with the timer back at 0. Speeds, spreads and sizes
// come in through the shared pointer, and a null pointer reads as zeros. Damage is a distance test
// followed by roomtask::Hit.
int32_t g_RoomJointSprayArgs[2];
int32_t g_RoomDroppedFlareArgs[2];

void *RoomEffect_SetJointSprayArgs(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    // The callbacks read this pair by index: [0] is the seeker speed and [1] the width of the yaw
    // spread, so the order must stay.
    g_RoomJointSprayArgs[0] = int32_t(b);
    g_RoomJointSprayArgs[1] = int32_t(c);
    return g_RoomJointSprayArgs;
}

void *RoomEffect_DroppedFlareSetArgs(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    // Index 0 is the throw speed, which the emitter reads once; index 1 is the size, which the
    // particles read again on every update and draw.
    g_RoomDroppedFlareArgs[0] = int32_t(b);
    g_RoomDroppedFlareArgs[1] = int32_t(c);
    return g_RoomDroppedFlareArgs;
}

void RoomEffect_JointSprayReset(void)
{
    g_RoomJointSprayArgs[0] = g_RoomJointSprayArgs[1] = 0;
}

void RoomEffect_DroppedFlareReset(void)
{
    g_RoomDroppedFlareArgs[0] = g_RoomDroppedFlareArgs[1] = 0;
}

namespace
{

const uint8_t kAmber[3] = {200, 100, 0};
const uint8_t kPale[3] = {200, 200, 150};
const uint8_t kFlareTint[3] = {200, 8, 0};

// The angles come in by value because FieldFx_AnglesToVector takes a non-const pointer; the
// caller's own angles cannot change.
SVector Ahead(const SVector &at, SVector angles, int distance)
{
    int16_t d[3];
    FieldFx_AnglesToVector(&angles, distance, d);
    return At(at.vx + d[0], at.vy + d[1], at.vz + d[2]);
}

// --- joint spray ---

enum { kSeeker, kSeekerSpark, kSeekerFlash };

// A seeker keeps its pitch, yaw and roll in vx, vy and vz, so for that kind these fields must not
// be added to the position.
SVector Angles(const Particle *p)
{
    return {p->vx, p->vy, p->vz, 0};
}

// Steps the seeker along its angles, sheds a spark every fourth update, then tests a point ahead
// of it for the player. Nonzero means it has left the floor area and is done.
int UpdateSeeker(Particle *p, int speed)
{
    ++p->timer;
    SVector angles = Angles(p);
    const SVector to = Ahead(p->at(), angles, speed);
    p->vz = 0; // the roll is cleared
    p->x = to.vx, p->y = to.vy, p->z = to.vz;
    if (p->timer % 4 == 0) {
        // vx is drawn in its own statement because C++ leaves the order of argument evaluation
        // open; with both calls in the argument list the x and z draws could swap.
        const int vx = (Lumo_Rand() & 31) - 16;
        SpawnParticle(p->at(), vx, 0, (Lumo_Rand() & 31) - 16, kSeekerSpark);
    }
    // The contact point lies 180 units in front of the seeker's position. On a hit the particle
    // jumps there, so the floor test below then judges the contact point.
    const SVector q = Ahead(p->at(), Angles(p), 180);
    if (roomtask::PlayerWithin(q, 50)) {
        roomtask::Hit(25);
        p->x = q.vx, p->y = q.vy, p->z = q.vz;
        p->kind = kSeekerFlash, p->timer = 0;
    }
    return !RoomFx_OnFloor(p->x, p->z);
}

int SeekerSparkCallback(int phase, void *data, void *shared)
{
    auto *p = static_cast<Particle *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        // The speed is cut to 16 bits before use, so values beyond the int16_t range wrap.
        if (p->kind == kSeeker)
            return UpdateSeeker(p, shared ? int16_t(*static_cast<const int32_t *>(shared)) : 0);
        ++p->timer;
        if (p->kind == kSeekerSpark) MoveDampBounce(p, 63, 64, -2);
        // Sparks and flashes end on their eighth update, so the drawing code sees timers 0 to 7.
        return p->timer > 7;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int t = p->timer;
    if (p->kind == kSeeker) {
        RestoreView();
        Page(4, 0, 1);
        const SVector angles = Angles(p), at = p->at();
        const int i = age % 2 ? 128 : 96;
        FieldFx_DrawRotatedQuad(&at, &angles, 320, 120, 0, g_FieldFxAltPaletteFlag ? 96 : 0, 64, 16,
                                Clut(0, 0), kAmber, kPale, i, 1);
        if (age % 4 == 0) {
            RestoreView();
            const SVector fan = Ahead(at, angles, 240);
            FieldFx_DrawStarFan(&fan, 200, 200, 5, nullptr, 4096, 4096, kPale, nullptr, i / 2, 1);
        }
    } else if (p->kind == kSeekerSpark) {
        Page(2, 0, 1);
        Cell(16);
        // A spark shrinks while it brightens. At t = 0 the scale is 2730 and the intensity 64; at
        // t = 4, rcos(512) and rsin(512) are 2896, giving 1930 and 109.
        const int c = rcos(t * 128), s = 2 * c / 3;
        Sprite(p->at(), nullptr, s, s, (t & 1) * Step() + 220, GetClut(48, 470), 1,
               rsin(t * 128) / 64 + 64, kAmber);
    } else {
        Page(2, 0, 1);
        // Halving the timer holds each of the four flash cells for two frames.
        Cell(32);
        Sprite(p->at(), nullptr, 4096, 4096, Step() * (t / 2) + 192, GetClut(0, 470), 1, 128,
               kPale);
    }
    return 0;
}

// Spawns a flash at the joint and then a seeker on every odd age up to 45. The return value
// becomes 2 at age 2, long before the last seeker is due, so the spawn test needs updates to
// continue after that.
int JointSprayController(int phase, void *, void *shared)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Acknowledge();
        roomtask::Sound(1448);
        return Pool(55, 20, SeekerSparkCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector p1 = roomtask::JointPoint(3, 0, 0, -50);
        const int y = roomtask::LookYaw();
        if (age == 1) SpawnParticle(p1, 0, 0, 0, kSeekerFlash);
        const SVector p2 = roomtask::JointPoint(3, 0, 0, 70);
        if (age % 2 == 1 && age < 47) {
            // Subtracting half the spread centres the fan on the look yaw: a spread of 512 gives
            // offsets from -256 to 255.
            const int c = shared ? static_cast<const int32_t *>(shared)[1] : 0;
            // A spread of 0 takes rand itself: any direction.
            SpawnParticle(p2, 0, y + roomtask::RandMod(c) - c / 2, 0, kSeeker);
        }
        return age < 2 ? 0 : 2;
    }
    // Particles pick their own page, but none of them calls Shape, so they draw with the shape set
    // here.
    Cell(16);
    Page(4, 0, 1);
    Shape(0, 4);
    return 0;
}

// --- orbit flares ---

enum { kGather, kFlight, kFlareFade };

struct FlareState {
    SVector at;
    // While gathering, heading is only an offset from the look direction; on launch it becomes an
    // absolute angle for rcos and rsin.
    int16_t phase, counter, sound, heading, scale, intensity;
};
static_assert(sizeof(FlareState) == 20);

struct Drift {
    int16_t x, y, z, spare, size;
};

// A mote that rises 2 units per update and wanders sideways by -3 to 4 on each axis until Age()
// passes 13.
int OrbitFlareDrift(int phase, void *data, void *)
{
    auto *p = static_cast<Drift *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->y = int16_t(p->y - 2);
        p->x = int16_t(p->x + (Lumo_Rand() & 7) - 3);
        p->z = int16_t(p->z + (Lumo_Rand() & 7) - 3);
        return age > 13;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int c = rcos(age * 1024 / 14);
    // The size shrinks with the cosine but keeps a floor of 1024. For size 4096 it starts at 5120
    // and is 4520 at age 7.
    const int s = (c / 2 + 2048) * p->size / 4096 + 1024;
    Sprite(At(p->x, p->y, p->z), nullptr, s, s, Step() * (age * 8 / 14) + 224, Clut(64, 0), 1,
           c / 50, nullptr);
    return 0;
}

// With no free record the mote is simply dropped. Otherwise the whole record is assigned, so
// nothing of its former use remains.
void SpawnDrift(const SVector &at, int size)
{
    if (auto *d = static_cast<Drift *>(Acquire())) *d = {at.vx, at.vy, at.vz, 0, int16_t(size)};
}

// The counter must restart here because the fade's length and its drawing both count from 0.
void EndFlight(FlareState *s)
{
    s->phase = kFlareFade, s->counter = 0;
    roomtask::StopSound(s->sound);
}

// Each flare is one run of this controller. It follows a joint while it grows, flies straight at a
// fixed heading, then fades after leaving the floor or touching the player.
int OrbitFlareController(int phase, void *state, void *shared)
{
    auto *s = static_cast<FlareState *>(state);
    const int32_t *args = static_cast<const int32_t *>(shared);
    const int b = args ? args[0] : 0, c = args ? args[1] : 0, d = args ? args[2] : 0;
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->at = OwnerAim();
        s->phase = kGather, s->counter = 0;
        s->sound = -1;
        // The counter tells the three flares apart: offsets -c, 0 and c form the fan, and only the
        // first one starts the sound.
        switch (g_FieldFxTaskContext->counters[0]) {
        case 0:
            s->heading = int16_t(-c);
            s->sound = int16_t(roomtask::Sound(1381));
            break;
        case 1:
            s->heading = 0;
            break;
        default:
            s->heading = int16_t(c);
        }
        return Pool(16, 12, OrbitFlareDrift);
    }
    if (phase == FIELDFX_UPDATE) {
        const int n = ++s->counter;
        if (s->phase == kGather) {
            s->at = roomtask::JointPoint(d == 0 ? 25 : 0, 0, 0, -60);
            // A quarter sine over 52 updates. At n = 26 the scale is 4344 and the intensity 90; at
            // n = 52 they reach 6144 and 128.
            const int v = 3 * rsin(n * 1024 / 52);
            s->scale = int16_t(v / 2);
            s->intensity = int16_t(s->scale / 48);
            if (age % 3 == 0) SpawnDrift(s->at, s->scale);
            if (n >= 52) {
                s->phase = kFlight, s->counter = 0;
                // Turns a yaw measured from +z into an angle measured from +x. With offset 256,
                // look yaw 0 and b = 40, heading is 1280 and a step is -15 in x and 36 in z.
                s->heading = int16_t(s->heading + 1024 - roomtask::LookYaw());
                roomtask::Acknowledge();
            }
        } else if (s->phase == kFlight) {
            s->at.vx = int16_t(s->at.vx + b * rcos(s->heading) / 4096);
            s->at.vz = int16_t(s->at.vz + b * rsin(s->heading) / 4096);
            s->scale = 4096;
            if (age % 2) {
                s->intensity = 128;
                SpawnDrift(s->at, 4096);
            } else {
                s->intensity = 96;
            }
            if (!RoomFx_OnFloor(s->at.vx, s->at.vz)) EndFlight(s);
            if (roomtask::PlayerWithin(s->at, 57)) {
                roomtask::Hit(17);
                EndFlight(s);
            }
        } else {
            // Y grows downwards, so the fading flare rises slowly.
            s->at.vy = int16_t(s->at.vy - 1);
            if (n > 15) return 1;
        }
        return 0;
    }
    Cell(16);
    Page(2, 0, 1);
    Shape(0, 8);
    const int sc = s->scale, i = s->intensity;
    const SVector floor = At(s->at.vx, g_RoomFloorY, s->at.vz), flat = World(1024, 0, 0);
    if (s->phase != kFlareFade) {
        const SVector turn = Screen(age * 128);
        Sprite(s->at, &turn, sc, sc, 2 * Step() + 220, Clut(64, 0), 1, i, nullptr);
        Sprite(s->at, nullptr, 2 * sc, 2 * sc, 2 * Step() + 216, Clut(64, 0), 3, i, nullptr);
        Sprite(floor, &flat, sc, sc, 2 * Step() + 216, Clut(64, 0), 3, i, nullptr);
    } else {
        // The fade swells as it dims: scale 2048 and intensity 128 at n = 0, 4944 and 90 at n = 8.
        const int n = s->counter, s2 = rsin(n * 64) + 2048, i2 = rcos(n * 64) / 32;
        Sprite(s->at, nullptr, s2, s2, Step() + 253, Clut(64, 0), 1, i2, nullptr);
        Sprite(floor, &flat, s2, s2, Step() + 253, Clut(64, 0), 3, i2, nullptr);
    }
    // The drift motes set neither cell nor page, so both are left at the values they need.
    Cell(16);
    Page(2, 0, 1);
    return 0;
}

// --- dropped flare ---

enum { kFlare, kBob, kGroundFlash, kGlow, kEmber };

struct Emitter {
    SVector at;
    SVector angles;
};
static_assert(sizeof(Emitter) == 16);

// Advances one particle by kind; nonzero ends it. A thrown flare never ends itself here, it only
// turns into kBob or kGroundFlash, which then time out.
int UpdateFlare(Particle *p, int z)
{
    switch (p->kind) {
    case kFlare: {
        p->x = int16_t(p->x + p->vx);
        p->y = int16_t(p->y + p->vy);
        p->z = int16_t(p->z + p->vz);
        // Gravity is added after the move, so the first step uses the launch velocity unchanged.
        p->vy = int16_t(p->vy + 2);
        // The reach grows with the size: 50 units at 4096, 25 at 2048. The change of kind makes
        // this a single hit.
        if (roomtask::PlayerWithin(p->at(), z * 50 / 4096)) {
            roomtask::Hit(17);
            p->kind = kBob, p->timer = 0;
        }
        if (Age() % 2) {
            const int e = z * 48 / 4096, f = z * 48 / 8192;
            SVector at = p->at();
            at.vx = int16_t(at.vx + roomtask::RandMod(e) - f);
            at.vy = int16_t(at.vy + roomtask::RandMod(e) - f);
            at.vz = int16_t(at.vz + roomtask::RandMod(e) - f);
            if (Particle *m = SpawnParticle(at, 0, 0, 0, kEmber)) m->word = 0;
        }
        // Runs even after a hit above, so a flare that strikes the player at floor level ends as
        // the ground flash.
        if (p->y >= g_RoomFloorY) p->kind = kGroundFlash, p->timer = 0;
        return 0;
    }
    case kBob:
        ++p->timer;
        // One full sine turn in eight updates: 5, 8, 5, 0, -5, -8, -5, 0. The steps cancel out, so
        // it ends at the height where it struck.
        p->y = int16_t(p->y + rsin(p->timer * 512) / 512);
        return p->timer >= 8;
    case kGroundFlash:
        return ++p->timer > 15;
    case kGlow:
        ++p->timer;
        p->y = int16_t(p->y - 2);
        return p->timer >= 24;
    default:
        ++p->timer;
        p->y = int16_t(p->y + p->word);
        p->word = int16_t(p->word + 2);
        // A landed ember is held on the floor. Its speed is zeroed each time, or it would keep
        // building up while the ember rests.
        if (p->y >= g_RoomFloorY) p->y = int16_t(g_RoomFloorY), p->word = 0;
        return p->timer > 23;
    }
}

void DrawFlare(const Particle *p, int z)
{
    Cell(32);
    Page(4, 0, 1);
    const int t = p->timer, age = Age();
    const SVector at = p->at(), flat = World(1024, 0, 0);
    switch (p->kind) {
    case kFlare: {
        // A 16-frame pulse: at size 4096 the scale swings between 1280 and 768.
        const int g = rcos(age * 256), s = z * ((g / 8 + 2048) / 2) / 4096;
        Sprite(at, nullptr, s, s, 32, Clut(16, 0), FIELDFX_OPAQUE, 128, kFlareTint);
        Sprite(At(p->x, g_RoomFloorY, p->z), &flat, s, s, 32, Clut(16, 0), 2, 70, nullptr);
        break;
    }
    case kBob:
        Sprite(at, nullptr, z, z, Step() * t, Clut(0, 0), 1, 128, kFlareTint);
        break;
    case kGroundFlash:
        Sprite(at, &flat, z, z, Step() * (t / 2), Clut(0, 0), 0, 128, kFlareTint);
        break;
    case kGlow: {
        Cell(16);
        Page(2, 0, 1);
        // The glow grows as it fades, from the given size at t = 0 to 1.25 times that at t = 12.
        const int s = z * (t * 4096 / 48 + 4096) / 4096;
        Sprite(at, &flat, s, s, 2 * Step() + 253, Clut(128, 0), 1, rcos(t * 1024 / 24) / 32,
               nullptr);
        break;
    }
    default:
        RestoreView();
        FieldFx_DrawHaloedPoint(&at, kFlareTint, rcos(t * 1024 / 24) / 32, 1);
    }
}

int DroppedFlareParticle(int phase, void *data, void *shared)
{
    auto *p = static_cast<Particle *>(data);
    const int z = shared ? static_cast<const int32_t *>(shared)[1] : 0;
    if (phase == FIELDFX_UPDATE) return UpdateFlare(p, z);
    if (phase == FIELDFX_DRAW) DrawFlare(p, z);
    return 0;
}

// Fixes the start point and aim on init and throws at age 1, so the flare does not follow a player
// who moves in between.
int DroppedFlareEmitter(int phase, void *state, void *shared)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->at = roomtask::JointPoint(19, 0, 0, -16);
        if (g_FieldFxTaskContext->counters[0] == 1) {
            const SVector player = PlayerRoot();
            const int16_t from[3] = {e->at.vx, e->at.vy, e->at.vz};
            const int16_t to[3] = {player.vx, player.vy, player.vz};
            int16_t a[3];
            FieldFx_CalculateLookAngles(from, to, a);
            // The pitch is a fixed 384 of 4096 to the turn, 33.75 degrees; the player's height
            // does not affect the throw.
            e->angles = {384, a[1], a[2], 0};
        }
        roomtask::Acknowledge();
        return Pool(24, 20, DroppedFlareParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age == 1) {
            const int b = shared ? int16_t(*static_cast<const int32_t *>(shared)) : 0;
            int16_t v[3];
            SVector angles = e->angles;
            FieldFx_AnglesToVector(&angles, b, v);
            SpawnParticle(e->at, v[0], v[1], v[2], kFlare);
            SpawnParticle(e->at, 0, 0, 0, kGlow);
            roomtask::Sound(1414);
        }
        return age <= 1 ? 0 : 2;
    }
    Shape(0, 8);
    return 0;
}

constexpr FieldFxTaskCommand kJointSprayScript[] = {
    {5, 0, 0}, {1, 6, 50}, {4, 16, 0}, {2, 0, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kOrbitFlareScript[] = {{5, 0, 0}, {1, 6, 30}, {1, 0, 0}, {2, 0, 0},
                                                    {1, 0, 1}, {2, 0, 0},  {1, 0, 2}, {2, 0, 0},
                                                    {4, 2, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kDroppedFlareScript[] = {{5, 0, 0}, {1, 6, 37}, {4, 66, 0},
                                                      {1, 0, 1}, {2, 0, 0},  {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomJointSprayProgram = {
    {JointSprayController}, {4}, RoomEffect_SetJointSprayArgs, kJointSprayScript};
// The 20 is sizeof(FlareState); a change to that struct must be made here as well as in its
// assertion.
const FieldFxTaskProgram g_RoomOrbitFlareEffects = {
    {OrbitFlareController}, {20}, RoomLib_SetArgs3, kOrbitFlareScript};
const FieldFxTaskProgram g_RoomDroppedFlareProgram = {
    {DroppedFlareEmitter}, {16}, RoomEffect_DroppedFlareSetArgs, kDroppedFlareScript};
