// Stock programs 85 to 93: the hit and item flashes on the player, the
// ailment bursts on a combatant and the first energy-power effects.
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "game/effects/stock_fx.h"
#include "game/effects/stock_fx_data.h"
#include "game/render/actor_shadow.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>

using namespace stockfx;

namespace
{

const uint8_t kCosineTint[4] = {12, 120, 255, 0};
const uint8_t kSpiralTint[4] = {120, 100, 100, 0};
const uint8_t kRingPulseTint[4] = {255, 200, 200, 0};
const uint8_t kBouncingTint[4] = {128, 128, 128, 0};
const uint8_t kFanSparkTint[4] = {140, 120, 70, 0};
const uint8_t kFanGlowTint[4] = {128, 80, 10, 0};

enum { kCommonHitSound = 1159 };

// Slot record for the sprites that move through UpdateBouncing. Launch fills all of it, so nothing
// survives from the slot's last user. The life is in frames, and spin is read only when drawing.
struct Bouncing {
    int16_t x, y, z, vx, vy, vz, life;
    uint16_t spin;
};
// The pools holding this record are made with a literal 16 as their slot size, so a larger struct
// would need those Pool calls changed with it.
static_assert(sizeof(Bouncing) == 16);

// Moves the particle first, then works out the speed for the next update. num/den is the drag on x
// and z: at 6/7 a vx of 32 becomes 27, 23, 19, and since the division truncates toward zero it
// does reach 0. A nonzero result means the particle is finished.
int UpdateBouncing(Bouncing *p, int num, int den)
{
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
    p->vx = int16_t(p->vx * num / den);
    p->vz = int16_t(p->vz * num / den);
    // y grows downward, so the +3 is gravity. The test uses the y that was just moved: from y -5
    // with vy 12 the particle lands on 7, the speed flips to -12 and gravity makes it -9. The
    // bound is a fixed 1, not g_RoomFloorY.
    p->vy = int16_t((p->y < 1 ? p->vy : -p->vy) + 3);
    return Age() >= p->life;
}

// Sends a bouncing particle off at speed s along the heading; its spin is
// the last random number of the spawn.
void Launch(Bouncing *p, const SVector &at, int s, int heading, int vy, int life)
{
    *p = {at.vx,         at.vy,
          at.vz,         int16_t(AlongX(s, heading)),
          int16_t(vy),   int16_t(AlongZ(s, heading)),
          int16_t(life), uint16_t(Lumo_Rand())};
}

// The radius links two phases of the spark emitter: its draw phase writes it and its update phase
// reads it as the amplitude of new sparks.
struct CosineEmitter {
    Emitter e;
    int32_t radius;
};
// Programs 89 and 90 list 16 bytes for this state, so the two must change together.
static_assert(sizeof(CosineEmitter) == 16);

struct FanSweepState {
    int32_t angle;
    FieldFxCallbackList *embers;
};
// Four bytes of angle, four of padding and an eight-byte pointer make 16, so this holds only where
// pointers are 64 bits wide. The program records that run FieldFx_FanSweep list the same 16.
static_assert(sizeof(FanSweepState) == 16);

} // namespace

// --- falling sprites (85, 86, 87) ---

int FieldFx_FallingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Bouncing *>(data);
    // Heavy drag: the sideways speed is almost gone after a few updates while gravity keeps
    // pulling, so the path turns into a fall.
    if (phase == FIELDFX_UPDATE) return UpdateBouncing(p, 6, 7);
    if (phase != FIELDFX_DRAW) return 0;
    // Both the colour lookup and the size divide by life, so it is held at 1 or more. The emitter
    // hands out 26 to 29.
    const int age = Age(), life = std::max<int>(p->life, 1);
    const int v = Variant();
    StockFxColorTrack &t = v == 0   ? g_FallingSpriteColorTrack0
                           : v == 1 ? g_FallingSpriteColorTrack1
                                    : g_BouncingSpriteColorTrack2;
    uint8_t c[3];
    // Rescales the age to a 48-step track, so each particle runs through the same colours whatever
    // its life: age 13 of 26 gives step 24.
    Sample(t, age * 48 / life, c);
    const SVector turn = Screen(p->spin + age * 128);
    // Grows from 1024 toward 3072 over the life; age 13 of 26 gives 2048.
    const int s = age * 2048 / life + 1024;
    Sprite(At(p->x, p->y, p->z), &turn, s, s, Step() * (age % 7) + 232, Clut(32, 0), 1, 128, c);
    return 0;
}

// Throws one sprite per update at ages 0 to 7. Each successful spawn turns the heading by 512, an
// eighth of the 4096-unit circle, so eight spawns go all the way round. The state is just that
// heading.
int FieldFx_FallingSpriteEmitter(int phase, void *state, void *)
{
    auto *heading = static_cast<int32_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        *heading = Lumo_Rand();
        return Pool(16, 16, FieldFx_FallingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 7) {
            // With no free slot the spawn is skipped outright: no random numbers are drawn and the
            // heading stays where it is.
            if (auto *p = static_cast<Bouncing *>(Acquire())) {
                SVector at = PlayerPosition();
                // Smaller y is higher, so sprites start 400 above the player, or 600 for variant
                // 0.
                at.vy = int16_t(at.vy - 400 - (Variant() == 0 ? 200 : 0));
                // The masked bits and 0x20 don't overlap, so the speed is 32 to 39. Taking each
                // random number in its own statement fixes their order, which C++ would leave open
                // among function arguments.
                const int s = (Lumo_Rand() & 7) | 0x20;
                const int vy = -(Lumo_Rand() & 7) - 12;
                const int life = (Lumo_Rand() & 3) + 26;
                Launch(p, at, s, *heading, vy, life);
                *heading += 512;
            }
        }
        // The last spawn comes at age 7 and lives at most 29 frames, so its time is up by age 36,
        // before the emitter stops.
        return age > 39;
    }
    Setup(7);
    Shape(0, 32);
    return 0;
}

// Keeps no state: the ring is placed from the player's current position on each draw, so it
// follows the player for its 24 frames.
int FieldFx_RotatingEffect(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_UPDATE) return age > 23;
    if (phase != FIELDFX_DRAW) return 0;
    Depth(0);
    SVector at = PlayerPosition();
    at.vy = int16_t(at.vy - 300);
    uint8_t c[3];
    Sample(g_RotatingEffectColorTrack, age, c);
    const SVector turn = World(1024, 0, age * 256);
    // A quarter sine over 24 frames, fast at first and then easing toward 4096: age 12 gives 2896.
    const int s = rsin(age * 1024 / 24);
    FieldFx_DrawRingBand(&at, 300, 400, 10, &turn, s, s, nullptr, c, 128, 1);
    return 0;
}

int FieldFx_PulsingStarFan(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_UPDATE) return age > 19;
    if (phase != FIELDFX_DRAW) return 0;
    Depth(200);
    SVector at = PlayerPosition();
    at.vy = int16_t(at.vy - 300);
    uint8_t c[3];
    // Spreads the 20 frames over a 24-step track: the last frame, age 19, reads step 22.
    Sample(Variant() == 1 ? g_PulsingStarFanColorTrack1 : g_PulsingStarFanColorTrack0,
           age * 24 / 20, c);
    // Opens at half size, 2048, and eases toward 4096; age 10 gives 2896 / 2 + 2048 = 3496.
    const int s = rsin(age * 1024 / 20) / 2 + 2048;
    FieldFx_DrawStarFan(&at, 400, 400, 8, nullptr, s, s, c, nullptr, 128, 1);
    return 0;
}

// --- scatter burst (88, 90) ---

int FieldFx_ScatterBurstSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Bouncing *>(data);
    // Much lighter drag than the falling sprites have: a speed of 50 drops to 48 rather than 42,
    // so the burst spreads wide.
    if (phase == FIELDFX_UPDATE) return UpdateBouncing(p, 31, 32);
    if (phase != FIELDFX_DRAW) return 0;
    const int age = Age(), life = std::max<int>(p->life, 1);
    const SVector turn = Screen(p->spin + age * 8);
    const int s = 4096 + rsin(age * 1024 / life);
    // Texture cell and fade both follow the share of life used up. With a life of 20, age 10 shows
    // cell 4 at intensity 64.
    Sprite(At(p->x, p->y, p->z), &turn, s, s, (age * 8 / life) * Step() + 128, Clut(64, 0), 1,
           128 - age * 128 / life, nullptr);
    return 0;
}

// Fires two particles per update at ages 0 to 5, twelve in all, which is exactly the pool's size.
// The origin is taken from the owner's aim once at INIT, so the burst doesn't follow a moving
// owner.
int FieldFx_ScatterBurstEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        const SVector a = OwnerAim();
        e->x = a.vx, e->y = a.vy, e->z = a.vz;
        return Pool(12, 16, FieldFx_ScatterBurstSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        for (int i = 0; i < 2 && age <= 5; ++i) {
            auto *p = static_cast<Bouncing *>(Acquire());
            if (!p) continue;
            const int s = (Lumo_Rand() & 15) + 43;
            const int vy = -(Lumo_Rand() & 7) - 12;
            const int life = (Lumo_Rand() & 3) + 17;
            Launch(p, e->at(), s, e->heading, vy, life);
            // Close to 7/12 of a turn. Neighbouring particles leave on nearly opposite sides, and
            // twelve steps add up to 28668, four short of seven full turns, so the twelve headings
            // are evenly spaced.
            e->heading += 2389;
        }
        return age > 23;
    }
    Setup(5);
    Shape(0, 100);
    // The origin climbs 6 on each draw, and the update phase launches from this same field, so
    // later particles start higher.
    e->y = int16_t(e->y - 6);
    const SVector at = e->at();
    const SVector turn = Screen(age * 16);
    // The cosine is subtracted, so the size starts at 8192, reaches 12288 at age 12 and goes on
    // growing as the cosine turns negative.
    const int s = 12288 - rcos(age * 1024 / 12);
    // The cell index reaches 7 at age 11 and would be 8 at age 12, so it is capped. The fade takes
    // twice as long, from 128 down to 0 at age 24.
    Sprite(at, &turn, s, s, Step() * std::min(age * 8 / 12, 7), Clut(0, 1), 1,
           rcos(age * 1024 / 24) / 32, nullptr);
    // rcos(age * 128) is 0 at age 8 and negative after it, so the condition also keeps the
    // intensity from going below zero.
    if (age <= 8)
        FieldFx_DrawStarFan(&at, 250, 250, 12, nullptr, s, s, g_FieldFxGlowFountainTint, nullptr,
                            rcos(age * 128) / 32, 1);
    Depth(4);
    // A ring on the room floor, not at the rising origin. n runs from 0 to 12: the size goes from
    // 0 to 8192 while the intensity falls from 128 through 64 at n = 6 to 0 at n = 12.
    if (age >= 4 && age <= 16) {
        const int n = age - 4;
        const SVector floor = At(e->x, g_RoomFloorY, e->z);
        const SVector flat = World(1024, 0, age * 128);
        const int r = 2 * rsin(n * 1024 / 12);
        FieldFx_DrawRingBand(&floor, 250, 400, 12, &flat, r, r, nullptr, g_FieldFxGlowFountainTint,
                             128 - n * 32 / 3, 1);
    }
    Setup(4);
    Shape(0, 64);
    return 0;
}

// --- cosine sparks and rising sprites (89, 90) ---

int FieldFx_CosineEffectB(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data); // offset, amplitude, angle, life
    // Only the divisor is clamped. The end test uses the raw p[3], so a zero life would finish on
    // the first update.
    const int age = Age(), life = std::max<int>(p[3], 1);
    if (phase == FIELDFX_UPDATE) {
        // Recomputed from the amplitude each time rather than accumulated, so the spark slides
        // from full amplitude in to the centre: amplitude 512 at half its life gives 362.
        p[0] = int16_t(p[1] * rcos(age * 1024 / life) / 4096);
        return age >= p[3];
    }
    if (phase == FIELDFX_DRAW)
        FieldFx_DrawOrbitPoint(p[0], p[2], kCosineTint, rcos(age * 1024 / life) / 64 + 64);
    return 0;
}

// Sparks are born on the edge of a growing ring. The draw phase sizes the ring and stores its edge
// in radius, and the update phase copies that into each new spark at ages 4 to 10. Without the
// draws the sparks would have amplitude 0.
int FieldFx_CosineSparkEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<CosineEmitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        c->e.heading = Lumo_Rand();
        c->radius = 0;
        const SVector a = OwnerAim();
        c->e.x = a.vx, c->e.y = a.vy, c->e.z = a.vz;
        return Pool(24, 8, FieldFx_CosineEffectB);
    }
    if (phase == FIELDFX_UPDATE) {
        for (int i = 0; i < 3 && age >= 4 && age <= 10; ++i) {
            auto *p = static_cast<int16_t *>(Acquire());
            if (!p) continue;
            p[0] = 0;
            p[1] = int16_t(c->radius);
            p[2] = int16_t(c->e.heading);
            // The masked bits fit under 12, giving a life of 12 to 15 frames.
            p[3] = int16_t((Lumo_Rand() & 3) | 12);
            c->e.heading += (Lumo_Rand() & 31) + 2218;
        }
        return age > 31;
    }
    const SVector at = c->e.at();
    Depth(64);
    if (age <= 12) {
        const int a = rsin(age * 1024 / 12);
        // The ring's outer radius is 512 at a scale of 4096, so its edge is at 512 * a / 4096,
        // which is a / 8. After age 12 the radius is left at its last value.
        c->radius = a / 8;
        uint8_t col[3];
        Sample(g_CosineSparkColorTrack, age, col);
        FieldFx_DrawRingBand(&at, 300, 512, 12, nullptr, a, a, nullptr, col, 128, 1);
    }
    Depth(64);
    RestoreView();
    // The sparks are drawn from an offset and an angle alone, with no centre of their own, so the
    // emitter supplies the centre through the transform. This comes after the ring, which is given
    // its position directly.
    FieldFx_TransformTranslation(&at, nullptr);
    return 0;
}

// Has no life field: the sprite runs for a fixed 24 frames. The phase is its random starting
// angle. The size must stay at the 16 bytes given to Pool.
struct Rising {
    int16_t x, y, z, vx, vy, vz, phase, pad;
};

int FieldFx_RisingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Rising *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->x = int16_t(p->x + p->vx);
        p->y = int16_t(p->y + p->vy);
        p->z = int16_t(p->z + p->vz);
        // Gravity of 2 or 3 at random. A sprite launched at -12 to -19 therefore turns downward
        // after roughly 5 to 8 updates, and no two arcs quite match.
        p->vy = int16_t(p->vy + 2 + (Lumo_Rand() & 1));
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_RisingSpriteColorTrack, age, c);
    const SVector turn = Screen(p->phase + age * 32);
    const int s = 4096 + rsin(age * 1024 / 24);
    Sprite(At(p->x, p->y, p->z), &turn, s, s, Step() * (age / 3) + 128, Clut(32, 0), 1, 128, c);
    return 0;
}

int FieldFx_RisingSpriteEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        const SVector a = OwnerAim();
        e->x = a.vx, e->y = a.vy, e->z = a.vz;
        // Issued once, at the captured aim point, and before the pool is made, so it doesn't
        // depend on the pool's result.
        Asset_Find08Alt(kCommonHitSound, FieldFx_GetOwnerProgress(), e->x, e->y, e->z);
        return Pool(8, 16, FieldFx_RisingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 7) {
            if (auto *p = static_cast<Rising *>(Acquire())) {
                // Scatters the start by -64 to 63 in x and z and by -128 to 127 in y, so the
                // sprites don't share one point.
                const int x = e->x + (Lumo_Rand() & 127) - 64;
                const int y = e->y + (Lumo_Rand() & 255) - 128;
                const int z = e->z + (Lumo_Rand() & 127) - 64;
                const int s = (Lumo_Rand() & 7) | 0x10;
                const int vy = -(Lumo_Rand() & 7) - 12;
                *p = {int16_t(x),           int16_t(y),
                      int16_t(z),           int16_t(AlongX(s, e->heading)),
                      int16_t(vy),          int16_t(AlongZ(s, e->heading)),
                      int16_t(Lumo_Rand()), 0};
                e->heading += 2389;
            }
        }
        return age > 29;
    }
    Setup(4);
    Shape(0, 64);
    // Moves the shared origin up 4 per draw, which also lifts the spawn points used by the update
    // phase.
    e->y = int16_t(e->y - 4);
    const SVector turn = Screen(-512);
    Sprite(e->at(), &turn, 9216, 9216, 108, Clut(32, 0), 1, rcos(age * 1024 / 30) / 32, nullptr);
    Setup(4);
    return 0;
}

// --- program 91 ---

int FieldFx_RingPulse(int phase, void *state, void *)
{
    auto *p = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        // The value is dropped, but the call still advances the random sequence, so removing it
        // would change the numbers that later effects draw.
        Lumo_Rand();
        const SVector a = OwnerAim();
        p->x = a.vx, p->y = a.vy, p->z = a.vz;
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 31;
    const SVector at = At(p->x, p->y, p->z);
    Depth(100);
    const int s = rcos(age * 32) / 2 + 2048;
    FieldFx_DrawStarFan(&at, 700, 700, 12, nullptr, s, s, kRingPulseTint, nullptr,
                        rcos(age * 32) / 32, 1);
    Depth(0);
    // By age 16 the ring has reached size 8192 and its intensity 128 - 16 * 8 is 0. Drawing it any
    // longer would make the intensity negative.
    if (age <= 16) {
        const SVector flat = World(1024, 0, age * 128);
        const int r = 2 * rsin(age * 64);
        FieldFx_DrawRingBand(&at, 800, 1000, 16, &flat, r, r, nullptr, kRingPulseTint,
                             128 - age * 8, 1);
    }
    return 0;
}

int FieldFx_BouncingSpinSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Bouncing *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateBouncing(p, 31, 32);
    if (phase != FIELDFX_DRAW) return 0;
    const int age = Age();
    // One random spin feeds two looks. Multiplied by 256, its low four bits pick one of 16
    // starting angles, while its low eleven bits give a size of 1024 to 3071 that stays fixed.
    const SVector turn = Screen(p->spin * 256 + age * 128);
    const int s = (p->spin & 0x7FF) + 1024;
    Sprite(At(p->x, p->y, p->z), &turn, s, s, 188, Clut(128, 0), FIELDFX_OPAQUE, 128,
           kBouncingTint);
    return 0;
}

// Launches three sprites per update at ages 0 to 7, filling the 24 slots. Unlike the scatter burst
// it reads the aim again for each sprite, so the source moves with the owner, and it turns the
// heading before the launch.
int FieldFx_BouncingSpinEmitter(int phase, void *state, void *)
{
    auto *heading = static_cast<int32_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        *heading = Lumo_Rand();
        return Pool(24, 16, FieldFx_BouncingSpinSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        for (int i = 0; i < 3 && age <= 7; ++i) {
            auto *p = static_cast<Bouncing *>(Acquire());
            if (!p) continue;
            const SVector at = OwnerAim();
            *heading += (Lumo_Rand() & 31) + 2389;
            const int s = (Lumo_Rand() & 127) + 70;
            const int vy = -(Lumo_Rand() & 31) - 36;
            const int life = (Lumo_Rand() & 7) + 26;
            Launch(p, at, s, *heading, vy, life);
        }
        return age > 39;
    }
    Setup(6);
    Shape(0, 0);
    return 0;
}

struct Spiral {
    int16_t x, y, z, angle, phase, pad[3];
};

// Placed on a circle whose centre and radius are globals set by FieldFx_SpiralEmitter's update.
// The sprite's own angle moves only 2 per update, so the outward motion comes almost wholly from
// the growing radius.
int FieldFx_SpiralSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Spiral *>(data);
    const int age = Age();
    const SVector &a = g_SpiralEffectAnchor;
    if (phase == FIELDFX_UPDATE) {
        p->x = int16_t(a.vx + rcos(p->angle) * g_SpiralEffectRadius / 4096);
        p->z = int16_t(a.vz + rsin(p->angle) * g_SpiralEffectRadius / 4096);
        p->angle = int16_t(p->angle + 2);
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // The height is picked anew on each draw, up to 31 above the anchor, which makes the sprite
    // flicker.
    p->y = int16_t(a.vy - (Lumo_Rand() & 31));
    // A new cell every second frame from a random start. The mask keeps the index in 0 to 7 even
    // when phase is negative.
    const int k = (p->phase + age / 2) & 7;
    // Grows with both cell and age: cell 4 at age 12 gives 4608 * 3072 / 4096 = 3456.
    const int c = (k * 128 + 4096) * (age * 2048 / 24 + 2048) / 4096;
    Sprite(At(p->x, p->y, p->z), nullptr, 2 * c, c, Step() * k + 128, Clut(64, 0), 1,
           128 - age * 128 / 24, kSpiralTint);
    return 0;
}

int FieldFx_SpiralEmitter(int phase, void *state, void *)
{
    auto *p = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector a = OwnerAim();
        p->x = a.vx, p->y = int16_t(g_RoomFloorY), p->z = a.vz;
        FieldFx_ModelScrollUv(g_FieldFxModel6DEAE684, 0, 192);
        return Pool(24, 16, FieldFx_SpiralSprite);
    }
    const SVector at = At(p->x, p->y, p->z);
    if (phase == FIELDFX_UPDATE) {
        // All the sprites are placed in the first update. Steps of 170 put 24 of them over 4080
        // units, almost the full 4096. The loop stops at the first missing slot.
        if (age == 0)
            for (int i = 0; i < 24; ++i) {
                auto *s = static_cast<Spiral *>(Acquire());
                if (!s) break;
                *s = {at.vx, at.vy, at.vz, int16_t(i * 170), int16_t(Lumo_Rand()), {}};
            }
        if (age > 23) return 1;
        // Published for the sprites: the radius eases from 0 toward 1365 and is 965 at age 12.
        g_SpiralEffectRadius = rsin(age * 1024 / 24) / 3;
        g_SpiralEffectAnchor = at;
        return 0;
    }
    const int s = rsin(age * 1024 / 24) / 2, b = rcos(age * 1024 / 24);
    Matrix m = ModelMatrix(0, age * 32, 0, s, s, s, at);
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = g_FieldFxTpageTable[0];
    sp.palette = 0;
    sp.half_cell = 0;
    FieldFx_EnsureEffectTexturePage(0);
    RestoreView();
    FieldFx_ModelSetTexture(GetTPage(0, 1, 896, 256), Clut(192, 0));
    FieldFx_ModelSetSemiTrans(1);
    FieldFxModel *model = g_FieldFxModel6DEAE684;
    // Scaling changes the model's own colours, so they are saved first and put back after both
    // draws; otherwise the dimming would build up from frame to frame. FlareDraw uses the same
    // backup buffer, so the two save and restore pairs must not be nested.
    FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
    FieldFx_ModelScaleColors(model, b / 32);
    FieldFx_ModelDraw(model, &m);
    m = ModelMatrix(0, age * 32, 0, s / 2, s / 2, s / 2, at);
    FieldFx_ModelDraw(model, &m);
    FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
    Setup(4);
    Shape(0, 64);
    return 0;
}

// --- fan sweep (92 to 95) ---

int FieldFx_EmberSpark(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        // Wanders by -3 to 4 in x and z while y always loses 4 to 7, so the ember drifts upward.
        p[0] = int16_t(p[0] + (Lumo_Rand() & 7) - 3);
        p[1] = int16_t(p[1] + (Lumo_Rand() & 3) - 7);
        p[2] = int16_t(p[2] + (Lumo_Rand() & 7) - 3);
        return age > 17;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_EmberColorTrack, age, c);
    const SVector at = At(p[0], p[1], p[2]);
    FieldFx_DrawHaloedPoint(&at, c, 128, 1);
    return 0;
}

// A small state machine: mode 0 grows, 1 holds and 2 fades. frames counts updates since the mode
// began, not since birth. FieldFx_FanSweepSpark counts in its update but changes mode in its draw.
struct ModeSprite {
    int16_t mode, angle, frames, x, y, z, radius, extra;
};
static_assert(sizeof(ModeSprite) == 16);

int FieldFx_FanSweepSpark(int phase, void *data, void *)
{
    auto *p = static_cast<ModeSprite *>(data);
    const int age = Age();
    const SVector &a = g_FanSweepSparkAnchor;
    if (phase == FIELDFX_UPDATE) {
        p->frames++;
        // Sinks from 700 above the anchor to the anchor's height over 36 frames, for example 350
        // above at age 18. x and z are rebuilt from the anchor as well, so the spark follows the
        // player.
        p->y = int16_t(a.vy - 700 + age * 700 / 36);
        p->x = int16_t(a.vx + p->radius * rcos(p->angle) / 4096);
        p->z = int16_t(a.vz + p->radius * rsin(p->angle) / 4096);
        p->angle = int16_t(p->angle + 128);
        // About one update in eight leaves an ember. The pool pointer is the one FieldFx_FanSweep
        // publishes, and it is tested because it can be null.
        if ((Lumo_Rand() & 7) == 0 && g_FanSweepSparkTrailPool)
            if (auto *e = static_cast<int16_t *>(Acquire(g_FanSweepSparkTrailPool)))
                e[0] = p->x, e[1] = p->y, e[2] = p->z;
        return age > 35;
    }
    if (phase != FIELDFX_DRAW) return 0;
    int scale = 4096, intensity = 64;
    // Each mode lasts 12 counts, matching the 36-frame life. At count 12 the sine is already 4096,
    // so the change to the holding mode shows no jump.
    if (p->mode == 0) {
        scale = rsin(p->frames * 1024 / 12);
        if (p->frames > 11) p->mode = 1, p->frames = 0;
    } else if (p->mode == 1) {
        if (p->frames > 11) p->mode = 2, p->frames = 0;
    } else {
        intensity = rcos(p->frames * 1024 / 12) / 64;
        p->radius = int16_t(p->radius + p->frames * 4);
    }
    const SVector turn = Screen(age * 128);
    Sprite(At(p->x, p->y, p->z), &turn, scale * 3 / 2, scale * 3 / 2, 36, Clut(0, 3), 1, intensity,
           kFanSparkTint);
    return 0;
}

// Runs two pools. The sparks use the task's main pool; the embers have a second one, kept in the
// state, which this function must update and draw itself. INIT returns the sum of both pool
// results, or the negative result of the one that failed.
int FieldFx_FanSweep(int phase, void *state, void *)
{
    auto *s = static_cast<FanSweepState *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->angle = Lumo_Rand();
        s->embers = nullptr;
        const int a = Pool(24, 16, FieldFx_FanSweepSpark);
        if (a < 0) return a;
        const int b = SecondPool(&s->embers, a, 18, 8, FieldFx_EmberSpark);
        return b < 0 ? b : a + b;
    }
    if (phase == FIELDFX_UPDATE) {
        // Spawns at odd ages up to 31, sixteen sparks at most. The step of -1365 is a third of a
        // turn, so they fall into three arms.
        if (age < 32 && (age & 1)) {
            if (auto *p = static_cast<ModeSprite *>(Acquire())) {
                *p = {0, int16_t(s->angle), 0, 0, 0, 0, 200, 0};
                s->angle -= 1365;
            }
        }
        if (age > 69) return 1;
        // Published before the ember list is run, so sparks drop into this sweep's pool. The age
        // is written back afterwards because the embers' callbacks have run in between.
        g_FanSweepSparkTrailPool = s->embers;
        FieldFx_UpdateCallbackList(s->embers);
        g_FieldFxCurrentAge = age;
        return 0;
    }
    RestoreView();
    Depth(8);
    FieldFx_DrawCallbackList(s->embers);
    g_FieldFxCurrentAge = age;
    // The anchor is refreshed here in the draw phase, and the sparks read it in their updates.
    g_FanSweepSparkAnchor = PlayerPosition();
    Setup(1);
    Shape(0, 8);
    return 0;
}

int FieldFx_FanSweepGlow(int phase, void *state, void *)
{
    auto *p = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector a = PlayerRoot();
        p->x = a.vx, p->y = a.vy, p->z = a.vz;
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 59;
    Setup(1);
    Shape(0, 100);
    const SVector at = At(p->x, p->y, p->z);
    // Half a sine over 60 frames: intensity 0 at the start, 128 at age 30 and back to 0 as the
    // glow ends.
    const int b = rsin(age * 2048 / 60) / 32;
    Sprite(at, nullptr, 10240, 10240, 4, Clut(0, 2), 3, b, nullptr);
    const int v = Variant();
    // Variant 11 goes without the ring, and variant 10 passes a different last argument. The two
    // alternating sizes make the ring's edge shimmer.
    if (v != 11) {
        const SVector turn = Screen(age * 8);
        const int s = age & 1 ? 4156 : 4096;
        FieldFx_DrawRingBand(&at, 400, 500, 20, &turn, s, s, nullptr, kFanGlowTint, b,
                             v == 10 ? 1 : 3);
    }
    return 0;
}

// --- records ---

namespace
{

using C = FieldFxTaskCommand;
const C kScript85[] = {{1, 6, 0},  {2, 0, 0}, {4, 8, 0}, {2, 1, 0},
                       {4, 11, 0}, {2, 1, 0}, {0, 0, 0}};
const C kScript86[] = {{1, 6, 1}, {2, 0, 0}, {4, 5, 0}, {2, 1, 0}, {4, 10, 0}, {0, 0, 0}};
const C kScript87[] = {{1, 6, 2}, {2, 0, 0}, {4, 5, 0}, {2, 1, 0}, {4, 10, 0}, {0, 0, 0}};
const C kScript88[] = {{1, 6, 3}, {2, 0, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript89[] = {{1, 6, 4}, {2, 0, 0}, {4, 8, 0}, {2, 1, 0}, {0, 0, 0}};
const C kScript90[] = {{1, 6, 5},  {2, 0, 0}, {4, 5, 0}, {2, 2, 0},
                       {4, 10, 0}, {2, 1, 0}, {0, 0, 0}};
const C kScript91[] = {{1, 6, 6}, {2, 1, 0}, {4, 5, 0}, {2, 2, 0},
                       {4, 2, 0}, {2, 0, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript92[] = {{1, 6, 7}, {2, 0, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript93[] = {{1, 6, 8}, {2, 0, 0}, {4, 5, 0}, {2, 1, 0}, {4, 5, 0}, {0, 0, 0}};

} // namespace

// The numbers in the second list are the bytes of state for each callback, in the same order. The
// falling emitter needs 4 for its heading, so a change to a state type has to be carried into each
// record that names its callback.
const FieldFxTaskProgram g_FieldFxTaskProgramCmd85 = {
    {FieldFx_FallingSpriteEmitter, FieldFx_RotatingEffect}, {4, 4}, nullptr, kScript85};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd86 = {
    {FieldFx_FallingSpriteEmitter, FieldFx_PulsingStarFan}, {4, 4}, nullptr, kScript86};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd87 = {
    {FieldFx_FallingSpriteEmitter, FieldFx_PulsingStarFan}, {4, 4}, nullptr, kScript87};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd88 = {
    {FieldFx_ScatterBurstEmitter}, {12}, nullptr, kScript88};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd89 = {
    {FieldFx_CosineSparkEmitter, FieldFx_RisingSpriteEmitter}, {16, 12}, nullptr, kScript89};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd90 = {
    {FieldFx_ScatterBurstEmitter, FieldFx_RisingSpriteEmitter, FieldFx_CosineSparkEmitter},
    {12, 12, 16},
    nullptr,
    kScript90};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd91 = {
    {FieldFx_SpiralEmitter, FieldFx_RingPulse, FieldFx_BouncingSpinEmitter},
    {12, 20, 4},
    nullptr,
    kScript91};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd92 = {{FieldFx_FanSweep}, {16}, nullptr, kScript92};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd93 = {
    {FieldFx_FanSweep, FieldFx_FanSweepGlow}, {16, 12}, nullptr, kScript93};
