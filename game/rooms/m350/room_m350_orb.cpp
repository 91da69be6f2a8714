// Room 350's orb program (type 156): the monster gathers sparks in its
// hands, bursts at the spawn point and throws up to three orbs that home
// on the player, leave trails and flash on impact.
#include "game/rooms/m350/room_m350.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"

#include <initializer_list>

using namespace attackfx;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// Runs a throwing attack through emitters that share g_RoomM350OrbData. The controller must start
// first: it clears the counters, keeps the spawn point on the hand actor and rewinds the owner's
// animation, so that each pass gives a new round of bursts and a new orb. Orbs don't create their
// trails and impact flashes themselves; they queue points and requests, which two other emitters
// turn into particles and then clear. Setting done ends the orb emitter at once, while the trail
// and impact emitters also wait for live_orbs to reach zero. Angles count 4096 to a turn.
const uint8_t kHandSparkColor[3] = {64, 64, 64};
const uint8_t kBurstRingColorA[3] = {192, 192, 240};
const uint8_t kBurstRingColorB[3] = {16, 16, 32};
const uint8_t kGroundFanColor[3] = {80, 80, 80};
const uint8_t kImpactColor[3] = {16, 64, 240};
// Not sizes, despite the name: TableFlashCallback multiplies an entry by Step() to pick the sprite
// image, so ages 1 and 2 use 2, ages 3 and 4 use 3, and age 7 uses 7.
const uint8_t kTableFlashSizes[4] = {2, 3, 6, 7};
// Per owner frame 7..12: joint A, actor A (1 the hand actor, 0 the owner),
// joint B, actor B; joint 0 is no flash.
const uint8_t kTableFlashEntries[6][4] = {{15, 1, 11, 1}, {14, 1, 10, 1}, {13, 1, 9, 1},
                                          {29, 0, 0, 0},  {30, 0, 0, 0},  {31, 0, 0, 0}};

enum { kThrowMode = 13, kBurstSound = 1479, kLastCounter = 47 };

RoomM350OrbData &Data(void)
{
    return g_RoomM350OrbData;
}

// False without an owner too, so callers can test it before they read the owner's frame.
bool ThrowMode(void)
{
    const FieldActor *o = Owner();
    return o && o->action == kThrowMode;
}

struct SparkRecord {
    uint8_t rgb[4];
    int16_t x, y, z, size;
};
struct BurstState {
    int16_t left, countdown;
};
struct Orb {
    int16_t x, y, z;
    int16_t pitch, yaw, roll;
    uint16_t speed;
    int16_t intensity, n, landed;
};
struct ImpactRecord {
    const Orb *orb;
    int16_t rise;
};
struct TrailRecord {
    int16_t x, y, z, yaw, phase;
};
struct FlashRecord {
    int16_t x, y, z, size;
};

int SparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<SparkRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    // Sweeps a quarter turn over the spark's life, so it swells while it fades: age 1 gives size 0
    // and brightness 128, age 5 about 71% of the size and brightness 90.
    const int a = ((age - 1) * 128) & 0xF80;
    const int c = p->size * rsin(a) / 4096;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    stockfx::Sprite(at, nullptr, c, c, Step() * 5 + 216, Clut(48, 0), 1, rcos(a) >> 5, p->rgb);
    FieldFx_DrawStarFan(&at, 96, 96, 8, nullptr, c, c, kHandSparkColor, g_RoomM350BlackColor,
                        P256(age), 1);
    return 0;
}

int BurstCallback(int phase, void *data, void *)
{
    // The record holds the address of the shared spawn point, so a burst already on screen follows
    // the hand as the controller moves it.
    const SVector *at = *static_cast<const SVector **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    const int a = ((age - 1) * 128) & 0xF80;
    const SVector roll = stockfx::Screen(age * 128);
    FieldFx_DrawStarFan(at, 320, 320, 16, &roll, rsin(a), rsin(a), kBurstRingColorA,
                        g_RoomM350BlackColor, rcos(a) >> 5, 1);
    const int s = age * 512 + 2048;
    FieldFx_DrawRingBand(at, 256, 512, 16, &roll, s, s, g_RoomM350BlackColor, kBurstRingColorB,
                         P256(age), 1);
    return 0;
}

int OrbIntensity(int n)
{
    // Up to n = 39 the light pulses every 8 counts: n = 2 gives 192, n = 6 gives 64. From n = 40
    // it fades, from 128 down to about 24 at n = 47.
    return n > 39 ? rcos((n * 128 - 1024) & 0xFFF) >> 5 : (rsin((n & 7) << 9) >> 6) + 128;
}

void AskImpact(Orb *orb)
{
    RoomM350OrbData &d = Data();
    // Until the impact emitter empties the queue, a fifth request is silently dropped.
    if (d.impact_count < 4) d.impacts[d.impact_count++] = orb;
}

int ImpactCallback(int phase, void *data, void *)
{
    auto *p = static_cast<ImpactRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        p->rise = int16_t(p->rise - 16);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const Orb &o = *p->orb;
    stockfx::Sprite(stockfx::At(o.x, o.y + p->rise, o.z), nullptr, 8192, 8192,
                    Step() * ((age - 1) >> 1), Clut(0, 2), 1, P128(age), kImpactColor);
    return 0;
}

int TrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<TrailRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW || age < 2) return 0;
    const int d = rcos(((age - 2) * 64) & 0xFC0);
    const SVector turn = stockfx::World(1024, p->yaw, 1024);
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), &turn, d, 2 * d, Step() * p->phase + 64,
                    Clut(0, 0), 1, d >> 5, g_RoomM350GlowSpriteColor);
    return 0;
}

int TableFlashCallback(int phase, void *data, void *)
{
    auto *p = static_cast<FlashRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, p->size, p->size,
                    Step() * kTableFlashSizes[((age - 1) / 2) & 3] + 128, Clut(0, 4), 1, P128(age),
                    g_RoomM350GlowSpriteColor);
    return 0;
}

// Emitters that end on done wait for the last orb when `orbs` is set.
bool Finished(bool orbs)
{
    return Data().done && (!orbs || Data().live_orbs == 0);
}

} // namespace

int RoomM350_OrbController(int phase, void *, void *)
{
    FieldActor *o = Owner();
    RoomM350OrbData &d = Data();
    if (phase == FIELDFX_INIT) {
        AttackMark(o);
        d.repeats = 2;
        d.impact_count = d.trail_count = d.live_orbs = 0;
        // A done left from an earlier run would end the emitters on their first update. The two
        // repeats set above make three passes, one for each record in the orb pool.
        d.done = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    roomtask::Acknowledge(o);
    if (d.hand_actor) d.spawn = JointPoint(d.hand_actor, 17, 0, -144, 128);
    if (!ThrowMode()) return 0;
    const int f = Frame(o);
    // While repeats remain, frames below 19 only wait, frames 19 to 24 turn the owner, and the
    // first frame past 24 jumps back to 6. The last pass doesn't turn; it just waits for the
    // animation's end.
    if (d.repeats > 0) {
        if (f > 24) {
            RepeatFrom(o, 6);
            --d.repeats;
        } else if (f < 19) {
            return 0;
        }
        // The step swells and dies away within the window: frame 19 gives angle 0 and no turn,
        // frame 22 about 128, frame 25 nearly 0 again.
        Turn(o, Bearing(o), rsin((f * 341 + 1713) & 0xFFF) / 32);
    }
    if (d.repeats == 0 && f >= o->last_frame - 1) {
        FinishStatus(o);
        d.done = 1;
        return 1;
    }
    return 0;
}

int RoomM350_OrbHandSparkEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) return stockfx::Pool(64, sizeof(SparkRecord), SparkCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    if (age > 40) return 2;
    for (int joint : {15, 11}) {
        auto *p = static_cast<SparkRecord *>(stockfx::Acquire());
        if (!p) break;
        const SVector j = Joint(Data().hand_actor, joint);
        const SVector off = RandomOffset(R16() % 192 + 128);
        p->x = int16_t(j.vx + off.vx), p->y = int16_t(j.vy + off.vy), p->z = int16_t(j.vz + off.vz);
        // Half a turn over 40 updates: sparks start at 4096, reach 8192 at age 20 and return to
        // 4096 at age 40.
        p->size = int16_t(rsin((age * 2048 / 40) & 0xFFF) + 4096);
        for (int c = 0; c < 3; ++c)
            p->rgb[c] = uint8_t(R8() >> 1);
        p->rgb[3] = 0;
    }
    return 0;
}

int RoomM350_OrbBurstEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<BurstState *>(state);
    if (phase == FIELDFX_INIT) {
        s->left = 0;
        return stockfx::Pool(4, sizeof(const SVector *), BurstCallback);
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // When no record is free, left and countdown stay as they are, so the next update tries the
    // same burst again.
    const auto spawn = [s] {
        auto *p = static_cast<const SVector **>(stockfx::Acquire());
        if (!p) return;
        *p = &Data().spawn;
        s->countdown = 1;
        --s->left;
        Sound(kBurstSound, Data().spawn);
    };
    const FieldActor *o = Owner();
    if (ThrowMode() && Frame(o) > 25) return 2;
    // Gives four bursts, one every second update: the first fires here and sets countdown to 1,
    // the next update only lowers it to 0, and the one after fires again.
    if (ThrowMode() && Crossing(o, 8)) {
        s->left = 4;
        s->countdown = -1;
        spawn();
    } else if (s->left != 0) {
        if (s->countdown-- <= 0) spawn();
    }
    return 0;
}

int RoomM350_OrbCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Orb *>(data);
    const int age = stockfx::Age();
    RoomM350OrbData &d = Data();
    if (phase == FIELDFX_DRAW) {
        if (p->n > kLastCounter) return 0;
        const SVector at = stockfx::At(p->x, p->y, p->z);
        stockfx::Sprite(at, nullptr, 4096, 4096, 108, Clut(32, 0), 1, p->intensity, nullptr);
        const SVector ground = stockfx::At(p->x, g_RoomFloorY, p->z);
        FieldFx_DrawStarFan(&ground, 192, 192, 8, &g_RoomM350StarFanTilt, 4096, 4096,
                            kGroundFanColor, g_RoomM350BlackColor, p->intensity, 1);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // Age alone frees the record. An orb that hit early therefore still counts in live_orbs, and
    // keeps the trail and impact emitters running, until its age reaches 48.
    if (age > kLastCounter) {
        --d.live_orbs;
        return 1;
    }
    if (p->n > kLastCounter) return 0;
    if (!p->landed) {
        // Pitch falls from 512 by 64 per update, so the orb keeps its yaw for eight updates while
        // levelling out and homes from the ninth.
        if (p->pitch < 1) {
            const FieldActor *o = Owner();
            p->yaw = int16_t(FieldFx_TurnToward(p->yaw, Bearing(o), rsin((age & 255) << 4) / 4));
            // Flipping bit 11 adds half a turn, which makes the sine negative and the subtraction
            // an addition. With the 80, this pushes the yaw aside by 80 to 91 per update and bends
            // the path.
            p->yaw = int16_t(p->yaw - 160 * rsin((age & 0xFFF) ^ 0x800) / 4096 + 80);
        } else {
            p->pitch = int16_t(p->pitch - 64);
        }
        const SVector angles = {p->pitch, p->yaw, p->roll, 0};
        Matrix m;
        RotMatrixYXZ(&angles, &m);
        // Forward is negative z, the same way the owner faces at yaw 0.
        const SVector ahead = {0, 0, int16_t(-p->speed), 0};
        SVector v;
        ApplyMatrixSV(&m, &ahead, &v);
        p->x = int16_t(p->x + v.vx), p->y = int16_t(p->y + v.vy), p->z = int16_t(p->z + v.vz);
    }
    p->intensity = int16_t(OrbIntensity(p->n));
    if (!p->landed && PlayerActing()) {
        const SVector pl = WorldPosition(g_PlayerEntity);
        const int dx = pl.vx - p->x, dz = pl.vz - p->z;
        if (FieldFx_IntSqrt(dx * dx + dz * dz) <= 127) {
            p->landed = 1;
            RoomFx_StrikePlayer(Owner());
            p->speed = 0;
            // Starts the fade in OrbIntensity at once. An orb already fading keeps its count, or
            // it would flare up again.
            if (p->n <= 39) p->n = 40;
            AskImpact(p);
        }
    }
    // An orb that hits nothing still asks for flashes at n = 36, 40 and 44.
    if (p->n > 35 && (p->n & 3) == 0) AskImpact(p);
    if (d.trail_count < 8) {
        SVector &t = d.trail[d.trail_count++];
        t = stockfx::At(p->x, p->y, p->z);
    }
    ++p->n;
    return 0;
}

int RoomM350_OrbEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(3, sizeof(Orb), RoomM350_OrbCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32, 64);
        return 0;
    }
    RoomM350OrbData &d = Data();
    if (d.done) return 2;
    FieldActor *o = Owner();
    if (ThrowMode() && Crossing(o, 15)) {
        // Each orb still alive slows the next by 20: with the earlier ones in flight, the three
        // leave at 100, 80 and 60. This needs live_orbs to be raised after the speed is computed.
        // If the pool is full, the pass throws no orb.
        if (auto *p = static_cast<Orb *>(stockfx::Acquire())) {
            *p = {d.spawn.vx,
                  d.spawn.vy,
                  d.spawn.vz,
                  512,
                  o->rotation.vy,
                  0,
                  uint16_t(100 - 20 * d.live_orbs),
                  0,
                  0,
                  0};
            ++d.live_orbs;
        }
    }
    return 0;
}

int RoomM350_OrbImpactEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(16, sizeof(ImpactRecord), ImpactCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        return 0;
    }
    if (Finished(true)) return 2;
    RoomM350OrbData &d = Data();
    for (int i = 0; i < d.impact_count; ++i) {
        auto *p = static_cast<ImpactRecord *>(stockfx::Acquire());
        if (!p) break;
        *p = {static_cast<const Orb *>(d.impacts[i]), 0};
    }
    // Cleared even if the pool ran out, so requests that found no record are dropped, not delayed.
    d.impact_count = 0;
    return 0;
}

int RoomM350_OrbTrailEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) return stockfx::Pool(50, sizeof(TrailRecord), TrailCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32);
        return 0;
    }
    if (Finished(true)) return 2;
    RoomM350OrbData &d = Data();
    const FieldActor *o = Owner();
    for (int i = 0; i < d.trail_count; ++i) {
        auto *p = static_cast<TrailRecord *>(stockfx::Acquire());
        if (!p) break;
        // The sprite keeps the owner's yaw of this moment, not the orb's, and one of eight images
        // picked by the emitter's age.
        const SVector &t = d.trail[i];
        *p = {t.vx, t.vy, t.vz, int16_t(o ? o->rotation.vy : 0), int16_t(age & 7)};
    }
    d.trail_count = 0;
    return 0;
}

int RoomM350_OrbTableFlashEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(10, sizeof(FlashRecord), TableFlashCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        return 0;
    }
    if (Finished(false)) return 2;
    const FieldActor *o = Owner();
    const int c = Frame(o);
    // The controller rewinds to frame 6, ahead of this window, so a repeated pass can flash the
    // same joints again.
    if (c < 7 || c > 12) return 0;
    const uint8_t *e = kTableFlashEntries[c - 7];
    const int size = rsin((c - 7) << 7) + 2048;
    for (int k = 0; k < 2; ++k) {
        const int joint = e[2 * k];
        if (joint == 0) continue;
        auto *p = static_cast<FlashRecord *>(stockfx::Acquire());
        if (!p) break;
        const SVector j = Joint(e[2 * k + 1] ? Data().hand_actor : o, joint);
        *p = {j.vx, j.vy, j.vz, int16_t(size)};
    }
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// In entries that begin with 2, the second number is a slot of the table below. Slot 7, the
// controller, has to lead because it resets what the others read.
const C kOrbScript[] = {{2, 7, 0}, {4, 1, 0}, {2, 0, 0}, {2, 1, 0}, {4, 23, 0},
                        {2, 2, 0}, {2, 3, 0}, {2, 4, 0}, {2, 5, 0}, {0, 0, 0}};
} // namespace

// The second list holds the state bytes for each slot; the 4 is the size of BurstState and must
// follow any change to it.
const FieldFxTaskProgram g_RoomM350OrbEffects = {
    {RoomM350_OrbHandSparkEmitter, RoomM350_OrbBurstEmitter, RoomM350_OrbEmitter,
     RoomM350_OrbImpactEmitter, RoomM350_OrbTrailEmitter, RoomM350_OrbTableFlashEmitter, nullptr,
     RoomM350_OrbController},
    {0, 4, 0, 0, 0, 0, 0, 0},
    RoomM350_OrbConfigure,
    kOrbScript};
