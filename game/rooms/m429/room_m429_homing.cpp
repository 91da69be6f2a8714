// Scene room 429's homing program: a spin-ray burst gathers in front of
// the boss, then twenty homing shots leave the same point, steer toward
// where the player stood and explode on the player or the floor.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>

using scenefx::At;

namespace
{

// Plays a two-part boss attack from a small command script: the first spawn starts entry 1 of the
// program's task table, the gathering rays, and the second starts entry 0, the homing shots. Both
// tasks keep a frame counter in their state, open a particle pool on init and acquire records from
// it on update, while the pool's callback moves and draws those records. LaunchPoint gives both
// parts their centre. The ray task's draw stores that centre in g_SceneE19SpinRayOrigin, which its
// particles read when they draw. The script's second wait, 48, equals the number of updates the
// ray task runs.
const FieldFxTaskCommand g_SceneE19HomingProgramScript[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 61}, {FXOP_WAIT, 11, 0}, {FXOP_SPAWN, 1, 0},
    {FXOP_WAIT, 48, 0},      {FXOP_SPAWN, 0, 0},        {FXOP_END, 0, 0}};

const uint8_t kShot[3] = {120, 100, 240};
const uint8_t kBurstFlash[3] = {40, 100, 140};
const uint8_t kBurstRing[3] = {180, 140, 80};
const uint8_t kSpinRay[3] = {128, 10, 92};
const uint8_t kBladeHead[3] = {140, 70, 0};
const uint8_t kBladeTail[3] = {140, 140, 10};
const uint8_t kSpinBurstRing[3] = {110, 0, 70};

// The fourth column adds up to 48, the number of updates the burst runs, so the two should change
// together.
StockFxColorTrack g_SceneE19SpinRayBurstColorTrack = {{0, 0},
                                                      {{0, 0, 0, 16, 0, 0},
                                                       {128, 0, 80, 16, 0, 0},
                                                       {140, 40, 200, 16, 0, 0},
                                                       {190, 100, 200, 0, 0, 0}}};
// Here the fourth column adds up to 16, the age at which a ray is released.
StockFxColorTrack g_SceneE19SpinRayColorTrack = {
    {0, 0}, {{0, 0, 0, 4, 0, 0}, {128, 0, 80, 12, 0, 0}, {200, 170, 200, 0, 0, 0}}};

// Used as a point, not as angles: LaunchPoint carries this offset through the transform of joint
// 0.
const SVector g_SceneE19RollTilt = {0, 0, -500, 0};

enum { kRow471 = 471, kHold = 41, kNear = 1900, kShots = 20 };
// A shot goes through these in order and never back. In kLaunch it has no position yet, so the
// callback draws nothing for it.
enum { kLaunch = 0, kFlight = 1, kExplosion = 2 };
// kSpark has no case of its own in the callback: it takes the default branch on update and the
// last else on draw.
enum { kSpark = 0, kStreak = 1, kRay = 2 };

// The launch point is stored at init, so the flash and rings stay where the burst began even if
// the boss moves while shots are still leaving.
struct HomingState {
    int16_t launch[3];
    int16_t n;
    int16_t fired;
};
static_assert(sizeof(HomingState) <= 12);

// Must fit the 32-byte pool record. The target is copied at launch and not refreshed, so the shot
// steers toward an old position of the player.
struct Shot {
    int16_t x, y, z;
    int16_t index;
    int16_t angles[3];
    int16_t target[3];
    int16_t speed, turn, kind, age;
};
static_assert(sizeof(Shot) == 28);

struct SpinState {
    int16_t n;
    int16_t sparks_left;
};

// Shared by three particle kinds. Sparks add step_x and step_y to their angles on each update;
// streaks use step_x as the starting distance from the centre and step_y as a turn rate; rays use
// neither.
struct Spin {
    int16_t angles[3];
    int16_t world;
    int16_t kind;
    int16_t age;
    int16_t step_x; // or the streak's length
    int16_t step_y;
};
// This is exactly the record size passed to Pool, so a new field needs a larger size there too.
static_assert(sizeof(Spin) == 16);

// The boss's joint 0 point 500 in front of it.
SVector LaunchPoint(void)
{
    // Stays zero without an owner, so the effects then centre on the zero point.
    int16_t p[3] = {};
    if (FieldActor *o = roomtask::Owner())
        FieldFx_TransformMatrixPoint(o, 0, &g_SceneE19RollTilt, p);
    stockfx::RestoreView();
    return At(p);
}

void SetupS64(void)
{
    roomtask::Cells(64, 4, 64, 64);
}
void SetupS32(void)
{
    roomtask::Cells(32, 2, 32, 32);
}

SVector Angles(const int16_t a[3], int world = 0)
{
    return {a[0], a[1], a[2], int16_t(world)};
}

// Runs on a shot's first update, so it takes the boss's position at that moment, not the one
// stored by the burst. The distance is measured to the player's root, while the aim goes to
// PlayerPosition.
void Launch(Shot *s)
{
    s->kind = kFlight;
    s->age = 0;
    s->turn = 0;
    s->speed = 24;
    const SVector at = LaunchPoint();
    s->x = at.vx, s->y = at.vy, s->z = at.vz;
    const SVector target = stockfx::PlayerPosition(), root = stockfx::PlayerRoot();
    s->target[0] = target.vx, s->target[1] = target.vy, s->target[2] = target.vz;
    const int16_t pos[3] = {s->x, s->y, s->z}, r[3] = {root.vx, root.vy, root.vz};
    const int d = FieldFx_GetDistanceNonZero(pos, r);
    int16_t look[3] = {};
    if (FieldActor *o = roomtask::Owner()) FieldFx_GetTransformLookAngles(o, 0, look);
    stockfx::RestoreView();
    // Random pitch from -890 to 133 if the player is nearer than 1900 units, otherwise from -390
    // to 633, where 4096 is a full turn.
    s->angles[0] = int16_t((d < kNear ? -890 : -390) + (Lumo_Rand() & 0x3FF));
    // Fans the shots over five headings around the boss's facing: indexes 0 to 4 add -512, -256,
    // 0, 256 and 512, and index 5 starts again at -512.
    s->angles[1] = int16_t(look[1] + (s->index % 5) * 256 - 512);
    s->angles[2] = look[2];
}

// Steers, accelerates, moves and only then tests for impact, so both tests see the new position. y
// grows downward, which is why reaching the floor means y >= g_RoomFloorY.
void Fly(Shot *s)
{
    ++s->age;
    const int16_t pos[3] = {s->x, s->y, s->z};
    int16_t look[3];
    FieldFx_CalculateLookAngles(pos, s->target, look);
    // The steering weight follows half a sine wave as turn runs from 0 to 2048: zero at first, a
    // peak of 4096 / 5 = 819 halfway, then zero again, after which the shot stops correcting its
    // heading.
    FieldFx_EaseAngles(look, s->angles, rsin(s->turn) / 5);
    const int old = s->speed;
    // Speed climbs from 24 in steps of 4 and settles at 64 after ten updates. turn starts to grow
    // on the fourth update, when the old speed is 36, so the shot first follows its fan heading;
    // 21 steps then bring turn to its cap.
    if (s->speed <= 61) {
        s->speed = int16_t(s->speed + 4);
        if (old >= 36) s->turn = int16_t(std::min(s->turn + 102, 2048));
    } else {
        s->turn = int16_t(std::min(s->turn + 102, 2048));
    }
    SVector angles = Angles(s->angles);
    int16_t v[3];
    // The step length is the square of the speed over 16: 49 units on the first update, at speed
    // 28, and 256 at the top speed of 64.
    FieldFx_AnglesToVector(&angles, s->speed * s->speed / 16, v);
    s->x = int16_t(s->x + v[0]), s->y = int16_t(s->y + v[1]), s->z = int16_t(s->z + v[2]);
    const int16_t now[3] = {s->x, s->y, s->z};
    // The height test limits hits to the lowest 514 units above the floor; a shot passing the
    // player higher up flies on.
    if (FieldFx_IsPlayerWithinRadius(now, 190) && s->y > g_RoomFloorY - 514) {
        roomtask::Hit(kHold);
        s->kind = kExplosion;
        s->age = 0;
    }
    if (s->y >= g_RoomFloorY) {
        s->y = int16_t(g_RoomFloorY);
        s->kind = kExplosion;
    }
}

// Two quads spin in opposite directions and flicker between odd and even ages. Odd and even shots
// get different launch trails, so neighbours in the volley differ.
void DrawFlight(const Shot *s)
{
    const int a = s->age, c = (a & 1) ? 92 : 128;
    const SVector at = At(s->x, s->y, s->z);
    SetupS64();
    SVector turn = stockfx::Screen(128 * a);
    FieldFx_DrawShapeQuads(&at, &turn, 6144, 6144, 68, stockfx::Clut(16, 0), 1, c / 2, nullptr);
    SetupS32();
    turn = stockfx::Screen(-128 * a);
    FieldFx_DrawShapeQuads(&at, &turn, 8192, 8192, 152, stockfx::Clut(16, 0), 1, c, nullptr);
    stockfx::RestoreView();
    FieldFx_DrawStarFan(&at, 600, 600, 5, nullptr, 4096, 4096, kShot, nullptr, 70, 1);
    if ((s->index & 1) && a <= 23) {
        // Fades from 32 at age 0 to almost nothing at 23, since age 24 would give 24 * 128 / 3 =
        // 1024, a quarter turn.
        const int g = rcos(a * 128 / 3) / 128;
        SetupS64();
        FieldFx_DrawPulledSprite(&at, 6144, 6144, 12, stockfx::Clut(160, 0), 1, g, nullptr, 3072);
        SetupS32();
        FieldFx_DrawPulledSprite(&at, 6144, 6144, 154, stockfx::Clut(176, 0), 1, g, nullptr, 1536);
    } else if (!(s->index & 1) && a <= 12) {
        stockfx::RestoreView();
        const SVector angles = Angles(s->angles);
        FieldFx_DrawRotatedTriangle(&at, &angles, 1900, 3072 - 256 * a, kShot, nullptr, nullptr, 62,
                                    1);
    }
}

void DrawExplosion(const Shot *s)
{
    // c follows a quarter cosine from 4096 at age 0 to 0 at age 24. The upright quad shrinks with
    // it from 8192 to 0 while the floor quad grows from 0 to 8192.
    const int a = s->age, c = rcos(a * 128 / 3);
    SetupS64();
    int m = c / 32;
    if (a & 1) m = m * 2 / 3;
    const SVector at = At(s->x, s->y, s->z), floor = At(s->x, g_RoomFloorY, s->z);
    FieldFx_DrawShapeQuads(&at, nullptr, 2 * c, 2 * c, 8, stockfx::Clut(16, 0), 1, m, nullptr);
    // The 1024 is a quarter turn that lays the quad flat on the floor.
    const SVector flat = {1024, 0, int16_t(32 * a), 1};
    FieldFx_DrawShapeQuads(&floor, &flat, 8192 - 2 * c, 8192 - 2 * c, 64, stockfx::Clut(16, 0), 1,
                           m / 2, nullptr);
    SetupS32();
}

} // namespace

// FXOP_SPAWN's operand indexes the first list, and the second holds the state sizes in the same
// order: 12 bytes for HomingState, which uses 10, and 4 for SpinState.
const FieldFxTaskProgram g_SceneE19HomingProgram = {{SceneE19_HomingBurst, SceneE19_SpinRayBurst},
                                                    {12, 4},
                                                    SceneE19_SetHomingBurstParams,
                                                    g_SceneE19HomingProgramScript};

int SceneE19_HomingBurst(int phase, void *state, void *)
{
    auto *s = static_cast<HomingState *>(state);
    if (phase == FIELDFX_INIT) {
        const SVector l = LaunchPoint();
        *s = {{l.vx, l.vy, l.vz}, 0, 0};
        roomtask::Acknowledge();
        return stockfx::Pool(32, 32, SceneE19_HomingParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int old = s->n++;
        // Old counts 0, 2 and so on up to 38 release the twenty shots, one on every second update.
        if (s->fired <= kShots - 1 && (old & 1) == 0) {
            if (auto *shot = static_cast<Shot *>(stockfx::Acquire())) {
                *shot = {};
                shot->index = s->fired;
                shot->kind = kLaunch;
            }
            ++s->fired; // a shot without a free record still counts
        }
        // By the eighth update only four shots have been released, so the full volley depends on
        // updates going on after a return of 2.
        return s->n >= 8 ? 2 : 0;
    }
    const int n = s->n;
    const SVector l = At(s->launch);
    if (n <= 24) {
        stockfx::RestoreView();
        // The ring reaches full scale, 4096, at n = 24, just as its brightness 128 - 24 * 16 / 3
        // reaches 0.
        const int r = rsin(n * 128 / 3);
        FieldFx_DrawRingBand(&l, 1700, 2500, 22, nullptr, r, r, nullptr, kBurstFlash,
                             128 - n * 16 / 3, 1);
    }
    if (n < 13) FieldFx_DrawScreenTint(kBurstFlash, 128 - n * 32 / 3, 8, 1);
    if (n <= 32) {
        const int e = 128 - 4 * n;
        roomtask::Sprites(32, 2, 3, g_FieldFxSpriteParams.half_cell, scenefx::kPage4, 0, 50, 32,
                          32);
        const SVector turn = stockfx::Screen(16 * n);
        FieldFx_DrawShapeQuads(&l, &turn, 12288, 12288, 152, GetClut(16, kRow471), 1, e, nullptr);
        FieldFx_DrawShapeQuads(&l, &turn, 6144, 6144, 152, stockfx::Clut(112, 0), 1, e, nullptr);
        SetupS64();
        FieldFx_DrawShapeQuads(&l, nullptr, 8192, 8192, 8, stockfx::Clut(144, 0), 1, e / 2,
                               nullptr);
        stockfx::RestoreView();
        const int r = 32 * n + 4096;
        FieldFx_DrawRingBand(&l, 700, 1000, 20, nullptr, r, r, nullptr, kBurstRing, e / 2, 1);
    }
    roomtask::Sprites(32, 2, 3, g_FieldFxSpriteParams.half_cell, scenefx::kPage4, 0, 8, 32, 32);
    return 0;
}

int SceneE19_HomingParticleCallback(int phase, void *data, void *)
{
    auto *s = static_cast<Shot *>(data);
    if (phase == FIELDFX_UPDATE) {
        switch (s->kind) {
        case kLaunch:
            Launch(s);
            return 0;
        case kFlight:
            Fly(s);
            return 0;
        default: {
            ++s->age;
            const int16_t at[3] = {s->x, s->y, s->z};
            // The blast reaches 200 units against 190 for a flying shot, has no height limit and
            // is tested again on each update.
            if (FieldFx_IsPlayerWithinRadius(at, 200)) roomtask::Hit(kHold);
            return s->age > 23;
        }
        }
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (s->kind == kFlight)
        DrawFlight(s);
    else if (s->kind == kExplosion)
        DrawExplosion(s);
    return 0;
}

// Releases a ray on every second update, a spark on every fourth and 26 streaks at once on the
// first. Missing records are skipped, so a full pool only thins the effect.
int SceneE19_SpinRayBurst(int phase, void *state, void *)
{
    auto *s = static_cast<SpinState *>(state);
    if (phase == FIELDFX_INIT) {
        s->n = 0;
        s->sparks_left = 16;
        FieldFx_PlaySoundAtOwner(1505, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1506, 128);
        // Fifty records cover the peak: 26 streaks, at most twelve sparks and eight or nine rays
        // alive together.
        return stockfx::Pool(50, 16, SceneE19_SpinRayCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int old = s->n++;
        if ((old & 1) == 0) {
            if (auto *r = static_cast<Spin *>(stockfx::Acquire())) {
                *r = {};
                for (int16_t &v : r->angles)
                    v = int16_t(Lumo_Rand());
                r->kind = kRay;
            }
        }
        if (s->n % 4 == 0 && s->sparks_left >= 1) {
            if (auto *r = static_cast<Spin *>(stockfx::Acquire())) {
                *r = {};
                FieldFx_RandomScatterOffsetXY(r->angles);
                r->kind = kSpark;
                r->step_x = int16_t((Lumo_Rand() & 31) - 16);
                r->step_y = int16_t((Lumo_Rand() & 31) - 16);
            }
            --s->sparks_left;
        }
        if (s->n == 1) {
            for (int i = 0; i < 26; ++i) {
                auto *r = static_cast<Spin *>(stockfx::Acquire());
                if (!r) continue;
                *r = {};
                FieldFx_RandomScatterOffsetXY(r->angles);
                r->kind = kStreak;
                // Gives a starting distance of 600 to 1111; the turn rate below is -3 to 4.
                r->step_x = int16_t((Lumo_Rand() & 0x1FF) + 600);
                r->step_y = int16_t((Lumo_Rand() & 7) - 3);
            }
        }
        return s->n > 47;
    }
    const int n = s->n;
    roomtask::Sprites(64, 4, 3, 0, scenefx::kPage4, 0, 24, 64, 64);
    const SVector o = LaunchPoint();
    // Stored again on each draw so that the particles follow the boss.
    g_SceneE19SpinRayOrigin[0] = o.vx, g_SceneE19SpinRayOrigin[1] = o.vy;
    g_SceneE19SpinRayOrigin[2] = o.vz;
    // Grows from about 2048 to 4096 at n = 48, where 48 * 64 / 3 = 1024.
    const int b = rsin(n * 64 / 3) / 2 + 2048;
    uint8_t colour[3];
    stockfx::Sample(g_SceneE19SpinRayBurstColorTrack, n, colour);
    FieldFx_DrawStarFan(&o, 800, 800, 12, nullptr, b, b, colour, nullptr, 100, 1);
    const int c = (n & 1) ? 96 : 128;
    FieldFx_DrawShapeQuads(&o, nullptr, b, b, 8, stockfx::Clut(144, 0), 1, c, nullptr);
    const SVector floor = At(o.vx, g_RoomFloorY, o.vz), flat = {1024, 0, 0, 1};
    FieldFx_DrawShapeQuads(&floor, &flat, b, b, 8, stockfx::Clut(16, 0), 3, c, nullptr);
    const int f = n * 8 / 3;
    FieldFx_DrawRingBand(&o, 1100, 6000, 16, nullptr, 4096, 4096, nullptr, kSpinBurstRing, f, 1);
    FieldFx_DrawRingBand(&o, 1000, 1200, 24, nullptr, 4096, 4096, kSpinBurstRing, nullptr, f, 1);
    roomtask::Sprites(64, 4, 3, 0, scenefx::kPage4, 0, 24, 64, 64);
    return 0;
}

int SceneE19_SpinRayCallback(int phase, void *data, void *)
{
    auto *r = static_cast<Spin *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++r->age;
        switch (r->kind) {
        case kRay:
            r->angles[0] = int16_t(r->angles[0] + 4);
            r->angles[1] = int16_t(r->angles[1] + 4);
            r->angles[2] = int16_t(r->angles[2] + 48);
            return r->age >= 16;
        case kStreak:
            r->angles[1] = int16_t(r->angles[1] + r->step_y);
            r->angles[0] = int16_t(r->angles[0] + 8);
            r->angles[2] = int16_t(r->angles[2] + 24);
            return r->age >= 48;
        default:
            r->angles[0] = int16_t(r->angles[0] + r->step_x);
            r->angles[1] = int16_t(r->angles[1] + r->step_y);
            r->angles[2] = int16_t(r->angles[2] + 24);
            return 0; // ends with its task
        }
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    const SVector o = At(g_SceneE19SpinRayOrigin);
    const int a = r->age;
    if (r->kind == kRay) {
        uint8_t colour[3];
        stockfx::Sample(g_SceneE19SpinRayColorTrack, a, colour);
        roomtask::Sprites(64, 4, 3, 0, scenefx::kPage4, g_FieldFxSpriteParams.shape,
                          g_FieldFxSpriteParams.depth_offset, 64, 64);
        r->world = 1;
        const SVector turn = Angles(r->angles, r->world);
        // Shrinks from 8192 at age 0 toward 0 at age 16, when the ray is released.
        const int s = 2 * rcos(64 * a);
        FieldFx_DrawShapeQuads(&o, &turn, s, s, 64, GetClut(0, kRow471), 1, 128, colour);
    } else if (r->kind == kStreak) {
        const int c = rcos(a * 64 / 3);
        SVector angles = Angles(r->angles);
        int16_t v[3];
        // The cosine pulls the streak from its starting distance to the centre by age 48. With the
        // angles turning meanwhile, it spirals inward while its brightness, a * 8 / 3, rises to
        // 128.
        FieldFx_AnglesToVector(&angles, r->step_x * c / 4096, v);
        const SVector p = At(o.vx + v[0], o.vy + v[1], o.vz + v[2]);
        const SVector turn = Angles(r->angles);
        FieldFx_DrawRotatedQuad(&p, &turn, rsin(a * 64 / 3) / 4 + 500, 140, 128, 128, 128, 16,
                                stockfx::Clut(112, 0), kBladeHead, kBladeTail, a * 8 / 3, 1);
    } else {
        const SVector turn = Angles(r->angles);
        // The triangle grows for 16 frames to 4096 / 32 = 128 and then holds that value, since a
        // spark stays until its task ends.
        FieldFx_DrawRotatedTriangle(&o, &turn, 2500, rsin(64 * std::min(a, 16)) / 32, kSpinRay,
                                    nullptr, nullptr, (a & 1) ? 92 : 128, 1);
    }
    return 0;
}
