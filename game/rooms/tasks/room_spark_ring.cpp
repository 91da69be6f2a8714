// The spark ring, burst spark, sound burst and timed ring programs.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Runs four independent effect programs that share the drawing helpers and, for two of them, the
// Body record with its bouncing step. Each controller plays a sound and creates its pool at
// FIELDFX_INIT, acquires particles during updates, and prepares palette, page and cell state in
// the draw phase. The particle functions move one record per call, test the player where the
// particle itself can hurt, and return nonzero when its life is over. The burst and the motes also
// take their motion settings through the shared pointer. The Setup helpers change common sprite
// state, so they must run before the sprites that need them.
int32_t g_RoomSparkSlot;
// Read by a ring spark's age, whose 24 updates equal 12 + 12, and also by the controller's charge
// flash through its stage counter.
StockFxColorTrack g_RoomSparkRingColorRamp = {
    {0, 0}, {{190, 110, 0, 12, 0, 0}, {70, 0, 128, 12, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack RoomLib_TimedRenderTable = {
    {0, 0}, {{40, 120, 30, 12, 0, 0}, {128, 40, 12, 12, 0, 0}, {0, 0, 0, 0, 0, 0}}};

// Returns the address of the global, which has the layout UpdateBurst reads through shared: one
// int32_t.
void *RoomEffect_SetSparkSlot(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomSparkSlot = int32_t(b);
    return &g_RoomSparkSlot;
}

void RoomEffect_SparkSlotReset(void)
{
    g_RoomSparkSlot = 0;
}

void RoomLib_ScriptArgsReset(void)
{
    g_RoomScriptArgs[0] = g_RoomScriptArgs[1] = g_RoomScriptArgs[2] = 0;
}

// Rewinds the track's head only; the colours are untouched.
void RoomLib_TimedRenderReset(void)
{
    FieldFx_RewindColorTrack(&RoomLib_TimedRenderTable.head);
}

namespace
{

const uint8_t kChargeFan[3] = {120, 120, 100};
const uint8_t kGlow[3] = {10, 119, 190};
const uint8_t kBlue[3] = {0, 30, 120};
const uint8_t kMoteTint[3] = {64, 0, 128};

// The 4-bit page at (832, 256).
enum { kPage4 = 1 };

void SetupSpark(int palette, int depth, int w, int h)
{
    Cell(32);
    // Written after Cell(32) so that these sizes win over the square cell. The charge flash needs
    // this for its 256 by 32 strip.
    g_FieldFxSpriteParams.cell_width = uint16_t(w);
    g_FieldFxSpriteParams.cell_height = uint16_t(h);
    Page(palette, 0, kPage4);
    Shape(0, depth);
}

void SetupB16(void)
{
    // Sets cell and page but no shape, so the Shape call of the controller stays in force. The
    // same goes for SetupB32.
    Cell(16);
    Page(2, 0, kPage4);
}

void SetupB32(void)
{
    Cell(32);
    Page(4, 0, kPage4);
}

// x, y, z then three velocity or angle words.
struct Body {
    // Bounce treats a, b and c as velocity, while projectiles and muzzle flashes keep angles there
    // and must never be passed to Bounce.
    int16_t x, y, z, a, b, c;
    SVector at() const { return At(x, y, z); }
    SVector angles(int16_t flag = 0) const { return {a, b, c, flag}; }
};

// One step of a bouncing spark: moved, x and z damped by num/den, vy
// gains `gravity` or reverses at the floor.
void Bounce(Body &p, int num, int den, int gravity)
{
    // Position moves with the old velocity before that changes. Truncation takes at least 1 from
    // any nonzero x or z speed, so at 255/256 a speed of 16 is gone after 16 steps.
    p.x = int16_t(p.x + p.a);
    p.y = int16_t(p.y + p.b);
    p.z = int16_t(p.z + p.c);
    p.a = int16_t(p.a * num / den);
    p.c = int16_t(p.c * num / den);
    // At the floor with gravity 1, a fall of 10 becomes -11. The height is not clamped, so the
    // stronger rebound is what lifts the spark clear of the floor.
    p.b = int16_t(p.y >= g_RoomFloorY ? -p.b - gravity : p.b + gravity);
}

// --- spark ring ---

struct RingSpark {
    // Exactly the 16 bytes per record that SparkRingController asks of Pool. A nonzero hidden
    // stops ageing as well as drawing, so such a record would not expire.
    Body body;
    int16_t hidden, age;
};
static_assert(sizeof(RingSpark) == 16);

// Stage 0 charges, stage 1 releases sparks and tests for hits, stage 2 is finished. The counter
// restarts at the change from 0 to 1.
struct SparkRingState {
    int16_t stage, counter;
    int16_t target[3];
};

int SparkRingParticle(int phase, void *data, void *)
{
    auto *p = static_cast<RingSpark *>(data);
    if (p->hidden) return 0;
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        Bounce(p->body, 255, 256, 1);
        return p->age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = p->age;
    uint8_t c[3];
    Sample(g_RoomSparkRingColorRamp, a, c);
    Cell(32);
    const SVector turn = Screen(Age() * 24);
    // Grows from 4096 at age 0 toward 12288 at age 24, just as the spark's life runs out.
    const int s = 4096 + 2 * rsin(a * 128 / 3);
    Sprite(p->body.at(), &turn, s, s, Step() * (a / 3) + 32, Clut(16, 0), 1, 160, c);
    return 0;
}

int SparkRingController(int phase, void *state, void *)
{
    auto *s = static_cast<SparkRingState *>(state);
    if (phase == FIELDFX_INIT) {
        // The target is fixed here, so a player who moves away during the 20 updates of charging
        // is no longer at the point that gets hit.
        const SVector t = PlayerRoot();
        s->target[0] = t.vx, s->target[1] = t.vy, s->target[2] = t.vz;
        roomtask::Sound(1438);
        s->stage = s->counter = 0;
        roomtask::Acknowledge();
        return Pool(24, 16, SparkRingParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (s->stage == 0) {
            if (++s->counter > 19) s->stage = 1, s->counter = 0;
        } else if (s->stage == 1) {
            // Stage 1 lasts 32 updates and offers one spark on each. When the pool is full the
            // spark is skipped, but the hit test and the counter go on.
            ++s->counter;
            if (auto *p = static_cast<RingSpark *>(Acquire())) {
                const int dx = (Lumo_Rand() & 255) - 128;
                const int dz = (Lumo_Rand() & 255) - 128;
                const int dy = (Lumo_Rand() & 0x1FF) - 256;
                const int vx = Lumo_Rand() % 32 - 16;
                const int vy = Lumo_Rand() % 32 - 16;
                const int vz = Lumo_Rand() % 32 - 16;
                *p = {{int16_t(s->target[0] + dx), int16_t(s->target[1] + dy),
                       int16_t(s->target[2] + dz), int16_t(vx), int16_t(vy), int16_t(vz)},
                      0,
                      0};
            }
            const SVector t = At(s->target[0], s->target[1], s->target[2]);
            if (roomtask::PlayerWithin(t, 180)) roomtask::Hit(33);
            if (s->counter > 31) s->stage = 2;
        } else {
            return 2;
        }
        return 0;
    }
    SetupSpark(4, 32, 256, 32);
    if (s->stage == 0) {
        const SVector at = roomtask::JointPoint(16, 0, 0, 0);
        const int k = s->counter;
        uint8_t c[3];
        Sample(g_RoomSparkRingColorRamp, k, c);
        // The flash widens from 0 toward 4096 while its height falls from 2048 toward 0 over the
        // 20 charging updates. The star fans fade along with the height.
        Sprite(at, nullptr, rsin(k * 256 / 5), rcos(k * 256 / 5) / 2, 0, Clut(0, 0), 1, 128, c);
        RestoreView();
        const int i = rcos(k * 256 / 5) / 64;
        FieldFx_DrawStarFan(&at, 1100, 1100, 16, nullptr, 4096, 4096, kChargeFan, nullptr, i, 1);
        FieldFx_DrawStarFan(&at, 500, 500, 8, nullptr, 4096, 4096, kChargeFan, nullptr, i, 1);
    }
    // Must come last: it replaces the wide cell and leaves palette, page and depth for the ring
    // sparks, which set just their cell size.
    SetupSpark(4, 16, 32, 32);
    return 0;
}

// --- burst spark ---

enum { kProjectile, kTrail, kBlast, kDebris, kMuzzle };

// Serves all five kinds; kind can change during a record's life, and age then restarts. The world
// word is the flag passed along with the muzzle's angles.
struct BurstRecord {
    Body body;
    int16_t world, kind, age;
};
static_assert(sizeof(BurstRecord) == 18);

void SpawnBurst(const SVector &at, int a, int b, int c, int kind)
{
    // Without a free record nothing is spawned and the caller is not told.
    if (auto *p = static_cast<BurstRecord *>(Acquire()))
        *p = {{at.vx, at.vy, at.vz, int16_t(a), int16_t(b), int16_t(c)}, 0, int16_t(kind), 0};
}

// Each speed is a multiple of 3 from -3 * range to 3 * range - 3, so -60 to 57 for range 20. A
// range of 0 would divide by zero.
void SpawnMoving(const SVector &at, int range, int kind)
{
    const int vx = (Lumo_Rand() % (2 * range) - range) * 3;
    const int vy = (Lumo_Rand() % (2 * range) - range) * 3;
    const int vz = (Lumo_Rand() % (2 * range) - range) * 3;
    SpawnBurst(at, vx, vy, vz, kind);
}

// The projectile's own record becomes the blast, so the explosion shows even when the pool has no
// room for debris.
void Burst(BurstRecord *p)
{
    p->kind = kBlast;
    p->age = 0;
    for (int i = 0; i < 6; ++i)
        SpawnMoving(p->body.at(), 20, kDebris);
}

// The trail spark falls up (-1 a frame) and the debris down (+1).
int UpdateSpark(BurstRecord *p, int gravity, int life)
{
    // Ageing comes first, so a life of 6 means the record ends on its sixth update.
    ++p->age;
    Bounce(p->body, 63, 64, gravity);
    return p->age >= life;
}

int UpdateBurst(BurstRecord *p, void *shared)
{
    switch (p->kind) {
    case kProjectile: {
        ++p->age;
        // The angles are turned into a step on every update, with the value behind shared, or 0 if
        // there is none, cut to 16 bits. They go in by pointer, and vz is copied back to the
        // record afterwards.
        SVector angles = p->body.angles();
        int16_t d[3];
        FieldFx_AnglesToVector(&angles, shared ? int16_t(*static_cast<int32_t *>(shared)) : 0, d);
        p->body.c = angles.vz;
        p->body.x = int16_t(p->body.x + d[0]);
        p->body.y = int16_t(p->body.y + d[1]);
        p->body.z = int16_t(p->body.z + d[2]);
        if (p->age % 2 == 0) SpawnMoving(p->body.at(), 16, kTrail);
        if (roomtask::PlayerWithin(p->body.at(), 50) && p->body.y > g_RoomFloorY - 514) {
            roomtask::Hit(25);
            Burst(p);
        }
        if (p->body.y >= g_RoomFloorY) Burst(p);
        // Leaving the room's floor area sets the blast directly and not through Burst, so this
        // case adds no debris.
        if (!RoomFx_OnFloor(p->body.x, p->body.z)) p->kind = kBlast, p->age = 0;
        return 0;
    }
    case kTrail:
        return UpdateSpark(p, -1, 6);
    case kDebris:
        return UpdateSpark(p, 1, 12);
    default:
        // Blast and muzzle flash both end here after 16 updates.
        return ++p->age > 15;
    }
}

int BurstSparkParticle(int phase, void *data, void *shared)
{
    auto *p = static_cast<BurstRecord *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateBurst(p, shared);
    if (phase != FIELDFX_DRAW) return 0;
    RestoreView();
    const int a = p->age;
    const SVector at = p->body.at();
    switch (p->kind) {
    case kProjectile: {
        SetupB16();
        // Alternates between 128 and 64 on even and odd ages, which makes the glow flicker.
        const int c = a % 2 ? 64 : 128;
        const SVector turn = Screen(a * 128);
        Sprite(at, &turn, 4096, 4096, 216, roomtask::ClutRow(32, 2), 1, c, kGlow);
        Sprite(at, &turn, 8192, 8192, Step() + 216, Clut(32, 0), 1, c / 2, kBlue);
        const SVector flat = World(1024, 0, 0);
        Sprite(At(at.vx, g_RoomFloorY, at.vz), &flat, 4096, 4096, Step() + 216, Clut(32, 0), 1, c,
               kBlue);
        break;
    }
    case kTrail:
        SetupB16();
        Sprite(at, nullptr, 4096, 4096, Step() * a + 224, roomtask::ClutRow(32, 2), 1,
               rsin(a * 128) / 64 + 64, kBlue);
        break;
    case kBlast: {
        SetupB32();
        // Fades along a quarter cosine, with odd ages cut to two thirds: age 8 gives 90, while an
        // unfaded 128 would drop to 85.
        const int c = rcos(a * 64) / 32, h = a % 2 ? c * 2 / 3 : c;
        // The alternate palette flag moves the lookup 4 rows on.
        const int clut = GetClut(0, g_FieldFxPaletteTable[4] + (g_FieldFxAltPaletteFlag ? 4 : 0));
        Sprite(at, nullptr, 6144, 6144, Step() * (a / 2) + 192, clut, 1, h, kGlow);
        const int s = rsin(a * 64) + 2048;
        FieldFx_DrawStarFan(&at, 300, 300, 5, nullptr, s, s, kBlue, nullptr, h / 2, 1);
        break;
    }
    case kDebris:
        SetupB16();
        // The 12 ages map to cells 0 to 7, since 11 * 2 / 3 is 7, and brightness would reach 0 at
        // age 12.
        Sprite(at, nullptr, 4096, 4096, Step() * (a * 2 / 3) + 200, roomtask::ClutRow(32, 2), 1,
               rcos(a * 256 / 3) / 32, kBlue);
        break;
    default: {
        // Drawing writes to the record here. The roll is derived from age and not added up, so
        // drawing twice at one age gives the same picture. The angle stored in c at spawn is lost.
        p->world = 1;
        p->body.c = int16_t(a * 24);
        SetupB16();
        const SVector turn = p->body.angles(p->world);
        const int s = rsin(a * 64) + 4096;
        Sprite(at, &turn, s, s, Step() * 2 + 253, roomtask::ClutRow(144, 2), 1, rcos(a * 64) / 32,
               nullptr);
        break;
    }
    }
    return 0;
}

int BurstSparkSpawner(int phase, void *state, void *)
{
    auto *count = static_cast<int32_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Acknowledge();
        roomtask::Sound(1438);
        *count = 0;
        return Pool(55, 20, BurstSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector m = roomtask::JointPoint(17, 0, 0, 50);
        const SVector a = roomtask::LookAngles();
        // Fires at ages 1, 4, 7 up to 22, eight shots in all, each a projectile plus a muzzle
        // flash with the same angles. The 512 taken from vx is an eighth of a 4096 unit turn.
        // Firing goes on after the return value has become 2 at age 8.
        if (age % 3 == 1 && *count <= 7) {
            SpawnBurst(m, a.vx - 512, a.vy, a.vz, kProjectile);
            SpawnBurst(m, a.vx - 512, a.vy, a.vz, kMuzzle);
            ++*count;
        }
        return age >= 8 ? 2 : 0;
    }
    Shape(0, 4);
    return 0;
}

// --- sound burst ---

struct Mote {
    // The origin stays where the mote was released, and at is worked out from it anew on every
    // update. The flicker and factor words are fixed at spawn and vary size and brightness from
    // mote to mote.
    int16_t origin[3], flicker;
    int16_t at[3], factor;
    int16_t yaw, phase, radius, amplitude;
};
static_assert(sizeof(Mote) == 24);

struct SoundBurstState {
    int16_t counter, handle;
};

int SoundBurstParticle(int phase, void *data, void *shared)
{
    auto *p = static_cast<Mote *>(data);
    const int a = Age();
    if (phase == FIELDFX_UPDATE) {
        const int32_t *args = static_cast<const int32_t *>(shared);
        // These add up on every update, so radius and swing width grow steadily from zero. Without
        // arguments the mote keeps zero radius and amplitude.
        if (args) {
            p->radius = int16_t(p->radius + args[0]);
            p->amplitude = int16_t(p->amplitude + args[1]);
            p->phase = int16_t(p->phase + args[2]);
        }
        const SVector angles = {0, p->yaw, 0, 0};
        FieldFx_OffsetPointByAngles(p->origin, p->at, p->radius, &angles,
                                    p->amplitude * rsin(p->phase) / 4096, 0);
        if (roomtask::PlayerWithin(At(p->at[0], p->at[1], p->at[2]), 100)) roomtask::Hit(33);
        return a > 63;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // The size grows by 256 a step, scaled by a fixed 75 to 125 percent per mote: 3072 to 5120 at
    // age 0.
    const int s = (256 * a + 4096) * (4096 + rcos(p->flicker) / 4) / 4096;
    // The fade reaches 0 at age 64, when the mote ends. With the highest factor, 128, the sprite
    // starts at 128 and its floor image at a quarter of that.
    const int w = (rcos(a * 16) / 32) * p->factor;
    const int cell = (a / 4) % 2 ? Step() + 253 : 253;
    Sprite(At(p->at[0], p->at[1], p->at[2]), nullptr, s, s, cell, Clut(128, 0), 1, w / 128,
           kMoteTint);
    // Overwrites the mote's height to draw the floor image, so the next update has to rebuild at
    // before another draw.
    p->at[1] = int16_t(g_RoomFloorY);
    const SVector flat = World(1024, 0, 0);
    Sprite(At(p->at[0], p->at[1], p->at[2]), &flat, s, s, cell, Clut(128, 0), 2, w / 512, nullptr);
    return 0;
}

int SoundBurstController(int phase, void *state, void *)
{
    auto *s = static_cast<SoundBurstState *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->handle = int16_t(roomtask::Sound(1441));
        return Pool(24, 24, SoundBurstParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->counter;
        if (age >= 71) return 2;
        const SVector p = roomtask::JointPoint(9, 0, 0, -60);
        // Half a sine wave over 70 updates: motes released near the start and end are dim, and
        // those around age 35 get the full factor of 128.
        const int sine = rsin(age * 2048 / 70);
        if (age % 3 == 0) {
            if (auto *m = static_cast<Mote *>(Acquire())) {
                *m = {};
                m->origin[0] = p.vx, m->origin[1] = p.vy, m->origin[2] = p.vz;
                m->yaw = int16_t(roomtask::LookYaw());
                m->flicker = int16_t(Lumo_Rand());
                m->factor = int16_t(sine / 32);
            }
            // Called on every third update, whether or not a mote was free, unlike the other three
            // controllers here, which do it once at FIELDFX_INIT.
            roomtask::Acknowledge();
        }
        // Age 70 is the last that gets this far, because 71 and above return earlier, so the sound
        // has to be stopped here.
        if (age == 70) roomtask::StopSound(s->handle);
        return age >= 8 ? 2 : 0;
    }
    Cell(16);
    Page(2, 0, kPage4);
    Shape(0, 8);
    return 0;
}

// --- timed rings ---

struct TimedRing {
    // Ten bytes, held in the 12 byte records that ControlTimedSpawn requests.
    int16_t x, y, z, hidden, age;
};

int TimedRender(int phase, void *data, void *)
{
    auto *p = static_cast<TimedRing *>(data);
    if (phase == FIELDFX_UPDATE) return ++p->age > 23;
    if (phase != FIELDFX_DRAW) return 0;
    RestoreView();
    uint8_t c[3];
    Sample(RoomLib_TimedRenderTable, p->age, c);
    // The band opens from nothing to full size as Age() goes from 0 to 24, while the colour is
    // sampled by the ring's own age.
    const int s = rsin(Age() * 128 / 3);
    const SVector at = At(p->x, p->y, p->z), flat = World(1024, 0, 0);
    FieldFx_DrawRingBand(&at, 1400, 1600, 20, &flat, s, s, nullptr, c, 128, 1);
    return 0;
}

int ControlTimedSpawn(int phase, void *state, void *)
{
    auto *centre = static_cast<int16_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        // The centre is taken once, so later rings stay where the owner stood at the start even if
        // it moves.
        const SVector root = roomtask::JointPoint(0, 0, 0, 0);
        centre[0] = root.vx, centre[1] = root.vy, centre[2] = root.vz;
        roomtask::Acknowledge();
        roomtask::TableSound(1416, FieldFx_GetOwnerProgress());
        return Pool(8, 12, TimedRender);
    }
    if (phase == FIELDFX_UPDATE) {
        // The last ring comes at age 30. With 24 updates of life and 6 between rings, about four
        // are alive together, well within the pool of 8.
        if (age < 32 && age % 6 == 0)
            if (auto *r = static_cast<TimedRing *>(Acquire()))
                *r = {centre[0], int16_t(g_RoomFloorY), centre[2], 0, 0};
        // A single hit at age 7 with no distance test, unlike the other three effects here, which
        // check PlayerWithin first.
        if (age == 7) roomtask::Hit(33);
        return age >= 8 ? 2 : 0;
    }
    SetupSpark(3, 0, 32, 32);
    return 0;
}

constexpr FieldFxTaskCommand kSparkRingScript[] = {
    {5, 0, 0}, {1, 6, 57}, {4, 16, 0}, {2, 0, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kBurstSparkScript[] = {
    {5, 0, 0}, {1, 6, 95}, {4, 44, 0}, {2, 0, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kSoundBurstScript[] = {{5, 0, 0}, {1, 6, 31}, {4, 14, 0},
                                                    {2, 0, 0}, {4, 14, 0}, {0, 0, 0}};
constexpr FieldFxTaskCommand kTimedSpawnScript[] = {
    {5, 0, 0}, {1, 6, 102}, {4, 48, 0}, {2, 0, 0}, {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomSparkRingProgram = {
    {SparkRingController}, {12}, nullptr, kSparkRingScript};
const FieldFxTaskProgram g_RoomBurstSparkProgram = {
    {BurstSparkSpawner}, {4}, RoomEffect_SetSparkSlot, kBurstSparkScript};
// SoundBurstParticle reads three int32_t values through shared, so the setter named here must
// supply at least that many.
const FieldFxTaskProgram g_RoomSoundBurstProgram = {
    {SoundBurstController}, {16}, RoomLib_SetArgs3, kSoundBurstScript};
const FieldFxTaskProgram g_RoomTimedSpawnProgram = {
    {ControlTimedSpawn}, {12}, nullptr, kTimedSpawnScript};
