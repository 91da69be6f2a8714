// Scene room 429's ground blast: a gathering glow and growing cone, then
// the blast that hits inside the inner circle or the outer ring, then the
// fade; glows rise from the blast area through the last two stages.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/loading/asset.h"
#include "game/sound/sound_fx.h"
#include "game/runtime/game_state.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

using scenefx::At;

namespace
{

const FieldFxTaskCommand g_SceneE19BlastProgramScript[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 60}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};

// kP colours the screen tint, the star fans, the triangles and most of the rings. kQ is kept for
// the two rings around the owner and the floor ring of the blast stage.
const uint8_t kP[3] = {140, 140, 70};
const uint8_t kQ[3] = {140, 70, 140};

// Init looks up model i under kModelKey + i * kModelKeyStep, so model 1 has key 0xC58C0704 and
// model 4 has 0xC64C0704. kInner, kSafe and kOuter are radii around the centre and must stay in
// that rising order for the hit test in Update to leave a safe ring.
enum {
    kModelKey = int32_t(0xC54C0704),
    kModelKeyStep = 0x400000,
    kRow471 = 471,
    kRow473 = 473,
    kHold = 45,
    kOuter = 2400,
    kInner = 1200,
    kSafe = 1700,
};

// Init takes the centre, root point and look angles once, so the blast stays where it began even
// if the owner moves or turns. stage runs from 0 to 4 and n counts the updates within a stage. The
// size is pinned at 28 because g_SceneE19BlastProgram carries the same number; change both
// together.
struct BlastState {
    int16_t k[4];    // centre K
    int16_t root[4]; // the owner's root point
    int16_t look[4]; // the owner's look angles
    int16_t stage;
    int16_t n;
};
static_assert(sizeof(BlastState) == 28);

// One rising glow. Its 12 bytes are also the record size given to stockfx::Pool in
// SceneE19_BlastGlowCallback's setup, so a new field means changing that number too.
struct Glow {
    int16_t x, y, z, spare;
    int16_t hidden;
    int16_t age;
};
static_assert(sizeof(Glow) == 12);

FieldFxModel **const kModels[5] = {&g_SceneE19BlastModel0, &g_SceneE19BlastModel1,
                                   &g_SceneE19BlastModel2, &g_SceneE19BlastModel3,
                                   &g_SceneE19BlastModel4};

// Makes a flicker by dropping odd ages to 15/16 of the value: 128 becomes 120 on odd ages and
// stays 128 on even ones.
int OddAge(int v)
{
    return (stockfx::Age() & 1) ? v * 15 / 16 : v;
}

SVector Flat(void)
{
    return {1024, 0, 0, 1};
}

// Starts a glow up to 799 units above the floor (y grows downward) and within 256 units of the
// centre on x and z. When the pool hands out no record, this update simply adds no glow.
void SpawnGlow(const BlastState *s)
{
    auto *g = static_cast<Glow *>(stockfx::Acquire());
    if (!g) return;
    const int y = s->k[1] - Lumo_Rand() % 800;
    const int x = s->k[0] + Lumo_Rand() % 512 - 256;
    const int z = s->k[2] + Lumo_Rand() % 512 - 256;
    *g = {int16_t(x), int16_t(y), int16_t(z), 0, 0, 0};
}

// Steps the stage clock. n is raised before the switch, so each case counts from 1, while a draw
// right after a stage change sees n as 0. Stages 0 to 2 last 16 updates each, stage 3 lasts 32,
// and stage 4 runs until SceneE19_Blast ends the task.
void Update(BlastState *s)
{
    const int n = ++s->n;
    switch (s->stage) {
    case 0:
        // Both sounds start together, once: stages 1 and 2 enter the switch below this case, and
        // stage 0 passes n == 2 a single time.
        if (n == 2 && RoomFx_RoomPackLoaded()) {
            Orvo_SendTableCommand(g_GameState.work_areas.room_pack, 1507,
                                  FieldFx_GetOwnerProgress(), 128, 127);
            Orvo_SendTableCommand(g_GameState.work_areas.room_pack, 1508, 128, 128, 127);
        }
        [[fallthrough]];
    case 1:
    case 2:
        if (n >= 16) ++s->stage, s->n = 0;
        return;
    case 3: {
        // The hit area is a disc plus an outer ring. A player 1000 units away is hit by the inner
        // test, one at 1500 stands between kInner and kSafe and is spared, one at 2000 is hit
        // again, and one at 2500 is out of reach. The test repeats on each of the 32 updates, so
        // walking out of the safe ring still gets the player hit.
        const bool within_outer = FieldFx_IsPlayerWithinRadius(s->k, kOuter);
        if (within_outer && (FieldFx_IsPlayerWithinRadius(s->k, kInner) ||
                             !FieldFx_IsPlayerWithinRadius(s->k, kSafe)))
            roomtask::Hit(kHold);
        if (n <= 16) Geo_ClipAlternatingArcPoint(2, 16, n);
        SpawnGlow(s);
        // The glow callback reads this static, so glows already in the air change brightness
        // together with new ones.
        g_SceneE19BlastGlow = 128;
        if (n >= 32) s->stage = 4, s->n = 0;
        return;
    }
    default:
        SpawnGlow(s);
        // n * 128 / 3 reaches 1024, a quarter of the 4096-unit turn, at n = 24. The level thus
        // falls from 128 through 90 at n = 12 to 0 on the update that ends the blast.
        g_SceneE19BlastGlow = rcos(n * 128 / 3) / 32;
        return;
    }
}

void FloorSprite(const BlastState *s, int intensity)
{
    roomtask::Sprites(64, 4, 3, 1, scenefx::kPage8, 0, 4, 64, 64);
    const SVector at = At(s->k[0], g_RoomFloorY, s->k[2]), flat = Flat();
    FieldFx_DrawShapeQuads(&at, &flat, 8192, 8192, 0, GetClut(0, kRow473), 1, intensity, nullptr);
}

// All five models share page 4 and palette row 471; callers choose the palette column, angles,
// scales and place. Fans, rings and triangles drawn after a model need stockfx::RestoreView first,
// as Draw does.
void Model(int i, const SVector &at, int ax, int ay, int az, int sx, int sy, int sz, int clut,
           int s)
{
    scenefx::Model(*kModels[i], scenefx::kPage4, GetClut(clut, kRow471), ax, ay, az, sx, sy, sz, at,
                   s);
}

// Draws the current stage without changing the state. The task's age a runs on through all stages
// and drives spins and flicker, so these don't jump at a stage change; n restarts and drives the
// swells and fades.
void Draw(const BlastState *s)
{
    const int n = s->n, a = stockfx::Age();
    const bool odd = a & 1;
    const SVector k = At(s->k), flat = Flat();
    stockfx::RestoreView();
    stockfx::Shape(0, 4);
    switch (s->stage) {
    case 0: {
        // Rises along a quarter sine from 0 towards 128, with 90 at n = 8, and odd ages show two
        // thirds of it. Stage 1 carries on with the fixed pair 128 and 85, so the floor glow
        // doesn't jump.
        int c = rsin(64 * n) / 32;
        if (odd) c = c * 2 / 3;
        FloorSprite(s, c);
        break;
    }
    case 1: {
        FloorSprite(s, odd ? 85 : 128);
        // The cone widens to about 2048 while its third scale grows from 1024 by 64 per update.
        // Stage 2 takes over at 2048 on both counts, so the two formulas must be changed together.
        const int e = OddAge(rsin(64 * n)) / 2;
        Model(1, k, -1024, 0, 32 * a, e, e, 64 * n + 1024, 32, 64);
        stockfx::RestoreView();
        int fan = rsin(64 * n) / 32;
        if (odd) fan = fan * 2 / 3;
        FieldFx_DrawStarFan(&k, 300, 300, 12, nullptr, 4096, 4096, kP, nullptr, fan, 1);
        const int ring = rsin(64 * n);
        FieldFx_DrawRingBand(&k, 2000, 2900, 24, &flat, ring, ring, nullptr, kP, rcos(64 * n) / 32,
                             1);
        break;
    }
    case 2: {
        const int m = odd ? 85 : 128;
        FloorSprite(s, m);
        const int l = odd ? 1920 : 2048;
        Model(1, k, -1024, 0, 32 * a, l, l, 64 * n + 2048, 32, 64);
        stockfx::RestoreView();
        FieldFx_DrawStarFan(&k, 300, 300, 12, nullptr, 4096, 4096, kP, nullptr, m, 1);
        // Sixteen triangles stand 256 units of angle apart, a full 4096 turn, on a circle of
        // radius 2000 that creeps round by 4 per age. With i = 4 and a = 0 the angle is 1024,
        // which puts the triangle 2000 units along z.
        for (int i = 0; i < 16; ++i) {
            const int y = 256 * i + 4 * a;
            const SVector at = At(k.vx + rcos(y) * 2000 / 4096, k.vy, k.vz + rsin(y) * 2000 / 4096);
            const SVector turn = {1024, 0, int16_t(y + 1024), 0};
            FieldFx_DrawRotatedTriangle(&at, &turn, rsin(64 * n) * 2 / 3, rcos(64 * n) / 8, kP, kP,
                                        kP, odd ? 100 : 128, 1);
        }
        const SVector root = At(s->root);
        const int c = rcos(64 * n);
        // Two rings around the owner's root, tilted 45 degrees to either side of its look
        // direction. Scale and brightness both follow c, so they close in and go dark together.
        for (int side : {-512, 512}) {
            const SVector turn = {int16_t(s->look[0] + side), int16_t(s->look[1] + 1024),
                                  s->look[2], 0};
            FieldFx_DrawRingBand(&root, 2000, 2700, 32, &turn, c, c, kQ, nullptr, c / 32, 1);
        }
        break;
    }
    case 3: {
        // The first draw after the stage change sees n = 0 and gets its own tint; the next eight
        // fade from 112 down to 0 in steps of 16.
        if (n == 0)
            FieldFx_DrawScreenTint(kP, 70, 8, 2);
        else if (n <= 8)
            FieldFx_DrawScreenTint(kP, 128 - 16 * n, 8, 1);
        // h covers a quarter turn in this stage's 32 updates. d is slower and spans this stage and
        // the next: stage 4 continues it as (n + 32) * 128 / 7, from 585 to 1024 at n = 24. The
        // 768 added to model 3's height there is likewise 24 * 32, the drift reached here.
        const int h = 32 * n, d = n * 128 / 7;
        Model(0, k, 0, 32 * a, 0, rcos(h) / 2 + 1024, rsin(h) / 6 + 1365, rcos(h) / 2 + 1024, 32,
              odd ? 120 : 128);
        Model(2, k, 0, -48 * a, 0, rsin(h) / 3 + 1024, rcos(h) / 2, rsin(h) / 3 + 1024, 32,
              OddAge(rcos(h) / 32) / 2);
        Model(3, At(k.vx, k.vy + 24 * n, k.vz), 0, -32 * a, 0, rsin(d) / 4 + 3072,
              rcos(d) / 4 + 1024, rsin(d) / 4 + 3072, 32, OddAge(rcos(d) / 32) / 2);
        stockfx::RestoreView();
        FieldFx_DrawStarFan(&k, 2500, 2500, 12, nullptr, 4096, 4096, kP, nullptr,
                            OddAge(rcos(d) / 32), 1);
        const int r1 = rsin(h) / 4 + 3072;
        FieldFx_DrawRingBand(&k, 1900, 2600, 24, &flat, r1, r1, kQ, nullptr, rcos(h) / 32, 1);
        const SVector up = At(k.vx, k.vy - 1024, k.vz);
        const int r2 = rsin(h) * 3 / 2 + 4096;
        FieldFx_DrawRingBand(&up, 1000, 1500, 24, &flat, r2, r2, kP, nullptr, rcos(h) / 32, 1);
        Model(4, k, 0, 32 * a + 1024, 0, rsin(d) / 4 + 4608, rcos(d), rsin(d) / 4 + 4608, 96,
              OddAge(rcos(d) / 32));
        // The second layer of model 4 sits a quarter turn from the first with twice its height
        // scale. It is dimmed on even ages and the first on odd ones, so the pair flickers in
        // turn.
        Model(4, k, 0, 32 * a, 0, rsin(d) / 6 + 4608, 2 * rcos(d), rsin(d) / 6 + 4608, 96,
              odd ? rcos(d) / 32 : rcos(d) / 32 * 15 / 16);
        break;
    }
    default: {
        const int y = n * 128 / 3, z = (n + 32) * 128 / 7;
        Model(0, k, 0, 32 * a, 0, (1024 - y) / 2 + 512, rsin(y) / 6 + 1706, (1024 - y) / 2 + 512,
              32, OddAge(rcos(y) / 32));
        Model(3, At(k.vx, k.vy + 24 * n + 768, k.vz), 0, -32 * a, 0, rsin(z) / 4 + 3072,
              rcos(z) / 4 + 1024, rsin(z) / 4 + 3072, 32, OddAge(rcos(z) / 32) / 2);
        Model(4, k, 0, 32 * a + 1024, 0, rsin(z) / 4 + 4608, rcos(z), rsin(z) / 4 + 4608, 96,
              OddAge(rcos(z) / 32));
        Model(4, k, 0, 32 * a, 0, rsin(z) / 6 + 4608, 2 * rcos(z), rsin(z) / 6 + 4608, 96,
              odd ? rcos(z) / 32 : rcos(z) / 32 * 15 / 16);
        break;
    }
    }
    // Leaves the glows' sprite layout set, because SceneE19_BlastGlowCallback sets no page or cell
    // size itself.
    roomtask::Sprites(16, 1, 3, 0, scenefx::kPage4, 0, 4, 128, 16);
}

} // namespace

const FieldFxTaskProgram g_SceneE19BlastProgram = {
    {SceneE19_Blast}, {28}, SceneE19_BlastConfigure, g_SceneE19BlastProgramScript};

// Init finds the models, records the place and makes the glow pool; update advances the stages;
// any other phase draws. A full run takes 16 * 3 + 32 + 24 = 104 updates.
int SceneE19_Blast(int phase, void *state, void *)
{
    auto *s = static_cast<BlastState *>(state);
    if (phase == FIELDFX_INIT) {
        for (int i = 0; i < 5; ++i) {
            *kModels[i] = RoomFx_FindModel(uint32_t(kModelKey + i * kModelKeyStep));
            if (*kModels[i]) FieldFx_ModelScrollUv(*kModels[i], 0, 0);
        }
        *s = {};
        FieldActor *owner = roomtask::Owner();
        // Without an owner the centre keeps x and z at 0 from the cleared state, and only the
        // floor height below is filled in.
        if (owner) {
            FieldFx_GetActorPosition(owner, 1, s->k);
            FieldFx_GetActorPosition(owner, 0, s->root);
            FieldFx_GetTransformLookAngles(owner, 0, s->look);
            stockfx::RestoreView();
        }
        // Replaces the actor's height with the floor's, so the cone, hit circles and glows start
        // on the ground even when the owner's point is above it.
        s->k[1] = int16_t(g_RoomFloorY);
        // Update adds one glow at a time and each ends on its eighth update, which is why eight
        // records are enough.
        return stockfx::Pool(8, 12, SceneE19_BlastGlowCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        Update(s);
        return s->stage == 4 && s->n >= 24;
    }
    Draw(s);
    return 0;
}

int SceneE19_BlastGlowCallback(int phase, void *data, void *)
{
    auto *g = static_cast<Glow *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++g->age;
        g->y = int16_t(g->y - 128);
        return g->age > 7;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(g->x, g->y, g->z), turn = {0, 0, 1024, 0};
    // The glow stretches upward from nothing as it fades: at age 4 its height scale is 2896 of
    // 4096 and its brightness is 90 when the shared level is 128.
    FieldFx_DrawShapeQuads(&at, &turn, 4096, rsin(128 * g->age), 136, GetClut(144, kRow471), 1,
                           g_SceneE19BlastGlow * rcos(128 * g->age) / 4096, nullptr);
    return 0;
}
