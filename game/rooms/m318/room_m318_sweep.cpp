// Room 318's statics, hooks and actor lookup, and its fan sweep, shake
// sweep, shake burst and ember burst programs.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_fight_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m318/room_m318.h"
#include "game/rooms/m318/room_m318_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/libgpu.h"

#include <cstdio>

using namespace fightfx;
using namespace m318fx;
using roomtask::Particle;
using stockfx::Clut;
using stockfx::Step;

// Runs the timed particle effects of a room's attacks and the lookup that ties some of them to a
// fighter. Each program's script spawns handlers by index, and a handler works in three phases:
// init fixes an anchor and usually opens a particle pool, update emits particles and returns
// nonzero once finished, and draw paints shapes or prepares what the particles need. Particle
// callbacks use the same update and draw split, on their own ages. Statics carry anchors and the
// trail pool from a handler to its particles. Angles count 4096 to a turn, and rsin and rcos
// return 4096 for 1.0.
RoomM318ActorParams g_RoomM318ActorParams;
// Kept apart from the block above, so setting up an ember burst does not overwrite the fighter a
// fan sweep or spiral drop has still to look up.
RoomM318ActorParams g_RoomM318EmberBurstParams;
RoomM318ColumnParams g_RoomM318RisingColumnParams;
int32_t g_RoomM318ScriptArg2;
// Grows by a third of a turn with each star flare and is put back to 0 only by the module reset.
int32_t g_RoomM318StarFlarePhase;
// Borrowed from the running fan sweep's state. The sweep rewrites it on each update up to age 69,
// and its sparks drop trail particles into it.
FieldFxCallbackList *g_RoomM318FanSweepSparkPool;
FieldFxModel *g_RoomM318EmberSpiralModel;
// Written when the fan sweep draws and read when its sparks update. There is one slot for the
// room, so it holds the anchor of the sweep that drew last.
SVector g_RoomM318FanSweepAnchor;
SVector g_RoomM318ShakeSweepAnchor;
SVector g_RoomM318RisingColumnAnchor;
SVector g_RoomM318CrossFlashAnchor;
SVector g_RoomM318EmberFountainAnchor;

namespace m318fx
{

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kEmberParticleColor[3] = {128, 128, 128};
const uint8_t kEmberRingColor[3] = {110, 200, 0};

SVector ActorRoot(const FieldActor *actor)
{
    // Zeroed first, so a null actor gives the origin.
    int16_t p[3] = {};
    // An actor without joint matrices (not yet drawn) reads its position.
    if (actor) FieldFx_GetActorPosition(actor, 0, p);
    return {p[0], p[1], p[2], 0};
}

SVector OwnerRoot(void)
{
    // With no current owner this passes null on, which ActorRoot turns into the origin.
    return ActorRoot(g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr);
}

SVector LookUpAnchor(const void *shared)
{
    // `shared` must be null or point at a RoomM318ActorParams, since the cast is unchecked.
    const FieldActor *a = RoomM318_FindActor(static_cast<const RoomM318ActorParams *>(shared));
    return a ? ActorRoot(a) : OwnerRoot();
}

int ClutPlus(int x, int entry, int k)
{
    // The mask keeps the index within the eight entries 0 to 7, so an `entry` of 9 reads entry 1.
    return GetClut(x, g_FieldFxPaletteTable[entry & 7] + k);
}

} // namespace m318fx

namespace
{

const uint8_t kFanSparkColor[3] = {140, 120, 70};
const uint8_t kEmberHaloColor[3] = {160, 160, 10};
// The fourth number of each entry is its length in frames. Here 6 + 6 + 6 = 18, matching the trail
// callback, which ends past age 17. The other tracks match their users the same way, so change a
// track and the lifetime together. The empty entry ends the list.
StockFxColorTrack s_FanTrailTrack = {
    {0, 0}, {{200, 160, 16, 6, 0, 0}, {80, 100, 70, 6, 0, 0}, {40, 200, 0, 6, 0, 0}, {}}};
StockFxColorTrack s_SpiralDropTrack = {{0, 0},
                                       {{0, 50, 0, 8, 0, 0},
                                        {190, 200, 0, 16, 0, 0},
                                        {50, 100, 0, 16, 0, 0},
                                        {0, 60, 70, 10, 0, 0},
                                        {}}};
StockFxColorTrack s_SpiralSparkTrack = {{0, 0},
                                        {{0, 0, 0, 4, 0, 0},
                                         {200, 250, 200, 4, 0, 0},
                                         {100, 190, 0, 8, 0, 0},
                                         {0, 160, 80, 8, 0, 0},
                                         {}}};
StockFxColorTrack s_StarFlareTrackA = {{0, 0},
                                       {{200, 200, 200, 4, 0, 0}, {0, 250, 150, 4, 0, 0}, {}}};
StockFxColorTrack s_StarFlareTrackB = {{0, 0},
                                       {{200, 200, 200, 4, 0, 0}, {200, 200, 0, 4, 0, 0}, {}}};
StockFxColorTrack s_ShakeBurstTrack = {
    {0, 0}, {{0, 0, 0, 6, 0, 0}, {100, 100, 100, 10, 0, 0}, {60, 0, 100, 16, 0, 0}, {}}};
StockFxColorTrack s_EmberBurstTrack = {
    {0, 0}, {{200, 200, 120, 8, 0, 0}, {100, 180, 0, 8, 0, 0}, {0, 100, 0, 8, 0, 0}, {}}};

const char kLookupError[] = "ThGetMiraPos Error Type %d,Name %d\n";

// Three s16 words and what follows them in a task state.
struct Anchor {
    int16_t x, y, z;
    SVector at() const { return {x, y, z, 0}; }
    // The fourth word of the vector is dropped, and at() puts 0 back in its place.
    void set(const SVector &a) { x = a.vx, y = a.vy, z = a.vz; }
};

// Scatters a point around the anchor, each axis on its own. `mask` must be a power of two less
// one: 63 gives half = 32 and offsets from -32 to 31, and 511 gives -256 to 255.
SVector Offset(const Anchor &a, int mask)
{
    const int half = (mask + 1) / 2;
    return stockfx::At(a.x + (R() & mask) - half, a.y + (R() & mask) - half,
                       a.z + (R() & mask) - half);
}

// The player still while a shake holds, let go one frame before the hit.
void Shake(int age, int last_hold)
{
    if (age <= last_hold) Battle_HaltOnPositiveX();
    if (age == last_hold + 1) Battle_InitEntityColors();
    if (age == last_hold + 2) roomtask::Hit(25);
}

// ---- 168 ----

struct FanSweepState {
    Anchor anchor;
    int16_t angle;
    FieldFxCallbackList *trail;
};
// 24 is the state size the fan sweep's program entry gives for this handler, so a larger struct
// needs a larger number there too.
static_assert(sizeof(FanSweepState) <= 24);

struct FanSpark {
    // `kind` is the stage of life: 0 grows, 1 holds, 2 fades while widening. `frames` counts
    // within the stage and restarts at each change.
    int16_t kind, angle, frames, x, y, z, radius, pad;
};
static_assert(sizeof(FanSpark) == 16);

struct SpiralDropState {
    Anchor anchor;
    int16_t angle, radius;
};

struct SmallSpark {
    int16_t x, y, z, speed;
    SVector at() const { return {x, y, z, 0}; }
};
static_assert(sizeof(SmallSpark) == 8);

// Takes an entry from the current pool and fills it. Acquire may give none, in which case nothing
// is emitted and null comes back; the handlers here ignore the result.
SmallSpark *Small(const SVector &at, int speed)
{
    auto *p = static_cast<SmallSpark *>(stockfx::Acquire());
    if (p) *p = {at.vx, at.vy, at.vz, int16_t(speed)};
    return p;
}

// ---- 169 ----

struct ShakeSweepState {
    Anchor at;
    int16_t angle;
};

struct Flare {
    // `kind` 0 is a leading flare that stays on the shared anchor, and 1 is a short-lived echo it
    // leaves behind.
    int16_t x, y, z, kind, level, spin, frames, scale;
};
static_assert(sizeof(Flare) == 16);

// ---- 170 ----

struct StarFlareState {
    Anchor at;
    int16_t pad;
    // Wider than the other angles because it copies the running phase, which keeps growing instead
    // of wrapping at a turn.
    int32_t angle;
};
static_assert(sizeof(StarFlareState) == 12);

// ---- 171 ----

struct EmberBurstState {
    Anchor at;
    int16_t phase, frames, brightness;
};

// Phase changes go through here so that the frame count restarts. Update increments before it
// reads, so each phase sees its first frame as 1.
void SetPhase(EmberBurstState *s, int phase)
{
    s->phase = int16_t(phase);
    s->frames = 0;
}

} // namespace

// Forgets the model and pool pointers without releasing what they point at, and restarts the star
// flare phase at 0.
void RoomM318_ResetModule(void)
{
    g_RoomM318ActorParams = g_RoomM318EmberBurstParams = RoomM318ActorParams{};
    g_RoomM318RisingColumnParams = RoomM318ColumnParams{};
    g_RoomM318StarFlarePhase = g_RoomM318ScriptArg2 = 0;
    g_RoomScriptArg = 0;
    g_RoomM318EmberSpiralModel = nullptr;
    g_RoomM318FanSweepSparkPool = nullptr;
    g_RoomM318EmberFountainAnchor = g_RoomM318CrossFlashAnchor = SVector{};
    g_RoomM318RisingColumnAnchor = g_RoomM318ShakeSweepAnchor = SVector{};
    g_RoomM318FanSweepAnchor = SVector{};
}

// Returns the first actor in list order that matches both values, so among duplicates the earlier
// one wins. The player, actors without a readable record and those below 1 hp are passed over.
// Null params search for zeros. A miss is logged and gives null, which LookUpAnchor replaces with
// the owner's position.
FieldActor *RoomM318_FindActor(const RoomM318ActorParams *params)
{
    const RoomM318ActorParams p = params ? *params : RoomM318ActorParams{};
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        FieldFxRecord r;
        // The order matters: `r` is filled by the read, so its hp may be tested only after that
        // read has succeeded.
        if (a == g_PlayerEntity || !FieldFx_ReadRecord(a, &r) || r.hp < 1) continue;
        if (a->sub == p.sub && a->type == p.type) return a;
    }
    std::printf(kLookupError, int(p.sub), int(p.type));
    std::fflush(stdout);
    return nullptr;
}

// Stores the script's two values in reverse, y first and x second. The result points at the static
// block, and the handlers look it up only in their init, so the values must still stand when the
// script reaches the later spawn.
void *RoomM318_SetActorParams(intptr_t, intptr_t x, intptr_t y, intptr_t)
{
    g_RoomM318ActorParams = {int32_t(y), int32_t(x)};
    return &g_RoomM318ActorParams;
}

void *RoomM318_SetEmberBurstParams(intptr_t, intptr_t x, intptr_t y, intptr_t)
{
    g_RoomM318EmberBurstParams = {int32_t(y), int32_t(x)};
    return &g_RoomM318EmberBurstParams;
}

// ---- 168: fan sweep and spiral drop ----

int RoomM318_FanSweepTrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<SmallSpark *>(data);
    if (phase == FIELDFX_UPDATE) {
        // Drifts by -3 to 4 in x and z, while y always drops in value, by 4 to 7 per update.
        p->x = int16_t(p->x + (R() & 7) - 3);
        p->y = int16_t(p->y + (R() & 3) - 7);
        p->z = int16_t(p->z + (R() & 7) - 3);
        return stockfx::Age() > 17;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    stockfx::Sample(s_FanTrailTrack, stockfx::Age(), c);
    const SVector at = p->at();
    FieldFx_DrawHaloedPoint(&at, c, 128, 1);
    return 0;
}

int RoomM318_FanSweepSpark(int phase, void *data, void *)
{
    auto *p = static_cast<FanSpark *>(data);
    const int age = stockfx::Age();
    const SVector &a = g_RoomM318FanSweepAnchor;
    if (phase == FIELDFX_UPDATE) {
        ++p->frames;
        // Moves y evenly from 700 less than the anchor's y towards it: age 0 gives -700, age 18
        // gives -350 and age 35 gives -20.
        p->y = int16_t(age * 700 / 36 + a.vy - 700);
        p->x = int16_t(a.vx + p->radius * rcos(p->angle) / 4096);
        p->z = int16_t(a.vz + p->radius * rsin(p->angle) / 4096);
        // 128 is 1/32 of a turn, so a spark circles a little more than once in its 36 ages.
        p->angle = int16_t(p->angle + 128);
        // Leaves a trail particle on about one update in eight, into the sweep's second pool and
        // not the pool this spark lives in.
        if ((R() & 7) == 0 && g_RoomM318FanSweepSparkPool)
            if (auto *t = static_cast<SmallSpark *>(stockfx::Acquire(g_RoomM318FanSweepSparkPool)))
                *t = {p->x, p->y, p->z, 0};
        return age > 35;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Twelve frames make a quarter turn (12 * 256 / 3 = 1024), so the sine rises from 0 to full
    // and the cosine falls from full to 0 over one stage.
    const int d = p->frames * 256 / 3;
    int s = 4096, intensity = 64;
    switch (p->kind) {
    case 0:
        s = rsin(d);
        // Stages advance while drawing, whereas `frames` counts up in update, so a spark that is
        // not drawn stays in its stage.
        if (p->frames > 11) p->frames = 0, p->kind = 1;
        break;
    case 1:
        if (p->frames > 11) p->frames = 0, p->kind = 2;
        break;
    default:
        // Starts at 4096 / 64 = 64, the same as the fixed intensity before it, so the fade begins
        // without a jump and reaches 0 at frame 12.
        intensity = rcos(d) / 64;
        p->radius = int16_t(p->radius + 4 * p->frames);
        break;
    }
    const SVector turn = stockfx::Screen(age * 128);
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), &turn, 3 * s / 2, 3 * s / 2, 36, Clut(0, 5), 1,
                    intensity, kFanSparkColor);
    return 0;
}

int RoomM318_FanSweep(int phase, void *state, void *shared)
{
    auto *s = static_cast<FanSweepState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->angle = int16_t(R());
        s->anchor.set(LookUpAnchor(shared));
        // The looked-up height is replaced by the floor's, so the sparks come down to the ground
        // and not to the joint.
        s->anchor.y = int16_t(g_RoomFloorY);
        FieldFx_PlaySoundAtOwner(1523, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1524, 128);
        s->trail = nullptr;
        const int a = stockfx::Pool(24, sizeof(FanSpark), RoomM318_FanSweepSpark);
        if (a < 0) return a;
        const int b = stockfx::SecondPool(&s->trail, a, 18, sizeof(SmallSpark),
                                          RoomM318_FanSweepTrailCallback);
        // A failure of either pool is passed on as its negative result. Otherwise both results are
        // added, as the second pool was opened on top of the first.
        return b < 0 ? b : a + b;
    }
    if (phase == FIELDFX_UPDATE) {
        // Odd ages 1 to 31 give 16 sparks. The last starts at 31 and lives about 36 more, which is
        // why the sweep stays until age 69.
        if ((age & 1) && age <= 31) {
            if (auto *p = static_cast<FanSpark *>(stockfx::Acquire()))
                *p = {0, s->angle, 0, 0, 0, 0, 200, 0};
            // A third of a turn, so three sparks in a row are spread evenly around the circle.
            s->angle = int16_t(s->angle - 1365);
        }
        if (age > 69) return 1;
        if (s->trail) FieldFx_UpdateCallbackList(s->trail);
        // Running the trail list steps through entries that have ages of their own, so the sweep's
        // age is put back for whatever reads it next. Draw does the same.
        g_FieldFxCurrentAge = age;
        g_RoomM318FanSweepSparkPool = s->trail;
        return 0;
    }
    stockfx::RestoreView();
    stockfx::Depth(8);
    if (s->trail) FieldFx_DrawCallbackList(s->trail);
    g_FieldFxCurrentAge = age;
    g_RoomM318FanSweepAnchor = s->anchor.at();
    // Set after the trail list is drawn, because these sprite settings are shared and are meant
    // for the fan sparks, which do not set their own.
    Cells(32, 3, 11);
    g_FieldFxSpriteParams.half_cell = 1;
    g_FieldFxSpriteParams.shape = 0;
    return 0;
}

int RoomM318_SpiralDropSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<SmallSpark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // The speed starts at 0 to 3 and loses 1 per update, so y dips slightly at most and then
        // grows faster and faster: 3 gives steps of -3, -2, -1, 0, +1.
        p->y = int16_t(p->y - p->speed);
        --p->speed;
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    stockfx::Sample(s_SpiralSparkTrack, age, c);
    stockfx::Sprite(p->at(), nullptr, 2048, 2048, 6, Clut(0, 6), 1, 128, c);
    return 0;
}

int RoomM318_SpiralDrop(int phase, void *state, void *shared)
{
    auto *s = static_cast<SpiralDropState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->angle = int16_t(R());
        s->radius = 0;
        s->anchor.set(LookUpAnchor(shared));
        return stockfx::Pool(24, sizeof(SmallSpark), RoomM318_SpiralDropSparkCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 50) {
            const int x = s->anchor.x + s->radius * rcos(s->angle) / 4096;
            const int z = s->anchor.z + s->radius * rsin(s->angle) / 4096;
            Small(stockfx::At(x, s->anchor.y, z), R() & 3);
            // A step of 2218 to 2249 is a bit over half a turn, so successive sparks fall on
            // nearly opposite sides and form two winding arms. Narrowing to 16 bits drops
            // multiples of 65536, which is 16 whole turns, so the direction is kept.
            s->angle = int16_t(s->angle + (R() & 31) + 2218);
        }
        // Emission stops after age 50, and the remaining ages let the last sparks finish their 24.
        return age > 73 ? 1 : 0;
    }
    stockfx::Depth(8);
    if (age <= 50) {
        const int a = rsin(age * 1024 / 50);
        // Draw sets the radius that the next update emits at, so the sparks follow the ring as it
        // opens. At age 25 the sine is 2896 and the radius 362; at age 50 it is 4096 and 512.
        s->radius = int16_t(a / 8);
        const SVector turn = stockfx::World(1024, 0, age * 32);
        uint8_t c[3];
        stockfx::Sample(s_SpiralDropTrack, age, c);
        const SVector at = s->anchor.at();
        FieldFx_DrawRingBand(&at, 350, 500, 20, &turn, a, a, kBlack, c, 128, 1);
    }
    attackfx::Shapes(32, 2, 3, 1, 11, 4);
    return 0;
}

// ---- 169: shake sweep and arcing sparks ----

int RoomM318_ShakeSweepParticleCallback(int phase, void *data, void *)
{
    auto *f = static_cast<Flare *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        ++f->frames;
        if (f->kind == 0) {
            const SVector &a = g_RoomM318ShakeSweepAnchor;
            f->x = a.vx, f->y = a.vy, f->z = a.vz;
            f->spin = int16_t(f->spin + age * 4 + 32);
            // Half a sine wave over 24 ages: 0 at the start, 128 at age 12, and 0 again at the
            // end, so the flare fades in and out.
            f->level = int16_t(rsin(age * 2048 / 24) / 32);
            f->scale = int16_t(age * 4096 / 24);
            // Drops an echo on odd ages with the current level and scale. It keeps a quarter less
            // level on each update, so 128 becomes 96, 72, then 54, and it ends at age 4.
            if (age & 1)
                if (auto *e = static_cast<Flare *>(stockfx::Acquire()))
                    *e = {f->x, f->y, f->z, 1, f->level, 0, 0, f->scale};
            return age >= 24;
        }
        f->spin = int16_t(f->spin + 3);
        f->level = int16_t(f->level * 3 / 4);
        return age >= 4;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Only the middle scale follows age. It grows from 0 to 1024, where it equals the other two,
    // so the model stretches out along one axis.
    Matrix m =
        Placed(stockfx::At(0, f->spin, 0), 1024, f->scale / 4, 1024, stockfx::At(f->x, f->y, f->z));
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = PageOf(11), sp.palette = 3, sp.half_cell = 1;
    // At the peak level of 128 this gives red 42 and blue 64.
    const uint8_t tint[3] = {uint8_t((f->level / 3) & 255), 0, uint8_t(f->level / 2)};
    DrawModel(g_FieldFxSpinModel, m, 11, Clut(0, 4), 128, tint);
    return 0;
}

int RoomM318_ShakeSweep(int phase, void *state, void *)
{
    auto *s = static_cast<ShakeSweepState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->angle = int16_t(R());
        s->at.set(stockfx::PlayerPosition());
        s->at.y = int16_t(g_RoomFloorY);
        roomtask::TableSound(1519, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1520, 128);
        roomtask::Acknowledge();
        if (g_FieldFxSpinModel) FieldFx_ModelScrollUv(g_FieldFxSpinModel, 0, 0);
        return stockfx::Pool(24, sizeof(Flare), RoomM318_ShakeSweepParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // The last flare starts at age 36, ends 24 later, and drops its last echo at its age 23,
        // which lasts until about 63. The task's limit of 63 covers that.
        if (age <= 39 && age % 6 == 0) {
            if (auto *f = static_cast<Flare *>(stockfx::Acquire()))
                *f = {s->at.x, s->at.y, s->at.z, 0, 0, s->angle, 0, 0};
            s->angle = int16_t(s->angle - (R() & 255) - 1365);
        }
        Shake(age, 42);
        return age > 63 ? 1 : 0;
    }
    g_RoomM318ShakeSweepAnchor = s->at.at();
    return 0;
}

int RoomM318_ArcingSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<SmallSpark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        p->y = int16_t(p->y + p->speed);
        // Slows down only through age 18 and then keeps a constant speed. Starting at 42 to 49,
        // this covers roughly the 800 units between the spawn height and the floor.
        if (age <= 18) --p->speed;
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // The position serves as a starting angle, so sparks born together are turned differently
    // without storing an angle for each.
    const SVector turn = stockfx::Screen(p->x + p->y + age * 32);
    // Shows four cells of six ages each. The intensity is half a sine wave that peaks at 32 at age
    // 12.
    stockfx::Sprite(p->at(), &turn, 4096, 4096, Step() * (age / 6) + 96, Clut(16, 0), 1,
                    rsin(age * 2048 / 24) / 128, nullptr);
    return 0;
}

int RoomM318_ArcingSparks(int phase, void *state, void *)
{
    auto *s = static_cast<Anchor *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->set(stockfx::PlayerPosition());
        s->y = int16_t(g_RoomFloorY);
        return stockfx::Pool(12, sizeof(SmallSpark), RoomM318_ArcingSparkCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if ((age & 1) && age <= 39) {
            const int x = s->x + R() % 400 - 200;
            const int z = s->z + R() % 400 - 200;
            Small(stockfx::At(x, s->y - 800, z), (R() & 7) + 42);
        }
        return age > 69 ? 1 : 0;
    }
    attackfx::Shapes(32, 2, 3, 0, 3, 32);
    return 0;
}

// ---- 170: star flares and shake burst ----

int RoomM318_StarFlare(int phase, void *state, void *)
{
    auto *s = static_cast<StarFlareState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->angle = g_RoomM318StarFlarePhase;
        // Three flares in a row get phases 0, 1365 and 2730, a triangle around the owner. The
        // first sits 300 along x, the next about -150.
        g_RoomM318StarFlarePhase += 1365;
        const SVector o = OwnerRoot();
        s->at.x = int16_t(o.vx + rcos(s->angle) * 300 / 4096);
        s->at.y = int16_t(o.vy - 100);
        s->at.z = int16_t(o.vz + rsin(s->angle) * 300 / 4096);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 7 ? 1 : 0;
    stockfx::Depth(60);
    // Both fans grow from half size at age 0, through full size at age 4, to 5632 at age 7, while
    // the ring stays at full size.
    const int a = age * 512 + 2048;
    uint8_t c[3], b[3];
    stockfx::Sample(s_StarFlareTrackA, age, c);
    stockfx::Sample(s_StarFlareTrackB, age, b);
    const SVector at = s->at.at();
    FieldFx_DrawStarFan(&at, 500, 500, 16, nullptr, a, a, c, kBlack, 128, 1);
    FieldFx_DrawRingBand(&at, 410, 500, 20, nullptr, 4096, 4096, kBlack, c, 128, 3);
    FieldFx_DrawStarFan(&at, 500, 100, 16, nullptr, a, a, b, kBlack, 128, 1);
    return 0;
}

int RoomM318_ShakeBurstParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<SmallSpark *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        p->x = int16_t(p->x + (R() & 7) - 3);
        p->z = int16_t(p->z + (R() & 7) - 3);
        p->y = int16_t(p->y + (R() & 3));
        return age > 31;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    stockfx::Sample(s_ShakeBurstTrack, age, c);
    const SVector turn = stockfx::Screen(age * 12);
    const int e = age * 128 + 4096;
    // Runs through cells 2 to 7, six ages each, as the sprite grows from 4096 to 8064 at age 31.
    stockfx::Sprite(p->at(), &turn, e, e, Step() * (age / 6 + 2) + 160, Clut(48, 0), 1, 128, c);
    return 0;
}

int RoomM318_ShakeBurst(int phase, void *state, void *)
{
    auto *s = static_cast<Anchor *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->set(stockfx::PlayerRoot());
        roomtask::Acknowledge();
        roomtask::TableSound(1521, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1522, 128);
        return stockfx::Pool(20, sizeof(SmallSpark), RoomM318_ShakeBurstParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 20) Small(Offset(*s, 511), 0);
        Shake(age, 38);
        // The last particles start at age 20 and live 32 ages, hence 52. It also leaves time for
        // the hit, which falls at age 40.
        return age > 52 ? 1 : 0;
    }
    attackfx::Shapes(32, 2, 3, 0, 3, 16);
    return 0;
}

// ---- 171: ember burst ----

int RoomM318_EmberBurstParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == kGlow) {
            p->y = int16_t(p->y - 8);
            return p->timer >= 16;
        }
        // A ray must leave before the movement step, because its vx, vy and vz hold angles and
        // would be applied as speeds.
        if (p->kind == kRay) return p->timer >= 24;
        roomtask::MoveDampBounce(p, 31, 32, -1);
        return p->timer >= 16;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int n = p->timer;
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    if (p->kind == kEmber) {
        // The kinds are mixed in one pool and share the sprite settings, so each sets its own
        // cells before drawing.
        Cells(16, 2, 2);
        const SVector turn = stockfx::Screen(-32 * n);
        const int e = rsin(n * 64) / 2 + 2048;
        stockfx::Sprite(p->at(), &turn, e, e, 220, roomtask::ClutRow(48, 2), 1, rcos(n * 64) / 32,
                        nullptr);
        return 0;
    }
    Cells(32, 3, 11);
    sp.half_cell = 1;
    if (p->kind == kGlow) {
        const SVector turn = stockfx::Screen(-32 * n);
        const int e = rsin(n * 64) + 4096;
        stockfx::Sprite(p->at(), &turn, e, e, 66, ClutPlus(0, 3, 4), 1, rcos(n * 64) / 64, nullptr);
        return 0;
    }
    // Over 24 frames the cosine pulls the tip from the full length back to the spawn point while
    // the sine enlarges the sprite. A length of 1000 at n = 12 has c = 512, giving a distance of
    // 707 and a size of 1448.
    const int c = n * 128 / 3;
    const SVector v = Along(stockfx::At(p->vx, p->vy, p->vz), p->word * rcos(c) / 4096);
    const SVector tip = stockfx::At(p->x + v.vx, p->y + v.vy, p->z + v.vz);
    const SVector turn = stockfx::Screen(32 * n);
    uint8_t col[3];
    stockfx::Sample(s_EmberBurstTrack, n, col);
    stockfx::Sprite(tip, &turn, rsin(c) / 2, rsin(c) / 2, 36, Clut(0, 4), 1, 128, col);
    return 0;
}

int RoomM318_EmberBurst(int phase, void *state, void *shared)
{
    auto *s = static_cast<EmberBurstState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        s->phase = s->frames = s->brightness = 0;
        s->at.set(LookUpAnchor(shared));
        FieldFx_PlaySoundAtOwner(1525, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1526, 128);
        // 40 entries fit the busiest moment: up to 24 rays, one per frame and living 24 frames,
        // plus 16 embers and glows, one per frame and living 16.
        return stockfx::Pool(40, sizeof(Particle), RoomM318_EmberBurstParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        const int f = ++s->frames;
        if (s->phase == 0) {
            // Rises to 4096 / 32 = 128 at frame 16, then stays there through phase 1, which does
            // not touch it.
            s->brightness = int16_t(rsin(f * 64) / 32);
            if (f > 15) SetPhase(s, 1);
        } else if (s->phase == 1) {
            // The `| 512` forces a length of 512 to 1023, so no ray is too short to see.
            if (f <= 24) SpawnRay(Offset(s->at, 63), (R() & 511) | 512);
            if (f & 1) {
                const SVector at =
                    stockfx::At(s->at.x + (R() & 255) - 128, s->at.y - (R() & 511) + 256,
                                s->at.z + (R() & 255) - 128);
                const int vx = R() % 32 - 16, vy = R() % 8 - 4, vz = R() % 32 - 16;
                roomtask::SpawnParticle(at, vx, vy, vz, kEmber);
            } else {
                roomtask::SpawnParticle(Offset(s->at, 511), 0, 0, 0, kGlow);
            }
            if (f > 31) SetPhase(s, 2);
        } else {
            // Falls from 127 at frame 1 to 90 at frame 12 and 0 at frame 24, where the task ends.
            // By then the last particles from phase 1 have run out.
            s->brightness = int16_t(rcos(f * 128 / 3) / 32);
            if (f > 23) return 1;
        }
        return 0;
    }
    stockfx::RestoreView();
    Cells(32, 3, 3);
    g_FieldFxSpriteParams.shape = 0;
    if (s->brightness) {
        stockfx::Depth(40);
        const SVector at = s->at.at();
        // Alternates two colours on odd and even ages, which makes the fan flicker.
        const uint8_t *fan = (age & 1) ? kEmberRingColor : kEmberHaloColor;
        FieldFx_DrawStarFan(&at, 400, 400, 16, nullptr, 4096, 4096, fan, kBlack, s->brightness, 1);
        FieldFx_DrawRingBand(&at, 500, 700, 24, nullptr, 4096, 4096, kBlack, kEmberRingColor,
                             s->brightness / 2, 3);
    }
    stockfx::Shape(0, 4);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// The number after FXOP_SPAWN is the index into the program's handler list, so reordering that
// list changes what a script starts. Here the spiral drop follows the sweep after a wait of 3, and
// the empty entry ends the script.
const C kFanSweepScript[] = {
    {FXOP_SET_COUNTER, 6, 9}, {FXOP_SPAWN, 0, 0}, {FXOP_WAIT, 3, 0}, {FXOP_SPAWN, 1, 0}, {}};
const C kShakeSweepScript[] = {{FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 84},
                               {FXOP_SPAWN, 0, 0},      {FXOP_WAIT, 4, 0},
                               {FXOP_SPAWN, 1, 0},      {}};
// Three star flares 5 apart, with the shake burst starting alongside the third.
const C kShakeBurstScript[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 85}, {FXOP_SPAWN, 0, 0},
    {FXOP_WAIT, 5, 0},       {FXOP_SPAWN, 0, 0},        {FXOP_WAIT, 5, 0},
    {FXOP_SPAWN, 0, 0},      {FXOP_SPAWN, 1, 0},        {}};
const C kEmberBurstScript[] = {
    {FXOP_SET_COUNTER, 6, 86}, {FXOP_WAIT, 8, 0}, {FXOP_SPAWN, 0, 0}, {}};
} // namespace

// The second list gives each handler's state size in bytes, in the same order as the handlers. A
// state struct that grows must still fit its number.
const FieldFxTaskProgram g_RoomM318FanSweepEffects = {
    {RoomM318_FanSweep, RoomM318_SpiralDrop}, {24, 16}, RoomM318_SetActorParams, kFanSweepScript};
const FieldFxTaskProgram g_RoomM318ShakeSweepEffects = {
    {RoomM318_ShakeSweep, RoomM318_ArcingSparks}, {12, 8}, nullptr, kShakeSweepScript};
const FieldFxTaskProgram g_RoomM318ShakeBurstEffects = {
    {RoomM318_StarFlare, RoomM318_ShakeBurst}, {12, 8}, nullptr, kShakeBurstScript};
const FieldFxTaskProgram g_RoomM318EmberBurstEffects = {
    {RoomM318_EmberBurst}, {16}, RoomM318_SetEmberBurstParams, kEmberBurstScript};
