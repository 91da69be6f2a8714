// Scene room 429's ember flare (a swelling glow under the frozen player,
// rising sparks, embers and rings, then a flash that hits) and orbit-trail
// burst (blades, bouncing sparks and streaks at the player's feet).
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

using scenefx::At;

namespace
{

const FieldFxTaskCommand g_SceneE19EmberProgramScript[] = {{FXOP_HOLD_OWNER, 0, 0},
                                                           {FXOP_SET_COUNTER, 6, 62},
                                                           {FXOP_WAIT, 16, 0},
                                                           {FXOP_SPAWN, 0, 0},
                                                           {FXOP_END, 0, 0}};
const FieldFxTaskCommand g_SceneE19OrbitProgramScript[] = {
    {FXOP_SET_COUNTER, 6, 63}, {FXOP_WAIT, 8, 0}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};

const uint8_t kEmberFlare[3] = {100, 80, 200};
const uint8_t kOrbitBurst[3] = {200, 190, 120};
const uint8_t kOrbitRing[3] = {92, 0, 128};
const uint8_t kBladeGrey[3] = {128, 128, 128};

StockFxColorTrack g_SceneE19EmberFlareColorTrack = {
    {0, 0},
    {{200, 200, 200, 8, 0, 0}, {120, 80, 200, 8, 0, 0}, {96, 0, 128, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_SceneE19OrbitTrailColorTrack = {{0, 0},
                                                    {{200, 200, 200, 8, 0, 0},
                                                     {200, 80, 128, 8, 0, 0},
                                                     {128, 0, 128, 8, 0, 0},
                                                     {0, 0, 0, 0, 0, 0}}};

enum { kRow471 = 471, kRow473 = 473, kHold = 25 };
enum { kEmber = 0, kSpark = 1, kRing = 2 };
// Orbit records use these two kinds together with kSpark above, so 1 must stay unused here.
// Streaks are handled by the default branches of the particle callback.
enum { kStreak = 0, kBlade = 2 };

// stage is 0 for the swell, 1 for the rise and 2 for the flash, and n counts updates within it.
// level is the brightness of the floor glow: the swell leaves it at 128, the rise doesn't touch
// it, and the flash brings it back to 0.
struct EmberState {
    int16_t spot[3];
    int16_t stage;
    int16_t n;
    int16_t level;
};
static_assert(sizeof(EmberState) <= 16);

struct EmberRecord {
    int16_t x, y, z;
    int16_t vx, vy, vz;
    int16_t kind;
    int16_t age;
};
static_assert(sizeof(EmberRecord) <= 20);

// One record layout serves three kinds. Sparks move x, y and z with v as their velocity; blades
// and streaks hold angles in v and are placed from the shared burst centre at distance length, so
// their x, y and z play no part in drawing. The record must fit the 20 bytes given to the pool.
struct OrbitRecord {
    int16_t x, y, z;
    int16_t length;
    int16_t v[3]; // pitch, yaw, roll or the velocity
    int16_t kind;
    int16_t age;
};
static_assert(sizeof(OrbitRecord) <= 20);

// The records' motion: position by the velocity, x and z slowed by
// num / den, y bounced or fed by `bounce`.
template <class R> void Move(R *r, int16_t v[3], int num, int den)
{
    // The position moves by the old velocity before x and z are slowed; the y speed is left for
    // the caller to set. Division cuts towards zero, so even slow records lose at least one unit
    // per call and come to rest: a speed of 15 at 127 / 128 becomes 14.
    r->x = int16_t(r->x + v[0]), r->y = int16_t(r->y + v[1]), r->z = int16_t(r->z + v[2]);
    v[0] = int16_t(v[0] * num / den);
    v[2] = int16_t(v[2] * num / den);
}

// Called with n from 1 to 32. It adds a spark each time, an ember on odd n and a ring on every
// sixth, giving 32 sparks, 16 embers and 5 rings. With lifetimes of 24, 16 and 24 updates, about
// 36 are alive at once, which fits the pool of 40. A null record just skips that particle.
void SpawnEmbers(const EmberState *s)
{
    const int n = s->n;
    if (auto *r = static_cast<EmberRecord *>(stockfx::Acquire())) {
        // Sparks leave the spot sideways at -25 to 24 and upward at 0 to 31, since negative y is
        // up.
        const int vx = Lumo_Rand() % 50 - 25, vy = -(Lumo_Rand() % 32), vz = Lumo_Rand() % 50 - 25;
        *r = {s->spot[0], s->spot[1], s->spot[2], int16_t(vx), int16_t(vy), int16_t(vz), kSpark, 0};
    }
    if (n & 1) {
        if (auto *r = static_cast<EmberRecord *>(stockfx::Acquire())) {
            // Embers start spread over a column up to 511 units high and about 64 to each side,
            // with a slow drift in any direction.
            const int y = s->spot[1] - (Lumo_Rand() & 0x1FF);
            const int x = s->spot[0] + (Lumo_Rand() & 127) - 64;
            const int z = s->spot[2] + (Lumo_Rand() & 127) - 64;
            const int vx = Lumo_Rand() % 24 - 12, vy = Lumo_Rand() % 24 - 12,
                      vz = Lumo_Rand() % 24 - 12;
            *r = {int16_t(x),  int16_t(y),  int16_t(z), int16_t(vx),
                  int16_t(vy), int16_t(vz), kEmber,     0};
        }
    }
    if (n % 6 == 0) {
        if (auto *r = static_cast<EmberRecord *>(stockfx::Acquire()))
            *r = {s->spot[0], s->spot[1], s->spot[2], 0, 0, 0, kRing, 0};
    }
}

} // namespace

const FieldFxTaskProgram g_SceneE19EmberProgram = {
    {SceneE19_EmberFlare}, {16}, SceneE19_EmberFlareConfigure, g_SceneE19EmberProgramScript};
const FieldFxTaskProgram g_SceneE19OrbitProgram = {
    {SceneE19_OrbitTrailBurst}, {12}, SceneE19_OrbitTrailConfigure, g_SceneE19OrbitProgramScript};

// Runs three stages of 16, 32 and 24 updates, 72 in all. Init fixes the spot, update sets the
// brightness, feeds the pool and lands the hit, and any other phase draws the floor glow; the
// particles draw themselves through their callback.
int SceneE19_EmberFlare(int phase, void *state, void *)
{
    auto *s = static_cast<EmberState *>(state);
    if (phase == FIELDFX_INIT) {
        *s = {};
        roomtask::Acknowledge();
        if (RoomFx_RoomPackLoaded()) {
            Orvo_SendTableCommand(g_GameState.work_areas.room_pack, 1509,
                                  FieldFx_GetOwnerProgress(), 128, 127);
            Orvo_SendTableCommand(g_GameState.work_areas.room_pack, 1510, 128, 128, 127);
        }
        // The spot is read once and put at floor height. The halt during the first two stages
        // keeps the player over it until the flash.
        const SVector p = stockfx::PlayerPosition();
        s->spot[0] = p.vx, s->spot[1] = int16_t(g_RoomFloorY), s->spot[2] = p.vz;
        return stockfx::Pool(40, 20, SceneE19_EmberFlareParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // The player stays frozen through the swell and the rise.
        if (s->stage <= 1) Battle_HaltOnPositiveX();
        // The halt above tests the stage before this step, so it also covers the update that ends
        // the rise, 48 updates in total.
        const int n = ++s->n;
        switch (s->stage) {
        case 0:
            // At n = 16 the angle is 1024 and the level is exactly 128; that value stays in place
            // through the whole rise.
            s->level = int16_t(rsin(64 * n) / 32);
            if (n >= 16) s->stage = 1, s->n = 0;
            return 0;
        case 1:
            SpawnEmbers(s);
            if (n >= 32) {
                // Runs once, on the same update that ends the halt and starts the flash.
                Battle_InitEntityColors();
                s->stage = 2, s->n = 0;
            }
            return 0;
        default:
            s->level = int16_t(rcos(n * 128 / 3) / 32);
            // The hit lands on the first flash update, while the level is still 127, and has no
            // distance test, unlike the ground blast's.
            if (n == 1) roomtask::Hit(kHold);
            return n >= 24;
        }
    }
    const int age = stockfx::Age();
    stockfx::RestoreView();
    roomtask::Sprites(64, 4, 3, 1, scenefx::kPage8, 0, g_FieldFxSpriteParams.depth_offset, 64, 64);
    // A level of 0 skips the glow, but the sprite setup at the end still runs, so the particles
    // find their page set.
    if (s->level != 0) {
        int d = s->level;
        // Two flickers multiply: a level of 128 drops to 120 on odd n, and to 80 when the age is
        // odd as well.
        if (s->n & 1) d = d * 15 / 16;
        if (age & 1) d = d * 2 / 3;
        stockfx::Depth(0);
        const SVector floor = At(s->spot[0], g_RoomFloorY, s->spot[2]);
        SVector turn = {1024, 0, int16_t(8 * age), 1};
        FieldFx_DrawShapeQuads(&floor, &turn, 4096, 4096, 0, GetClut(0, kRow473), 1, d, nullptr);
        // The second floor quad comes from page 4 and palette row 471 instead of page 8 and row
        // 473, so page, palette and half_cell are switched by hand between the two. It also turns
        // four times as fast, at 32 per age against 8.
        g_FieldFxSpriteParams.tpage = g_FieldFxTpageTable[scenefx::kPage4];
        g_FieldFxSpriteParams.palette = 3;
        g_FieldFxSpriteParams.half_cell = 0;
        turn = {1024, 0, int16_t(32 * age), 1};
        FieldFx_DrawShapeQuads(&floor, &turn, 6144, 6144, 64, GetClut(16, kRow471), 1, d, nullptr);
        // The floor quads are drawn at depth 0 and the fan and ring at 40; keep this call between
        // them.
        stockfx::Depth(40);
        const SVector spot = At(s->spot);
        FieldFx_DrawStarFan(&spot, 400, 400, 16, nullptr, 4096, 4096, kEmberFlare, nullptr, d, 1);
        FieldFx_DrawRingBand(&spot, 500, 600, 24, nullptr, 4096, 4096, nullptr, kEmberFlare, d, 3);
    }
    // Hands the current cell values straight back and changes the page to page 4, which the
    // particle callback relies on as it sets only cells.
    roomtask::Sprites(g_FieldFxSpriteParams.cell_size, g_FieldFxSpriteParams.cell_step, 3, 0,
                      scenefx::kPage4, 0, 4, g_FieldFxSpriteParams.cell_width,
                      g_FieldFxSpriteParams.cell_height);
    return 0;
}

// Update moves a record by its kind and returns nonzero when its life is over: past age 23 for
// rings and sparks, past 15 for embers. Draw derives size and brightness from the age alone.
int SceneE19_EmberFlareParticleCallback(int phase, void *data, void *)
{
    auto *r = static_cast<EmberRecord *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++r->age;
        // Move takes the velocity as an array while the record has separate fields, so it is
        // copied out here and written back in each moving case.
        int16_t v[3] = {r->vx, r->vy, r->vz};
        switch (r->kind) {
        case kRing:
            return r->age > 23;
        case kSpark: {
            Move(r, v, 127, 128);
            // Sparks speed up on their way up, one unit per update: a vy of -10 becomes -11. At or
            // below the floor the speed is turned round instead, with 5 becoming -4. The test uses
            // the position Move has just written.
            v[1] = int16_t(r->y >= g_RoomFloorY ? 1 - r->vy : r->vy - 1);
            r->vx = v[0], r->vy = v[1], r->vz = v[2];
            return r->age > 23;
        }
        default:
            Move(r, v, 31, 32);
            if (r->y >= g_RoomFloorY) v[1] = int16_t(-v[1]);
            r->vx = v[0], r->vy = v[1], r->vz = v[2];
            return r->age > 15;
        }
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = r->age;
    const SVector at = At(r->x, r->y, r->z);
    uint8_t colour[3];
    if (r->kind == kRing) {
        stockfx::RestoreView();
        // Rings sample the colour track at twice their age, so they go through its colours at
        // double the sparks' pace.
        stockfx::Sample(g_SceneE19EmberFlareColorTrack, 2 * a, colour);
        const SVector flat = {1024, 0, 0, 1};
        // The ring opens as it fades: a * 128 / 3 would reach a quarter turn at age 24, one past
        // the last age, when the scale is full and the brightness 0.
        const int s = rsin(a * 128 / 3);
        FieldFx_DrawRingBand(&at, 800, 1400, 24, &flat, s, s, nullptr, colour,
                             rcos(a * 128 / 3) / 32, 1);
        return 0;
    }
    roomtask::Cells(32, 2, 32, 32);
    if (r->kind == kSpark) {
        stockfx::Sample(g_SceneE19EmberFlareColorTrack, a, colour);
        const SVector turn = stockfx::Screen(32 * a);
        const int s = rcos(a * 128 / 3);
        FieldFx_DrawShapeQuads(&at, &turn, s, s, 152, stockfx::Clut(128, 0), 1, 128, colour);
    } else {
        const SVector turn = stockfx::Screen(-32 * a);
        // An ember swells and fades within its life. At age 8 the sine peaks, giving a scale of
        // 6144 and a brightness of 25, and it is back at 0 by age 16, when the record ends. It
        // turns the opposite way to the sparks.
        const int s = rsin(128 * a) * 3 / 2;
        FieldFx_DrawShapeQuads(&at, &turn, s, s, 152, stockfx::Clut(144, 0), 2, rsin(128 * a) / 160,
                               nullptr);
    }
    return 0;
}

// The task state is just the burst centre, three shorts taken from the player once, so the burst
// stays put if the player moves. All timing comes from the task's age: particles are added up to
// age 3, the flash shows up to 20, and the task ends past 27.
int SceneE19_OrbitTrailBurst(int phase, void *state, void *)
{
    auto *c = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        FieldFx_PlaySoundAtOwner(1503, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1504, 128);
        const SVector p = stockfx::PlayerRoot();
        c[0] = p.vx, c[1] = p.vy, c[2] = p.vz;
        return stockfx::Pool(60, 20, SceneE19_OrbitTrailParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // Each of these early updates asks for 16 records. When Acquire returns null that particle
        // is dropped and the loop goes on with the next.
        if (age <= 3) {
            const auto spawn = [&](int kind, int count) {
                for (int i = 0; i < count; ++i) {
                    auto *r = static_cast<OrbitRecord *>(stockfx::Acquire());
                    if (!r) continue;
                    *r = {c[0], c[1], c[2], 0, {}, int16_t(kind), 0};
                    if (kind == kSpark) {
                        // For a spark v is a velocity of -16 to 15 on each axis, and length stays
                        // 0.
                        for (int16_t &v : r->v)
                            v = int16_t(Lumo_Rand() % 32 - 16);
                        continue;
                    }
                    // For blades and streaks v is a random direction and length the reach: 1500 to
                    // 2523 for a streak, 256 to 511 for a blade.
                    for (int16_t &v : r->v)
                        v = int16_t(Lumo_Rand());
                    r->length = int16_t(kind == kStreak ? (Lumo_Rand() & 0x3FF) + 1500
                                                        : (Lumo_Rand() & 255) | 256);
                }
            };
            spawn(kSpark, 4);
            spawn(kStreak, 7);
            spawn(kBlade, 5);
        }
        return age > 27;
    }
    stockfx::RestoreView();
    roomtask::Sprites(32, 2, 3, 0, scenefx::kPage4, 0, 32, 32, 32);
    const SVector centre = At(c);
    if (age <= 20) {
        // age * 256 / 5 reaches a quarter turn at age 20, so the cosine brings every flash
        // brightness to 0 just as this block stops drawing. At age 10, co / 32 is 90.
        const int co = rcos(age * 256 / 5), si = rsin(age * 256 / 5);
        FieldFx_DrawShapeQuads(&centre, nullptr, 8192, 8192, 152, stockfx::Clut(144, 0), 1, co / 32,
                               nullptr);
        FieldFx_DrawStarFan(&centre, 800, 800, 12, nullptr, 4096, 4096, kOrbitBurst, nullptr,
                            co / 32, 1);
        const int r = si / 2 + 4096;
        FieldFx_DrawRingBand(&centre, 550, 800, 20, nullptr, r, r, nullptr, kOrbitBurst, co / 64,
                             1);
        int16_t look[3] = {};
        // Without an owner the look angles stay 0 and the two rings are tilted against the world
        // axes instead.
        if (FieldActor *o = roomtask::Owner()) FieldFx_GetTransformLookAngles(o, 0, look);
        stockfx::RestoreView();
        for (int side : {512, -512}) {
            const SVector turn = {int16_t(look[0] + side), int16_t(look[1] + 1024), look[2], 1};
            FieldFx_DrawRingBand(&centre, 1100, 1400, 20, &turn, si, si, nullptr, kOrbitRing,
                                 co / 32, 1);
        }
        roomtask::Cells(64, 4, 64, 64);
        FieldFx_DrawPulledSprite(&centre, 4096, 4096, 12, stockfx::Clut(160, 0), 1, co / 32,
                                 nullptr, 3072);
        roomtask::Cells(32, 2, 32, 32);
        FieldFx_DrawPulledSprite(&centre, 4096, 4096, 154, stockfx::Clut(176, 0), 1, co / 32,
                                 nullptr, 2560);
        FieldFx_DrawPulledSprite(&centre, 4096, 4096, 156, stockfx::Clut(192, 0), 1, co / 32,
                                 nullptr, 1536);
    }
    // The particle callback has no access to this task's state, so the centre is passed on through
    // a static. It is copied on each draw, also after the flash is over, because streaks live to
    // age 23. It holds the centre of whichever burst drew last.
    for (int i = 0; i < 3; ++i)
        g_SceneE19OrbitTrailCenter[i] = c[i];
    stockfx::Depth(8);
    roomtask::Cells(32, 2, 32, 32);
    return 0;
}

int SceneE19_OrbitTrailParticleCallback(int phase, void *data, void *)
{
    auto *r = static_cast<OrbitRecord *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++r->age;
        switch (r->kind) {
        case kBlade:
            // Blades only roll, by 128 per update for 12 updates; their distance from the centre
            // is worked out from the age when drawn.
            r->v[2] = int16_t(r->v[2] + 128);
            return r->age > 11;
        case kSpark: {
            const int vy = r->v[1];
            Move(r, r->v, 127, 128);
            // Sparks fall one unit faster per update. At the floor the speed is reversed with one
            // added, so 6 becomes -7.
            r->v[1] = int16_t(r->y >= g_RoomFloorY ? -vy - 1 : vy + 1);
            return r->age > 15;
        }
        default:
            // Turning the direction a little on each update makes the streaks curve round the
            // centre instead of flying straight.
            r->v[0] = int16_t(r->v[0] + 16);
            r->v[1] = int16_t(r->v[1] + 8);
            return r->age > 23;
        }
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = r->age;
    const SVector k = At(g_SceneE19OrbitTrailCenter);
    SVector angles = {r->v[0], r->v[1], r->v[2], 0};
    int16_t v[3];
    if (r->kind == kBlade) {
        // The blade slides out along its direction on a quarter sine that ends at age 12: with
        // length 400 it is 282 units out at age 6. Its brightness falls to 0 over the same span.
        FieldFx_AnglesToVector(&angles, r->length * rsin(a * 256 / 3) / 4096, v);
        const SVector p = At(k.vx + v[0], k.vy + v[1], k.vz + v[2]);
        stockfx::RestoreView();
        g_FieldFxSpriteParams.tpage = g_FieldFxTpageTable[scenefx::kPage4];
        g_FieldFxSpriteParams.palette = 3;
        const SVector turn = {r->v[0], r->v[1], r->v[2], 0};
        FieldFx_DrawRotatedQuad(&p, &turn, 1000, 320, 128, 144, 31, 31, GetClut(16, kRow471),
                                kBladeGrey, kBladeGrey, rcos(a * 256 / 3) / 32, 1);
    } else if (r->kind == kSpark) {
        roomtask::Cells(64, 4, 64, 64);
        const SVector at = At(r->x, r->y, r->z), turn = stockfx::Screen(32 * a);
        const int s = rsin(64 * a) + 2048;
        FieldFx_DrawShapeQuads(&at, &turn, s, s, 64, stockfx::Clut(96, 0), 1,
                               (rcos(a * 1204 / 16) / 128 + 40) / 2, nullptr);
    } else {
        const int s = rsin(a * 128 / 3);
        // The streak's head starts at half its length and reaches the full length as s nears 4096.
        // With length 2000 it is at 1000 at age 0 and 1707 at age 12.
        FieldFx_AnglesToVector(&angles, ((s + 4096) / 2) * r->length / 4096, v);
        const SVector p = At(k.vx + v[0], k.vy + v[1], k.vz + v[2]);
        SVector m;
        // The tail is a weighted mean of centre and head, with s as the head's share out of 4096.
        // It leaves the centre at age 0 and catches up with the head near the end, so the line is
        // drawn out and then shrinks into its tip.
        LoadAverageShort12(&k, &p, 4096 - s, s, &m);
        stockfx::RestoreView();
        uint8_t colour[3];
        stockfx::Sample(g_SceneE19OrbitTrailColorTrack, a, colour);
        FieldFx_DrawGlowLine(&m, &p, nullptr, colour, 0, 128, 1);
    }
    return 0;
}
