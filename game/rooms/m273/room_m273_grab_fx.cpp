// Room 273's grab programs: the flash where the monster's hand lands (type
// 167) and the grab itself (type 183): a spinning model ring at the hand,
// streaks, a trail and star bursts on the held player, and a flare while
// the monster reaches out.
#include "game/rooms/m273/room_m273_programs.h"

#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/m273/room_m273.h"
#include "game/runtime/actors/actors.h"

using attackfx::Crossing;
using attackfx::Frame;
using m273fx::Cos;
using m273fx::Sin;
using roomtask::Owner;
using stockfx::Clut;

// Draws the effects of two task programs: a flash where the hand lands and the effects around the
// held player. Each program's script spawns emitters, which make their pools in the init phase,
// take records from them during updates and leave ageing and drawing to the records' callbacks.
// The emitters read the owner's action and animation frame, so the monster's animation sets the
// timing. In the grab program a controller raises a shared stop flag, which the model, streak,
// trail and star-burst emitters check before they spawn. The m273fx helpers at the top also serve
// the hand-trail program.
FieldFxModel *g_RoomM273GrabModel;
// The two list pointers here are second pools beside an emitter's own. The emitter that made the
// pool must update and draw it by hand, and skips it while the pointer is null.
FieldFxCallbackList *g_RoomM273GrabModelRingPool;
FieldFxCallbackList *g_RoomM273GrabSparkPool;
int16_t g_RoomM273GrabColorIndex;
uint8_t g_RoomM273GrabEffectStopped;
// Set when the owner is in neither the hold nor the reach action, not when a flare appears; flares
// keep spawning while it is 0.
uint8_t g_RoomM273HoldFlareSpawned;
uint8_t g_RoomM273PlayerPulseSpawned;
// Bursts still owed to the trail, and below it the updates to sit out before the next one.
int16_t g_RoomM273PlayerTrailBurstsLeft;
int16_t g_RoomM273PlayerTrailDelay;

const uint8_t g_RoomM273GrabColors[4][3] = {{90, 0, 0}, {0, 40, 50}, {50, 40, 0}, {40, 40, 40}};
const uint8_t g_RoomM273StarBurstColors[4][3] = {
    {48, 24, 24}, {24, 48, 24}, {24, 24, 48}, {40, 40, 24}};
const uint8_t g_RoomM273BlackColor[3] = {0, 0, 0};
// 1024 of 4096 angle units is a quarter turn, which tips a sprite about x so that it lies on the
// floor.
const SVector g_RoomM273FloorRotation = {1024, 0, 0, 1};

namespace m273fx
{

// The shape and cell size are written after the Shapes call so that the caller's values are the
// ones that stand. They live in shared sprite parameters, so every draw phase that depends on them
// sets them again.
void Settings(int cell, int palette, int half, int page_slot, int shape, int depth, int w, int h)
{
    attackfx::Shapes(cell, cell / 16, palette, half, page_slot, depth);
    g_FieldFxSpriteParams.shape = uint16_t(shape);
    g_FieldFxSpriteParams.cell_width = uint16_t(w);
    g_FieldFxSpriteParams.cell_height = uint16_t(h);
}

const Look kLook16 = {16, 2, 0, 2, 0, 0, 16, 16};
const Look kLook32 = {32, 3, 0, 3, 0, 0, 32, 32};
const Look kLook32B = {32, 3, 1, 11, 0, 0, 32, 32};

void Settings(const Look &k)
{
    Settings(k.cell, k.palette, k.half, k.slot, k.shape, k.depth, k.w, k.h);
}

// Handles the phases other than update for simple emitters. Init returns the pool's result, draw
// applies the look if there is one, and another phase gives 0. Pass a null look when the records
// draw no sprites that need these settings.
int EmitterPhase(int phase, int count, int size, FieldFxPoolCallback callback, const Look *look)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(count, size, callback);
    if (phase == FIELDFX_DRAW && look) Settings(*look);
    return 0;
}

// Returns the sum of both pools' results, or the first negative one. The second list pointer is
// cleared before anything can fail, so a failed first pool leaves null there and not a list from
// an earlier run.
int TwoPools(int count, int size, FieldFxPoolCallback callback, FieldFxCallbackList **second,
             int second_count, int second_size, FieldFxPoolCallback second_callback)
{
    *second = nullptr;
    const int a = stockfx::Pool(count, size, callback);
    if (a < 0) return a;
    const int b = stockfx::SecondPool(second, a, second_count, second_size, second_callback);
    return b < 0 ? b : a + b;
}

// Scales are fixed point with 4096 as 1.0. The rotation and scale calls fill only the 3x3 part of
// the matrix, so the translation has to be written before the matrix is used. A null model draws
// nothing.
void DrawModel(FieldFxModel *model, int yaw, int sx, int sy, int sz, const SVector &at, int clut,
               int n)
{
    if (!model) return;
    const SVector angles = {0, int16_t(yaw), 0, 0};
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    // The mask keeps the slot value inside 0 to 3 before it indexes the page table. The second
    // GetTPage argument selects additive blending.
    const int page = GetTPage(0, 1, 0, 0) | g_FieldFxTpageTable[g_FieldFxTpageSlots[11] & 3];
    RoomFx_DrawModel(model, m, 0, uint16_t(page), uint16_t(clut), 1, n);
}

// Returns 1 once the record has outlived its life, and otherwise moves it up, since y grows
// downwards. The speed gains 1 per update: starting from 1, five updates lift the record by
// 1+2+3+4+5 = 15.
int Rise(int16_t &y, int16_t &speed, int life)
{
    if (stockfx::Age() > life) return 1;
    y = int16_t(y - speed);
    speed = int16_t(speed + 1);
    return 0;
}

int Sin(int a)
{
    return RoomM273_Sin(a);
}

int Cos(int a)
{
    return RoomM273_Cos(a);
}

// Tests a flat circle and ignores height; a point exactly at distance r counts as inside. The
// squares are summed in 64 bits so that large distances cannot overflow. Without a player the
// answer is false.
bool PlayerWithinXZ(int x, int z, int r)
{
    if (!g_PlayerEntity) return false;
    const SVector p = attackfx::WorldPosition(g_PlayerEntity);
    const int dx = p.vx - x, dz = p.vz - z;
    return int64_t(dx) * dx + int64_t(dz) * dz <= int64_t(r) * r;
}

void Strike(void)
{
    RoomFx_StrikePlayer(roomtask::Owner());
}

} // namespace m273fx

namespace
{

enum {
    kHandJoint = 44,
    // The three modes are values of the owner's action, compared with the result of Mode().
    kHoldMode = 8,
    kSqueezeMode = 9,
    kReachMode = 16,
    kGrabModelKey = 0xC5941704u,
    kSqueezeSound = 1487,
};

const uint8_t kRingColor[3] = {160, 32, 224};
// Starting rotations for the two streaks, mirrored in yaw at 256 either side of zero. The emitter
// adds one random yaw to both.
const SVector kStreakSeeds[2] = {{-512, 256, 0, 1}, {-512, -256, 0, 1}};

// Gives -1 without an owner, which matches none of the modes, so mode-driven spawning stays off.
int Mode(void)
{
    const FieldActor *o = Owner();
    return o ? o->action : -1;
}

SVector Hand(void)
{
    return attackfx::Joint(Owner(), kHandJoint);
}

SVector At(const int16_t *p)
{
    return stockfx::At(p[0], p[1], p[2]);
}

// Keeps the record's x and z but takes the room's floor height, whatever height the record was
// made at.
SVector Floor(const int16_t *p)
{
    return stockfx::At(p[0], g_RoomFloorY, p[2]);
}

// ---- type 167 ----

struct Fan {
    // x, y and z must stay first and in this order, because At and Floor read them as an array
    // starting at x. The scale is 4096 for full size and matters only to the scaled fans.
    int16_t x, y, z, scale;
    uint8_t rgb[3], pad;
};
static_assert(sizeof(Fan) == 12);

// The fan emitters' spawn: one record a frame at the hand while age <= 11.
Fan *SpawnFan(int age)
{
    if (age > 11) return nullptr;
    auto *p = static_cast<Fan *>(stockfx::Acquire());
    if (!p) return nullptr;
    const SVector h = Hand();
    p->x = h.vx, p->y = h.vy, p->z = h.vz, p->scale = 0, p->pad = 0;
    return p;
}

// The pair of fans of a placement record: at the record, then flat on the
// floor, both turning.
void DrawFans(const Fan *p, int scale, int floor_scale)
{
    // The brightness follows a quarter cosine in steps of 128: 128 at age 1 and 90 at age 5, with
    // the floor fan at half that. Both fans share one rotation, a quarter turn about x plus a spin
    // of 170 units, just under 15 degrees, per frame.
    const int age = stockfx::Age();
    const int c = Cos((age - 1) * 128);
    const SVector turn = {1024, 0, int16_t((age - 1) * 170), -1};
    const SVector at = At(&p->x), ground = Floor(&p->x);
    FieldFx_DrawStarFan(&at, 128, 128, 12, &turn, scale, scale, g_RoomM273BlackColor, p->rgb,
                        c >> 5, 1);
    FieldFx_DrawStarFan(&ground, 128, 128, 12, &turn, floor_scale, floor_scale,
                        g_RoomM273BlackColor, p->rgb, c >> 6, 1);
}

// ---- type 183 ----

struct ModelRecord {
    // A ring record keeps a pointer to one of these and reads its position, scale and brightness.
    // Both kinds expire after age 31 and are acquired in the same update, so keep the two limits
    // equal if either changes.
    int16_t x, y, z, angle, sx, sy, brightness, pad;
};
static_assert(sizeof(ModelRecord) == 16);

// A triangle around the player; spin_speed is added to spin on each update and may be negative.
struct Spark {
    uint8_t rgb[3], pad[5];
    int16_t length, width, spin, spin_speed;
};

bool Stopped(void)
{
    return g_RoomM273GrabEffectStopped != 0;
}

} // namespace

// The index is range-checked here and not when it is stored, so a configured 7 or -1 falls back to
// row 0.
const uint8_t *RoomM273_GrabColor(void)
{
    const int i = g_RoomM273GrabColorIndex;
    return g_RoomM273GrabColors[i >= 0 && i <= 3 ? i : 0];
}

// Only the third argument is used. It is narrowed to 16 bits and left unclamped until
// RoomM273_GrabColor reads it.
void *RoomM273_GrabEffectConfigure(intptr_t, intptr_t, intptr_t c, intptr_t)
{
    g_RoomM273GrabColorIndex = int16_t(c);
    return &g_RoomM273GrabModel;
}

// Forgets the pointers without freeing anything, and puts the counters and flags back to their
// idle values.
void RoomM273_ResetGrabPrograms(void)
{
    g_RoomM273GrabModel = nullptr;
    g_RoomM273GrabModelRingPool = nullptr;
    g_RoomM273GrabSparkPool = nullptr;
    g_RoomM273GrabColorIndex = 0;
    g_RoomM273GrabEffectStopped = 0;
    g_RoomM273HoldFlareSpawned = 0;
    g_RoomM273PlayerPulseSpawned = 0;
    g_RoomM273PlayerTrailBurstsLeft = 0;
    g_RoomM273PlayerTrailDelay = 0;
}

// ---- type 167: the placement flash ----

int RoomM273_GrabPlacementFanCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Fan *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    // The hand fan grows from 4096 towards three times that. The floor expression reduces to 6144
    // + 3s, exactly one and a half times the hand scale: at age 5 s is 2896, giving 9888 and
    // 14832.
    const int s = Sin((age - 1) * 128);
    DrawFans(p, 4096 + 2 * s, 2 * s + (4096 + 2 * s) / 2 + 4096);
    return 0;
}

int RoomM273_GrabPlacementScaledFanCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Fan *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    // The same growth curve is multiplied by the record's own scale. A record with scale 2896
    // reaches 6991 at age 5 instead of 9888, and its floor fan is again half as large again.
    const int scale = (4096 + 2 * Sin((age - 1) * 128)) * p->scale / 4096;
    DrawFans(p, scale, scale * 3 / 2);
    return 0;
}

int RoomM273_GrabPlacementFanEmitter(int phase, void *, void *)
{
    // One record is added per update and each ends once its age passes 7, so nine slots are enough
    // for those alive together.
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 9, sizeof(Fan), RoomM273_GrabPlacementFanCallback,
                                    nullptr);
    const int age = stockfx::Age();
    if (age > 11) return 2;
    if (Fan *p = SpawnFan(age)) {
        // Maps ages 0 to 11 onto a quarter turn, so red rises from 0 while blue falls from 40. At
        // age 6 d is 512 and both are 28.
        const int d = age * 1024 / 12;
        p->rgb[0] = uint8_t(Sin(d) * 40 / 4096), p->rgb[1] = 8;
        p->rgb[2] = uint8_t(Cos(d) * 40 / 4096);
    }
    return 0;
}

int RoomM273_GrabPlacementScaledFanEmitter(int phase, void *, void *)
{
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 9, sizeof(Fan), RoomM273_GrabPlacementScaledFanCallback,
                                    nullptr);
    const int age = stockfx::Age();
    if (age > 11) return 2;
    if (Fan *p = SpawnFan(age)) {
        const int d = age * 1024 / 12;
        // Later fans start smaller: the scale is 4096 at age 0, 2896 at age 6 and about 540 at age
        // 11, while green rises towards 40.
        p->scale = int16_t(Cos(d));
        p->rgb[0] = 40, p->rgb[1] = uint8_t(Sin(d) * 40 / 4096), p->rgb[2] = 0;
    }
    return 0;
}

int RoomM273_GrabPlayerPulseCallback(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // The position is read afresh on each draw, so the pulse follows the player. Its size runs
    // from 4096 towards 12288 over sixteen frames as the cosine fades it out.
    const int s = 2 * Sin((age - 1) * 64) + 4096;
    stockfx::Sprite(stockfx::PlayerRoot(), &g_RoomM273FloorRotation, s, s, 102, Clut(0, 5), 1,
                    Cos((age - 1) * 64) >> 5, nullptr);
    return 0;
}

int RoomM273_GrabPlayerPulseEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        g_RoomM273PlayerPulseSpawned = 0;
        return stockfx::Pool(1, 8, RoomM273_GrabPlayerPulseCallback);
    }
    if (phase == FIELDFX_DRAW) {
        if (g_RoomM273PlayerPulseSpawned) m273fx::Settings(m273fx::kLook32B);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // A single pulse is spawned at most. Until age 19 the emitter tries again on each update,
    // waiting for a player whose action is 3 or less and for a free record; the flag is set only
    // after both succeed. The return value 2 is what emitters here give when they have nothing
    // more to spawn.
    if (stockfx::Age() > 19 || g_RoomM273PlayerPulseSpawned) return 2;
    if (g_PlayerEntity && g_PlayerEntity->action <= 3 && stockfx::Acquire())
        g_RoomM273PlayerPulseSpawned = 1;
    return 0;
}

// ---- type 183: the grab ----

int RoomM273_GrabEffectController(int phase, void *, void *)
{
    // The flag is cleared here, so this controller must be initialised before the emitters that
    // read it; the script spawns it first for that reason.
    if (phase == FIELDFX_INIT) {
        g_RoomM273GrabEffectStopped = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    FieldActor *o = Owner();
    roomtask::Acknowledge(o);
    if (Stopped()) return 1;
    const int f = Frame(o);
    const int mode = Mode();
    // The squeeze ends the effect at any frame past 32, but the reach ends it only inside frames
    // 35 to 59. The flag stays set afterwards, so emitters spawned later also stop at their first
    // update.
    if ((mode == kSqueezeMode && f > 32) || (mode == kReachMode && f >= 35 && f <= 59)) {
        g_RoomM273GrabEffectStopped = 1;
        return 1;
    }
    // Uses the same squeeze-frame-1 test as the model and streak emitters, so the sound starts
    // together with them.
    if (mode == kSqueezeMode && Crossing(o, 1)) attackfx::Sound(kSqueezeSound, Hand());
    return 0;
}

int RoomM273_GrabHoldFlareCallback(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // The scale grows from 2048 towards 12288. At age 9 s is 2896 and b is 2048 + 7240 = 9288.
    const int s = Sin((age - 1) * 64), b = 2048 + s * 10240 / 4096;
    const int n = Cos((age - 1) * 64) >> 5;
    const SVector at = At(p), ground = Floor(p);
    const SVector spin = {0, 0, int16_t((age - 1) * 204), 0};
    const SVector flat = {1024, 0, int16_t((age - 1) * 204), 1};
    FieldFx_DrawStarFan(&at, 160, 160, 10, &spin, b, b, g_RoomM273BlackColor, RoomM273_GrabColor(),
                        n, 1);
    // The floor fan takes half the scale but a larger base size, and its two colours are swapped
    // compared with the fan at the hand.
    FieldFx_DrawStarFan(&ground, 256, 256, 10, &flat, b / 2, b / 2, RoomM273_GrabColor(),
                        g_RoomM273BlackColor, n, 1);
    return 0;
}

int RoomM273_GrabHoldFlareEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        g_RoomM273HoldFlareSpawned = 0;
        return stockfx::Pool(5, 8, RoomM273_GrabHoldFlareCallback);
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (g_RoomM273HoldFlareSpawned) return 2;
    const int mode = Mode();
    // Leaving both actions ends the emitter for good: the flag makes later updates return 2 even
    // if the owner comes back to one of them.
    if (mode != kHoldMode && mode != kReachMode) {
        g_RoomM273HoldFlareSpawned = 1;
        return 2;
    }
    // One flare every fourth update, each lasting about sixteen, keeps around four alive, which
    // the pool of five holds. The hand position is copied, so a flare stays where it was born.
    if ((stockfx::Age() & 3) == 0)
        if (auto *p = static_cast<int16_t *>(stockfx::Acquire())) {
            const SVector h = Hand();
            p[0] = h.vx, p[1] = h.vy, p[2] = h.vz;
        }
    return 0;
}

int RoomM273_GrabModelCallback(int phase, void *data, void *)
{
    auto *p = static_cast<ModelRecord *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 31) return 1;
        // The model widens from nothing to half size while it sinks from double height to almost
        // flat. At age 16 the sine is 2896, so sx is 1448 and sy is 8192 - 5792 = 2400. The
        // brightness falls from 64 along a cosine, and the yaw advances 22.5 degrees per update.
        p->sx = int16_t(Sin(age * 32) / 2);
        p->sy = int16_t(2 * Cos(age * 32 + 1024) + 8192);
        p->angle = int16_t(p->angle + 256);
        p->brightness = int16_t(Cos(age * 32) >> 6);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    m273fx::DrawModel(g_RoomM273GrabModel, p->angle, p->sx, p->sy, p->sx, At(&p->x), Clut(0, 7),
                      p->brightness);
    return 0;
}

int RoomM273_GrabModelRingCallback(int phase, void *data, void *)
{
    // The record holds only a pointer to its model record, whose scale and brightness the ring
    // copies on each draw.
    const auto *model = *static_cast<ModelRecord **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 31;
    if (phase != FIELDFX_DRAW || !model) return 0;
    const SVector at = At(&model->x);
    const SVector turn = {1024, int16_t(age * 128), 0, 1};
    // The two bands meet at 1792, where both have the ring colour, and fade to black at 1280 and
    // 2304. Changing one band's shared edge or colour alone would show a seam.
    FieldFx_DrawRingBand(&at, 1280, 1792, 16, &turn, model->sx, model->sx, g_RoomM273BlackColor,
                         kRingColor, model->brightness, 1);
    FieldFx_DrawRingBand(&at, 1792, 2304, 16, &turn, model->sx, model->sx, kRingColor,
                         g_RoomM273BlackColor, model->brightness, 1);
    return 0;
}

int RoomM273_GrabModelEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        // Looked up without a check: a room pack without the ring model
        // draws no ring model.
        g_RoomM273GrabModel = RoomFx_FindModel(kGrabModelKey);
        // The lookup may give null. This guard, and the one in DrawModel, let the rest of the
        // emitter run without the model.
        if (g_RoomM273GrabModel) FieldFx_ModelScrollUv(g_RoomM273GrabModel, 0, 0);
        return m273fx::TwoPools(6, sizeof(ModelRecord), RoomM273_GrabModelCallback,
                                &g_RoomM273GrabModelRingPool, 2, 8, RoomM273_GrabModelRingCallback);
    }
    if (phase == FIELDFX_DRAW) {
        if (g_RoomM273GrabModelRingPool) FieldFx_DrawCallbackList(g_RoomM273GrabModelRingPool);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (Stopped()) return 2;
    // Three models start on the floor below the hand, their yaws 384 apart, with zero scale until
    // their first update sizes them. Only the first gets a ring. The pools hold two such sets: six
    // models and two rings.
    if (Mode() == kSqueezeMode && Crossing(Owner(), 1)) {
        const SVector h = Hand();
        for (int i = 0; i < 3; ++i) {
            auto *p = static_cast<ModelRecord *>(stockfx::Acquire());
            if (!p) break;
            *p = {h.vx, int16_t(g_RoomFloorY), h.vz, int16_t(384 * i), 0, 0, 0, 0};
            if (i == 0 && g_RoomM273GrabModelRingPool)
                if (auto *ring =
                        static_cast<ModelRecord **>(stockfx::Acquire(g_RoomM273GrabModelRingPool)))
                    *ring = p;
        }
    }
    // The ring pool belongs to this emitter alone, so its records age only through this call.
    if (g_RoomM273GrabModelRingPool) FieldFx_UpdateCallbackList(g_RoomM273GrabModelRingPool);
    return 0;
}

int RoomM273_GrabPlayerStreakCallback(int phase, void *data, void *)
{
    const auto *turn = static_cast<SVector *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW) return 0;
    // The width stays at 8192 while the other scale grows from 0 towards 12288, so the streak
    // shoots out as it fades.
    stockfx::Sprite(stockfx::PlayerRoot(), turn, 8192, 3 * Sin((age - 1) * 64), 5, Clut(0, 7), 1,
                    Cos((age - 1) * 64) >> 5, nullptr);
    return 0;
}

int RoomM273_GrabPlayerStreakEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT)
        return stockfx::Pool(4, sizeof(SVector), RoomM273_GrabPlayerStreakCallback);
    if (phase == FIELDFX_DRAW) {
        m273fx::Settings(16, 3, 1, 11, 3, 0, 16, 64);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (Stopped()) return 2;
    if (Mode() == kSqueezeMode && Crossing(Owner(), 1)) {
        // One random value serves both streaks, so they stay 512 units apart in yaw. With r = 100
        // they get 256 + 1600 = 1856 and -256 + 1600 = 1344.
        const int r = attackfx::R8();
        for (const SVector &seed : kStreakSeeds) {
            auto *p = static_cast<SVector *>(stockfx::Acquire());
            if (!p) break;
            *p = seed;
            p->vy = int16_t(p->vy + 16 * r);
        }
    }
    return 0;
}

int RoomM273_GrabPlayerTrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 8;
    if (phase != FIELDFX_DRAW) return 0;
    // The size keeps growing over the record's life, but the brightness is a half sine wave: 0 at
    // age 1, 64 at age 5 and 0 again at age 9. The puff thus fades in and out without a jump.
    const int s = 2 * Sin(((age - 1) & 31) * 128) + 4096;
    stockfx::Sprite(At(p), nullptr, s, s, 102, Clut(0, 5), 1, Sin(((age - 1) & 15) * 256) >> 6,
                    nullptr);
    return 0;
}

int RoomM273_GrabPlayerTrailEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        g_RoomM273PlayerTrailBurstsLeft = 0;
        g_RoomM273PlayerTrailDelay = 0;
        return stockfx::Pool(4, 8, RoomM273_GrabPlayerTrailCallback);
    }
    if (phase == FIELDFX_DRAW) {
        m273fx::Settings(32, 3, 1, 11, 0, 32, 32, 32);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (Stopped()) return 2;
    // Squeeze frame 2 arms four bursts. With the delay at 0 the first one spawns in this same
    // update.
    if (Mode() == kSqueezeMode && Crossing(Owner(), 2)) {
        g_RoomM273PlayerTrailBurstsLeft = 4;
        g_RoomM273PlayerTrailDelay = 0;
    }
    if (g_RoomM273PlayerTrailBurstsLeft > 0) {
        // A delay of 2 means two idle updates, so bursts come every third update. If no record is
        // free, neither counter changes and the burst is tried again next time. Each burst keeps
        // the player's position at its birth, which leaves a trail when the player moves.
        if (g_RoomM273PlayerTrailDelay > 0) {
            --g_RoomM273PlayerTrailDelay;
        } else if (auto *p = static_cast<int16_t *>(stockfx::Acquire())) {
            const SVector at = stockfx::PlayerRoot();
            p[0] = at.vx, p[1] = at.vy, p[2] = at.vz;
            --g_RoomM273PlayerTrailBurstsLeft;
            g_RoomM273PlayerTrailDelay = 2;
        }
    }
    return 0;
}

int RoomM273_GrabSparkTriangleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 8) return 1;
        p->spin = int16_t(p->spin + p->spin_speed);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::PlayerRoot();
    const SVector turn = {0, p->spin, 0, 0};
    // One corner has the spark's colour and the other two are black. The mask keeps the cosine
    // angle inside one turn, in steps of 128.
    FieldFx_DrawRotatedTriangle(&at, &turn, p->length, p->width, p->rgb, g_RoomM273BlackColor,
                                g_RoomM273BlackColor, Cos(((age - 1) * 128) & 0xF80) >> 5, 1);
    return 0;
}

int RoomM273_GrabStarBurstCallback(int phase, void *data, void *)
{
    auto *scale = static_cast<int16_t *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // The burst grows from 4096 towards 10240; at age 16 it is 2896 * 6144 / 4096 + 4096 =
        // 8440.
        if (age > 32) return 1;
        *scale = int16_t(Sin(age * 32) * 6144 / 4096 + 4096);
        // Sparks come one per update through age 23 and end after age 8 of their own, so a burst
        // needs no more than about nine at once. A full pool just skips that spark.
        if (age <= 23 && g_RoomM273GrabSparkPool)
            if (auto *s = static_cast<Spark *>(stockfx::Acquire(g_RoomM273GrabSparkPool))) {
                *s = Spark{};
                // The low two bits of the burst's age cycle through the four colours. The length
                // follows the burst's scale: 8440 gives 1582.
                for (int i = 0; i < 3; ++i)
                    s->rgb[i] = g_RoomM273StarBurstColors[age & 3][i];
                s->length = int16_t(*scale * 768 / 4096);
                s->width = int16_t(attackfx::R8() + 256);
                s->spin = int16_t(attackfx::R8() << 4);
                s->spin_speed = int16_t((128 - attackfx::R8()) >> 2);
            }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::PlayerRoot();
    const SVector spin = {0, 0, int16_t((age - 1) * 170), 0};
    FieldFx_DrawStarFan(&at, 256, 256, 12, &spin, *scale, *scale, g_RoomM273BlackColor,
                        RoomM273_GrabColor(), Cos(((age - 1) & 127) * 32) >> 5, 1);
    return 0;
}

int RoomM273_GrabStarBurstEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        return m273fx::TwoPools(2, 16, RoomM273_GrabStarBurstCallback, &g_RoomM273GrabSparkPool, 9,
                                sizeof(Spark), RoomM273_GrabSparkTriangleCallback);
    }
    if (phase == FIELDFX_DRAW) {
        if (g_RoomM273GrabSparkPool) FieldFx_DrawCallbackList(g_RoomM273GrabSparkPool);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (Stopped()) return 2;
    // The burst starts at squeeze frame 4, after the ring, streaks and first trail puff. Its scale
    // is zeroed because the first update computes the real one.
    if (Mode() == kSqueezeMode && Crossing(Owner(), 4))
        if (auto *scale = static_cast<int16_t *>(stockfx::Acquire())) *scale = 0;
    if (g_RoomM273GrabSparkPool) FieldFx_UpdateCallbackList(g_RoomM273GrabSparkPool);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// The first emitter spawns through age 11, so the wait of 12 starts the scaled fans and the
// player's pulse as it runs out.
const C kPlacementScript[] = {{FXOP_SPAWN, 0, 0},
                              {FXOP_WAIT, 12, 0},
                              {FXOP_SPAWN, 1, 0},
                              {FXOP_SPAWN, 2, 0},
                              {FXOP_END, 0, 0}};
// The controller in slot 7 comes first to clear the stop flag, then the flare covers the reach.
// The squeeze emitters follow after a wait of 60.
const C kGrabScript[] = {{FXOP_SPAWN, 7, 0}, {FXOP_SPAWN, 4, 0}, {FXOP_WAIT, 60, 0},
                         {FXOP_SPAWN, 0, 0}, {FXOP_SPAWN, 1, 0}, {FXOP_SPAWN, 2, 0},
                         {FXOP_SPAWN, 3, 0}, {FXOP_END, 0, 0}};
} // namespace

// The number in each FXOP_SPAWN entry is an index into this callback array. Moving a callback
// means changing the script as well, and the null slots must not be spawned.
const FieldFxTaskProgram g_RoomM273GrabPlacementEffects = {
    {RoomM273_GrabPlacementFanEmitter, RoomM273_GrabPlacementScaledFanEmitter,
     RoomM273_GrabPlayerPulseEmitter, nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0, 0, 0, 0},
    nullptr,
    kPlacementScript};

const FieldFxTaskProgram g_RoomM273GrabEffects = {
    {RoomM273_GrabModelEmitter, RoomM273_GrabPlayerStreakEmitter, RoomM273_GrabPlayerTrailEmitter,
     RoomM273_GrabStarBurstEmitter, RoomM273_GrabHoldFlareEmitter, nullptr, nullptr,
     RoomM273_GrabEffectController},
    {0, 0, 0, 0, 0, 0, 0, 0},
    RoomM273_GrabEffectConfigure,
    kGrabScript};
