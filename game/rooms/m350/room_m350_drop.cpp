// Room 350's drop program (type 159): on animation events the owner fires
// glowing drops at the player from one joint, with a gathering burst,
// flares, trails, splashes on the floor and hit flashes; each shot pushes
// the owner back a little.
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

#include <cstdlib>
#include <cstring>

using namespace attackfx;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// In order: the drop's sprite, then the two colours of the fan that marks the floor below it.
const uint8_t kDropColors[3][3] = {{128, 128, 240}, {40, 40, 80}, {0, 0, 0}};
const uint8_t kFlareColors[2][3] = {{64, 64, 128}, {0, 0, 0}};
const uint8_t kSplashColor[3] = {32, 32, 64};
const uint8_t kHitColor[3] = {16, 64, 240};
const uint8_t kTrailColor[3] = {64, 64, 128};
const uint8_t kBurstColor[3] = {128, 128, 240};

// {animation frame, flag offset, value}: a flare and a drop on frames 5,
// 16 and 27, four burst pairs on frames 7 and 18. After the last entry the
// table goes on at entry 2.
struct Event {
    // offset is an index into the events of the shared data, and value is what gets stored there.
    uint8_t frame, offset, value;
};
const Event kEvents[8] = {{5, M350_FLARE, 1},  {5, M350_FIRE, 1},  {7, M350_BURSTS, 4},
                          {16, M350_FLARE, 1}, {16, M350_FIRE, 1}, {18, M350_BURSTS, 4},
                          {27, M350_FLARE, 1}, {27, M350_FIRE, 1}};

// kChargeMode is compared with the owner's action. kCooldown is counted in controller updates and
// starts with each strike.
enum { kChargeMode = 6, kMuzzleJoint = 7, kShotSound = 1546, kCooldown = 30 };

// The block through which the tasks here talk. The controller raises event flags and each emitter
// clears its own once it has served it; flying drops post trail points, splashes and hit flashes
// for the other emitters; done tells the emitters to stop.
RoomM350DropData &Data(void)
{
    return g_RoomEffectTrailPositions;
}

// vx, vy and vz are the step per update. landed is set when the drop strikes the player in the
// air, not when it meets the floor, and makes the next update end the record.
struct Drop {
    int16_t vx, vy, vz;
    int16_t x, y, z;
    uint8_t landed;
};
// A fixed world position for splashes and trails, but an offset from the muzzle joint for bursts.
struct Point {
    int16_t x, y, z;
};
// Handed as raw data to RoomM350_RiseFlash, so the order and types of the fields must stay as that
// function expects; rise starts at 0.
struct Rise {
    int16_t x, y, z, rise;
};

// Read again at each call, which keeps flares and bursts on the joint while the owner moves.
SVector Muzzle(void)
{
    return Joint(Owner(), kMuzzleJoint);
}

// The player stands within `r` of (x, z): each axis within r and the
// ground distance below r + 1.
bool PlayerNear(int x, int z, int r)
{
    if (!g_PlayerEntity || !PlayerActing()) return false;
    const SVector p = WorldPosition(g_PlayerEntity);
    const int dx = p.vx - x, dz = p.vz - z;
    // The test per axis comes first and keeps the squares small, at most 80000 for r = 200. The
    // second test cuts the corners off: dx = dz = 60 passes the box for r = 80, but the root is 84
    // and fails.
    if (std::abs(dx) > r || std::abs(dz) > r) return false;
    return FieldFx_IntSqrt(dx * dx + dz * dz) < r + 1;
}

// Does not look at the cooldown itself; callers must find it at 0 first. Setting it here keeps
// several drops from striking the player in quick succession.
void Strike(void)
{
    RoomFx_StrikePlayer(Owner());
    Data().cooldown = kCooldown;
}

// There is room for one request. A second one before the hit emitter runs replaces the position of
// the first.
void AskHitFlash(int x, int y, int z)
{
    RoomM350DropData &d = Data();
    d.events[M350_HIT_FLASH] = 1;
    d.hit_flash[0] = int16_t(x), d.hit_flash[1] = int16_t(y), d.hit_flash[2] = int16_t(z);
}

int FlareCallback(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 3;
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = Muzzle();
    // Shrinks along a cosine: age 1 gives size 4096 and intensity 128, age 3 about 2896 and 90.
    // The flare keeps no data of its own, hence the pool's record size of 0.
    const int a = rcos(((age - 1) * 256) & 0xFFF);
    FieldFx_DrawStarFan(&at, 512, 512, 16, nullptr, a, a, kFlareColors[0], kFlareColors[1], a >> 5,
                        1);
    return 0;
}

int SplashCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Point *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    const SVector turn = stockfx::World(1024, 0, age * 4096 / 20);
    // A quarter wave over the splash's life: size follows the sine and intensity the cosine, so it
    // spreads as it fades. Age 1 gives size 0 at intensity 128, age 9 about 2896 at 90.
    const int a = ((age - 1) * 64) & 0xFFF;
    FieldFx_DrawStarFan(&at, 384, 384, 10, &turn, rsin(a), rsin(a), g_RoomM350BlackColor,
                        kSplashColor, rcos(a) >> 5, 1);
    return 0;
}

int HitCallback(int phase, void *data, void *)
{
    return RoomM350_RiseFlash(phase, data, 6144, 2, kHitColor);
}

int TrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Point *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 4;
    // Age 1 is not drawn, so the puff first shows after the drop has moved on. It then dims 128,
    // 96, 64 at ages 2, 3 and 4.
    if (phase != FIELDFX_DRAW || age < 2) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, 4096, 4096, 220, Clut(48, 0), 1,
                    192 - 32 * age, kTrailColor);
    return 0;
}

int BurstCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Point *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    const SVector j = Muzzle();
    // Scale of the offset, with 4096 as one. It falls from 8192, twice the stored offset, at age 1
    // to about 2400 at age 5 and near 0 at age 8, so the points close in on the joint.
    const int k = 8192 - 2 * rsin(((age - 1) * 128) & 0xF80);
    const SVector at =
        stockfx::At(j.vx + p->x * k / 4096, j.vy + p->y * k / 4096, j.vz + p->z * k / 4096);
    stockfx::Sprite(at, nullptr, 5120, 5120, Step() * 2 + 216, Clut(32, 0), 1, P128(age),
                    kBurstColor);
    return 0;
}

// Raises the events whose frame the animation reached this update. One
// pass of the table at most: a jump over many frames would otherwise come
// round to the repeating entries again and again.
void RaiseEvents(uint16_t *index, int f, int p)
{
    RoomM350DropData &d = Data();
    for (int n = 0; n < 8; ++n) {
        // Only the next entry in turn is looked at, so the table must stay sorted by frame. Going
        // from frame 4 to 5 raises entries 0 and 1, then stops at entry 2, which waits for frame
        // 7.
        const Event &e = kEvents[*index & 7];
        if (!(f >= e.frame && p < e.frame)) break;
        // Stores rather than adds: a request that is still unserved is replaced, not counted
        // twice.
        d.events[e.offset] = e.value;
        *index = uint16_t(*index + 1 == 8 ? 2 : *index + 1);
    }
}

// One recoil step: the owner slides back along its facing, 16, 15, 14,
// 13, 11, 8, 6 and 3 units over the eight frames after a shot.
void Recoil(FieldActor *o)
{
    RoomM350DropData &d = Data();
    if (d.push <= 0 || !o) return;
    // Local +z is backwards here, as the drops leave with half a turn added to the owner's yaw.
    // For push = 8 the angle is 0 and the step 4096 / 256 = 16.
    const SVector back = {0, 0, int16_t(rcos(((8 - d.push) & 31) << 7) / 256), 0};
    SVector v;
    ApplyMatrixSV(&o->render.matrix, &back, &v);
    // Positions carry 16 fraction bits, hence the factor 65536. The height is left alone.
    o->position.vx += v.vx * 65536;
    o->position.vz += v.vz * 65536;
    --d.push;
}

} // namespace

// Drives the shots: it follows the owner's animation, raises the events the emitters wait for,
// turns and pushes the owner, and raises done at the end. Its state is the index of the next table
// entry.
int RoomM350_DropController(int phase, void *state, void *)
{
    auto *index = static_cast<uint16_t *>(state);
    FieldActor *o = Owner();
    RoomM350DropData &d = Data();
    if (phase == FIELDFX_INIT) {
        std::memset(d.events, 0, sizeof d.events);
        d.done = 0;
        // repeats is not touched here, so it must hold its value before the controller starts.
        d.trail_count = d.push = d.cooldown = 0;
        *index = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    roomtask::Acknowledge(o);
    // Counted down ahead of the owner test, so the cooldown runs out even without an owner.
    if (d.cooldown > 0) --d.cooldown;
    if (!o) return 0;
    const int f = Frame(o), prev = o->previous_frame;
    if (o->action == kChargeMode) {
        // True only on the update that reaches frame 6: the previous frame has 16 fraction bits,
        // and 0x5FFFF is the last value below 6. Charging asks for five burst pairs and skips the
        // shots, turns and recoil.
        if (f >= 6 && prev <= 0x5FFFF) d.events[M350_BURSTS] = 5;
        return 0;
    }
    // Frame last_frame - 1 ends the program only when no repeats are left; done then makes each
    // emitter return 2 on its next update.
    if (d.repeats < 1 && f >= o->last_frame - 1) {
        FinishStatus(o);
        d.done = 1;
        return 1;
    }
    if (d.repeats >= 1 && f > 30) {
        // Going back to 6 skips the two entries for frame 5, which is why the event table wraps to
        // entry 2.
        RepeatFrom(o, 6);
        --d.repeats;
    } else {
        // The owner turns to the player only between shots, on frames 7 .. 14 and 19 .. 26. The
        // last argument of Turn eases in and out: 0 at frame 7, 64 at frame 11, 24 at frame 14.
        const int k = f >= 7 && f <= 14 ? 15 : f >= 19 && f <= 26 ? 27 : 0;
        if (k) Turn(o, Bearing(o), rsin(((k - f) & 15) << 8) >> 6);
    }
    RaiseEvents(index, f, prev / 65536);
    Recoil(o);
    return 0;
}

int RoomM350_DropCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Drop *>(data);
    RoomM350DropData &d = Data();
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        const SVector at = stockfx::At(p->x, p->y, p->z);
        stockfx::Sprite(at, nullptr, 2560, 2560, 140, GetClut(0, g_FieldFxPaletteTable[3] + 4), 1,
                        128, kDropColors[0]);
        const SVector ground = stockfx::At(p->x, g_RoomFloorY, p->z);
        FieldFx_DrawStarFan(&ground, 96, 96, 6, &g_RoomM350StarFanTilt, 4096, 4096, kDropColors[1],
                            kDropColors[2], 128, 1);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // The strike was made on an earlier update; ending here leaves the record alive between the
    // two.
    if (p->landed) return 1;
    p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
    // y grows downwards, so this is a drop still above the floor or just on it.
    if (p->y <= g_RoomFloorY) {
        // In the air a drop can strike only within the last 512 units above the floor and 80 units
        // around the player. While the cooldown runs it flies on and leaves its trail.
        if (d.cooldown == 0 && p->y >= g_RoomFloorY - 512 && PlayerNear(p->x, p->z, 80)) {
            Strike();
            AskHitFlash(p->x, p->y, p->z);
            p->landed = 1;
        } else if (d.trail_count <= 3) {
            d.trail[d.trail_count++] = stockfx::At(p->x, p->y, p->z);
        }
        return 0;
    }
    // The splash and flash appear whether or not the player is hit. A drop covers about 128 units
    // an update and may end that far below the floor, so the flash is raised by 160 to show above
    // it.
    d.events[M350_SPLASH] = 1;
    d.splash[0] = p->x, d.splash[1] = p->z;
    AskHitFlash(p->x, p->y - 160, p->z);
    // The splash reaches 200 units, wider than the 80 of a direct hit.
    if (d.cooldown == 0 && PlayerNear(p->x, p->z, 200)) Strike();
    return 1;
}

int RoomM350_DropEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(4, sizeof(Drop), RoomM350_DropCallback);
    if (phase != FIELDFX_UPDATE) return 0;
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    if (!d.events[M350_FIRE]) return 0;
    auto *p = static_cast<Drop *>(stockfx::Acquire());
    if (!p) return 0; // the request waits for a free record
    const FieldActor *o = Owner();
    // Differences run from player to muzzle. A muzzle above the player has the smaller y, which
    // makes the pitch below negative.
    const SVector j = Muzzle(), pl = WorldPosition(g_PlayerEntity);
    const int dx = j.vx - pl.vx, dz = j.vz - pl.vz;
    // Spread of -64 .. 63 on the pitch, where 4096 is a full turn.
    const int s = int8_t(R8()) / 2;
    int pitch = (ratan2(j.vy - pl.vy, FieldFx_IntSqrt(dx * dx + dz * dz)) + s) & 0xFFF;
    // After the mask, 3329 .. 4095 stand for -767 .. -1, the downward shots. What lies below, the
    // upward angles included, becomes 3328, that is -768 or 67.5 degrees down. With 200 units of
    // height and 200 of distance the pitch is -512, kept as 3584.
    if (pitch < 3329) pitch = 3328;
    // Only the pitch aims at the player. The heading is the owner's, turned half round and spread
    // by -128 .. 127, so the controller's turning decides where the shots go.
    const int yaw = (o ? o->rotation.vy : 0) + int8_t(R8()) + 2048;
    const SVector angles = {int16_t(pitch), int16_t(yaw), 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    // The speed: 128 units an update along the aimed direction.
    const SVector ahead = {0, 0, 128, 0};
    SVector v;
    ApplyMatrixSV(&m, &ahead, &v);
    *p = {v.vx, v.vy, v.vz, j.vx, j.vy, j.vz, 0};
    d.events[M350_FIRE] = 0;
    Sound(kShotSound, j);
    // Starts the eight recoil steps that the controller plays out.
    d.push = 8;
    return 0;
}

int RoomM350_DropFlareEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(2, 0, FlareCallback);
    if (phase != FIELDFX_UPDATE) return 0;
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    // The flag is tested first so that no record is taken without a request, and it stays up until
    // one is free.
    if (d.events[M350_FLARE] && stockfx::Acquire()) d.events[M350_FLARE] = 0;
    return 0;
}

int RoomM350_DropSplashEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(6, sizeof(Point), SplashCallback);
    if (phase != FIELDFX_UPDATE) return 0;
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    // Only x and z come from the drop. The height is the floor's, as the drop itself may have gone
    // a little below it.
    if (d.events[M350_SPLASH]) {
        if (auto *p = static_cast<Point *>(stockfx::Acquire())) {
            *p = {d.splash[0], int16_t(g_RoomFloorY), d.splash[1]};
            d.events[M350_SPLASH] = 0;
        }
    }
    return 0;
}

int RoomM350_DropHitEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(4, sizeof(Rise), HitCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B);
        return 0;
    }
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    // If the pool is full, the flag and position stay for the next update, unless a newer hit
    // replaces them.
    if (d.events[M350_HIT_FLASH]) {
        if (auto *p = static_cast<Rise *>(stockfx::Acquire())) {
            *p = {d.hit_flash[0], d.hit_flash[1], d.hit_flash[2], 0};
            d.events[M350_HIT_FLASH] = 0;
        }
    }
    return 0;
}

int RoomM350_DropTrailEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(16, sizeof(Point), TrailCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    for (int i = 0; i < d.trail_count; ++i) {
        auto *p = static_cast<Point *>(stockfx::Acquire());
        if (!p) break;
        *p = {d.trail[i].vx, d.trail[i].vy, d.trail[i].vz};
    }
    // Emptied even when records ran out: points that are left over are dropped, and the flying
    // drops get their four places back.
    d.trail_count = 0;
    return 0;
}

int RoomM350_DropBurstEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(16, sizeof(Point), BurstCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    RoomM350DropData &d = Data();
    if (d.done) return 2;
    // Each count gives two points, so a value of 5 makes ten. The count goes down to 0 even if the
    // pool is full, so missed points are not made up later.
    for (; d.events[M350_BURSTS] > 0; --d.events[M350_BURSTS])
        for (int i = 0; i < 2; ++i) {
            auto *p = static_cast<Point *>(stockfx::Acquire());
            if (!p) break;
            // Lengths from 256 up to 319; the callback starts each point at twice this offset.
            const SVector off = RandomOffset(R16() % 64 + 256);
            *p = {off.vx, off.vy, off.vz};
        }
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kDropScript[] = {{2, 7, 0}, {4, 1, 0}, {2, 5, 0}, {4, 10, 0}, {2, 0, 0},
                         {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, 0},  {0, 0, 0}};
} // namespace

// The controller is the one task here that uses its state, and its slot is the one with a 4 in the
// second list.
const FieldFxTaskProgram g_RoomM350DropEffects = {
    {RoomM350_DropFlareEmitter, RoomM350_DropEmitter, RoomM350_DropSplashEmitter,
     RoomM350_DropHitEmitter, RoomM350_DropTrailEmitter, RoomM350_DropBurstEmitter, nullptr,
     RoomM350_DropController},
    {0, 0, 0, 0, 0, 0, 0, 4},
    RoomM350_DropConfigure,
    kDropScript};
