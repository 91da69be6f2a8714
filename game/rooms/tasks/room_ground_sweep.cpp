// The grab rooms' ground sweep, orbit trail and rising spray programs.
#include "game/effects/fx_geometry.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Stores the speed in a global and returns its address, which GroundSweepController reads as its
// shared value. The orbit trail's RoomEffect_GrabGetSlot returns the same address without writing.
void *RoomEffect_GrabSetSlot(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomGrabSlot = int32_t(b);
    return &g_RoomGrabSlot;
}

void *RoomEffect_GrabGetSlot(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_RoomGrabSlot;
}

// Element 0 is the base speed of the droplets, element 1 their yaw spread. RisingSprayController
// reads the global directly and ignores its shared pointer.
void *RoomEffect_GrabSetPair(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    g_RoomGrabPair[0] = int32_t(b);
    g_RoomGrabPair[1] = int32_t(c);
    return g_RoomGrabPair;
}

namespace
{

const uint8_t kBurstColour[3] = {200, 190, 120};
const uint8_t kGrey[3] = {128, 128, 128};
const uint8_t kViolet[3] = {80, 0, 160};
const uint8_t kSweepBlue[3] = {0, 80, 160};

void Setup(int depth)
{
    Cell(32);
    Page(3, 0, 1);
    Shape(0, depth);
}

SVector Move(const SVector &at, SVector angles, int distance)
{
    int16_t d[3];
    FieldFx_AnglesToVector(&angles, distance, d);
    return At(at.vx + d[0], at.vy + d[1], at.vz + d[2]);
}

// --- ground sweep ---

enum { kWindup, kDash, kTurn, kFade, kLinger };

struct SweepState {
    SVector head;
    SVector angles;
    FieldFxTrailEntry trail[9]; // 8 quads between 9 points
    // The counter restarts with each stage. The dashes field counts turns as well as dashes, and
    // sound holds the handle that is stopped when the fade ends.
    int16_t stage, counter, dashes, sound;
};
// Ties the struct to the 184 bytes that g_RoomGroundSweepProgram gives the controller. A longer
// trail needs both numbers changed.
static_assert(sizeof(SweepState) <= 184);

struct Mark {
    int16_t x, y, z, hidden, age;
};

int GroundSweepMark(int phase, void *data, void *)
{
    auto *p = static_cast<Mark *>(data);
    if (phase == FIELDFX_UPDATE) return ++p->age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // The flicker uses the controller's age, so the marks alternate between 64 and 50 in step with
    // each other.
    const int a = Age() % 2 ? 64 : 50;
    const SVector flat = World(1024, 0, 0);
    if (p->age < 8)
        Sprite(At(p->x, p->y, p->z), &flat, 4096, 4096, Step() * p->age + 32, Clut(16, 0), 1, a,
               nullptr);
    Sprite(At(p->x, p->y - 40, p->z), nullptr, 4096, 4096, Step() * (p->age / 2) + 96, Clut(48, 0),
           1, a, nullptr);
    return 0;
}

// One step of a dash or a turn: moves the head along its angles, pins it to the floor, leaves a
// mark and tests for a hit. When no record is free only the mark is lost; the step and the hit
// test still happen.
void SweepStep(SweepState *s, int distance)
{
    const SVector to = Move(s->head, s->angles, distance);
    s->head = At(to.vx, g_RoomFloorY, to.vz);
    s->angles.vz = 0;
    if (auto *m = static_cast<Mark *>(Acquire())) *m = {s->head.vx, s->head.vy, s->head.vz, 0, 0};
    if (roomtask::PlayerWithin(s->head, 50)) roomtask::Hit(61);
}

// Leaving a dash or a turn: the next one, or the fade after the last.
void NextLeg(SweepState *s, int next)
{
    // Starting from 8, the sweep makes four dashes of 12 ticks and four turns of 4, or 64 ticks,
    // and fades after the last turn.
    s->stage = int16_t(--s->dashes <= 0 ? kFade : next);
    s->counter = 0;
}

int GroundSweepController(int phase, void *state, void *shared)
{
    auto *s = static_cast<SweepState *>(state);
    const int v = shared ? *static_cast<const int32_t *>(shared) : 0;
    if (phase == FIELDFX_INIT) {
        const int side = g_RoomGrabSweepSide;
        // Swaps 0 and 2 for the next sweep. The side offset below becomes +350 for 0 and -350 for
        // 2.
        g_RoomGrabSweepSide = 2 - side;
        s->head = roomtask::JointPoint(4, 350 - 350 * side, 0, -400 - (Lumo_Rand() & 255));
        s->head.vy = int16_t(g_RoomFloorY);
        s->head.vx = int16_t(s->head.vx + (Lumo_Rand() & 31) - 16);
        s->head.vz = int16_t(s->head.vz + (Lumo_Rand() & 31) - 16);
        s->angles = {0, int16_t(Lumo_Rand() & 0xFFF), 0, 0};
        FieldFx_DrawHistoryTrail(&s->head, &s->head, 1007, kViolet, kViolet, 0, s->trail, 1);
        roomtask::Acknowledge();
        s->stage = kWindup;
        s->counter = 0;
        s->dashes = 8;
        s->sound = -1;
        return Pool(16, 12, GroundSweepMark);
    }
    if (phase == FIELDFX_UPDATE) {
        // Counted before the switch, so a stage sees 1 on its first update and 0 means that the
        // stage was just entered.
        ++s->counter;
        switch (s->stage) {
        case kWindup:
            // Without a room pack the handle stays -1: handle 0 could be
            // another effect's sound.
            if (s->counter == 2)
                s->sound = int16_t(roomtask::TableSound(1432, FieldFx_GetOwnerProgress()));
            if (s->counter == 4) s->stage = kDash, s->counter = 0;
            break;
        case kDash:
            // The speed swells over the dash and returns to v / 2 at its end, which is also the
            // speed of a turn. With v = 200 the step is 200 at tick 6 and 100 at tick 12.
            SweepStep(s, v / 2 + (v / 2) * rsin(s->counter * 512 / 3) / 4096);
            if (s->counter == 12) NextLeg(s, kTurn);
            break;
        case kTurn: {
            // The player's position is read again on each of the 4 ticks, so the head steers after
            // a moving target. Setting y to the floor keeps the aim level.
            SVector player = PlayerPosition();
            player.vy = int16_t(g_RoomFloorY);
            const int16_t from[3] = {s->head.vx, s->head.vy, s->head.vz};
            const int16_t to[3] = {player.vx, player.vy, player.vz};
            int16_t target[3];
            FieldFx_CalculateLookAngles(from, to, target);
            target[0] = 0;
            int16_t current[2] = {s->angles.vx, s->angles.vy};
            // The easing weight grows with the counter, 650, 1300, 1950 and 2600, so the turn
            // starts gently and tightens.
            FieldFx_EaseAngles(target, current, (s->counter * 650) & 0xFFFE);
            s->angles.vx = current[0], s->angles.vy = current[1];
            SweepStep(s, v / 2);
            if (s->counter == 4) NextLeg(s, kDash);
            break;
        }
        case kFade:
            if (s->counter == 8) {
                s->stage = kLinger, s->counter = 0;
                roomtask::StopSound(s->sound);
            }
            break;
        default:
            // The wait after the fade draws nothing. It is longer than the 16 updates of a mark,
            // so the last marks can finish before 2 is returned.
            if (s->counter > 56) return 2;
        }
        return 0;
    }
    RestoreView();
    Setup(12);
    const uint8_t *k = Age() % 2 ? kViolet : kSweepBlue;
    const SVector o = roomtask::JointPoint(4, 0, 0, -80);
    int b = 128;
    switch (s->stage) {
    case kWindup: {
        SVector q;
        // The beam grows from the joint towards the head: a quarter of the way at counter 1, three
        // quarters at 3. The fourth tick starts the dash, where the beam reaches the head.
        LoadAverageShort12(&o, &s->head, 4096 - 1024 * s->counter, 1024 * s->counter, &q);
        FieldFx_DrawGlowLine(&o, &q, k, k, 128, 0, 1);
        break;
    }
    case kDash:
    case kTurn: {
        const int i = s->stage == kDash ? 140 : 96;
        FieldFx_DrawGlowLine(&o, &s->head, k, k, i, i, 1);
        FieldFx_DrawHistoryTrail(&o, &s->head, 8, k, kViolet, 140, s->trail, 1);
        break;
    }
    case kFade:
        // Falls from 128 to 0 at counter 8, the tick on which the stage ends and the sound stops.
        // The sprite at the joint uses the same value and fades along.
        b = rcos(s->counter * 128) / 32;
        FieldFx_DrawGlowLine(&o, &s->head, k, k, b, b, 1);
        FieldFx_DrawHistoryTrail(&o, &s->head, 8, k, kViolet, 140, s->trail, 1);
        break;
    default:
        return 0;
    }
    Sprite(o, nullptr, 4096, 4096, (s->counter & 1) * Step() + 64, Clut(32, 0), 1, b, nullptr);
    return 0;
}

// --- orbit trail ---

enum { kStreak, kSpark, kBlade };

struct OrbitRecord {
    // For a spark a, b and c are its velocity, and x, y, z its position. For a streak or a blade
    // they are angles, and the drawing starts from Centre() instead of x, y, z.
    int16_t x, y, z, length, a, b, c, kind, age;
};
static_assert(sizeof(OrbitRecord) == 18);

SVector Centre(void)
{
    return At(g_RoomGrabOrbitCentre[0], g_RoomGrabOrbitCentre[1], g_RoomGrabOrbitCentre[2]);
}

int OrbitTrailParticle(int phase, void *data, void *)
{
    auto *p = static_cast<OrbitRecord *>(data);
    if (phase == FIELDFX_UPDATE) {
        const int a = ++p->age;
        if (p->kind == kBlade) {
            p->c = int16_t(p->c + 128);
            return a > 7;
        }
        if (p->kind == kSpark) {
            p->x = int16_t(p->x + p->a);
            p->y = int16_t(p->y + p->b);
            p->z = int16_t(p->z + p->c);
            // The division truncates towards zero, so at these small speeds each tick takes off a
            // whole unit: 34 becomes 33, then 32.
            p->a = int16_t(p->a * 127 / 128);
            p->c = int16_t(p->c * 127 / 128);
            // Y grows downwards, so +1 is gravity. A landing at 10 rebounds at -11, enough to
            // clear the floor on the next step.
            p->b = int16_t(p->y >= g_RoomFloorY ? -p->b - 1 : p->b + 1);
            return a > 15;
        }
        p->a = int16_t(p->a + 16);
        p->b = int16_t(p->b + 8);
        return a > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = p->age;
    const SVector k = Centre(), angles = {p->a, p->b, p->c, 0};
    if (p->kind == kBlade) {
        // The blade flies outwards along a sine and would reach its full length at a = 8, the tick
        // on which it ends.
        const SVector at = Move(k, angles, p->length * rsin(a * 128) / 4096);
        RestoreView();
        Page(3, 0, 1);
        FieldFx_DrawRotatedQuad(&at, &angles, 600, 100, 112, 160, 64, 32, roomtask::ClutRow(144, 3),
                                kGrey, kGrey, rcos(a * 128) / 32, 1);
    } else if (p->kind == kSpark) {
        const int s = 4096 + rsin(a * 64) / 2;
        Sprite(At(p->x, p->y, p->z), nullptr, s, s, Step() * (a / 2), Clut(0, 0), 1,
               rcos(a * 1204 / 16) / 128 + 40, nullptr);
    } else {
        // The tip runs from half the length to the full length while the tail catches up from the
        // centre, so the streak shrinks to nothing at a = 24. At a = 12 s is 2896: the tip is at
        // 85% of the length and the tail at 71% of the tip's distance.
        const int s = rsin(a * 128 / 3);
        const SVector end = Move(k, angles, ((s + 4096) / 2) * p->length / 4096);
        SVector m;
        LoadAverageShort12(&k, &end, 4096 - s, s, &m);
        RestoreView();
        uint8_t c[3];
        FieldFx_SampleColorTrack(&g_RoomGrabTrailTrack.head, c, a);
        FieldFx_DrawGlowLine(&m, &end, nullptr, c, 0, 128, 1);
    }
    return 0;
}

void SpawnOrbit(const int16_t *centre, int length, int a, int b, int c, int kind)
{
    if (auto *p = static_cast<OrbitRecord *>(Acquire()))
        *p = {centre[0],  centre[1],     centre[2], int16_t(length), int16_t(a), int16_t(b),
              int16_t(c), int16_t(kind), 0};
}

int OrbitTrailBurst(int phase, void *state, void *)
{
    auto *centre = static_cast<int16_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector root = PlayerRoot();
        // The centre is the player's root at init and does not follow the player afterwards.
        centre[0] = root.vx, centre[1] = root.vy, centre[2] = root.vz;
        roomtask::Sound(1430);
        return Pool(40, 20, OrbitTrailParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        // Three updates of 12 records ask for 36, which fits the pool of 40.
        if (age <= 3) {
            for (int i = 0; i < 3; ++i) {
                const int vx = Lumo_Rand() % 70 - 35, vy = Lumo_Rand() % 70 - 35;
                const int vz = Lumo_Rand() % 70 - 35;
                SpawnOrbit(centre, 0, vx, vy, vz, kSpark);
            }
            for (int i = 0; i < 5; ++i) {
                const int a = Lumo_Rand(), b = Lumo_Rand(), c = Lumo_Rand();
                SpawnOrbit(centre, Lumo_Rand() % 800 + 512, a, b, c, kStreak);
            }
            for (int i = 0; i < 4; ++i) {
                const int a = Lumo_Rand(), b = Lumo_Rand(), c = Lumo_Rand();
                SpawnOrbit(centre, (Lumo_Rand() & 0x1FF) + 256, a, b, c, kBlade);
            }
        }
        // A streak from the last spawn at age 3 runs 24 updates, so ending after age 27 gives it
        // time to finish.
        return age > 27;
    }
    RestoreView();
    Setup(32);
    const SVector at = At(centre[0], centre[1], centre[2]);
    if (age <= 20) {
        // The angle reaches a quarter turn at age 20, so the glow, star fan and ring fade to 0
        // just as this branch stops.
        const int c = rcos(age * 256 / 5);
        Sprite(at, nullptr, 8192, 8192, Step() * (age / 3) + 32, Clut(16, 0), 1, c / 32, nullptr);
        FieldFx_DrawStarFan(&at, 500, 500, 12, nullptr, 4096, 4096, kBurstColour, nullptr, c / 32,
                            1);
        const int s = 4096 + rsin(age * 256 / 5) / 4;
        FieldFx_DrawRingBand(&at, 350, 400, 24, nullptr, s, s, nullptr, kBurstColour, c / 64, 1);
    }
    for (int i = 0; i < 3; ++i)
        g_RoomGrabOrbitCentre[i] = centre[i];
    // The burst itself is drawn at depth 32, and 8 is left in place for the particles.
    Depth(8);
    return 0;
}

// --- rising spray ---

enum { kDroplet, kSplash, kMist };

struct SprayRecord {
    int16_t x, y, z, spin, vx, vy, vz, kind, age;
    // The droplet's wobble point.
    SVector wobble() const { return At(x + rcos(spin) / 128, y, z + rsin(spin) / 128); }
};
static_assert(sizeof(SprayRecord) == 18);

int RisingSprayParticle(int phase, void *data, void *)
{
    auto *p = static_cast<SprayRecord *>(data);
    if (phase == FIELDFX_UPDATE) {
        const int a = ++p->age;
        if (p->kind == kMist) {
            p->x = int16_t(p->x + p->vx);
            p->y = int16_t(p->y + p->vy);
            p->z = int16_t(p->z + p->vz);
            p->vx = int16_t(p->vx * 127 / 128);
            p->vz = int16_t(p->vz * 127 / 128);
            // Mist speeds up by 1 a tick towards the top. At the floor the speed is reversed, so 5
            // becomes -4.
            p->vy = int16_t(p->y >= g_RoomFloorY ? 1 - p->vy : p->vy - 1);
            return a > 31;
        }
        if (p->kind == kSplash) {
            p->x = int16_t(p->x + p->vx);
            p->y = int16_t(p->y + p->vy - 2);
            p->z = int16_t(p->z + p->vz);
            return a > 15;
        }
        p->x = int16_t(p->x + p->vx);
        // Adds a bob of up to 16 either way to the step, with a period of about 14 ticks.
        p->y = int16_t(p->y + p->vy + rsin(a * 292) / 256);
        p->z = int16_t(p->z + p->vz);
        p->spin = int16_t(p->spin + 200);
        // A hit stops the droplet and makes it a splash. Splashes do not test for the player, so
        // one droplet hits at most once.
        if (roomtask::PlayerWithin(p->wobble(), 100)) {
            roomtask::Hit(25);
            p->vx = p->vy = p->vz = 0;
            p->kind = kSplash, p->age = 0;
        } else if (a > 33) {
            p->kind = kSplash, p->age = 0;
            p->vx = int16_t(p->vx / 2), p->vy = int16_t(p->vy / 2), p->vz = int16_t(p->vz / 2);
        }
        // Only droplets get here, since mist and splashes return above. One that has just become a
        // splash is still tested against the floor area.
        return !RoomFx_OnFloor(p->x, p->z);
    }
    if (phase != FIELDFX_DRAW) return 0;
    RestoreView();
    const int a = p->age;
    if (p->kind == kMist) {
        const SVector at = At(p->x, p->y, p->z);
        // Mist first grows on one cell, from 2048 to 4096 at a = 16, then plays 8 steps of 2 ticks
        // each at a fixed size.
        if (a > 16) {
            Sprite(at, nullptr, 2730, 2730, Step() * ((a - 16) / 2) + 128, Clut(112, 0), 1, 128,
                   nullptr);
        } else {
            const int s = rsin(a * 64) / 2 + 2048;
            Sprite(at, nullptr, s, s, 163, Clut(112, 0), 1, 128, nullptr);
        }
    } else if (p->kind == kSplash) {
        Sprite(p->wobble(), nullptr, 4096, 4096, Step() * (a / 2) + 128, Clut(112, 0), 1, 128,
               nullptr);
    } else {
        const SVector d = p->wobble(), turn = Screen(32 * a);
        // Width and height swing a quarter turn apart between 4096 and 8192, which makes the
        // droplet wobble. At a = 0 it is 8192 wide and 6144 high.
        const int sx = (rcos(384 * a) / 4) * 2 + 6144, sy = (rsin(384 * a) / 4) * 2 + 6144;
        Sprite(d, &turn, sx, sy, 163, Clut(112, 0), 1, 128, nullptr);
        const SVector flat = World(1024, 0, 80 * a);
        Sprite(At(d.vx, g_RoomFloorY, d.vz), &flat, sx, sy, 160, Clut(112, 0), 2, 48, nullptr);
    }
    return 0;
}

void SpawnSpray(const SVector &at, SVector angles, int speed, int kind)
{
    int16_t v[3];
    FieldFx_AnglesToVector(&angles, speed, v);
    if (auto *p = static_cast<SprayRecord *>(Acquire()))
        *p = {at.vx, at.vy, at.vz, 0, v[0], v[1], v[2], int16_t(kind), 0};
}

// Throws mist on odd ages up to 59 and a droplet on each update from age 16 to 60. Returning 2
// starts at age 2, so the later spawns count on updates that go on after it.
int RisingSprayController(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Acknowledge();
        return Pool(55, 20, RisingSprayParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        SVector p = roomtask::JointPoint(0, 0, 0, -150);
        // Y grows downwards, so this lifts the source by 80.
        p.vy = int16_t(p.vy - 80);
        const int heading = roomtask::LookYaw();
        if (age % 2 == 1 && age <= 59) {
            const int pitch = (Lumo_Rand() & 255) - 128;
            const int yaw = heading + (Lumo_Rand() & 0x3FF) - 512;
            SpawnSpray(p, {int16_t(pitch), int16_t(yaw), 0, 0}, (Lumo_Rand() & 15) | 16, kMist);
        }
        if (age == 1 || age == 16) {
            roomtask::TableSound(age == 1 ? 1433 : 1462, FieldFx_GetOwnerProgress());
            roomtask::TableSound(age == 1 ? 1461 : 1463, 128);
        }
        if (age >= 16 && age <= 60) {
            // A spread of 0 or less throws in any direction.
            const int spread = g_RoomGrabPair[1];
            const int r = Lumo_Rand();
            // A spread of 512 gives offsets of -256 to 255 around the heading. The test also keeps
            // 0 out of the modulo.
            const int yaw = spread > 0 ? heading + r % spread - spread / 2 : heading + r;
            SpawnSpray(p, {0, int16_t(yaw), 0, 0}, g_RoomGrabPair[0] + (Lumo_Rand() & 15),
                       kDroplet);
        }
        return age >= 2 ? 2 : 0;
    }
    Setup(4);
    return 0;
}

constexpr FieldFxTaskCommand kGroundSweepScript[] = {
    {5, 0, 0}, {1, 6, 52}, {4, 28, 0}, {2, 0, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kOrbitTrailScript[] = {
    {5, 0, 0}, {1, 6, 53}, {4, 12, 0}, {2, 0, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kRisingSprayScript[] = {{5, 0, 0}, {1, 6, 54}, {2, 0, 0}, {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomGroundSweepProgram = {
    {GroundSweepController}, {184}, RoomEffect_GrabSetSlot, kGroundSweepScript};
const FieldFxTaskProgram g_RoomOrbitTrailProgram = {
    {OrbitTrailBurst}, {12}, RoomEffect_GrabGetSlot, kOrbitTrailScript};
const FieldFxTaskProgram g_RoomRisingSprayProgram = {
    {RisingSprayController}, {4}, RoomEffect_GrabSetPair, kRisingSprayScript};
