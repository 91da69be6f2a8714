// Room 350's rush program (type 160): the program drives the owner itself,
// lifting it off the floor and charging it through the player's position
// again and again, with flares and glowing clouds at two joints and a hit
// test over the band the owner sweeps each frame.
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
#include "game/sound/orvo_queue.h"

#include <initializer_list>

using namespace attackfx;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// Moves the owner through repeated charges while two emitters add the effects. On each update the
// controller lets Steer pick mode and speed, builds the charge matrix from the resulting yaw,
// moves the owner along it and sets the height in Hop. The flare emitter also carries the damage:
// it calls BandTest, so the player can be hit only while that emitter runs. They share
// g_RoomM350RushData, whose band and hit flag the controller has to clear before the first
// BandTest.
const uint8_t kFlareColors[4][3] = {
    {240, 240, 240}, {240, 80, 240}, {240, 240, 240}, {80, 80, 240}};

enum { kRushMode = 9, kRushSound = 1483 };
enum { kApproach = 0, kCharge = 1, kLanding = 2 };

RoomM350RushData &Data(void)
{
    return g_RoomM350RushData;
}

struct Controller {
    int32_t sound;
    int16_t speed, target, hop, mode;
};
// The program table reserves these 12 bytes for slot 7.
static_assert(sizeof(Controller) == 12);
struct Cloud {
    const FieldActor *actor;
    int16_t joint;
    int16_t x, y, z;
    int16_t size, size2, intensity1, intensity2;
};
struct Flare {
    int16_t a, b, intensity;
};

bool RushMode(void)
{
    const FieldActor *o = Owner();
    return o && o->action == kRushMode;
}

// Builds a plain rotation about y. Column 2 is the direction of travel, used both to move the
// owner and to place the flares.
void SetChargeMatrix(int yaw)
{
    Matrix &m = Data().charge;
    const int c = rcos(yaw), s = rsin(yaw);
    m = Matrix{};
    m.m[0][0] = int16_t(c), m.m[0][2] = int16_t(s);
    m.m[1][1] = 4096;
    m.m[2][0] = int16_t(-s), m.m[2][2] = int16_t(c);
}

// Chooses the target speed: approach until facing the player, charge until
// past them.
void Steer(Controller *c, FieldActor *o, int bearing)
{
    RoomM350RushData &d = Data();
    switch (c->mode) {
    case kApproach:
        // Above 1280 the owner can't turn, so after a charge at 1536 it runs straight on for eight
        // drops of 32.
        if (c->speed <= 1280) Turn(o, bearing, 80);
        // The yaw may lie from 64 below to 192 above the bearing, and the speed must have come
        // down to the target. Clearing hit arms BandTest for the new charge.
        if (c->speed <= c->target && ((o->rotation.vy - bearing + 64) & 0xFFF) <= 256) {
            c->mode = kCharge;
            c->target = 1536;
            d.hit = 0;
        }
        break;
    case kCharge:
        // Holds when the player is within an eighth of a turn of straight behind: a difference of
        // 2048 gives 4608, whose bits under 0xC00 are clear, while 0 gives 2560 and fails.
        if (c->speed <= c->target && ((bearing - o->rotation.vy + 2560) & 0xC00) == 0) {
            c->mode = kApproach;
            c->target = 512;
        }
        break;
    default:
        c->target = 0;
        break;
    }
    // Gains 128 but loses only 32 per update, so falling from 1536 to 512 takes 32 updates. The
    // targets are multiples of 128 and are met exactly; other values could be overshot back and
    // forth.
    if (c->speed < c->target)
        c->speed = int16_t(c->speed + 128);
    else if (c->speed > c->target)
        c->speed = int16_t(c->speed - 32);
}

// Rises 333 above the floor at once and sinks to 128 below it over 16
// frames; once the animation reaches frame 31 it lands back on the floor.
void Hop(Controller *c, FieldActor *o, int f)
{
    if (c->hop < 16) {
        ++c->hop;
        o->position.vy = (g_RoomFloorY + 128 - (4096 - rsin((c->hop & 63) << 6)) / 8) * 65536;
        return;
    }
    // The controller rewinds past frame 29 while repeats remain, so landing normally belongs to
    // the last pass. Climbing back from 128 below the floor takes eight updates.
    if (f < 31) return;
    c->mode = kLanding;
    if (o->position.vy > g_RoomFloorY * 65536)
        o->position.vy -= 16 * 65536;
    else
        o->position.vy = g_RoomFloorY * 65536;
}

int CloudCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Cloud *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 7) return 1;
        p->intensity2 = int16_t(128 - 16 * age);
        p->intensity1 = int16_t(rcos(((age * 3) & 63) << 6) >> 5);
        // The second sprite spreads to almost three times size while it fades; a size of 8176
        // reaches about 24,000 at age 7, still within int16_t. The first turns negative at age 6
        // and is then no longer drawn.
        p->size2 = int16_t(p->size * rsin((age & 31) << 7) * 3 / 4096);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector j = Joint(p->actor, p->joint);
    const SVector at = stockfx::At(j.vx + p->x, j.vy + p->y, j.vz + p->z);
    if (p->intensity1 > 0)
        stockfx::Sprite(at, nullptr, p->size, p->size, Step() * 2 + 216, Clut(32, 0), 1,
                        p->intensity1, g_RoomM350GlowSpriteColor);
    stockfx::Sprite(at, nullptr, p->size2, p->size2, Step() * 2 + 216, Clut(32, 0), 1,
                    p->intensity2, g_RoomM350GlowSpriteColor);
    return 0;
}

int FlareCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Flare *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 7) return 1;
        p->intensity = int16_t(rsin((age & 15) << 8) >> 5);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const RoomM350RushData &d = Data();
    const Matrix &m = d.charge;
    const FieldActor *o = Owner();
    // The matrix has no tilt, so a shifts the flare only in height and b only along the charge.
    const SVector at = stockfx::At(d.flare[0] + ((m.m[0][1] * p->a + m.m[0][2] * p->b) >> 12),
                                   d.flare[1] + ((m.m[1][1] * p->a + m.m[1][2] * p->b) >> 12),
                                   d.flare[2] + ((m.m[2][1] * p->a + m.m[2][2] * p->b) >> 12));
    const SVector turn = stockfx::World(age * 384, o ? o->rotation.vy : 0, 0);
    stockfx::Sprite(at, &turn, 8704, 4096, Step() * (age & 7) + 64, Clut(0, 0), 1, p->intensity,
                    kFlareColors[age & 3]);
    return 0;
}

// The band the owner sweeps this frame: the quad between the previous and
// the current ends of its lateral bar. One hit per charge.
void BandTest(void)
{
    RoomM350RushData &d = Data();
    const FieldActor *o = Owner();
    if (d.hit || !o || o->action != kRushMode) return;
    // The old ends must be saved before the new ones are written. The first call after a reset has
    // no valid old ends and just records a band.
    d.prev_a = d.a, d.prev_b = d.b;
    const SVector side = {256, 0, 0, 0};
    SVector w;
    ApplyMatrixSV(&o->render.matrix, &side, &w);
    const SVector at = WorldPosition(o);
    d.a = {int16_t(at.vx + w.vx), int16_t(at.vz + w.vz), 1};
    d.b = {int16_t(at.vx - w.vx), int16_t(at.vz - w.vz), 0};
    if (!d.prev_a.valid || !PlayerActing()) return;
    // Corners run round the outline; another order could cross the edges. Heights are 0 because
    // only x and z are tested.
    const SVector quad[4] = {{d.prev_a.x, 0, d.prev_a.z, 0},
                             {d.a.x, 0, d.a.z, 0},
                             {d.b.x, 0, d.b.z, 0},
                             {d.prev_b.x, 0, d.prev_b.z, 0}};
    const SVector p = WorldPosition(g_PlayerEntity);
    if (InsideQuad(p.vx, p.vz, quad)) {
        d.hit = 1;
        RoomFx_StrikePlayer(Owner());
    }
}

} // namespace

int RoomM350_RushController(int phase, void *state, void *)
{
    auto *c = static_cast<Controller *>(state);
    FieldActor *o = Owner();
    RoomM350RushData &d = Data();
    if (phase == FIELDFX_INIT) {
        c->speed = c->target = c->hop = c->mode = 0;
        d.done = d.hit = 0;
        d.a.valid = 0;
        c->sound = Sound(kRushSound, Joint(o, 0));
        return 0;
    }
    if (phase != FIELDFX_UPDATE || !RushMode()) return 0;
    roomtask::Acknowledge(o);
    const int f = Frame(o);
    // repeats counts rewinds, so a start value of 2 gives three passes.
    if (d.repeats < 1 && f >= o->last_frame - 1) {
        FinishStatus(o);
        d.done = 1;
        if (c->sound != -1) Orvo_Cmd_21(uint32_t(c->sound), 0);
        return 1;
    }
    if (d.repeats >= 1 && f > 29) {
        RepeatFrom(o, 5);
        --d.repeats;
    }
    const int bearing = Bearing(o) & 0xFFF;
    d.bearing = int16_t(bearing);
    Steer(c, o, bearing);
    // Must follow Steer to use this update's yaw. The half turn makes column 2 point the way the
    // owner faces.
    SetChargeMatrix(o->rotation.vy + 2048);
    const Matrix &m = d.charge;
    // Positions have 16 fraction bits, so speed counts sixteenths of a unit: 1536 moves the owner
    // 96 units per update.
    o->position.vx += ((m.m[0][2] * c->speed) >> 12) * 4096;
    o->position.vz += ((m.m[2][2] * c->speed) >> 12) * 4096;
    Hop(c, o, f);
    return 0;
}

int RoomM350_RushCloudEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(16, sizeof(Cloud), CloudCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16, 16);
        return 0;
    }
    if (Data().done) return 2;
    for (int joint : {15, 11}) {
        auto *p = static_cast<Cloud *>(stockfx::Acquire());
        if (!p) break;
        SVector off = RandomOffset(R16() % 128);
        off.vy = int16_t(2 * off.vy + 128);
        *p = {Owner(), int16_t(joint), off.vx, off.vy, off.vz, int16_t(R8() * 16 + 4096), 0, 0, 0};
    }
    return 0;
}

int RoomM350_RushFlareEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) return stockfx::Pool(4, sizeof(Flare), FlareCallback);
    if (phase == FIELDFX_DRAW) {
        const FieldActor *o = Owner();
        const SVector a = Joint(o, 11), b = Joint(o, 15);
        // Refreshed in the draw phase, since FlareCallback reads this midpoint when it draws.
        int16_t *c = Data().flare;
        c[0] = int16_t((a.vx + b.vx) >> 1), c[1] = int16_t((a.vy + b.vy) >> 1);
        c[2] = int16_t((a.vz + b.vz) >> 1);
        SetUp(S32);
        return 0;
    }
    if (Frame(Owner()) > 30) return 2;
    if (!(age & 1)) {
        if (auto *p = static_cast<Flare *>(stockfx::Acquire())) {
            // One random number sets both offsets, and b stays within 64 to 127: r = 200 gives 50,
            // then 114.
            const int r = R8();
            *p = {int16_t(r), int16_t(((r >> 2) & 63) | 64), 0};
        }
    }
    BandTest();
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// Slot 0, the flare emitter, comes last, so hit tests begin later than the controller's movement.
const C kRushScript[] = {{2, 7, 0}, {2, 2, 0}, {4, 24, 0}, {2, 0, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM350RushEffects = {{RoomM350_RushFlareEmitter, nullptr,
                                                   RoomM350_RushCloudEmitter, nullptr, nullptr,
                                                   nullptr, nullptr, RoomM350_RushController},
                                                  {0, 0, 0, 0, 0, 0, 0, 12},
                                                  RoomM350_RushConfigure,
                                                  kRushScript};
