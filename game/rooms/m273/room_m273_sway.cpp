// Room 273's sway program (type 186): during the swaying attack two shards
// are thrown from points in front of joints 25 and 36; they fly straight,
// hurt the player on contact, or burst and ring where they land.
#include "game/rooms/m273/room_m273_programs.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"

#include <algorithm>

using attackfx::Crossing;
using attackfx::Frame;
using m273fx::Cos;
using m273fx::Sin;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// The controller refreshes this every update. The shard and ring callbacks share its cooldown, and
// shards post landings here for the ring and burst emitters to collect.
RoomM273SwayStorage g_RoomM273SwayStorage;
// Latched by the pointer emitter once the swaying frame passes 24; from then on that emitter only
// asks to end. The controller's init does not clear it.
uint8_t g_RoomM273SwayPointerSpawned;
FieldFxModel *g_RoomM273SwayRingModel;

namespace
{

const m273fx::Look kLook1 = {32, 3, 1, 11, 0, 32, 32, 32};
const m273fx::Look kLook2 = {64, 3, 1, 11, 0, 32, 64, 64};

enum {
    kSwayMode = 15,
    kJointA = 25,
    kJointB = 36,
    kThrowSound = 1490,
    kLandSound = 1532,
    kShardReach = 127,
    kHitCooldown = 40,
    // Requests in a landing's flags. They are separate bits because two emitters consume them
    // independently, each clearing only its own.
    kRingWanted = 1,
    kBurstWanted = 2,
    kRingModelKey = 0xC5541704u,
};

const uint8_t kShardRingColor[3] = {192, 192, 128};
const uint8_t kShardStarColor[3] = {192, 128, 64};
const uint8_t kShardInnerStarColor[3] = {128, 64, 32};
const uint8_t kShardTrailColor[3] = {128, 80, 48};
const uint8_t kGroundColor[3] = {128, 64, 32};
const uint8_t kGroundRingColor[3] = {240, 128, 64};
// Speed before aiming: 96 units per frame along local -Z, which Throw turns by the pitch and the
// owner's yaw.
const SVector kShardVelocity = {0, 0, -96, 0};

RoomM273SwayStorage &Storage(void)
{
    return g_RoomM273SwayStorage;
}

// hand picks the landing slot, cell is the animation cell chosen by the last update, and hit marks
// a shard that struck the player.
struct Shard {
    int16_t x, y, z, vx, vy, vz;
    uint8_t hand, cell;
    int16_t hit, pad[2];
};
static_assert(sizeof(Shard) == 20);

// The use of word depends on the callback: rise speed for a burst puff, already-struck flag for a
// ground ring, and left at 0 by the trail and ground marks.
struct Mark {
    int16_t x, y, z, word;
};

SVector At(const Mark *p)
{
    return stockfx::At(p->x, p->y, p->z);
}

void SetPoint(RoomM273SwayPoint &p, const SVector &v)
{
    p.x = v.vx, p.y = v.vy, p.z = v.vz;
}

SVector PointAt(const RoomM273SwayPoint &p)
{
    return stockfx::At(p.x, p.y, p.z);
}

// There is one slot per hand, so a new landing replaces whatever that hand's slot still held. The
// mask keeps the index within the two slots.
void Land(const Shard *p, int flags)
{
    Storage().landing[p->hand & 1] = {p->x, p->y, p->z, int16_t(flags)};
    attackfx::Sound(kLandSound, stockfx::At(p->x, p->y, p->z));
}

// A shard from point `p` aimed at the player's elevation, 256..640.
void Throw(const RoomM273SwayPoint &p, const FieldActor *o)
{
    auto *s = static_cast<Shard *>(stockfx::Acquire());
    if (!s) return;
    int e = 0;
    if (g_PlayerEntity) {
        const int dx = (g_PlayerEntity->position.vx >> 16) - p.x;
        const int dz = (g_PlayerEntity->position.vz >> 16) - p.z;
        // World y grows downward, so a player below the hand gives a positive elevation. The mask
        // brings the angle into 0..4095, where 4096 is a full turn.
        e = ratan2((g_PlayerEntity->position.vy >> 16) - p.y, FieldFx_IntSqrt(dx * dx + dz * dz)) &
            0xFFF;
    }
    // The aim is 48 less than the measured elevation, held to 256..640: 304 gives 256, 500 gives
    // 452 and 688 gives 640. Without a player e stays 0 and the pitch is 256. As the pitch is
    // always downward, the shard falls roughly 36 to 80 units per frame and so reaches the floor.
    const int pitch = e < 304 ? 256 : e > 688 ? 640 : e - 48;
    const SVector angles = {int16_t(pitch), o->rotation.vy, 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    SVector v;
    ApplyMatrixSV(&m, &kShardVelocity, &v);
    *s = {p.x, p.y, p.z, v.vx, v.vy, v.vz, uint8_t(p.index), 0, 0, {0, 0}};
}

} // namespace

void *RoomM273_SwayConfigure(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    Storage().repeats = int16_t(b);
    return &g_RoomM273SwayStorage;
}

int RoomM273_SwayController(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    FieldActor *o = Owner();
    if (phase == FIELDFX_INIT) {
        s.done = 0;
        attackfx::AttackMark(o);
        s.a.index = 0, s.b.index = 1;
        s.landing[0].flags = s.landing[1].flags = 0;
        s.turn_frames = s.hit_cooldown = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE || !o) return 0;
    roomtask::Acknowledge(o);
    s.mode = o->action;
    s.frame = int16_t(Frame(o));
    s.previous = int16_t(o->previous_frame >> 16);
    // Both points lie 304 units along the joint's local -Z. They are refreshed before anything
    // else uses them this update, and the pointer sprites read them live.
    SetPoint(s.a, roomtask::JointPoint(o, kJointA, 0, 0, -304));
    SetPoint(s.b, roomtask::JointPoint(o, kJointB, 0, 0, -304));
    if (o->action == kSwayMode) {
        // The pass ends one frame before the last. Raising done here is what lets the shard,
        // ground, ring and burst emitters finish.
        if (Frame(o) >= o->last_frame - 1) {
            s.done = 1;
            attackfx::FinishStatus(o);
            return 1;
        }
        // Each restart uses up one repeat, so repeats = 2 plays three passes. On the last pass the
        // counter goes on falling below zero, but by then frame 15, where the turn below tests it,
        // has gone by.
        if (Frame(o) > 21 && s.repeats-- > 0) attackfx::RepeatFrom(o, 0);
    }
    // A turn starts only when another pass will follow, so the owner faces nearer the player for
    // the next throw; the last pass has repeats at 0 and keeps its heading.
    if (s.repeats != 0 && Crossing(o, 15)) {
        s.turn_frames = 8;
        // Bit 0x800 of the difference means the shorter way round is negative. Bearing 3000 with
        // yaw 100 differs by 2900, so the owner turns by -32 steps; bearing 100 with yaw 3000
        // wraps to 1196 and turns by +32.
        s.turn_direction = int16_t((attackfx::Bearing(o) - o->rotation.vy) & 0x800 ? -32 : 32);
    }
    if (s.turn_frames) {
        // The step eases out as turn_frames runs from 8 to 1: 32, 31, 29, 26, 22, 17, 12, 6. A
        // whole turn is therefore about 175 units, some 15 degrees, however far off the player is.
        o->rotation.vy =
            int16_t(o->rotation.vy + s.turn_direction * Sin((s.turn_frames & 31) * 128) / 4096);
        --s.turn_frames;
    }
    // Shards and ground rings share this count, so a hit by one holds off the others while it runs
    // down.
    if (s.hit_cooldown) --s.hit_cooldown;
    return 0;
}

int RoomM273_SwayShardTrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Mark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 8;
    if (phase != FIELDFX_DRAW || age < 2) return 0;
    // The cosine shrinks size and brightness together: brightness goes from 125 at age 2 to 24 at
    // age 8, the last age drawn.
    const int c = Cos(((age - 1) * 128) & 0xF80);
    stockfx::Sprite(At(p), nullptr, 2 * c, 2 * c, Step() + 216, Clut(32, 0), 1, c >> 5,
                    kShardTrailColor);
    return 0;
}

int RoomM273_SwayShardCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Shard *>(data);
    RoomM273SwayStorage &s = Storage();
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // Contact is tested at the position before this update's move, and only within 576 units
        // above the floor, since the XZ test alone ignores height. A hit asks for a burst without
        // a ring and ends the shard.
        if (!p->hit && s.hit_cooldown == 0 && p->y > g_RoomFloorY - 576 &&
            m273fx::PlayerWithinXZ(p->x, p->z, kShardReach)) {
            p->hit = 1;
            m273fx::Strike();
            Land(p, kBurstWanted);
            s.hit_cooldown = kHitCooldown;
            return 1;
        }
        p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
        // A fast shard can overshoot the floor in one step, so y is set back to floor level before
        // Land copies it; otherwise the ring and burst would start below the floor.
        if (p->y >= g_RoomFloorY) {
            p->y = int16_t(g_RoomFloorY);
            Land(p, kRingWanted | kBurstWanted);
            return 1;
        }
        // The cell runs 0..3 for four updates, then 16..19 for four, and repeats every eight.
        p->cell = uint8_t(age & 4 ? (age & 7) + 12 : age & 7);
        // One trail mark is left per update at the new position; when the trail pool has no free
        // record the mark is simply skipped.
        if (s.trail_pool)
            if (auto *t = static_cast<Mark *>(stockfx::Acquire(s.trail_pool)))
                *t = {p->x, p->y, p->z, 0};
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const FieldActor *o = Owner();
    const SVector at = stockfx::At(p->x, p->y, p->z);
    const SVector ground = stockfx::At(p->x, g_RoomFloorY, p->z);
    stockfx::Sprite(at, nullptr, 2560, 2560, Step() * p->cell, Clut(16, 0), 1, 128, nullptr);
    const SVector tilt = {int16_t(age * 768), int16_t(o ? o->rotation.vy : 0), 0, 1};
    const SVector spin = {0, int16_t(age * 768), 0, 1};
    FieldFx_DrawRingBand(&at, 96, 136, 8, &tilt, 4096, 4096, kShardRingColor, g_RoomM273BlackColor,
                         128, 1);
    FieldFx_DrawRingBand(&at, 96, 136, 8, &spin, 4096, 4096, kShardRingColor, g_RoomM273BlackColor,
                         128, 1);
    const SVector star = {0, 0, int16_t(age * 256), 0};
    FieldFx_DrawStarFan(&at, 256, 256, 8, &star, 4096, 4096, kShardStarColor, g_RoomM273BlackColor,
                        128, 1);
    FieldFx_DrawStarFan(&ground, 192, 192, 8, nullptr, 4096, 4096, kShardInnerStarColor,
                        g_RoomM273BlackColor, 128, 1);
    return 0;
}

int RoomM273_SwayShardEmitter(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    if (phase == FIELDFX_INIT) {
        // The literal 8 is the size of a Mark and must change with it. The trail pool is not the
        // task's own pool, so this emitter has to draw and update it itself.
        return m273fx::TwoPools(4, sizeof(Shard), RoomM273_SwayShardCallback, &s.trail_pool, 20, 8,
                                RoomM273_SwayShardTrailCallback);
    }
    if (phase == FIELDFX_DRAW) {
        m273fx::Settings(m273fx::kLook16);
        if (s.trail_pool) FieldFx_DrawCallbackList(s.trail_pool);
        // The trail was drawn with 16-unit cells; the shards need the 32-unit set-up, so it is
        // written after the trail draw.
        m273fx::Settings(32, 3, 0, 3, g_FieldFxSpriteParams.shape,
                         g_FieldFxSpriteParams.depth_offset, 32, 32);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (s.done) return 2;
    const FieldActor *o = Owner();
    // The action test keeps other animations that cross frame 4 from throwing. Because a repeat
    // restarts at frame 0, every pass throws again.
    if (o && o->action == kSwayMode && Crossing(o, 4)) {
        Throw(s.a, o);
        Throw(s.b, o);
        const SVector mid =
            stockfx::At((s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, (s.a.z + s.b.z) / 2);
        attackfx::Sound(kThrowSound, mid);
    }
    if (s.trail_pool) FieldFx_UpdateCallbackList(s.trail_pool);
    return 0;
}

namespace
{

int GroundCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Mark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 31;
    if (phase != FIELDFX_DRAW) return 0;
    // Over ages 1 to 31 the sprite scale shrinks from 12288 to about 4900, while e falls from 128
    // to 0, so the mark has faded out when it ends.
    const int c = Cos((age - 1) * 32), e = (Cos((age - 1) * 32 + 1024) >> 5) + 128;
    stockfx::Sprite(At(p), nullptr, 2 * c + 4096, 2 * c + 4096, 100, Clut(0, 4), 1, e, nullptr);
    const SVector ground = stockfx::At(p->x, g_RoomFloorY, p->z);
    FieldFx_DrawStarFan(&ground, 384, 384, 8, &g_RoomM273FloorRotation, 4096, 4096, kGroundColor,
                        g_RoomM273BlackColor, e, 1);
    return 0;
}

int BurstCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Mark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 35) return 1;
        // The puff holds still at first, then rises faster by one unit each update: 0, 1, 2 and so
        // on up to 31 at age 35, 496 units in all.
        if (age >= 4) {
            p->y = int16_t(p->y - p->word);
            p->word = int16_t(p->word + 1);
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW || age < 5) return 0;
    // The cell advances every four ages. Brightness climbs from 0 at age 5 to 128 at age 21 and is
    // down to 24 at age 35.
    stockfx::Sprite(At(p), nullptr, 0x3000, 0x3000, Step() * ((age - 5) >> 2) + 200, Clut(16, 0), 1,
                    Sin(((age - 5) & 63) * 64) >> 5, nullptr);
    return 0;
}

int PointerCallback(int phase, void *data, void *)
{
    // The record holds a pointer to a point in the shared storage, not a copy, so the sprite
    // follows the moving hand.
    const auto *point = *static_cast<RoomM273SwayPoint **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW || !point) return 0;
    const int k = Sin(((age - 1) * 64) & 0xFC0) + 2048;
    stockfx::Sprite(PointAt(*point), nullptr, k, k, 64, Clut(0, 3), 1,
                    Sin(((age - 1) * 128) & 0xF80) >> 6, nullptr);
    return 0;
}

} // namespace

int RoomM273_SwayGroundEmitter(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 4, sizeof(Mark), GroundCallback, &kLook1);
    if (s.done) return 2;
    const FieldActor *o = Owner();
    if (o && o->action == kSwayMode && Crossing(o, 4))
        for (const RoomM273SwayPoint *p : {&s.a, &s.b}) {
            auto *m = static_cast<Mark *>(stockfx::Acquire());
            if (!m) break;
            *m = {p->x, p->y, p->z, 0};
        }
    return 0;
}

int RoomM273_SwayGroundRingCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Mark *>(data);
    RoomM273SwayStorage &s = Storage();
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 39) return 1;
        // The reach follows the ring's swell: about 148 at age 1, 384 at age 20 and 371 at age 24,
        // after which the ring no longer hurts. word limits each ring to one strike even after the
        // cooldown has run out.
        if (age <= 24 && !p->word && s.hit_cooldown == 0 &&
            m273fx::PlayerWithinXZ(p->x, p->z, Sin(age * 2048 / 40) / 16 + 128)) {
            p->word = 1;
            m273fx::Strike();
            FieldFxRecord r;
            if (FieldFx_ReadRecord(Owner(), &r)) s.hit_cooldown = kHitCooldown;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW || age < 5 || age > 36) return 0;
    // w swells from 0 at age 5 to 4096 at age 13, then sinks to about 270 at age 36. It drives
    // both the model's scale and its brightness.
    const int w = age <= 12 ? Sin((age - 5) * 128) : Cos((age - 13) * 1024 / 24);
    const SVector at = At(p);
    m273fx::DrawModel(g_RoomM273SwayRingModel, (age - 1) * 256, w >> 2, w >> 2, w >> 2, at,
                      Clut(0, 2), w >> 6);
    // DrawModel works on page slot 11, so the sprite set-up is written again before the flash is
    // drawn.
    m273fx::Settings(32, 3, 0, 3, g_FieldFxSpriteParams.shape, g_FieldFxSpriteParams.depth_offset,
                     32, 32);
    if (age <= 8) {
        const int k = Sin(((age - 1) & 31) * 128) + 6144;
        stockfx::Sprite(at, nullptr, k, k, 2 * age + 126, GetClut(16, g_FieldFxPaletteTable[3]), 1,
                        128, nullptr);
    }
    // The inner star's radius peaks near 256 around age 21, and the outer star stays 256 units
    // wider.
    const int b = Sin((age - 1) * 51) / 16;
    const SVector turn = {1024, int16_t(512 - 512 * age), 0, 1};
    for (int radius : {b, b + 256})
        FieldFx_DrawStarFan(&at, radius, radius, 8, &turn, 4096, 4096, kGroundRingColor,
                            g_RoomM273BlackColor, Cos((age - 1) * 25) >> 5, 1);
    return 0;
}

int RoomM273_SwayGroundRingEmitter(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    if (phase == FIELDFX_INIT) {
        // Looked up without a check: a room pack without the ring model
        // draws the rings without it.
        g_RoomM273SwayRingModel = RoomFx_FindModel(kRingModelKey);
        if (g_RoomM273SwayRingModel) FieldFx_ModelScrollUv(g_RoomM273SwayRingModel, 0, 0);
        return stockfx::Pool(4, sizeof(Mark), RoomM273_SwayGroundRingCallback);
    }
    if (phase == FIELDFX_DRAW) {
        stockfx::Shape(0, 0);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (s.done) return 2;
    // If the pool is full the loop stops with the flag still set, so the ring is tried again on
    // the next update.
    for (RoomM273SwayLanding &l : s.landing)
        if (l.flags & kRingWanted) {
            auto *m = static_cast<Mark *>(stockfx::Acquire());
            if (!m) break;
            *m = {l.x, l.y, l.z, 0};
            l.flags = int16_t(l.flags & ~kRingWanted);
        }
    return 0;
}

int RoomM273_SwayBurstEmitter(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 24, sizeof(Mark), BurstCallback, &m273fx::kLook16);
    if (s.done) return 2;
    for (RoomM273SwayLanding &l : s.landing)
        if (l.flags & kBurstWanted) {
            // Six puffs stand about 60 degrees apart on a circle of radius 192: k = 0 gives an
            // offset of (0, +192) and 682 about (+166, +96). A full pool leaves the circle short,
            // and the request is cleared all the same.
            for (int k : {0, 682, 1365, 2048, 2730, 3413}) {
                auto *m = static_cast<Mark *>(stockfx::Acquire());
                if (!m) break;
                *m = {int16_t(l.x + Sin(k) * 192 / 4096), l.y, int16_t(l.z + Cos(k) * 192 / 4096),
                      0};
            }
            l.flags = int16_t(l.flags & ~kBurstWanted);
        }
    return 0;
}

int RoomM273_SwayPointerEmitter(int phase, void *, void *)
{
    RoomM273SwayStorage &s = Storage();
    if (phase != FIELDFX_UPDATE) return m273fx::EmitterPhase(phase, 6, 8, PointerCallback, &kLook2);
    if (g_RoomM273SwayPointerSpawned) return 2;
    const FieldActor *o = Owner();
    // Passes that repeat restart once past frame 21, so going beyond 24 normally means the last
    // pass.
    if (o && o->action == kSwayMode && Frame(o) > 24) {
        g_RoomM273SwayPointerSpawned = 1;
        return 2;
    }
    // A pulse starts at both hands every eight updates and lives about twice that, so successive
    // pulses overlap.
    if ((stockfx::Age() & 7) == 0)
        for (RoomM273SwayPoint *p : {&s.a, &s.b}) {
            auto *r = static_cast<RoomM273SwayPoint **>(stockfx::Acquire());
            if (!r) break;
            *r = p;
        }
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// Operands are slots of the table below. The controller, slot 7, goes first so that its init
// clears done and the landing flags before the emitters spawned after the wait read them.
const C kSwayScript[] = {{FXOP_SPAWN, 7, 0}, {FXOP_SPAWN, 4, 0}, {FXOP_WAIT, 1, 0},
                         {FXOP_SPAWN, 0, 0}, {FXOP_SPAWN, 1, 0}, {FXOP_SPAWN, 2, 0},
                         {FXOP_SPAWN, 3, 0}, {FXOP_END, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM273SwayEffects = {
    {RoomM273_SwayShardEmitter, RoomM273_SwayGroundEmitter, RoomM273_SwayGroundRingEmitter,
     RoomM273_SwayBurstEmitter, RoomM273_SwayPointerEmitter, nullptr, nullptr,
     RoomM273_SwayController},
    {0, 0, 0, 0, 0, 0, 0, 0},
    RoomM273_SwayConfigure,
    kSwayScript};
