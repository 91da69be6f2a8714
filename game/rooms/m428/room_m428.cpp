// Scene room 428's shell, pulse and wave programs.
#include "game/rooms/m428/room_m428.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/inventory/rng.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_scene_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>

// Runs three timed effect programs around the owning actor. Their scripts step through waits and
// spawns, and the spawned callbacks are then called with an init, update or draw phase. An emitter
// reserves a pool on init and acquires records one at a time; its paired callback moves, draws and
// retires them. The two remaining-counts keep an emitter running until its last record has gone,
// and the stop flag lets the wave emitter end the rising one. The shell and pulse programs also
// answer the owner's trigger byte, and a flank or pulse ring can strike the player once.
FieldFxModel *g_SceneE18ShellModel;
FieldFxModel *g_SceneE18FlankModel;
int16_t g_SceneE18FlankRemaining;
int16_t g_SceneE18ExpandingRingRemaining;
uint8_t g_SceneE18RisingStop;

using scenefx::At;

namespace
{

// The FXOP_SPAWN operand is a position in the callback list of g_SceneE18ShellProgram: 0 is the
// shell, then after a wait of 4 the flank (1) and ring (2) emitters start together. Reordering
// that list means renumbering here.
const FieldFxTaskCommand g_SceneE18ShellProgramScript[] = {{FXOP_WAIT, 16, 0}, {FXOP_SPAWN, 0, 0},
                                                           {FXOP_WAIT, 4, 0},  {FXOP_SPAWN, 1, 0},
                                                           {FXOP_SPAWN, 2, 0}, {FXOP_END, 0, 0}};
const FieldFxTaskCommand g_SceneE18PulseProgramScript[] = {
    {FXOP_WAIT, 30, 0}, {FXOP_SPAWN, 0, 0}, {FXOP_END, 0, 0}};
// The wait of 60 between the spawns matches the 60 updates the rising emitter idles before its
// first particle, so particles and waves begin at about the same time.
const FieldFxTaskCommand g_SceneE18WaveProgramScript[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_WAIT, 8, 0},  {FXOP_SPAWN, 0, 0},
    {FXOP_WAIT, 60, 0},      {FXOP_SPAWN, 1, 0}, {FXOP_END, 0, 0}};

const uint8_t g_SceneE18PulseRingColors[2][3] = {{0, 0, 0}, {192, 192, 240}};
const uint8_t g_SceneE18WaveFanColor0[3] = {144, 144, 172};
const uint8_t g_SceneE18WaveFanColor1[3] = {0, 0, 0};
const uint8_t kRingA[3] = {0, 0, 0};
const uint8_t kRingB[3] = {192, 208, 240};

enum : uint32_t { kShellKey = 0xC54C7704, kFlankKey = 0xC58C7704 };
// kDying is the owner action the shell waits for before it ends; kJoints bounds the random joint
// picks of the rising and wave emitters.
enum { kDying = 7, kJoints = 38 };

// State of the five emitters: records spawned so far and the delay to the next. Some count the
// timer up, others down. Its four bytes fill the 4 listed per emitter in the program tables, so a
// new field needs a larger size there.
struct Counter {
    int16_t count;
    int16_t timer;
};

// The growth fields are speeds that change on update, so the size follows a curve. Scales use 4096
// for full size, so a start of 1024 is a quarter.
struct Shell {
    int16_t scale_xz, scale_y, growth_xz, growth_y;
    int16_t angle, spin;
    int16_t intensity;
};
static_assert(sizeof(Shell) <= 16);

struct Flank {
    const int32_t *centre; // the owner's world point
    int16_t angle, spin;
    int16_t scale_xz, scale_y, growth_xz, growth_y;
    int16_t intensity;
    int16_t armed;
};
// SceneE18_FlankEmitter reserves 24 bytes a record. With 64-bit pointers the centre takes 8 and
// the eight int16_t fields 16, which leaves no room for another field.
static_assert(sizeof(Flank) <= 24);

struct ExpandingRing {
    uint8_t colour_a[4];
    uint8_t colour_b[4];
    int16_t scale, growth, intensity;
};
static_assert(sizeof(ExpandingRing) <= 16);

// Only the fourth ring has both flags set: last makes its end finish the trigger, armed lets it
// strike until it hits or grows dim.
struct PulseRing {
    int16_t level, decay, radius;
    uint8_t last, armed;
};
static_assert(sizeof(PulseRing) == 8);

struct Rising {
    int16_t x, y, z, rise, size;
};
static_assert(sizeof(Rising) <= 12);

struct Wave {
    int16_t x, y, z;
    int16_t rx, ry, rz, world;
    int16_t intensity, scale, amplitude;
};
static_assert(sizeof(Wave) <= 24);

FieldActor *Owner(void)
{
    return roomtask::Owner();
}

// The owner's current trigger-status byte becomes 2 when it is 1.
void Acknowledge(void)
{
    uint8_t *t = RoomLib_Trigger(Owner());
    if (t && *t == 1) *t = 2;
}

// Writes 4 whatever the byte holds, unlike Acknowledge, which only changes a 1. Callers use it on
// the update in which they end.
void FinishTrigger(void)
{
    if (uint8_t *t = RoomLib_Trigger(Owner())) *t = 4;
}

// Plays at the given point, or at the owner's joint 0 when there is none. The voice comes from the
// owner's record and falls back to 0 if that can't be read; without an owner nothing plays.
void OwnerSound(int id, const int16_t *at = nullptr)
{
    FieldFxRecord r;
    FieldActor *o = Owner();
    if (!o) return;
    const int voice = FieldFx_ReadRecord(o, &r) ? r.voice : 0;
    if (at) {
        Asset_Find08w(id, voice, at[0], at[1], at[2]);
        return;
    }
    const Matrix m = FieldFx_JointMatrix(o, 0);
    Asset_Find08w(id, voice, m.t[0], m.t[1], m.t[2]);
}

// The rotation about Y by `t`, scaled per axis, at the point.
Matrix YTurn(int t, int sx, int sy, int sz, const int32_t at[3])
{
    // Fixed point: 4096 stands for 1.0 in the matrix and for a full turn in the angle.
    const int16_t c = int16_t(rcos(t)), s = int16_t(rsin(t));
    Matrix m = {{{c, 0, s}, {0, 4096, 0}, {int16_t(-s), 0, c}}, {at[0], at[1], at[2]}};
    const Vector scale = {sx, sy, sz, 0};
    ScaleMatrix(&m, &scale);
    return m;
}

// Returns a pointer into the owner's live matrix, not a copy, so a flank that keeps it follows the
// owner. kNone is static so that the pointer stays valid after the call when there is no owner.
const int32_t *OwnerPoint(void)
{
    static const int32_t kNone[3] = {};
    const FieldActor *o = Owner();
    return o ? o->render.matrix.t : kNone;
}

void DrawModel(FieldFxModel *model, const Matrix &m, int clut, int v)
{
    RoomFx_DrawModel(model, m, 0, GetTPage(1, 1, 832, 256), uint16_t(clut), 1, v);
}

// The square root of a 32-bit sum of squares (kept within the root's range).
int32_t Distance(int64_t dx, int64_t dz)
{
    // Summing in 64 bits and clamping makes a very distant player read as about 46340 away; a
    // wrapped sum could pass for a near one and count as a hit.
    return FieldFx_IntSqrt(int32_t(std::min<int64_t>(dx * dx + dz * dz, INT32_MAX)));
}

SVector JointPoint(int joint)
{
    if (!Owner()) return {};
    const Matrix m = FieldFx_JointMatrix(Owner(), joint);
    return At(m.t[0], m.t[1], m.t[2]);
}

} // namespace

// The second list holds state sizes in callback order: 16 covers Shell, 4 a Counter.
const FieldFxTaskProgram g_SceneE18ShellProgram = {
    {SceneE18_SpinShell, SceneE18_FlankEmitter, SceneE18_ExpandingRingEmitter},
    {16, 4, 4},
    nullptr,
    g_SceneE18ShellProgramScript};
const FieldFxTaskProgram g_SceneE18PulseProgram = {
    {SceneE18_PulseRingEmitter}, {4}, nullptr, g_SceneE18PulseProgramScript};
const FieldFxTaskProgram g_SceneE18WaveProgram = {
    {SceneE18_RisingParticleEmitter, SceneE18_WaveRingEmitter},
    {4, 4},
    nullptr,
    g_SceneE18WaveProgramScript};

// The model pointers are found again by the shell and flank init phases, and the emitters refill
// the counts.
void SceneE18_ResetModule(void)
{
    g_SceneE18ShellModel = g_SceneE18FlankModel = nullptr;
    g_SceneE18FlankRemaining = g_SceneE18ExpandingRingRemaining = 0;
    g_SceneE18RisingStop = 0;
}

// The shell keeps running after it has faded to 0, because it also watches for the owner's action
// 7 to reach its closing frames. Only then does it finish the trigger and end.
int SceneE18_SpinShell(int phase, void *state, void *)
{
    auto *s = static_cast<Shell *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        g_SceneE18ShellModel = RoomFx_FindModel(kShellKey);
        if (g_SceneE18ShellModel) FieldFx_ModelScrollUv(g_SceneE18ShellModel, 0, 0);
        *s = {1024, 0, 0, 64, 0, -512, 0};
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        Acknowledge();
        const FieldActor *o = Owner();
        if (o && o->action == kDying && (o->frame >> 16) >= o->last_frame - 1) {
            FinishTrigger();
            return 1;
        }
        s->angle = int16_t(s->angle + s->spin);
        if (age >= 9) s->spin = int16_t(s->spin - 8);
        // Growth changes after it is applied, so shrinking starts one update late and totals
        // n(n-1) after n updates from age 9. The 32nd would give 1024 - 992 = 32, and the floor of
        // 64 holds it there instead of letting the scale pass through zero.
        s->scale_xz = int16_t(std::max(s->scale_xz + s->growth_xz, 64));
        if (age >= 9) s->growth_xz = int16_t(s->growth_xz - 2);
        s->scale_y = int16_t(s->scale_y + s->growth_y);
        s->growth_y = int16_t(s->growth_y + 6);
        // Brightness climbs through age 15, holds for ages 16 to 18, then drains by 5 an update to
        // 0.
        if (age <= 15) s->intensity = int16_t(s->intensity + 8);
        if (age >= 19) s->intensity = int16_t(std::max(s->intensity - 5, 0));
        return 0;
    }
    if (s->intensity != 0)
        DrawModel(g_SceneE18ShellModel,
                  YTurn(s->angle, s->scale_xz, s->scale_y, s->scale_xz, OwnerPoint()),
                  stockfx::Clut(0, 4), s->intensity);
    return 0;
}

int SceneE18_FlankEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<Counter *>(state);
    if (phase == FIELDFX_INIT) {
        // Set to the full four up front rather than counted up per spawn, so it can't reach 0
        // while flanks are still to come. Each flank takes one off as it retires.
        g_SceneE18FlankRemaining = 4;
        g_SceneE18FlankModel = RoomFx_FindModel(kFlankKey);
        if (g_SceneE18FlankModel) FieldFx_ModelScrollUv(g_SceneE18FlankModel, 0, 0);
        *c = {};
        return stockfx::Pool(4, 24, SceneE18_FlankParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (c->count > 3) return g_SceneE18FlankRemaining == 0;
        // Spawns on the sixth update. The timer is cleared only after a successful acquire, so a
        // full pool is tried again on the next update.
        if (++c->timer <= 5) return 0;
        auto *f = static_cast<Flank *>(stockfx::Acquire());
        if (!f) return 0;
        *f = {OwnerPoint(),          0, int16_t((c->count & 1) ? 128 : -128), 512, 512, 0, 0, 192,
              int16_t(c->count == 0)};
        c->timer = 0;
        if (c->count++ == 0) {
            OwnerSound(1476);
            OwnerSound(1477);
        }
        return 0;
    }
    // The CLUT the flank draws that follow use.
    FieldFx_ModelSetTexture(GetTPage(1, 1, 832, 256), stockfx::Clut(0, 6));
    return 0;
}

int SceneE18_FlankParticleCallback(int phase, void *data, void *)
{
    auto *f = static_cast<Flank *>(data);
    if (phase == FIELDFX_UPDATE) {
        f->angle = int16_t(f->angle + f->spin);
        f->scale_xz = int16_t(f->scale_xz + f->growth_xz);
        f->scale_y = int16_t(f->scale_y + f->growth_y);
        f->growth_xz = int16_t(f->growth_xz + 48);
        f->growth_y = int16_t(f->growth_y + 32);
        if (f->armed && g_PlayerEntity) {
            const int32_t *p = g_PlayerEntity->render.matrix.t;
            // The strike radius grows with the drawn size: 512 gives 128 at first, and by the
            // tenth update 2672 gives 668. Only the first flank starts armed, and a hit disarms
            // it.
            if (Distance(p[0] - f->centre[0], p[2] - f->centre[2]) < f->scale_xz / 4) {
                RoomFx_StrikePlayer(Owner());
                f->armed = 0;
            }
        }
        const int before = f->intensity;
        f->intensity = int16_t(f->intensity - 10);
        // Tests the value before the subtraction: 192 falls by 10 a time to 12, so the nineteenth
        // update retires the flank. The draw caps brightness at 128, which hides the first few
        // steps of the fade.
        if (before < 20) {
            --g_SceneE18FlankRemaining;
            return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW || !g_SceneE18FlankModel) return 0;
    const Matrix m = YTurn(f->angle, f->scale_xz, f->scale_y, f->scale_xz, f->centre);
    // The flanks share one model and scaling changes its colours, so they are backed up and put
    // back; otherwise each flank would darken the next.
    const bool saved = FieldFx_ModelSaveColors(g_SceneE18FlankModel, g_FieldModelColorBackup) == 0;
    FieldFx_ModelSetSemiTrans(1);
    FieldFx_ModelScaleColors(g_SceneE18FlankModel, std::min<int>(f->intensity, 128));
    FieldFx_ModelDraw(g_SceneE18FlankModel, &m);
    if (saved) FieldFx_ModelRestoreColors(g_SceneE18FlankModel, g_FieldModelColorBackup);
    return 0;
}

int SceneE18_ExpandingRingEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<Counter *>(state);
    if (phase == FIELDFX_INIT) {
        *c = {};
        g_SceneE18ExpandingRingRemaining = 4;
        return stockfx::Pool(4, 16, SceneE18_ExpandingRingCallback);
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (c->count > 3) return g_SceneE18ExpandingRingRemaining == 0;
    if (++c->timer <= 5) return 0;
    auto *r = static_cast<ExpandingRing *>(stockfx::Acquire());
    if (!r) return 0;
    *r = {{kRingA[0], kRingA[1], kRingA[2], 0}, {kRingB[0], kRingB[1], kRingB[2], 0}, 512, 0, 640};
    c->timer = 0;
    ++c->count;
    return 0;
}

int SceneE18_ExpandingRingCallback(int phase, void *data, void *)
{
    auto *r = static_cast<ExpandingRing *>(data);
    if (phase == FIELDFX_UPDATE) {
        r->scale = int16_t(r->scale + r->growth);
        r->growth = int16_t(r->growth + 48);
        const int before = r->intensity;
        r->intensity = int16_t(r->intensity - 32);
        // From 640 in steps of 32, the twentieth update sees 32 and retires the ring. Drawing caps
        // at 128, so it stays at full brightness for sixteen updates and fades quickly after that.
        if (before < 64) {
            --g_SceneE18ExpandingRingRemaining;
            return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int32_t *p = OwnerPoint();
    const SVector at = At(p[0], p[1], p[2]);
    const SVector turn = {1024, int16_t(128 * stockfx::Age()), 0, 1};
    const int v = std::min<int>(r->intensity, 128);
    // The two bands meet at 1024 with their colours swapped, so both have the same colour along
    // the shared edge and no seam shows.
    FieldFx_DrawRingBand(&at, 768, 1024, 16, &turn, r->scale, r->scale, r->colour_a, r->colour_b, v,
                         1);
    FieldFx_DrawRingBand(&at, 1024, 1280, 16, &turn, r->scale, r->scale, r->colour_b, r->colour_a,
                         v, 1);
    return 0;
}

int SceneE18_PulseRingEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<Counter *>(state);
    if (phase == FIELDFX_INIT) {
        *c = {};
        return stockfx::Pool(4, 8, SceneE18_PulseRingCallback);
    }
    if (phase != FIELDFX_UPDATE) return 0;
    // Ends once four rings are out without waiting for them; the last ring, not this emitter,
    // finishes the trigger.
    if (c->count > 3) return 2;
    if (++c->timer <= 1) return 0;
    auto *r = static_cast<PulseRing *>(stockfx::Acquire());
    if (!r) return 0;
    if (c->count == 0) OwnerSound(1475);
    // Starting levels are 96, 128, 160 and then 256. At 8 lost per update the last ring lives 32
    // updates, so it outlasts the earlier ones and the trigger finishes when they are gone.
    const bool last = c->count == 3;
    *r = {int16_t(last ? 256 : 96 + 32 * c->count), 8, 0, uint8_t(last), uint8_t(last)};
    c->timer = 0;
    ++c->count;
    return 0;
}

int SceneE18_PulseRingCallback(int phase, void *data, void *)
{
    auto *r = static_cast<PulseRing *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        Acknowledge();
        r->level = int16_t(r->level - r->decay);
        if (r->level <= 7) {
            if (r->last) FinishTrigger();
            return 1;
        }
        // A quarter sine eases the radius out towards 4096; the cap at 1024 keeps it from
        // shrinking again past the peak.
        r->radius = int16_t(rsin(std::min(24 * age + 24, 1024)));
        const FieldActor *o = Owner();
        if (r->armed && g_PlayerEntity && o) {
            // Positions carry 16 fraction bits, dropped here to compare in the same whole units as
            // the radius.
            const int dx = (g_PlayerEntity->position.vx >> 16) - (o->position.vx >> 16);
            const int dz = (g_PlayerEntity->position.vz >> 16) - (o->position.vz >> 16);
            if (Distance(dx, dz) < r->radius * 3 / 8) {
                RoomFx_StrikePlayer(Owner());
                r->armed = 0;
            }
        }
        // Disarms a ring that has faded below half brightness, which the last one reaches on its
        // 25th update, when its level is 56.
        if (r->level <= 63) r->armed = 0;
        return 0;
    }
    if (phase != FIELDFX_DRAW || r->level <= 0) return 0;
    const int32_t *p = OwnerPoint();
    const SVector at = At(p[0], p[1] - 320, p[2]);
    const SVector turn = {1024, int16_t(128 * age), 0, 1};
    const int v = std::min<int>(r->level, 128);
    const uint8_t *a = g_SceneE18PulseRingColors[0], *b = g_SceneE18PulseRingColors[1];
    FieldFx_DrawRingBand(&at, 1280, 1536, 16, &turn, r->radius, r->radius, a, b, v, 1);
    FieldFx_DrawRingBand(&at, 1536, 1664, 16, &turn, r->radius, r->radius, b, a, v, 1);
    return 0;
}

int SceneE18_RisingParticleEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<Counter *>(state);
    if (phase == FIELDFX_INIT) {
        OwnerSound(1350);
        *c = {0, 60};
        g_SceneE18RisingStop = 0;
        return stockfx::Pool(10, 12, SceneE18_RisingParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (g_SceneE18RisingStop) return 2;
        // The first particle waits out 60 updates, later ones come every fifth. After a failed
        // acquire the timer is already below zero, so the next update tries again.
        if (c->timer-- > 0) return 0;
        auto *r = static_cast<Rising *>(stockfx::Acquire());
        if (!r) return 0;
        const int size = 32 * c->count + 2048;
        // The three coordinates come from separately picked joints, so the point falls somewhere
        // within the body's extent rather than on one joint.
        const int x = JointPoint(Inv_ScrambleGrid() % kJoints).vx;
        int y = JointPoint(Inv_ScrambleGrid() % kJoints).vy;
        int z = JointPoint(Inv_ScrambleGrid() % kJoints).vz;
        y -= ((Inv_ScrambleGrid() & 127) * size) >> 13;
        const int r0 = Lumo_Rand(), r1 = Lumo_Rand(), r2 = Lumo_Rand();
        // At size 2048 the lift above is at most 31 units, and r0 % 96 from 0 to 95 gives a
        // sideways reach of 16 to 39.
        const int l = ((size >> 1) * (r0 % 96 + 64)) >> 12;
        *r = {int16_t(x + ((rsin(r2) * l) >> 12)), int16_t(y), int16_t(z + ((rcos(r1) * l) >> 12)),
              0, int16_t(size)};
        c->timer = 4;
        ++c->count;
        const int16_t at[3] = {r->x, r->y, r->z};
        OwnerSound(1533, at);
        return 0;
    }
    roomtask::Sprites(32, 2, 3, 1, scenefx::kPage8, 0, 32, 32, 32);
    return 0;
}

int SceneE18_RisingParticleCallback(int phase, void *data, void *)
{
    auto *r = static_cast<Rising *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        // Moving before the speed increases makes the climb n(n-1)/2 after n updates: nothing on
        // the first, 15 units by the sixth.
        r->y = int16_t(r->y - r->rise);
        ++r->rise;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(r->x, r->y, r->z);
    const int s = r->size + rsin((64 * age - 64) & 0xFFF);
    // The sprite cell advances every two ticks. Brightness is half a sine wave: 0 at age 1, 128 at
    // age 9 and down to 48 at age 15, so the particle is dim again when it ends.
    FieldFx_DrawShapeQuads(&at, nullptr, s, s, stockfx::Step() * (((age - 1) >> 1) & 7),
                           stockfx::Clut(0, 2), 1, rsin(((age - 1) & 31) * 128) / 32, nullptr);
    return 0;
}

int SceneE18_WaveRingEmitter(int phase, void *state, void *)
{
    auto *c = static_cast<Counter *>(state);
    if (phase == FIELDFX_INIT) {
        *c = {};
        return stockfx::Pool(8, 24, SceneE18_WaveRingCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        // Keeps the owner's animation looping while the waves run.
        if (FieldActor *o = Owner(); o && (o->frame >> 16) >= o->last_frame) o->frame = 0x30000;
        if (c->count > 23) {
            // Set on the update after the 24th wave; the rising emitter sees it on its next update
            // and stops spawning.
            g_SceneE18RisingStop = 1;
            return 2;
        }
        if (c->timer-- == 0) {
            if (auto *w = static_cast<Wave *>(stockfx::Acquire())) {
                const int b = Lumo_Rand();
                const SVector at = JointPoint((b >> 2) % kJoints);
                const int f = Lumo_Rand();
                *w = {at.vx,
                      at.vy,
                      at.vz,
                      int16_t((f & 255) | 512),
                      int16_t(((f >> 8) & 255) | ((f & 2) ? 768 : -1024)),
                      0,
                      0,
                      128,
                      0,
                      int16_t(2048 * c->count + 2048)};
                // The low three bits of the joint roll are reused for a delay of 12 to 19, so
                // waves come at uneven intervals.
                c->timer = int16_t((b & 7) + 12);
                ++c->count;
            }
        }
        return 0;
    }
    roomtask::Sprites(64, 4, 3, 1, scenefx::kPage8, 5, 0, 64, 64);
    return 0;
}

int SceneE18_WaveRingCallback(int phase, void *data, void *)
{
    auto *w = static_cast<Wave *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        w->scale = int16_t((w->amplitude * rsin(16 * age)) >> 12);
        // Full brightness until age 8, then 8 less per update. The fifteenth step, at age 22,
        // leaves 8 and ends the wave while its sine is still rising, so it never shrinks back.
        if (age >= 8) {
            w->intensity = int16_t(w->intensity - 8);
            if (w->intensity <= 15) return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(w->x, w->y, w->z);
    const SVector turn = {w->rx, w->ry, w->rz, w->world};
    FieldFx_DrawShapeQuads(&at, &turn, w->scale, w->scale, 64, stockfx::Clut(0, 3), 3, w->intensity,
                           nullptr);
    // The fan keeps the wave's x and z but takes the owner's height, so it lies level with the
    // owner's origin whichever joint the wave came from.
    const SVector fan_at = At(w->x, OwnerPoint()[1], w->z);
    const SVector fan_turn = {1024, int16_t(192 * age), 0, 1};
    FieldFx_DrawStarFan(&fan_at, 256, 256, 10, &fan_turn, w->scale, w->scale,
                        g_SceneE18WaveFanColor0, g_SceneE18WaveFanColor1, w->intensity, 1);
    return 0;
}
