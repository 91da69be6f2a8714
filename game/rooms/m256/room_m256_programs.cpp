// Room 256's scatter and trail programs.
#include "game/rooms/m256/room_m256_programs.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_fight_fx.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstring>

using stockfx::Clut;
using stockfx::Step;
using namespace fightfx;

// Runs two scripted effects: falling drops with sparks, and a collapsing glow followed by two
// homing heads with ribbon trails. A task script spawns emitters; each emitter reserves a pool at
// init, fills it during update and sets the shared g_FieldFxSpriteParams during draw. The pool's
// callback then moves and draws each record, mostly by its kind. Head positions are also kept in
// g_RoomM256TrailHistory, outside the records, and the pulse hands its centre, angles and
// brightness to its particles through globals.
int32_t g_RoomM256TrailTurnScale;
int32_t g_RoomM256TrailConfig;
int32_t g_RoomM256ScatterConfig;
SVector g_RoomM256TrailHistory[ROOMM256_TRAILS][ROOMM256_HISTORY];
FieldFxModel *g_RoomM256TrailModel;
FieldFxModel *g_RoomM256PulseModel;
// ModelPulse writes this and the two values below while drawing, and its particle callback reads
// them, so the emitter has to draw before its particles.
int16_t g_RoomM256PulseCenter[3];
SVector g_RoomM256PulseAngles;
int16_t g_RoomM256PulseBrightness;

namespace
{

using roomtask::Particle;

enum : uint32_t { kTrailModelKey = 0xC5887704, kPulseModelKey = 0xC5487704 };
enum { kHold = 25 };

const SVector kSpriteTilt = {1024, 0, 0, 1};
const uint8_t kDropColor[3] = {200, 70, 8};
const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kHeadColor[3] = {200, 190, 24};
const uint8_t kTailColor[3] = {10, 128, 240};
StockFxColorTrack s_PulseTrack = {{0, 0},
                                  {{0, 0, 0, 16, 0, 0},
                                   {200, 128, 0, 16, 0, 0},
                                   {240, 240, 0, 16, 0, 0},
                                   {240, 240, 128, 0, 0, 0}}};
StockFxColorTrack s_PulseParticleTrack = {{0, 0},
                                          {{128, 0, 0, 16, 0, 0},
                                           {200, 128, 0, 16, 0, 0},
                                           {240, 240, 0, 16, 0, 0},
                                           {240, 240, 128, 0, 0, 0}}};

// ---- Program 131: scatter drops and swirl sparks ----

enum { kDrop, kRoller, kSparkA, kSparkB, kSparkC };

void DropSpark(const Particle *p, int kind, int vx, int vy, int vz)
{
    roomtask::SpawnParticle(p->at(), vx, vy, vz, kind);
}

// The word field gates the damage: the emitter sets it on alternate drops only.
void DropHitTest(const Particle *p, int radius)
{
    if (p->word && roomtask::PlayerWithin(p->at(), radius)) roomtask::Hit(kHold);
}

void Jitter(int16_t &v)
{
    v = int16_t(v + (R() & 31) - 16);
}

int UpdateDrop(Particle *p)
{
    ++p->timer;
    p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
    if (p->kind == kDrop) {
        Jitter(p->x), Jitter(p->y), Jitter(p->z);
        // Y grows downward, so reaching floor height minus 16 means landing; a drop still airborne
        // on its 24th update is put on the floor as well. The timer is not reset, so both stages
        // together last at most 32 updates.
        if (p->y >= g_RoomFloorY - 16 || p->timer > 23) {
            p->kind = kRoller;
            p->y = int16_t(g_RoomFloorY - 16);
            p->vy = 0;
        }
        // Sparks come on odd updates only. Each test draws its own random number, so one update
        // can emit several: the chances are 1 in 8, 1 in 8 and 1 in 16.
        if (p->timer & 1) {
            if ((R() & 7) == 0) {
                const int vx = p->vx / 2 + (R() & 31) - 16;
                const int vy = p->vy / 2 + (R() & 31) - 16;
                const int vz = p->vz / 2 + (R() & 31) - 16;
                DropSpark(p, kSparkA, vx, vy, vz);
            }
            if ((R() & 7) == 1) {
                const int vx = (R() & 31) - 16, vy = (R() & 31) - 16, vz = (R() & 31) - 16;
                DropSpark(p, kSparkB, vx, vy, vz);
            }
            if ((R() & 15) == 2) {
                const int vx = (R() & 31) - 16, vy = (R() & 31) - 24, vz = (R() & 31) - 16;
                DropSpark(p, kSparkC, vx, vy, vz);
            }
        }
        DropHitTest(p, 410);
    } else {
        Jitter(p->x), Jitter(p->z);
        DropHitTest(p, 620);
    }
    return !RoomFx_OnFloor(p->x, p->z) || p->timer > 31;
}

int UpdateDropSpark(Particle *p)
{
    static const int kNum[3] = {127, 511, 31}, kDen[3] = {128, 512, 32}, kFall[3] = {2, 3, 3};
    // Indexes the three tables by kind, which needs kSparkA, kSparkB and kSparkC to stay
    // consecutive and in this order.
    const int k = p->kind - kSparkA;
    ++p->timer;
    roomtask::MoveDampBounce(p, kNum[k], kDen[k], -kFall[k]);
    return p->timer >= 16;
}

void DrawDrop(const Particle *p)
{
    stockfx::RestoreView();
    const SVector at = p->at();
    const int n = p->timer;
    // Over 32 frames this climbs a quarter sine from 0 to nearly 4096, so a drop's first sprite
    // size grows from 9216 to almost 17408.
    const int s = rsin(n * 32);
    switch (p->kind) {
    case kDrop:
        stockfx::Sprite(at, nullptr, 2 * s + 9216, 2 * s + 7168, Step() * (n / 4), Clut(0, 0), 1,
                        114, nullptr);
        if ((R() & 3) == 0)
            FieldFx_DrawStarFan(&at, 250, 250, 5, nullptr, 2 * s + 9216, 2 * s + 9216, kDropColor,
                                kBlack, rcos(n * 32) / 32, 3);
        break;
    case kRoller:
        stockfx::Sprite(at, &kSpriteTilt, 2 * s + 9216, 2 * s + 9216, Step() * (n / 4) + 32,
                        Clut(16, 0), 1, 128, nullptr);
        break;
    case kSparkA: {
        const int e = rsin(n * 64) / 2 + 4608;
        stockfx::Sprite(at, nullptr, e, e, Step() * (n / 2), Clut(16, 0), 1, 96, nullptr);
        break;
    }
    case kSparkB: {
        const int e = rsin(n * 64) / 2 + 4096;
        stockfx::Sprite(at, nullptr, e, e, Step() * (n / 2) + 64, Clut(32, 0), 2, 80, nullptr);
        break;
    }
    default: {
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.cell_size = 32, sp.cell_step = 2, sp.cell_width = sp.cell_height = 32;
        FieldFx_DrawHaloedPoint(&at, kDropColor, rcos(n * 64) / 32 + 64, 1);
        break;
    }
    }
}

int UpdateSwirl(Particle *p)
{
    ++p->timer;
    if (p->kind == 1) {
        roomtask::MoveDampBounce(p, 511, 512, -2);
        p->accel = int16_t(p->accel + 256);
        p->x = int16_t(p->x + rsin(p->accel * 256) / 1024);
        p->z = int16_t(p->z + rcos(p->accel * 256) / 1024);
        return p->timer >= 16;
    }
    roomtask::MoveDampBounce(p, 31, 32, -1);
    p->x = int16_t(p->x + ((R() & 1) ? 1 : -1));
    p->z = int16_t(p->z + ((R() & 1) ? 1 : -1));
    return p->timer >= 8;
}

void DrawSwirl(const Particle *p)
{
    stockfx::RestoreView();
    const SVector at = p->at();
    const int n = p->timer;
    if (p->kind == 1) {
        const int e = (rsin(n * 128 / 3) + 4096) / 2;
        stockfx::Sprite(at, nullptr, e, e, Step() * (n / 2) + 64, Clut(32, 0), p->word == 0 ? 2 : 1,
                        80, nullptr);
        return;
    }
    stockfx::Sprite(at, nullptr, 6144, 6144, Step() * n, Clut(0, 0), 1, 100, nullptr);
}

// ---- Program 132: trails and the model pulse ----

enum { kStart, kHead, kTrailSpark, kGhost, kFlash, kImpact };

// One layout serves all kinds. pitch, yaw and roll are angles except in a kTrailSpark, where they
// hold its velocity. landed is 0 in flight and then counts updates since landing, and index
// selects the head's history row.
struct TrailRecord {
    int16_t x, y, z, index;
    int16_t pitch, yaw, roll;
    int16_t landed, speed, turn, kind, frames;
    SVector at() const { return {x, y, z, 0}; }
    SVector angles() const { return {pitch, yaw, roll, 0}; }
};
static_assert(sizeof(TrailRecord) == 24);

// The record is cleared before filling, so landed, speed, turn and frames start at 0 whatever the
// slot held before. When no slot is free, nothing is spawned and null is returned.
TrailRecord *SpawnTrail(int kind, const SVector &at, const SVector &angles, int index)
{
    auto *r = static_cast<TrailRecord *>(stockfx::Acquire());
    if (!r) return nullptr;
    std::memset(r, 0, sizeof *r);
    r->x = at.vx, r->y = at.vy, r->z = at.vz;
    r->pitch = angles.vx, r->yaw = angles.vy, r->roll = angles.vz;
    r->index = int16_t(index), r->kind = int16_t(kind);
    return r;
}

SVector *History(const TrailRecord *r)
{
    // The unsigned modulo keeps any index, even a negative one, inside the table.
    return g_RoomM256TrailHistory[unsigned(r->index) % ROOMM256_TRAILS];
}

// Turns the emitter's kStart record into the head in place, on its first update, so launch point
// and direction are read at that moment rather than at spawn.
void StartHead(TrailRecord *r)
{
    r->kind = kHead;
    r->landed = 0;
    const SVector at = roomtask::JointPoint(2, 0, 0, -10);
    r->x = at.vx, r->y = at.vy, r->z = at.vz;
    const SVector look = Look(0);
    r->pitch = int16_t(look.vx + 512);
    // With 4096 to the turn, index 0 adds 1536 and index 2 adds 2560, so the two heads leave 45
    // degrees either side of directly behind the look direction.
    r->yaw = int16_t(look.vy + 512 * r->index + 1536);
    r->roll = look.vz;
    FieldFx_UpdatePointHistory(History(r), 16, &at, 1);
    r->speed = int16_t((R() & 7) | 8);
    r->turn = 0;
    SpawnTrail(kFlash, at, SVector{}, r->index);
}

int UpdateHead(TrailRecord *r)
{
    ++r->frames;
    int16_t player[3] = {};
    RoomFx_PlayerPosition(player);
    const int16_t head[3] = {r->x, r->y, r->z};
    int16_t look[3];
    FieldFx_CalculateLookAngles(head, player, look);
    if (r->landed) {
        // A landed head lasts 15 more updates, feeding its fixed position into the history so the
        // ribbon can run into the impact point.
        ++r->landed;
    } else {
        // Steering waits for speed to pass 26, on the third to fifth update. turn then climbs by
        // 80 up to 2048; its sine peaks near 1024, after about 13 updates, and returns to 0, so a
        // head that misses stops homing.
        if (r->speed > 26) r->turn = int16_t(r->turn + 80 > 2048 ? 2048 : r->turn + 80);
        int16_t current[2] = {r->pitch, r->yaw};
        FieldFx_EaseAngles(look, current, g_RoomM256TrailTurnScale * rsin(r->turn) / 4096);
        r->pitch = current[0], r->yaw = current[1];
        // Speed starts at 8 to 15 and stops growing at 50 to 55. Squaring it makes the launch slow
        // and the flight fast: 14 gives a step of 12, 50 gives 156.
        if (r->speed <= 49) r->speed = int16_t(r->speed + 6);
        const SVector v = Along(r->angles(), r->speed * r->speed >> 4);
        r->x = int16_t(r->x + v.vx), r->y = int16_t(r->y + v.vy), r->z = int16_t(r->z + v.vz);
    }
    const SVector at = r->at();
    FieldFx_UpdatePointHistory(History(r), 16, &at, 0);
    // A hit also needs the head to be no more than 514 above the floor, so one still high up
    // cannot hit, while a landed one can.
    if (roomtask::PlayerWithin(at, 100) && r->y >= g_RoomFloorY - 514) roomtask::Hit(kHold);
    if (r->landed) return r->landed > 15;
    const int age = stockfx::Age();
    if (age % 3 == 0) {
        const SVector ghost = {int16_t(r->pitch + 2048), r->yaw, r->roll, 0};
        SpawnTrail(kGhost, at, ghost, r->index);
    }
    const SVector *h = History(r);
    // Each axis picks its own history entry from 4 to 7, so the spark starts near that stretch of
    // the trail rather than on one stored point.
    const int x = h[4 + (R() & 3)].vx + (R() & 127) - 64;
    const int y = h[4 + (R() & 3)].vy + (R() & 127) - 64;
    const int z = h[4 + (R() & 3)].vz + (R() & 127) - 64;
    const SVector v = {int16_t(R() % 60 - 30), int16_t(R() % 60 - 30), int16_t(R() % 60 - 30), 0};
    SpawnTrail(kTrailSpark, stockfx::At(x, y, z), v, r->index);
    // The age limit ends a head that never reaches the floor, and its impact is still put at floor
    // height. Once landed is 1, the early return above keeps this branch from running again.
    if (r->y >= g_RoomFloorY || age >= 81) {
        SpawnTrail(kImpact, stockfx::At(r->x, g_RoomFloorY, r->z), SVector{}, r->index);
        r->landed = 1;
    }
    return 0;
}

int UpdateTrail(TrailRecord *r)
{
    switch (r->kind) {
    case kStart:
        StartHead(r);
        return 0;
    case kHead:
        return UpdateHead(r);
    case kTrailSpark: {
        ++r->frames;
        // The angles hold the velocity.
        r->x = int16_t(r->x + r->pitch), r->y = int16_t(r->y + r->yaw),
        r->z = int16_t(r->z + r->roll);
        // Integer division truncates, so a speed from 1 to 63 loses exactly 1 each update: 30
        // becomes 29, then 28. yaw, the vertical part, is not damped and only changes sign at the
        // floor.
        r->pitch = int16_t(r->pitch * 63 / 64), r->roll = int16_t(r->roll * 63 / 64);
        if (r->y >= g_RoomFloorY) r->yaw = int16_t(-r->yaw);
        return r->frames >= 16;
    }
    case kGhost:
        return ++r->frames >= 10;
    case kFlash:
        return ++r->frames >= 16;
    default:
        ++r->frames;
        if (r->frames <= 15 && roomtask::PlayerWithin(r->at(), 180)) roomtask::Hit(kHold);
        return r->frames >= 24;
    }
}

void DrawHead(const TrailRecord *r)
{
    stockfx::RestoreView();
    const SVector *h = History(r);
    FieldFx_DrawTexturedRibbon(h, 16, 240, 0, 96, 255, 15, PageOf(3), Clut(48, 0), 128, kHeadColor,
                               kTailColor, 1);
    const SVector at = r->at();
    // Odd and even ages alternate two brightness levels, and the second fan sits on a random one
    // of history entries 0 to 7, so the trail shimmers.
    const bool odd = stockfx::Age() & 1;
    FieldFx_DrawStarFan(&at, 400, 400, 8, nullptr, 4096, 4096, kHeadColor, kBlack, odd ? 128 : 96,
                        1);
    const SVector &p = h[R() & 7];
    FieldFx_DrawStarFan(&p, 500, 500, 6, nullptr, 4096, 4096, kHeadColor, kBlack, odd ? 64 : 48, 1);
}

void DrawTrail(const TrailRecord *r)
{
    const SVector at = r->at();
    const int n = r->frames;
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    switch (r->kind) {
    case kHead:
        DrawHead(r);
        break;
    case kTrailSpark: {
        const int c = rcos(n * 64);
        Cells(16, 2, 2);
        stockfx::Sprite(at, nullptr, c, c, Step() * 2 + 216, roomtask::ClutRow(32, 2), 1, c / 32,
                        kHeadColor);
        sp.tpage = PageOf(3), sp.palette = 3;
        break;
    }
    case kGhost: {
        stockfx::RestoreView();
        sp.tpage = PageOf(3), sp.palette = 3;
        // The scale reaches 1024 at frame 10, while the brightness below peaks at 85 on frame 5
        // and is back to 0 at frame 10, when the ghost ends.
        const int s = rsin(n * 4096 / 40) / 4;
        DrawModel(g_RoomM256TrailModel, Placed(r->angles(), s, s, 682, at), 3, Clut(112, 0),
                  rsin(n * 4096 / 20) / 48, kTailColor);
        break;
    }
    case kFlash: {
        sp.cell_size = 64, sp.cell_step = 4, sp.cell_height = 64, sp.cell_width = 64;
        sp.depth_offset = 24;
        const int e = rsin(n * 64) / 2 + 4096;
        stockfx::Sprite(at, nullptr, e, e, 124, Clut(96, 0), 1, rcos(n * 64) / 32, nullptr);
        sp.depth_offset = 8;
        break;
    }
    case kImpact: {
        roomtask::Cell(32);
        // Swells from 6144 at frame 0 to 12288 at frame 16, then shrinks until the record ends at
        // 24.
        const int e = (3 * rsin(n * 64) + 0x3000) / 2;
        stockfx::Sprite(at, &kSpriteTilt, e, e, Step() * (n / 3) + 32, Clut(16, 0), 1, 128,
                        nullptr);
        // The second sprite opens from 0 to 16384 and fades from 128 to 0, both complete at frame
        // 12. shape is shared with the other draws, so it is saved and put back.
        if (n <= 12) {
            const int shape = sp.shape;
            sp.shape = 5;
            const int f = 4 * rsin(n * 256 / 3);
            stockfx::Sprite(at, &kSpriteTilt, f, f, 146, Clut(128, 0), 1, rcos(n * 256 / 3) / 32,
                            kTailColor);
            sp.shape = uint16_t(shape);
        }
        break;
    }
    default:
        break;
    }
}

struct PulseParticle {
    int16_t frames, roll, radius, pad;
};
static_assert(sizeof(PulseParticle) == 8);

} // namespace

void RoomM256_ResetModule(void)
{
    g_RoomM256TrailTurnScale = 0;
    g_RoomM256TrailConfig = g_RoomM256ScatterConfig = 0;
    g_RoomM256PulseModel = g_RoomM256TrailModel = nullptr;
    std::memset(g_RoomM256TrailHistory, 0, sizeof g_RoomM256TrailHistory);
    g_RoomM256PulseBrightness = 0;
    g_RoomM256PulseAngles = SVector{};
    g_RoomM256PulseCenter[0] = g_RoomM256PulseCenter[1] = g_RoomM256PulseCenter[2] = 0;
}

void *RoomM256_ScatterConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_RoomM256ScatterConfig;
}

void *RoomM256_SetTrailTurnScale(intptr_t, intptr_t x, intptr_t, intptr_t)
{
    // 512 is the minimum, so 300 becomes 512 and 900 stays 900; UpdateHead uses the result as the
    // peak of its steering amount.
    g_RoomM256TrailTurnScale = x > 512 ? int32_t(x) : 512;
    return &g_RoomM256TrailConfig;
}

int RoomM256_ScatterDropCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    // Relies on kDrop and kRoller coming before the spark kinds in the enum.
    if (phase == FIELDFX_UPDATE) return p->kind <= kRoller ? UpdateDrop(p) : UpdateDropSpark(p);
    if (phase == FIELDFX_DRAW) DrawDrop(p);
    return 0;
}

int RoomM256_ScatterDropEmitter(int phase, void *state, void *)
{
    auto *counter = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *counter = 0;
        roomtask::Acknowledge();
        return stockfx::Pool(50, sizeof(Particle), RoomM256_ScatterDropCallback);
    }
    if (phase == FIELDFX_DRAW) {
        attackfx::Shapes(32, 2, 3, 0, 3, 8);
        return 0;
    }
    const SVector origin = roomtask::JointPoint(4, 0, 0, -30);
    const SVector look = Look(4);
    if ((age & 1) && age <= 109) {
        const SVector aim = {int16_t(look.vx - 220), int16_t(look.vy + (R() & 31) - 16), look.vz,
                             0};
        const SVector v = Along(aim, (R() & 7) + 55);
        // Alternate drops can hurt the player. The counter moves on even when no slot was free, so
        // the alternation follows attempts, not spawned drops.
        if (Particle *p = roomtask::SpawnParticle(origin, v.vx, v.vy, v.vz, kDrop))
            p->word = int16_t(*counter & 1);
        ++*counter;
    }
    // Spawning runs to age 109, so this code counts on still being updated after it has returned
    // 2.
    return age >= 2 ? 2 : 0;
}

int RoomM256_SwirlSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateSwirl(p);
    if (phase == FIELDFX_DRAW) DrawSwirl(p);
    return 0;
}

int RoomM256_SwirlSparkEmitter(int phase, void *state, void *)
{
    auto *phase_of = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *phase_of = 0;
        roomtask::TableSound(1447, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1471, 128);
        // Two particles per update, lasting 8 and 16 updates, make about 24 alive at once, which
        // fits in 32 slots.
        return stockfx::Pool(32, sizeof(Particle), RoomM256_SwirlSparkCallback);
    }
    if (phase == FIELDFX_DRAW) {
        attackfx::Shapes(32, 2, 3, 0, 3, 0);
        return 0;
    }
    if (age > 110) return 2;
    const SVector origin = roomtask::JointPoint(4, 0, 0, -70);
    const SVector look = Look(4);
    int yaw, speed;
    // The state cycles through 0, 1 and 2: roughly ahead, then 960 to 1087 to one side, then the
    // same to the other, where 1024 is a right angle.
    if (*phase_of == 2) {
        yaw = look.vy - (R() & 127) - 960;
        speed = (R() & 15) + 10;
    } else if (*phase_of == 1) {
        yaw = look.vy + (R() & 127) + 960;
        speed = (R() & 15) + 10;
    } else {
        yaw = look.vy + (R() & 127) - 64;
        speed = (R() & 7) + 14;
    }
    SVector v = Along({look.vx, int16_t(yaw), 0, 0}, speed);
    roomtask::SpawnParticle(origin, v.vx, v.vy, v.vz, 0);
    // In states 1 and 2 this second particle goes to the side opposite the first; in state 0 it
    // takes the positive side.
    const int swirl_yaw =
        (*phase_of & 1) ? look.vy - (R() & 255) - 896 : look.vy + (R() & 255) + 896;
    const int swirl_speed = (R() & 15) | 16;
    v = Along({look.vx, int16_t(swirl_yaw), 0, 0}, swirl_speed);
    if (Particle *p = roomtask::SpawnParticle(origin, v.vx, v.vy, v.vz, 1)) {
        p->word = int16_t(R() & 1);
        p->accel = 0;
    }
    *phase_of = int16_t((*phase_of + 1) % 3);
    return age >= 2 ? 2 : 0;
}

int RoomM256_TrailCallback(int phase, void *data, void *)
{
    auto *r = static_cast<TrailRecord *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateTrail(r);
    if (phase == FIELDFX_DRAW) DrawTrail(r);
    return 0;
}

int RoomM256_TrailEmitter(int phase, void *state, void *)
{
    // Copied from task counter 0 at init, or 0 without a task context, and fixed for this
    // emitter's life, so a later change of the counter does not move its head to another history
    // row.
    auto *index = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *index = int16_t(g_FieldFxTaskContext ? g_FieldFxTaskContext->counters[0] : 0);
        g_RoomM256TrailModel = RoomFx_FindModel(kTrailModelKey);
        if (g_RoomM256TrailModel) FieldFx_ModelScrollUv(g_RoomM256TrailModel, 0, 0);
        roomtask::Acknowledge();
        return stockfx::Pool(32, sizeof(TrailRecord), RoomM256_TrailCallback);
    }
    if (phase == FIELDFX_DRAW) {
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.depth_offset = 8, sp.palette = 3, sp.half_cell = 0, sp.tpage = PageOf(3), sp.shape = 0;
        return 0;
    }
    if (age == 1) {
        SpawnTrail(kStart, SVector{}, SVector{}, *index);
        FieldFx_PlaySoundAtOwner(1446, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1470, 128);
    }
    return age < 8 ? 0 : 2;
}

int RoomM256_ModelPulseParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<PulseParticle *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->frames;
        p->roll = int16_t(p->roll + 8);
        return p->frames >= 16;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // A quarter cosine pulls each particle from its starting radius into the centre over 16
    // frames.
    const int b = p->radius * rcos(p->frames * 64) / 4096;
    int16_t out[3];
    FieldFx_OffsetPointByAngles(g_RoomM256PulseCenter, out, b, &g_RoomM256PulseAngles, b, p->roll);
    const SVector at = {out[0], out[1], out[2], 0};
    uint8_t c[3];
    // Colour follows distance: a b of 512 reads the track at 24 and a b of 0 reads it at 48, so
    // particles brighten as they close in.
    stockfx::Sample(s_PulseParticleTrack, 48 - b * 48 / 1024, c);
    stockfx::Sprite(at, nullptr, 4096, 4096, Step() * 2 + 216, Clut(32, 0), 3,
                    g_RoomM256PulseBrightness, c);
    stockfx::RestoreView();
    FieldFx_DrawHaloedPoint(&at, c, g_RoomM256PulseBrightness, 1);
    return 0;
}

int RoomM256_ModelPulse(int phase, void *state, void *)
{
    auto *brightness = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *brightness = 0;
        g_RoomM256PulseModel = RoomFx_FindModel(kPulseModelKey);
        if (g_RoomM256PulseModel) FieldFx_ModelScrollUv(g_RoomM256PulseModel, 0, 0);
        return stockfx::Pool(16, sizeof(PulseParticle), RoomM256_ModelPulseParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (*brightness < 128) *brightness = int16_t(*brightness + 4);
        // The age test sits in the loop condition, so all four particles are made together at age
        // 1, each with a radius of 512 to 1023.
        for (int i = 0; age == 1 && i < 4; ++i)
            if (auto *p = static_cast<PulseParticle *>(stockfx::Acquire()))
                *p = {0, int16_t(R()), int16_t((R() & 0x1FF) | 0x200), 0};
        return age > 15 ? 1 : 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    attackfx::Shapes(64, 4, 3, 1, 11, 24);
    const SVector centre = roomtask::JointPoint(2, 0, 0, 110);
    uint8_t c[3];
    // Three steps per frame reach 48, the sum of the track's three lengths of 16, at age 16, when
    // the pulse ends.
    stockfx::Sample(s_PulseTrack, age * 3, c);
    FieldFx_DrawStarFan(&centre, 160, 160, 8, nullptr, 4096, 4096, c, kBlack, 128, 1);
    g_RoomM256PulseBrightness = *brightness;
    g_RoomM256PulseCenter[0] = centre.vx, g_RoomM256PulseCenter[1] = centre.vy;
    g_RoomM256PulseCenter[2] = centre.vz;
    const SVector look = Look(2);
    g_RoomM256PulseAngles = {int16_t(look.vx + 1024), look.vy, look.vz, 0};
    if (age >= 4) {
        // Maps ages 4 to 16 onto 0 to 1024, so the model shrinks from 4096 to 0 while its
        // brightness rises from 0 to 128; age 10 gives 512.
        const int k = (age * 1024 - 4096) / 12;
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.tpage = PageOf(3), sp.palette = 3, sp.half_cell = 0;
        const int s = rcos(k);
        DrawModel(g_RoomM256PulseModel, Placed(g_RoomM256PulseAngles, s, s, s, centre), 3,
                  Clut(80, 0), rsin(k) / 32, nullptr);
    }
    // Added only after the model is drawn, because the particles use the further tilted angles and
    // the model must not.
    g_RoomM256PulseAngles.vx = int16_t(g_RoomM256PulseAngles.vx + 1536);
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = PageOf(2), sp.cell_size = 16, sp.cell_step = 1, sp.palette = 2, sp.half_cell = 0;
    sp.depth_offset = 12, sp.cell_width = sp.cell_height = 16;
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// Emitter 1, the swirl, starts at once, and the drops join after the wait of 50, while the swirl
// is still spawning.
const C kScatterScript[] = {{FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 46}, {FXOP_SPAWN, 1, 0},
                            {FXOP_WAIT, 50, 0},      {FXOP_SPAWN, 0, 0},        {FXOP_END, 0, 0}};
// The waits add up to the pulse at 33, the first head at 49, about when the pulse ends, and the
// second at 65. Counter 0 must be set before each trail spawn, since the emitter reads it once at
// init.
const C kTrailScript[] = {
    {FXOP_HOLD_OWNER, 0, 0},  {FXOP_SET_COUNTER, 6, 47}, {FXOP_WAIT, 33, 0}, {FXOP_SPAWN, 1, 0},
    {FXOP_WAIT, 16, 0},       {FXOP_SET_COUNTER, 0, 0},  {FXOP_SPAWN, 0, 0}, {FXOP_WAIT, 16, 0},
    {FXOP_SET_COUNTER, 0, 2}, {FXOP_SPAWN, 0, 0},        {FXOP_END, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM256ScatterEffects = {
    {RoomM256_ScatterDropEmitter, RoomM256_SwirlSparkEmitter},
    {4, 4},
    RoomM256_ScatterConfigure,
    kScatterScript};
const FieldFxTaskProgram g_RoomM256TrailEffects = {
    {RoomM256_TrailEmitter, RoomM256_ModelPulse}, {4, 4}, RoomM256_SetTrailTurnScale, kTrailScript};
