// The motion-particles class.
#include "game/rooms/slots/room_motion.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"

#include <iterator>

namespace
{

// Plays a timed effect around the owner's joints 9 and 13: glows, floor rings, sparkles, and two
// chains that run along the floor and can hit. Slot type 0 owns the Context that the other types
// reach through Ctx(), so MotionInit must run first. UpdateChains raises `flag` on contact, and
// MotionTick hands flag and timer to the shared hit timer. Glyph records and chain trails are
// globals rather than slot data, so instances of the class share them and MotionInit sets them up
// afresh.
struct Context {
    FieldActor *owner;
    Matrix joint0, joint13, joint9;
    int16_t period, timer, flag;
    int32_t preset;
};

struct FootGlow {
    int16_t size, intensity;
};

// One ring is built and drawn twice, once per joint. `ring` points at `vertices` in the same slot
// data, so the struct must not be copied elsewhere.
struct FloorRings {
    SVector vertices[32];
    FieldFxRing ring;
    int16_t size, intensity;
};

// `a` starts below joint 9 and uses trail A; `b` starts below joint 13 and uses trail B. The
// segments themselves live in the global trails.
struct Chains {
    FieldFxParticleChain a, b;
};

enum { kPeriod = 30, kSound = 1398, kChainSegments = 10 };

// The frame counter: foot glows at 0 and 14, sparkles at 16 (register 1
// = 0) and 81 (= 1), floor rings at 42, chains at 46, the end at 90.
constexpr uint32_t kScript[] = {
    0x00010000,   0x00100000, 0x10090000, 0x1008000E, 0x10090010, 0x100B002A, // 0-5
    0x100C002E,   0x100D0051, 0x100F005A, 0x00200001, 0x00020000, 0x30F60000, // 6-11
    0x00010001,   0x30FB0000, 0x00110000, 0x00010003, 0x30F80000, 0x00010002, // 12-17
    0x30F60000,   0x00010004, 0x30F40000, 0x00110001, 0x00010003, 0x30F10000, // 18-23
    FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomScript__motion = {kScript, int32_t(std::size(kScript))};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

// `n` must not be zero. For a non-negative random number the result is 0 to n - 1, so Rand(140) -
// 70 gives -70 to 69.
int Rand(int n)
{
    return Lumo_Rand() % n;
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

// Only the first segment gets a yaw; the others start at 0. The trail must have room for
// kChainSegments entries, as the pointer carries no length.
void ResetTrail(FieldFxChainSegment *trail, int16_t turn)
{
    for (int i = 0; i < kChainSegments; ++i) {
        FieldFxChainSegment &s = trail[i];
        s = FieldFxChainSegment{};
        s.intensity = 128;
        s.r = s.g = s.b = 128;
        s.yaw = i == 0 ? turn : int16_t(0);
    }
}

void MotionInit(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    FieldActor *owner = instance->owner;
    c->owner = owner;
    c->joint0 = RoomFx_Joint(owner, 0);
    c->joint13 = RoomFx_Joint(owner, 13);
    c->joint9 = RoomFx_Joint(owner, 9);
    c->period = kPeriod;
    c->timer = c->flag = 0;
    c->preset = Asset_SearchByKeyType(12);
    // Entry 1 is the glow at the joint and entry 2 the one on the floor. Their intensity is
    // written again before each draw.
    g_RoomMotionGlyphs[1] = RoomFx_Record(128, 128, 128, 44, 1, -30, 0);
    g_RoomMotionGlyphs[2] = RoomFx_Record(128, 128, 128, 44, 1, 0, 32);
    g_RoomMotionGlyph = RoomFx_Record(128, 128, 128, 0, 1, -31, 0);
    // The trails outlive a slot, so values from an earlier run are wiped before InitChains builds
    // on them. The opposite yaws turn the two chains to different sides.
    ResetTrail(g_RoomMotionTrailA__motion, -64);
    ResetTrail(g_RoomMotionTrailB, 64);
}

void MotionTick(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    // Timer and flag are passed by address because their state has to last from one update to the
    // next.
    RoomFx_TickHitTimer(instance, &c->timer, &c->flag, c->period);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

void Sprites(int w, int h)
{
    RoomFx_Sprites(Ctx()->preset, w, h, 16, 2);
}

void InitFootGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<FootGlow *>(data) = FootGlow{1024, 0};
}

void UpdateFootGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<FootGlow *>(data);
    const int age = slot->age;
    // Ages 1 to 7 raise the brightness from 0 to 112, and ages 21 to 49 grow the size from 1024 to
    // 2184. From age 51 the brightness drops by 16 until it reaches 16, where it waits for the end
    // at 58.
    if (age >= 1 && age <= 7) g->intensity = int16_t(g->intensity + 16);
    if (age >= 21 && age <= 49) g->size = int16_t(g->size + 40);
    if (age > 50 && g->intensity > 16) g->intensity = int16_t(g->intensity - 16);
    if (age >= 58) slot->state = FXSLOT_DYING;
}

void DrawFootGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<FootGlow *>(data);
    const FieldActor *owner = Ctx()->owner;
    Sprites(32, 32);
    const Matrix id = RoomFx_Identity(), flat = RoomFx_RotX(1024);
    g_RoomMotionGlyphs[1].intensity = uint16_t(g->intensity);
    // The joints are read again on every draw, so the glows follow the owner's animation.
    for (int j : {9, 13}) {
        const Matrix m = RoomFx_Joint(owner, j);
        RoomFx_Glow(&g_RoomMotionGlyphs[1], id, g->size, g->size, g->size, m.t[0], m.t[1], m.t[2],
                    1);
    }
    // The size is already in this matrix, which also lays the glow flat. The draws below therefore
    // pass 4096, the factor for unchanged size.
    const Matrix s = RoomFx_Mul(RoomFx_Scaled(id, g->size, g->size, g->size), flat);
    for (int j : {9, 13}) {
        const Matrix m = RoomFx_Joint(owner, j);
        RoomFx_Glow(&g_RoomMotionGlyphs[2], s, 4096, 4096, 4096, m.t[0], g_RoomFloorY, m.t[2], 1);
    }
}

void InitFloorRings(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<FloorRings *>(data);
    r->ring = FieldFxRing{r->vertices, {64, 128, 255}, {255, 255, 255}, 16, 1200, 0, 200, 128};
    FieldFx_BuildRingGeometry(&r->ring);
    r->size = 0;
    r->intensity = 128;
}

// Each step widens the ring by 240 and dims it by 8. The age limit matters, since nothing else
// stops the brightness of 128 from going below zero after 16 steps.
void UpdateFloorRings(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<FloorRings *>(data);
    if (slot->age <= 15) {
        r->size = int16_t(r->size + 240);
        r->intensity = int16_t(r->intensity - 8);
    }
    if (slot->age >= 16) slot->state = FXSLOT_DYING;
}

void DrawFloorRings(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<FloorRings *>(data);
    FieldFx_SetSpriteBlendMode(2);
    r->ring.intensity = uint16_t(r->intensity);
    const Matrix base =
        RoomFx_Mul(RoomFx_Scaled(RoomFx_Identity(), r->size, r->size, r->size), RoomFx_RotX(1024));
    for (int j : {9, 13}) {
        const Matrix joint = RoomFx_Joint(Ctx()->owner, j);
        // Each joint starts from a fresh copy of the flat, scaled matrix and gets its own x and z.
        // The height is the floor's, so the rings stay down when a foot is lifted.
        Matrix m = base;
        m.t[0] = joint.t[0];
        m.t[1] = g_RoomFloorY;
        m.t[2] = joint.t[2];
        FieldFx_DrawShadedRing(&r->ring, &m, 1);
    }
}

// Register 1 chooses the kind at start: zero gives 6 pairs that spread level, anything else gives
// 3 pairs that may also drift upwards. All 8 entries are filled either way, and `count` limits how
// many are updated and drawn.
void SeedRoomMotionSparkles(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<RoomMotionSparkles *>(data);
    const bool rising = *FieldFx_RegPtr(1) != 0;
    s->count = rising ? 3 : 6;
    s->intensity = 0;
    for (int i = 0; i < 8; ++i) {
        // Each entry holds two offsets: index 0 is placed around joint 9 and index 1 around joint
        // 13.
        for (SVector &o : s->offset[i])
            o = {int16_t(Rand(140) - 70), int16_t(Rand(140) - 70), int16_t(Rand(140) - 70), 0};
        s->cell[i] = int16_t(Rand(8));
        for (SVector &v : s->velocity[i])
            v = rising
                    ? SVector{int16_t(Rand(26) - 13), int16_t(-Rand(10)), int16_t(Rand(26) - 13), 0}
                    : SVector{int16_t(Rand(40) - 20), 0, int16_t(Rand(40) - 20), 0};
    }
}

void UpdateRoomMotionSparkles(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<RoomMotionSparkles *>(data);
    const int age = slot->age;
    // A new cell is picked on every update, which makes the sparkles flicker.
    for (int i = 0; i < s->count; ++i)
        s->cell[i] = int16_t(Rand(8));
    if (age >= 31) {
        // Ages 1 to 30 bring the brightness to 120, and from age 31 it falls by 4 again. Values
        // under 5 go straight to 0, so it cannot turn negative.
        s->intensity = int16_t(s->intensity < 5 ? 0 : s->intensity - 4);
        for (int i = 0; i < s->count; ++i)
            for (int k = 0; k < 2; ++k) {
                SVector &o = s->offset[i][k];
                const SVector &v = s->velocity[i][k];
                // The offsets move only from age 31 on, the same age at which
                // DrawRoomMotionSparkles stops following the joints.
                o = {int16_t(o.vx + v.vx), int16_t(o.vy + v.vy), int16_t(o.vz + v.vz), 0};
            }
    } else if (age >= 1) {
        s->intensity = int16_t(s->intensity + 4);
    }
    if (age >= 65) slot->state = FXSLOT_DYING;
}

void DrawRoomMotionSparkles(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<RoomMotionSparkles *>(data);
    const FieldActor *owner = Ctx()->owner;
    // Stores the pose that later draws use, so the draw at age 30 has to take place. From age 31
    // the sparkles hang where the feet were and drift away from there.
    if (slot->age == 30) {
        s->joint13 = RoomFx_Joint(owner, 13);
        s->joint9 = RoomFx_Joint(owner, 9);
    }
    const bool kept = slot->age >= 31;
    // This changes the shared record, so the bias stays 0 for later sparkles too, until MotionInit
    // sets it again.
    if (kept) g_RoomMotionGlyph.depth_bias = 0;
    const Matrix j9 = kept ? s->joint9 : RoomFx_Joint(owner, 9);
    const Matrix j13 = kept ? s->joint13 : RoomFx_Joint(owner, 13);
    Sprites(32, 32);
    g_RoomMotionGlyph.intensity = uint16_t(s->intensity);
    const Matrix id = RoomFx_Identity();
    for (int i = 0; i < s->count; ++i) {
        // The mask keeps the index inside the table of 8. A cell of 5, for example, gives code 10.
        g_RoomMotionGlyph.cell = g_RoomMotionLookupCodes[s->cell[i] & 7];
        const SVector &a = s->offset[i][0], &b = s->offset[i][1];
        RoomFx_Glow(&g_RoomMotionGlyph, id, 1424, 1424, 1424, j9.t[0] + a.vx, j9.t[1] + a.vy,
                    j9.t[2] + a.vz, 1);
        RoomFx_Glow(&g_RoomMotionGlyph, id, 1424, 1424, 1424, j13.t[0] + b.vx, j13.t[1] + b.vy,
                    j13.t[2] + b.vz, 1);
    }
}

// Starts a chain on the floor below `foot`, facing as `turn` does. The translation of `turn` is
// overwritten, so only its rotation counts, and the start must be complete before the build call.
void BuildChain(FieldFxParticleChain *chain, FieldFxChainSegment *trail, const Matrix &foot,
                const Matrix &turn)
{
    *chain = FieldFxParticleChain{trail, kChainSegments, 0, 400, 300, 2, 0, 32, 1, 1, turn};
    chain->start.t[0] = foot.t[0];
    chain->start.t[1] = g_RoomFloorY;
    chain->start.t[2] = foot.t[2];
    FieldFx_BuildParticleChain(chain);
}

void InitChains(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Chains *>(data);
    const FieldActor *owner = instance->owner;
    const Matrix turn = RoomFx_Joint(owner, 0);
    BuildChain(&c->b, g_RoomMotionTrailB, RoomFx_Joint(owner, 13), turn);
    BuildChain(&c->a, g_RoomMotionTrailA__motion, RoomFx_Joint(owner, 9), turn);
    // The sound is placed at the start of chain `a`, so that chain must be built first.
    FieldFx_PlaySoundAtMatrixPosition(instance, kSound, &c->a.start);
}

void UpdateChains(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Chains *>(data);
    int32_t hit_a = 0, hit_b = 0;
    // Both chains are updated each time, but only the result for `b` ends the slot. They are built
    // with the same length and settings apart from trail and start.
    const int done = FieldFx_UpdateStripCollision(&c->b, nullptr, &hit_b);
    FieldFx_UpdateStripCollision(&c->a, nullptr, &hit_a);
    // A hit by both chains in one update still sets just one flag.
    if (hit_a || hit_b) Ctx()->flag = 1;
    if (done) slot->state = FXSLOT_DYING;
}

void DrawChains(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Chains *>(data);
    Sprites(16, 64);
    FieldFx_DrawTexturedStrip(&c->b);
    FieldFx_DrawTexturedStrip(&c->a);
}

// The slot type is the index here and in kDraw, kUpdate and kSizes, so the four tables must keep
// the same order.
const FieldFxSlotHandler kInit[] = {MotionInit,     InitFootGlow,
                                    InitFloorRings, SeedRoomMotionSparkles,
                                    InitChains,     FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {
    Nop, DrawFootGlow, DrawFloorRings, DrawRoomMotionSparkles, DrawChains, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {MotionTick,       UpdateFootGlow,
                                      UpdateFloorRings, UpdateRoomMotionSparkles,
                                      UpdateChains,     FieldFx_ListEnd()};
// Data bytes per slot type, closed by 0xFFFF. The assertion below stops the build if a struct
// outgrows its entry.
constexpr uint16_t kSizes[] = {120, 24, 312, 392, 232, 0xFFFF};
static_assert(sizeof(Context) <= 120 && sizeof(FootGlow) <= 24 && sizeof(FloorRings) <= 312 &&
              sizeof(RoomMotionSparkles) <= 392 && sizeof(Chains) <= 232);

} // namespace

FieldFxGlowSprite g_RoomMotionGlyphs[4];
FieldFxGlowSprite g_RoomMotionGlyph;
FieldFxChainSegment g_RoomMotionTrailA__motion[10];
FieldFxChainSegment g_RoomMotionTrailB[10];
const uint8_t g_RoomMotionLookupCodes[8] = {0, 2, 4, 6, 8, 10, 12, 14};

const PmClass g_RoomMotionHandlers = {
    RoomLib_ClassNop0,
    RoomLib_PlantScript__motion,
    RoomLib_Spawn6,
    RoomLib_RegisterDrawList__motion,
    RoomLib_RegisterPairedTablesGated__motion,
    RoomLib_CloseTarget,
    RoomLib_ClassNop6,
};

// Leaves the records blank. They are usable again only after MotionInit has filled them.
void RoomEffect_MotionReset(void)
{
    g_RoomMotionGlyph = {};
    for (FieldFxGlowSprite &g : g_RoomMotionGlyphs)
        g = {};
    for (int i = 0; i < kChainSegments; ++i)
        g_RoomMotionTrailA__motion[i] = g_RoomMotionTrailB[i] = FieldFxChainSegment{};
}

int RoomLib_PlantScript__motion(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomScript__motion);
    return 0;
}

int RoomLib_RegisterDrawList__motion(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_MOTION, kDraw);
}

int RoomLib_RegisterPairedTablesGated__motion(PmInstance *instance)
{
    // Uses the same gate as the draw list above, so both passes depend on one switch.
    return RoomLib_GatedUpdate(instance, ROOMGATE_MOTION, kUpdate, kInit, kSizes);
}
