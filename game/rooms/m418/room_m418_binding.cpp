// Room 418's binding-beam (48) and thrown-glow (49) classes.
#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/rooms/m418/room_m418.h"
#include "game/rooms/lib/room_script_words.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"

#include <initializer_list>
#include "lumo/libgpu.h"

#include <algorithm>
#include <iterator>

using namespace scriptword;

FieldFxGlowSprite g_SceneE08GlowModelHaloSprite;
FieldFxGlowSprite g_SceneE08TrailGlowSpriteRecord;
FieldFxGlowSprite g_SceneE08TrailGlowFloorSprite;
FieldFxGlowSprite g_SceneE08LayeredSpriteStorage;
FieldFxGlowSprite g_SceneE08SpinningGlowStorage;
// Both the arm glow and the expanding glow draw with this record, so each draw writes its own
// intensity just before using it. A further user must do the same or it inherits the last
// brightness written.
FieldFxGlowSprite g_SceneE08ArmGlowSprite;
FieldFxRing g_SceneE08RingEffectDisk, g_SceneE08RingEffectRim;
// No slot init fills these ramps. They hold zeros until SceneE08_ResetBinding copies the constant
// tables into them, so the reset has to run before class 48 or 49 draws.
FieldFxColorRamp g_SceneE08RadialRibbonsRamp[5], g_SceneE08SpiralRibbonsRamp[5];
FieldFxColorRamp g_SceneE08LimbBeamsHeadRamp[5], g_SceneE08LimbBeamsTailRamp[5];
FieldFxColorRamp g_SceneE08SpinningGlowRamp[3];
uint8_t g_SceneE08ScreenFadeColor[3];
uint8_t g_SceneE08ArmGlowHeadColor[3], g_SceneE08ArmGlowTailColor[3];
int32_t g_SceneE08LayeredSpriteScale;
// The angles and offsets sit outside the slot data, so two limb-beam slots running at once would
// share them. Angles are rolled once per slot start, offsets again on every update of a lit beam.
int16_t g_SceneE08LimbBeamAngles[10];
int16_t g_SceneE08LimbBeamOffsets[10][4];
// World x and z of the player, taken once when the context slot starts. Class 48's petals,
// ribbons, rings and model stay at this point even if the player's position changes later.
int16_t g_SceneE08SlotsCentre[2];
FieldFxModel *g_SceneE08GlowModel;

namespace
{

constexpr FieldFxColorRamp kRadialRibbonsRamp[5] = {
    {136, 32, 255, 7}, {64, 128, 160, 4}, {40, 40, 64, 10}, {0, 0, 0, 200}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kSpiralRibbonsRamp[5] = {
    {136, 32, 255, 8}, {64, 178, 160, 8}, {40, 40, 128, 30}, {0, 0, 0, 200}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kLimbBeamsHeadRamp[5] = {
    {64, 128, 255, 1}, {64, 128, 255, 10}, {240, 160, 128, 10}, {0, 0, 128, 10}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kLimbBeamsTailRamp[5] = {
    {0, 0, 0, 1}, {0, 0, 0, 5}, {128, 240, 240, 10}, {16, 64, 128, 10}, {0, 0, 0, 255}};
constexpr FieldFxColorRamp kSpinningGlowRamp[3] = {
    {50, 64, 0, 14}, {100, 90, 0, 10}, {64, 64, 64, 255}};
const uint8_t kBlack[3] = {0, 0, 0};

// The ring records point at these arrays instead of owning vertices, so the storage has to outlive
// any slot that draws the rings.
SVector s_RingEffectDiskVertices[64], s_RingEffectRimVertices[64];

enum {
    kPlayerJoint = 2,
    kBindFrames = 240,
    kLimbBeams = 10,
    kBindSound = 1539,
    kVolleySound = 1540,
    kTrailHitRadius = 800,
    kSpriteHitRadius = 200,
};
// End joints of limb beams 0..4; 5 to 9 end where beam 4 does.
constexpr int kLimbEndJoints[kLimbBeams] = {18, 24, 28, 24, 28, 28, 28, 28, 28, 28};

// The y given here is an absolute height, not one measured from g_RoomFloorY.
SVector Centre(int y = 0)
{
    return {g_SceneE08SlotsCentre[0], int16_t(y), g_SceneE08SlotsCentre[1], 0};
}

SVector PlayerJointAt(int joint)
{
    const Matrix m = FieldFx_JointMatrix(g_PlayerEntity, joint);
    return {int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]), 0};
}

// Without a running context the joint lookup gets a null owner; this helper does not filter that
// case.
SVector OwnerJointAt(int joint)
{
    const SceneE08Context *c = SceneE08_Context();
    const Matrix m = FieldFx_JointMatrix(c ? c->owner : nullptr, joint);
    return {int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]), 0};
}

SVector Plus(const SVector &a, int x, int y, int z)
{
    return {int16_t(a.vx + x), int16_t(a.vy + y), int16_t(a.vz + z), 0};
}

// A point `r` out from the centre along angle a (y follows the cosine).
SVector Spoke(int r, int a)
{
    // Height and z both take the cosine term, so the spokes lie in a plane tilted about the x
    // axis. With r = 1000, angle 0 gives y 1000 and z + 1000, while angle 1024, a quarter turn,
    // gives x + 1000 alone.
    return {int16_t(g_SceneE08SlotsCentre[0] + (r * rsin(a) >> 12)), int16_t(r * rcos(a) >> 12),
            int16_t(g_SceneE08SlotsCentre[1] + (r * rcos(a) >> 12)), 0};
}

SVector Mean(const SVector &a, const SVector &b)
{
    // The sums are formed as int, so two large coordinates cannot overflow before the halving.
    // Division rounds toward zero, not down, for negative sums.
    return {int16_t((a.vx + b.vx) / 2), int16_t((a.vy + b.vy) / 2), int16_t((a.vz + b.vz) / 2), 0};
}

// Angles count 4096 to a full turn. The matrix starts zeroed, and the callers that need a position
// set it themselves.
Matrix Turned(int x, int y, int z)
{
    const SVector a = {int16_t(x), int16_t(y), int16_t(z), 0};
    Matrix m{};
    RotMatrix(&a, &m);
    return m;
}

// Every ribbon of both classes goes through here, which fixes the texture page position. Callers
// choose only the colour mode, palette row, texture window and the two edge colours. `points` must
// hold segments + 1 entries.
void Ribbon(const SVector *points, int segments, int width, int u, int v, int du, int dv,
            int colour_bits, int clut_row, const uint8_t *head, const uint8_t *tail)
{
    FieldFx_DrawTexturedRibbon(points, segments, width, u, v, du, dv,
                               GetTPage(colour_bits, 0, 832, 256), GetClut(0, clut_row), 128, head,
                               tail, 1);
}

// --- class 48: context (type 0) ---

int32_t Var(int n)
{
    const int64_t *v = FieldFx_VarPtr(n);
    return v ? int32_t(*v) : 0;
}

// The player's position has to be captured here because the later slots take their centre from it
// and never look the player up for that again.
void InitSlotsContext(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    SceneE08_InitContextData(instance, data, false);
    g_SceneE08GlowModel = RoomFx_FindModel(SCENE_E08_GLOW_MODEL_KEY);
    g_SceneE08GlowModelHaloSprite = RoomFx_Record(128, 128, 128, 96, 64, -500, 128);
    int16_t p[3] = {};
    RoomFx_PlayerPosition(p);
    g_SceneE08SlotsCentre[0] = p[0], g_SceneE08SlotsCentre[1] = p[2];
    SceneE08_Sound(kBindSound);
}

void UpdateSlotsContext(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    // Variable 1 is the decision InitLimbBeams wrote. The script clears it before starting this
    // slot, so a 1 left by an earlier run cannot halt the battle.
    if (Var(1) == 1) {
        if (slot->age < kBindFrames) Battle_HaltOnPositiveX();
        // The equality test makes the strike happen on one age only, just after the halting stops.
        // It is skipped if the owner is no longer alive. The script's count to 250, after its wait
        // of 30, keeps this slot running past that age.
        if (slot->age == kBindFrames && FieldFx_GetStatus(instance) == FXOWNER_ALIVE) {
            RoomFx_StrikePlayer(instance->owner);
            Battle_InitEntityColors();
        }
    }
    // This goes last because it may end the slot, and the strike above must have had its turn
    // first.
    SceneE08_UpdateContextData(instance, slot, data, false);
}

// --- class 48: limb beams (type 9) ---

struct LimbBeams {
    // `lit` is set once and stays set for the life of the slot. `ramp` counts the updates since
    // then and indexes the colour ramps; the slot ends at age 61, far below where a byte would
    // wrap.
    uint8_t lit[kLimbBeams];
    uint8_t ramp[kLimbBeams];
};
static_assert(sizeof(LimbBeams) <= 48);

void InitLimbBeams(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<LimbBeams *>(data);
    *b = LimbBeams{};
    // Each beam keeps one base direction for the whole slot, and the updates only wobble around
    // it.
    for (int16_t &a : g_SceneE08LimbBeamAngles)
        a = int16_t(Lumo_Rand() % 4096);
    // The binding attack: a chance of variable 2 out of 256.
    *FieldFx_VarPtr(1) = Lumo_Rand() % 256 < Var(2) ? 1 : 0;
}

// An unlit beam has a 1 in 20 chance per update to light, so the beams appear one after another.
// The lighting update does nothing else, and the colour ramp and jitter begin on the next one.
void UpdateLimbBeams(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *b = static_cast<LimbBeams *>(data);
    for (int i = 0; i < kLimbBeams; ++i) {
        if (!b->lit[i]) {
            b->lit[i] = Lumo_Rand() % 20 == 0;
            continue;
        }
        ++b->ramp[i];
        // The first three values shift the ribbon's inner points by -80 to 79. The fourth turns
        // its root by -256 to 255, up to a sixteenth of a circle either way.
        int16_t *o = g_SceneE08LimbBeamOffsets[i];
        for (int k = 0; k < 3; ++k)
            o[k] = int16_t(Lumo_Rand() % 160 - 80);
        o[3] = int16_t(Lumo_Rand() % 512 - 256);
    }
    if (slot->age >= 61) slot->state = FXSLOT_DYING;
}

void DrawLimbBeams(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<LimbBeams *>(data);
    g_FieldFxSpriteParams.depth_offset = 500;
    const SVector j = PlayerJointAt(kPlayerJoint);
    for (int i = 0; i < kLimbBeams; ++i) {
        if (!b->lit[i]) continue;
        const int16_t *o = g_SceneE08LimbBeamOffsets[i];
        const SVector e = PlayerJointAt(kLimbEndJoints[i]);
        const int turn = g_SceneE08LimbBeamAngles[i] + o[3];
        // The ribbon starts on a circle of radius 128 around the player's joint, since the sine
        // peaks at 4096 and 4096 >> 5 is 128. It then passes near the joint, the midpoint and the
        // end joint. Each offset is added to all three axes, so a point shakes along one diagonal.
        // The last point has no jitter and stays fixed to the end joint.
        const SVector q[5] = {Plus(j, rsin(turn) >> 5, 0, rcos(turn) >> 5),
                              Plus(j, o[0], o[0], o[0]), Plus(Mean(j, e), o[1], o[1], o[1]),
                              Plus(e, o[2], o[2], o[2]), e};
        uint8_t head[3], tail[3];
        FieldFx_InterpolateColorRamp(g_SceneE08LimbBeamsHeadRamp, b->ramp[i], head);
        FieldFx_InterpolateColorRamp(g_SceneE08LimbBeamsTailRamp, b->ramp[i], tail);
        Ribbon(q, 4, 100, 64, 128, 156, 16, 0, 471, head, tail);
    }
}

// --- class 48: particle slots (type 3) ---

struct Petal {
    // `size` shrinks toward zero and then wraps to full, `spin` is added to `angle` on each
    // update, and `intensity` fades the petal in after each restart.
    int32_t size;
    int16_t angle, spin, intensity, pad;
};

struct Petals {
    Petal petals[4];
    int32_t growth;
    int16_t age;
};
static_assert(sizeof(Petals) <= 92);

void InitParticleSlots(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *p = static_cast<Petals *>(data);
    *p = Petals{};
    // The starting sizes 0, 2048, 4096 and 6144 split the 8192 cycle into four equal parts, so the
    // petals restart in turn and not together.
    for (int k = 0; k < 4; ++k)
        p->petals[k] = {k * 2048, 0, int16_t(Lumo_Rand() % 10 + 10), 0, 0};
}

// Petals close in on the centre: each loses 200 in size per update and restarts at 8192 once it
// drops below zero. From 8192 that takes 41 updates, as 41 * 200 = 8200.
void UpdateParticleSlots(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *p = static_cast<Petals *>(data);
    // The shared growth eases the whole effect in. It stops at 4200 after 21 updates, because 4000
    // still passes the test, so the final size is slightly above the petal's own.
    if (p->growth < 4096) p->growth += 200;
    for (Petal &f : p->petals) {
        f.size -= 200;
        f.angle = int16_t(f.angle + f.spin);
        if (f.intensity < 128) f.intensity = int16_t(f.intensity + 8);
        if (f.size >= 0) continue;
        // Intensity goes back to zero with the size so that the jump to full size is not seen. It
        // then climbs by 8 to 128 in 16 updates.
        f.size = 8192, f.intensity = 0;
        f.angle = int16_t(Lumo_Rand() % 4096);
        f.spin = int16_t(Lumo_Rand() % 10 + 20);
    }
    if (++p->age > 180) slot->state = FXSLOT_DYING;
}

void DrawParticleSlots(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *p = static_cast<Petals *>(data);
    const SVector at = Centre();
    for (const Petal &f : p->petals) {
        // The product is taken in 64 bits before the divide, with 4096 as a growth of one.
        const int s = int(int64_t(f.size) * p->growth / 4096);
        roomtask::Params(64, 4, 3, 0, 1);
        stockfx::Shape(0, 1000);
        // The two layers share centre and size, but the first turns at double the angle, so they
        // slide over each other.
        const SVector twice = {0, 0, int16_t(2 * f.angle), 0};
        FieldFx_DrawShapeQuads(&at, &twice, s, s, 0, GetClut(0, g_FieldFxPaletteTable[3]), 1,
                               f.intensity, nullptr);
        stockfx::Shape(5, 0);
        const SVector once = {0, 0, f.angle, 0};
        FieldFx_DrawShapeQuads(&at, &once, s, s, 128, GetClut(128, g_FieldFxPaletteTable[3]), 2,
                               f.intensity, nullptr);
    }
}

// --- class 48: radial ribbons (type 2) ---

struct RadialRibbon {
    SVector points[3];
    // `life` counts down to the ribbon's end while `ramp` counts up as its colour time. `lit` is 0
    // for an entry that may be started again.
    int16_t angle, life, ramp, width, length, lit;
};

struct RadialRibbons {
    RadialRibbon ribbons[16];
};
static_assert(sizeof(RadialRibbons) <= 640);

// Type 2 has an empty init, so this counts on new slot data reading as zero: `lit` must be 0 for
// an entry to be set up. An unlit entry starts with a 1 in 3 chance per update, then runs 90
// updates and becomes free for reuse.
void UpdateRadialRibbons(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *rr = static_cast<RadialRibbons *>(data);
    for (RadialRibbon &r : rr->ribbons) {
        if (!r.lit) {
            if (Lumo_Rand() % 3 != 0) continue;
            r.angle = int16_t(Lumo_Rand() % 4096);
            r.life = 90, r.ramp = 0, r.lit = 1;
            r.width = int16_t(Lumo_Rand() % 200 + 100);
            r.length = int16_t(Lumo_Rand() % 1500 + 300);
            r.points[0] = Centre();
            continue;
        }
        ++r.ramp;
        if (--r.life <= 0) r.lit = 0;
        // The root stays where lighting put it. The tip is worked out from length and angle, and
        // the middle point follows from both, so the ribbon is straight.
        r.points[2] = Spoke(r.length, r.angle);
        r.points[1] = Mean(r.points[0], r.points[2]);
    }
    if (slot->age > 180) slot->state = FXSLOT_DYING;
}

void DrawRadialRibbons(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *rr = static_cast<RadialRibbons *>(data);
    g_FieldFxSpriteParams.depth_offset = 500;
    for (const RadialRibbon &r : rr->ribbons) {
        if (!r.lit) continue;
        uint8_t c[3];
        FieldFx_InterpolateColorRamp(g_SceneE08RadialRibbonsRamp, uint32_t(r.ramp), c);
        Ribbon(r.points, 2, r.width, 64, 128, 156, 16, 0, 471, c, kBlack);
    }
}

// --- class 48: spiral ribbons (type 5) ---

struct SpiralRibbon {
    SVector points[3];
    // `state` is 0 idle, 1 drawing inward, 2 collapsing at the centre. `inner` is the radius of
    // the near end and `extra` the length beyond it.
    int16_t angle, spin, inner, extra, state, ramp;
};

struct SpiralRibbons {
    SpiralRibbon ribbons[16];
};
static_assert(sizeof(SpiralRibbons) <= 672);

void UpdateSpiralRibbons(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *sr = static_cast<SpiralRibbons *>(data);
    for (SpiralRibbon &r : sr->ribbons) {
        if (r.state == 0) {
            // No ribbon starts from age 120 on. One lasts 38 updates, so even a late one is
            // finished before the slot ends past age 180.
            if (slot->age >= 120 || Lumo_Rand() % 15 != 0) continue;
            r.angle = int16_t(Lumo_Rand() % 4096);
            r.spin = int16_t(Lumo_Rand() % 600 + 100);
            r.inner = 2400, r.extra = 2000, r.state = 1, r.ramp = 0;
            continue;
        }
        r.angle = int16_t(r.angle + (r.spin >> 4));
        // The near end moves in by 100 per update from 2400 and reaches 0 after 24 updates. The
        // test uses the value before the step, so the 25th update takes it to -100 and switches
        // state.
        if (r.state == 1) {
            const bool small = r.inner < 20;
            r.inner = int16_t(r.inner - 100), r.extra = int16_t(r.extra - 20);
            if (small) r.state = 2;
        }
        // Not an else: the update that switches state runs this branch too, and setting `inner` to
        // 0 cancels the overshoot to -100. The length is then 1500 - 120 = 1380, and it shrinks by
        // 120 per update. The entry goes idle on the update after the length has fallen below
        // zero.
        if (r.state == 2) {
            const bool spent = r.extra < 0;
            r.inner = 0, r.extra = int16_t(r.extra - 120);
            if (spent) r.state = 0;
        }
        ++r.ramp;
        r.points[0] = Spoke(r.inner, r.angle);
        r.points[2] = Spoke(r.inner + r.extra, r.angle);
        r.points[1] = Mean(r.points[0], r.points[2]);
    }
    if (slot->age > 180) slot->state = FXSLOT_DYING;
}

void DrawSpiralRibbons(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *sr = static_cast<SpiralRibbons *>(data);
    g_FieldFxSpriteParams.depth_offset = 0;
    for (const SpiralRibbon &r : sr->ribbons) {
        if (r.state == 0) continue;
        uint8_t c[3];
        FieldFx_InterpolateColorRamp(g_SceneE08SpiralRibbonsRamp, uint32_t(r.ramp), c);
        // `spin` serves as the ribbon's width as well as its turning rate, so wider ribbons also
        // sweep faster. The range 100 to 699 gives steps of 6 to 43 angle units per update.
        Ribbon(r.points, 2, r.spin, 32, 144, 81, 16, 1, 473, c, kBlack);
    }
}

// --- class 48: ring effect (type 4) ---

using RingEffect = SceneE08RingEffect;

void InitRingEffect(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<RingEffect *>(data) = RingEffect{};
    // Both records are rewritten in full and their geometry rebuilt on every start, since the
    // module reset clears the records and the vertex arrays they point to.
    g_SceneE08RingEffectDisk = {
        s_RingEffectDiskVertices, {240, 200, 120}, {0, 0, 0}, 32, 2400, 0, 500, 128};
    g_SceneE08RingEffectRim = {
        s_RingEffectRimVertices, {0, 0, 0}, {255, 255, 255}, 32, 2400, 0, 1500, 128};
    FieldFx_BuildRingGeometry(&g_SceneE08RingEffectDisk);
    FieldFx_BuildRingGeometry(&g_SceneE08RingEffectRim);
}

void UpdateRingEffect(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<RingEffect *>(data);
    // The disk reaches 2400 in 60 updates, which is when the rim begins. The rim then grows by 400
    // per update and meets its cap of 5192 on the 13th step.
    if (r->disk < 2400) r->disk += 40;
    if (slot->age >= 61) r->rim = std::min(r->rim + 400, 5192);
    if (slot->age >= 106) slot->state = FXSLOT_DYING;
}

void DrawRingEffect(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<RingEffect *>(data);
    const SVector c = Centre();
    FieldFx_SetSpriteBlendMode(3);
    Matrix m = RoomFx_Scaled(RoomFx_Identity(), r->disk, r->disk, r->disk);
    m.t[0] = c.vx, m.t[1] = c.vy, m.t[2] = c.vz;
    FieldFx_DrawShadedRing(&g_SceneE08RingEffectDisk, &m, 1);
    // This is the same age at which the update starts growing the rim. Before it the rim's scale
    // is still 0.
    if (slot->age < 61) return;
    FieldFx_SetSpriteBlendMode(2);
    // Quarter turns about x and y stand the rim at an angle to the disk, which is drawn without
    // rotation.
    const SVector turn = {1024, 1024, 0, 0};
    Matrix rim{};
    RotMatrixYXZ(&turn, &rim);
    rim = RoomFx_Scaled(rim, r->rim, r->rim, r->rim);
    rim.t[0] = c.vx, rim.t[1] = c.vy, rim.t[2] = c.vz;
    FieldFx_DrawShadedRing(&g_SceneE08RingEffectRim, &rim, 0);
}

// --- class 48: screen fade (type 6) ---

void UpdateScreenFade(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    // The slot's data is a single intensity. It rises by 8 to a cap of 127 in 16 updates, holds
    // until age 60, then falls to 0 in another 16. The slot stays on past that, to age 120, with
    // nothing left to show.
    auto *i = static_cast<int16_t *>(data);
    if (slot->age <= 60)
        *i = int16_t(std::min(*i + 8, 127));
    else
        *i = int16_t(std::max(*i - 8, 0));
    if (slot->age > 120) slot->state = FXSLOT_DYING;
}

void DrawScreenFade(PmInstance *, FieldFxScriptSlot *, void *data)
{
    FieldFx_DrawScreenTint(g_SceneE08ScreenFadeColor, *static_cast<int16_t *>(data), 1, 8);
}

void InitZero(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<int16_t *>(data) = 0;
}

// --- class 48: glow model (type 8) ---

struct GlowModel {
    // `offset` is added to the room's centre and floor height. Only its y part is ever changed;
    // likewise only the y rotation and the x and z scales move.
    int16_t offset[3], rotation[3], scale[3], brightness;
};
static_assert(sizeof(GlowModel) <= 28);

void InitGlowModel(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<GlowModel *>(data) = {{0, -4096, 0}, {0, 0, 0}, {624, 4096, 624}, 1};
}

void UpdateGlowModel(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<GlowModel *>(data);
    g->rotation[1] = int16_t(g->rotation[1] + 200);
    // Two phases: the model first travels to floor height while brightening, then widens while
    // dimming. Sixteen steps of 256 cancel the starting offset of -4096 and bring brightness from
    // 1 to 129. At 4 per update the fade then takes 33 updates, and running out of brightness, not
    // age, ends the slot.
    if (slot->age < 16) {
        g->brightness = int16_t(g->brightness + 8);
        g->offset[1] = int16_t(g->offset[1] + 256);
    } else {
        g->brightness = int16_t(g->brightness - 4);
        g->scale[0] = int16_t(g->scale[0] + 80), g->scale[2] = int16_t(g->scale[2] + 80);
    }
    if (g->brightness <= 0) slot->state = FXSLOT_DYING;
}

void DrawGlowModel(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<GlowModel *>(data);
    const SceneE08Context *c = SceneE08_Context();
    // Preset 1 selects another texture page and palette row; any other preset, or no context, uses
    // the first pair.
    const bool second = c && c->preset == 1;
    Matrix m = RoomFx_Scaled(Turned(g->rotation[0], g->rotation[1], g->rotation[2]), g->scale[0],
                             g->scale[1], g->scale[2]);
    m.t[0] = g_SceneE08SlotsCentre[0];
    m.t[1] = g_RoomFloorY + g->offset[1];
    m.t[2] = g_SceneE08SlotsCentre[1];
    RoomFx_DrawModel(g_SceneE08GlowModel, m, 0, GetTPage(0, 1, 832, second ? 352 : 256),
                     GetClut(0, second ? 475 : 471), 1, g->brightness);
    if (slot->age < 11) return;
    RoomFx_Sprites(3, 32, 32, 256, 2);
    // The halo joins at age 11 with 11 * 512 - 5120 = 512 and grows by 512 per age step. The limit
    // keeps it at 32000 or less.
    const int s = std::min(slot->age * 512, 37120) - 5120;
    SceneE08_Glow(&g_SceneE08GlowModelHaloSprite, RoomFx_Identity(), s, s, s,
                  g_SceneE08SlotsCentre[0], 0, g_SceneE08SlotsCentre[1], 1);
}

// --- class 49: context (type 0) ---

void InitLayeredContext(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    SceneE08_InitContextData(instance, data, true);
    g_SceneE08TrailGlowSpriteRecord = RoomFx_Record(128, 64, 32, 64, 1, -50, 0);
    g_SceneE08TrailGlowSpriteRecord.flip = 2;
    g_SceneE08TrailGlowFloorSprite = RoomFx_Record(32, 16, 5, 64, 1, -100, 128);
    g_SceneE08TrailGlowFloorSprite.flip = 2;
    g_SceneE08LayeredSpriteStorage = RoomFx_Record(0, 0, 0, 70, 3, 1, 0);
    g_SceneE08SpinningGlowStorage = RoomFx_Record(0, 0, 0, 0, 0, -300, 0);
    g_SceneE08ArmGlowSprite = RoomFx_Record(128, 64, 32, 68, 2, -300, 0);
    SceneE08_Sound(kVolleySound);
}

void UpdateLayeredContext(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    SceneE08_UpdateContextData(instance, slot, data, true);
}

// --- class 49: arm glow (type 5) ---

struct ArmGlow {
    // `offsets` displaces the four points nearest the joints and `middle` the one halfway between
    // them. The type has an empty init, so scale and intensity count on starting at zero.
    int16_t scale, intensity;
    int16_t offsets[4][3];
    int16_t middle[3];
};
static_assert(sizeof(ArmGlow) <= 44);

void UpdateArmGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *a = static_cast<ArmGlow *>(data);
    // The limit of 3000 would take 60 updates, but the slot ends past age 35, so the glow is still
    // growing when it goes.
    if (a->scale <= 2999) a->scale = int16_t(a->scale + 50);
    if (a->intensity <= 127) a->intensity = int16_t(a->intensity + 8);
    // The whole set is rolled again on each update, which makes the ribbon between the joints
    // flicker.
    for (auto &o : a->offsets)
        for (int16_t &v : o)
            v = int16_t(Lumo_Rand() % 400 - 200);
    for (int16_t &v : a->middle)
        v = int16_t(Lumo_Rand() % 300 - 150);
    if (slot->age > 35) slot->state = FXSLOT_DYING;
}

void DrawArmGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *a = static_cast<ArmGlow *>(data);
    g_FieldFxSpriteParams.depth_offset = 500;
    const SVector j32 = OwnerJointAt(32), j22 = OwnerJointAt(22);
    SceneE08_Sprites(32, 32);
    g_SceneE08ArmGlowSprite.intensity = uint16_t(a->intensity);
    for (const SVector &j : {j32, j22})
        SceneE08_Glow(&g_SceneE08ArmGlowSprite, RoomFx_Identity(), a->scale, a->scale, 4096, j.vx,
                      j.vy, j.vz, 1);
    const auto off = [&](const SVector &j, int k) {
        return Plus(j, a->offsets[k][0], a->offsets[k][1], a->offsets[k][2]);
    };
    // Seven points make six segments from joint 32 to joint 22. Both end points are left without
    // jitter so the ribbon stays attached to the joints.
    const SVector points[7] = {
        j32,         off(j32, 0),
        off(j32, 1), Plus(Mean(j32, j22), a->middle[0], a->middle[1], a->middle[2]),
        off(j22, 2), off(j22, 3),
        j22};
    Ribbon(points, 6, 300, 64, 128, 156, 16, 0, 471, g_SceneE08ArmGlowHeadColor,
           g_SceneE08ArmGlowTailColor);
}

// --- class 49: trail glow (type 1) ---

struct TrailEntry {
    int16_t at[3], rotation[3], scale[3];
};

// The current state plus its last three snapshots, newest first. Only the snapshots are drawn for
// the glow itself.
struct TrailGlow {
    int16_t at[3], rotation[3], scale[3];
    int16_t speed, accel;
    TrailEntry history[3];
};
static_assert(sizeof(TrailGlow) <= 144);

void InitTrailGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *t = static_cast<TrailGlow *>(data);
    // The anchor is read through the context without a null check, so the type-0 slot must already
    // exist. The script ensures that by starting it first.
    const Matrix &a = SceneE08_Context()->anchor;
    *t = TrailGlow{};
    t->at[0] = int16_t(a.t[0] - 350), t->at[1] = int16_t(a.t[1] + 120), t->at[2] = int16_t(a.t[2]);
    t->rotation[1] = 1024;
    t->scale[1] = 2048;
    t->accel = 20;
    // Filling the history with the start state keeps the first draws from showing copies at the
    // world origin.
    for (TrailEntry &e : t->history)
        e = {{t->at[0], t->at[1], t->at[2]}, {0, 1024, 0}, {0, 2048, 0}};
}

void UpdateTrailGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *t = static_cast<TrailGlow *>(data);
    // Copying from the oldest entry down keeps each snapshot intact; going upward would spread the
    // newest into all three. The current state is saved before it moves, so the newest drawn copy
    // is one step behind the point used for the hit test.
    for (int i = 2; i > 0; --i)
        t->history[i] = t->history[i - 1];
    TrailEntry &now = t->history[0];
    for (int k = 0; k < 3; ++k)
        now.at[k] = t->at[k], now.rotation[k] = t->rotation[k], now.scale[k] = t->scale[k];
    const int age = slot->age;
    // Speed grows before it is applied, so the glow accelerates toward -x: 20 units on the first
    // step, 40 on the second, 1100 in total after ten.
    if (age >= 51) {
        t->speed = int16_t(t->speed + t->accel);
        t->at[0] = int16_t(t->at[0] - t->speed);
    }
    // Nine updates of 300 open the glow from zero width to 2700 before it sets off at age 51.
    if (age >= 34 && age <= 42) t->scale[0] = int16_t(t->scale[0] + 300);
    if (age >= 76) t->scale[1] = int16_t(t->scale[1] + 150);
    if (age >= 120 || !RoomFx_OnFloor(t->at[0], t->at[2])) slot->state = FXSLOT_DYING;
    // The request is made again on every update while the player is within range; spacing out the
    // hits is the relay's job, not this slot's.
    if (RoomFx_PlayerWithin(t->at, kTrailHitRadius)) SceneE08_RequestHit();
}

void DrawTrailGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *t = static_cast<TrailGlow *>(data);
    SceneE08_Sprites(64, 32);
    const uint16_t fade[3] = {192, 96, 64};
    for (int i = 0; i < 3; ++i) {
        const TrailEntry &e = t->history[i];
        g_SceneE08TrailGlowSpriteRecord.intensity = fade[i];
        SceneE08_Glow(&g_SceneE08TrailGlowSpriteRecord,
                      Turned(e.rotation[0], e.rotation[1], e.rotation[2]), e.scale[0], e.scale[1],
                      e.scale[2], e.at[0], e.at[1], e.at[2], 0);
    }
    // The floor sprite takes its shape from the oldest snapshot but its x and z from the current
    // position, so it runs ahead of the glow copies.
    const TrailEntry &old = t->history[2];
    SceneE08_Glow(&g_SceneE08TrailGlowFloorSprite,
                  Turned(old.rotation[0], old.rotation[1], old.rotation[2]), old.scale[0],
                  old.scale[1], old.scale[2], t->at[0], g_RoomFloorY, t->at[2], 0);
}

// --- class 49: layered sprite (type 2) ---

struct SpriteEntry {
    int32_t at[3];
    int16_t rotation[3], pad;
};

struct LayeredSprite {
    // Position and velocity are 16.16 fixed point, so 65536 is one unit. `phase` drives the
    // sideways sway and `drift` the pull toward -x.
    int32_t at[3], vel[3];
    int16_t rotation[3], phase;
    uint16_t drift, pad;
    SpriteEntry history[5];
};
static_assert(sizeof(LayeredSprite) <= 224);

void InitLayeredSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<LayeredSprite *>(data);
    const Matrix &a = SceneE08_Context()->anchor;
    *s = LayeredSprite{};
    // The shift is done on an unsigned value so that negative coordinates convert without shifting
    // a negative number.
    for (int k = 0; k < 3; ++k)
        s->at[k] = int32_t(uint32_t(a.t[k]) << 16);
    s->vel[0] = 500000, s->vel[1] = -700000;
    // Registers 3 and 2 tell the two sprites of a pair apart. Register 3 picks the side it is
    // thrown to, about 18 units per update in z, and register 2 the start of its sway.
    s->vel[2] = (*FieldFx_RegPtr(3) & 0xFF) ? -1200000 : 1200000;
    s->phase = int16_t(*FieldFx_RegPtr(2));
    s->drift = uint16_t(Var(1) & 0xFFFF);
    for (SpriteEntry &e : s->history)
        e = {{s->at[0], s->at[1], s->at[2]}, {0, 0, 0}, 0};
}

void UpdateLayeredSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<LayeredSprite *>(data);
    for (int i = 4; i > 0; --i)
        s->history[i] = s->history[i - 1];
    s->history[0] = {
        {s->at[0], s->at[1], s->at[2]}, {s->rotation[0], s->rotation[1], s->rotation[2]}, 0};
    for (int k = 0; k < 3; ++k)
        s->at[k] += s->vel[k];
    // Leaving the floor ends the sprite, but this update still runs through.
    if (!RoomFx_OnFloor(s->at[0] >> 16, s->at[2] >> 16)) slot->state = FXSLOT_DYING;
    // Up to age 50 the sprite is tossed: it leaves with about 10.7 units per update upward, loses
    // 50000 of that speed each time, and stops dead on landing. After that it slides along the
    // floor.
    if (slot->age < 50) {
        s->rotation[0] = 1024;
        s->rotation[1] = int16_t(Lumo_Rand() % 1024 - 512);
        s->rotation[2] = int16_t(s->rotation[2] + 624);
        //! The raw floor height, not scaled to 16.16, as the sprites always compared it.
        if (s->at[1] < g_RoomFloorY) {
            s->vel[1] += 50000;
        } else {
            s->vel[0] = s->vel[1] = s->vel[2] = 0;
            s->at[1] = g_RoomFloorY;
        }
    } else {
        s->rotation[0] = 1024, s->rotation[1] = 0;
        s->rotation[2] = int16_t(s->rotation[2] + 624);
        // 64 phase steps make a full sway. The script's starting phases 28 and 60 are half a turn
        // apart, so the two sprites swing to opposite sides. The z speed peaks at 4096 * 1500,
        // nearly 94 units per update.
        ++s->phase;
        // The slot has no age limit and ends only by leaving the floor. This steadily growing -x
        // speed is what carries it there, so its rate, variable 1, matters for how long the attack
        // lasts.
        s->vel[0] -= s->drift * 8;
        s->vel[2] = rsin(s->phase * 64) * 1500;
    }
    const int16_t at[3] = {int16_t(s->at[0] >> 16), int16_t(s->at[1] >> 16),
                           int16_t(s->at[2] >> 16)};
    if (RoomFx_PlayerWithin(at, kSpriteHitRadius)) SceneE08_RequestHit();
}

void DrawLayeredSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<LayeredSprite *>(data);
    FieldFxGlowSprite &rec = g_SceneE08LayeredSpriteStorage;
    const int sc = g_SceneE08LayeredSpriteScale;
    SceneE08_Sprites(32, 32);
    // Red and green swap between 160 and 255 on alternate ages, which makes the head shimmer.
    const bool odd = slot->age & 1;
    rec.r = odd ? 255 : 160, rec.g = odd ? 160 : 255, rec.b = 96;
    rec.intensity = 128;
    const Matrix turn = Turned(s->rotation[0], s->rotation[1], s->rotation[2]);
    const int32_t x = s->at[0] >> 16, y = s->at[1] >> 16, z = s->at[2] >> 16;
    SceneE08_Glow(&rec, turn, sc, sc, sc, x, y, z, 0);
    rec.intensity = 32;
    SceneE08_Glow(&rec, turn, sc, sc, sc, x, g_RoomFloorY, z, 0);
    rec.r = 64, rec.g = 32, rec.b = 0;
    for (int i = 0; i < 5; ++i) {
        const SpriteEntry &e = s->history[i];
        // The five copies fade evenly: 155, 124, 93, 62, 31. A longer history would need a smaller
        // step, or the value would go below zero.
        rec.intensity = uint16_t(155 - 31 * i);
        SceneE08_Glow(&rec, Turned(e.rotation[0], e.rotation[1], e.rotation[2]), sc, sc, sc,
                      e.at[0] >> 16, e.at[1] >> 16, e.at[2] >> 16, 0);
    }
}

// --- class 49: spinning glow (type 3) ---

struct SpinningGlow {
    int16_t at[3], spin;
    int32_t scale, shrink;
    int16_t intensity;
    uint8_t counter;
};
static_assert(sizeof(SpinningGlow) <= 36);

void InitSpinningGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<SpinningGlow *>(data);
    const Matrix &a = SceneE08_Context()->anchor;
    *g = SpinningGlow{{int16_t(a.t[0] - 200), int16_t(a.t[1]), int16_t(a.t[2])}, 0, 3076, 0, 0, 0};
}

void UpdateSpinningGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<SpinningGlow *>(data);
    // Clamping at 200 also prevents wrapping, since 200 + 16 still fits in a byte. The counter
    // serves as a clock for the cell and the spin.
    g->counter = uint8_t(g->counter + 16);
    if (g->counter > 200) g->counter = 200;
    // The scale loses a growing amount: after n updates it is 3076 - 11 * n * (n - 1) / 2. That
    // leaves 40 after 24 updates and is clamped to 0 on the 25th.
    g->scale -= g->shrink;
    g->shrink += 11;
    if (g->scale < 0) g->scale = 0;
    if (g->intensity < 128) g->intensity = int16_t(g->intensity + 8);
    if (g->counter > 63) g->spin = int16_t(g->spin + 200);
    if (slot->age >= 120) slot->state = FXSLOT_DYING;
}

void DrawSpinningGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<SpinningGlow *>(data);
    FieldFxGlowSprite &rec = g_SceneE08SpinningGlowStorage;
    SceneE08_Sprites(64, 64);
    RoomFx_RampColour(&rec, g_SceneE08SpinningGlowRamp, slot->age);
    // The cell moves in steps of four: counters 16, 32 and 48 give cells 4, 8 and 12, and 12 is
    // kept from there. Spinning starts one update later, at counter 64.
    rec.cell = uint8_t(std::min((g->counter / 4) & ~3, 12));
    rec.intensity = uint16_t(g->intensity);
    SceneE08_Glow(&rec, Turned(0, 0, g->spin), g->scale, g->scale, 4096, g->at[0], g->at[1],
                  g->at[2], 1);
}

// --- class 49: expanding glow (type 4) ---

struct ExpandingGlow {
    int16_t at[3], intensity;
    int32_t scale, growth;
};
static_assert(sizeof(ExpandingGlow) <= 24);

void InitExpandingGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    const Matrix &a = SceneE08_Context()->anchor;
    *static_cast<ExpandingGlow *>(data) = {
        {int16_t(a.t[0] - 350), int16_t(a.t[1]), int16_t(a.t[2])}, 255, 0, 0};
}

void UpdateExpandingGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<ExpandingGlow *>(data);
    // The growth is quadratic: after n updates the scale is 5 * n * (n - 1), or 450 after ten.
    g->scale += g->growth;
    g->growth += 10;
    // From 255 this stops at 7 after 31 updates, so a faint glow remains until the slot ends.
    if (g->intensity > 8) g->intensity = int16_t(g->intensity - 8);
    if (slot->age >= 60) slot->state = FXSLOT_DYING;
}

void DrawExpandingGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<ExpandingGlow *>(data);
    SceneE08_Sprites(32, 32);
    g_SceneE08ArmGlowSprite.intensity = uint16_t(g->intensity);
    SceneE08_Glow(&g_SceneE08ArmGlowSprite, RoomFx_Identity(), g->scale, g->scale, 4096, g->at[0],
                  g->at[1], g->at[2], 1);
}

// --- class tables ---

// Class 48: variable 1 := 0, context and beams, 30 calls, then the show
// only when the beams decided on it.
constexpr uint32_t kSlotsScript[] = {
    Set(5, 0),
    ToVar(1, 5),
    Start(0),
    Start(9),
    Wait(30),
    FromVar(5, 1),
    SkipIfEq(5, 1, 1),
    Jump(16),
    SkipIfNe(0, 0, 1),
    Start(3),
    SkipIfNe(0, 5, 1),
    Start(2),
    SkipIfNe(0, 15, 1),
    Start(5),
    SkipIfNe(0, 75, 1),
    Start(4),
    SkipIfNe(0, 120, 1),
    Start(8),
    SkipIfNe(0, 145, 1),
    Start(6),
    SkipIfEq(0, 250, 3),
    Add(0, 1),
    Wait(0),
    Jump(8 - 23 - 1),
    FXSCRIPT_END,
};
// The early jump on a refusal must land on the end word. Adding or removing words means adjusting
// both that jump and the loop's jump back to word 8, and this check covers only the first.
static_assert(kSlotsScript[7 + 16 + 1] == FXSCRIPT_END);
const FieldFxScriptTable g_SceneE08SlotsScript = {kSlotsScript, int32_t(std::size(kSlotsScript))};

// Register 0 counts the calls and each slot starts on its own count. At count 20 two layered
// sprites start together, with registers 2 and 3 set before each start because the sprite's init
// reads them.
constexpr uint32_t kLayeredSpriteScript[] = {
    Start(0),           Start(5),
    SkipIfNe(0, 2, 1),  Start(1),
    SkipIfNe(0, 10, 1), Start(3),
    SkipIfNe(0, 18, 1), Start(3),
    SkipIfNe(0, 26, 1), Start(3),
    SkipIfNe(0, 20, 6), Set(2, 28),
    Set(3, 0),          Start(2),
    Set(2, 60),         Set(3, 1),
    Start(2),           SkipIfNe(0, 24, 1),
    Start(4),           SkipIfNe(0, 28, 1),
    Start(4),           SkipIfEq(0, 110, 3),
    Add(0, 1),          Wait(0),
    Jump(2 - 24 - 1),   FXSCRIPT_END,
};
static_assert(kLayeredSpriteScript[21 + 3 + 1] == FXSCRIPT_END);
const FieldFxScriptTable g_SceneE08LayeredSpriteScript = {kLayeredSpriteScript,
                                                          int32_t(std::size(kLayeredSpriteScript))};

// The slot type is the index into the init, draw, update and size lists, so all four must keep the
// same order. Types 1 and 7 have no behaviour and only hold their places.
const FieldFxSlotHandler g_SceneE08SlotsInitList[] = {
    InitSlotsContext, SceneE08_Nop,  SceneE08_Nop,     InitParticleSlots,
    InitRingEffect,   SceneE08_Nop,  InitZero,         SceneE08_Nop,
    InitGlowModel,    InitLimbBeams, FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08SlotsDrawList[] = {
    SceneE08_Nop,   SceneE08_Nop,      DrawRadialRibbons, DrawParticleSlots,
    DrawRingEffect, DrawSpiralRibbons, DrawScreenFade,    SceneE08_Nop,
    DrawGlowModel,  DrawLimbBeams,     FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08SlotsUpdateList[] = {
    UpdateSlotsContext, SceneE08_Nop,        UpdateRadialRibbons, UpdateParticleSlots,
    UpdateRingEffect,   UpdateSpiralRibbons, UpdateScreenFade,    SceneE08_Nop,
    UpdateGlowModel,    UpdateLimbBeams,     FieldFx_ListEnd()};
// Bytes of data per slot type. The size checks beside the structs repeat these numbers, so a
// change here has to be made there too.
constexpr uint16_t g_SceneE08SlotsSpawnLayout[] = {48, 16,  640, 92, 24,    672,
                                                   8,  320, 28,  48, 0xFFFF};

const FieldFxSlotHandler g_SceneE08LayeredSpriteInitList[] = {
    InitLayeredContext, InitTrailGlow, InitLayeredSprite, InitSpinningGlow,
    InitExpandingGlow,  SceneE08_Nop,  FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08LayeredSpriteDrawList[] = {
    SceneE08_Nop,      DrawTrailGlow, DrawLayeredSprite, DrawSpinningGlow,
    DrawExpandingGlow, DrawArmGlow,   FieldFx_ListEnd()};
const FieldFxSlotHandler g_SceneE08LayeredSpriteUpdateList[] = {
    UpdateLayeredContext, UpdateTrailGlow, UpdateLayeredSprite, UpdateSpinningGlow,
    UpdateExpandingGlow,  UpdateArmGlow,   FieldFx_ListEnd()};
constexpr uint16_t g_SceneE08LayeredSpriteSpawnLayout[] = {56, 144, 224, 36, 24, 44, 0xFFFF};

} // namespace

int SceneE08_SlotsPlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_SceneE08SlotsScript);
    return 0;
}

int SceneE08_SlotsRegister(PmInstance *instance)
{
    return FieldFx_Register(instance, g_SceneE08SlotsDrawList);
}

int SceneE08_SlotsStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_SCENE_CLASS, g_SceneE08SlotsUpdateList,
                               g_SceneE08SlotsInitList, g_SceneE08SlotsSpawnLayout);
}

int SceneE08_LayeredSpritePlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_SceneE08LayeredSpriteScript);
    return 0;
}

int SceneE08_LayeredSpriteRegister(PmInstance *instance)
{
    return FieldFx_Register(instance, g_SceneE08LayeredSpriteDrawList);
}

int SceneE08_LayeredSpriteStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_SCENE_CLASS, g_SceneE08LayeredSpriteUpdateList,
                               g_SceneE08LayeredSpriteInitList, g_SceneE08LayeredSpriteSpawnLayout);
}

// Everything the slots change outside their own data goes back to its starting value here, so
// nothing carries over between visits to the room.
void SceneE08_ResetBinding(void)
{
    for (FieldFxGlowSprite *s : {&g_SceneE08GlowModelHaloSprite, &g_SceneE08TrailGlowSpriteRecord,
                                 &g_SceneE08TrailGlowFloorSprite, &g_SceneE08LayeredSpriteStorage,
                                 &g_SceneE08SpinningGlowStorage, &g_SceneE08ArmGlowSprite})
        *s = FieldFxGlowSprite{};
    g_SceneE08RingEffectDisk = g_SceneE08RingEffectRim = FieldFxRing{};
    for (SVector &v : s_RingEffectDiskVertices)
        v = SVector{};
    for (SVector &v : s_RingEffectRimVertices)
        v = SVector{};
    for (int i = 0; i < kLimbBeams; ++i) {
        g_SceneE08LimbBeamAngles[i] = 0;
        for (int16_t &o : g_SceneE08LimbBeamOffsets[i])
            o = 0;
    }
    g_SceneE08SlotsCentre[0] = g_SceneE08SlotsCentre[1] = 0;
    g_SceneE08GlowModel = nullptr;
    std::copy(std::begin(kRadialRibbonsRamp), std::end(kRadialRibbonsRamp),
              g_SceneE08RadialRibbonsRamp);
    std::copy(std::begin(kSpiralRibbonsRamp), std::end(kSpiralRibbonsRamp),
              g_SceneE08SpiralRibbonsRamp);
    std::copy(std::begin(kLimbBeamsHeadRamp), std::end(kLimbBeamsHeadRamp),
              g_SceneE08LimbBeamsHeadRamp);
    std::copy(std::begin(kLimbBeamsTailRamp), std::end(kLimbBeamsTailRamp),
              g_SceneE08LimbBeamsTailRamp);
    std::copy(std::begin(kSpinningGlowRamp), std::end(kSpinningGlowRamp),
              g_SceneE08SpinningGlowRamp);
    g_SceneE08ScreenFadeColor[0] = g_SceneE08ScreenFadeColor[1] = g_SceneE08ScreenFadeColor[2] =
        255;
    const uint8_t head[3] = {32, 64, 128}, tail[3] = {64, 32, 128};
    std::copy(head, head + 3, g_SceneE08ArmGlowHeadColor);
    std::copy(tail, tail + 3, g_SceneE08ArmGlowTailColor);
    // No init sets this scale. The reset is its only source, and without it the layered sprites
    // would be drawn at size zero.
    g_SceneE08LayeredSpriteScale = 1224;
}
