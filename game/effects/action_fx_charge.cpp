// Programs 108 and 109: the ring burst around the player when an action
// sequence starts and the cross flash with its hand trails while she charges.
#include "game/effects/action_fx.h"

#include "game/effects/action_fx_draw.h"
#include "game/effects/field_fx.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/actors/actors.h"
#include "game/sound/sound_fx.h"

#include <cstring>
#include <initializer_list>

using namespace actionfx;

namespace
{

// Draws two effects around the player, each a controller task with its own particle pool. The
// first gathers glows, then switches itself to a burst that fills the pool in one update and ends
// after a fixed time; the second streams particles and draws trails from both hands until
// g_BattleCrossFlashStop is set. Controllers count, spawn and draw the large shapes, while the
// particle handlers age, move and draw single records. Both controllers publish their frame in
// s_TaskAge for the particles' shared spin and flicker. Angles take 4096 as a full turn, and rsin
// and rcos return 4096 for 1.0.
enum {
    kRingParticles = 50,
    kRingChargeFrames = 23,
    kRingBurstFrames = 47,
    kDriftFrames = 43,
    kRingSound = 1207,
    kFlashParticles = 36,
    kTipTrail = 8,
    kEdgeTrail = 10,
    kOwnerJointA = 6,
    kOwnerJointB = 19,
    kHandA = 8,
    kHandB = 21,
    kSparkFrames = 15,
    kFloorFlashFrames = 17,
};

enum { kDrift = 0, kBloom = 1 };                  // ring burst particles
enum { kSpark = 0, kEmber = 1, kFloorFlash = 2 }; // cross flash particles

// The age counts within the current kind and restarts at 0 on the switch to bursting, so each draw
// helper can map it straight to a quarter turn.
struct RingBurst {
    SVector position; // 0
    int16_t kind;     // 8 0 gathering, 1 bursting
    int16_t age;      // 10
    int32_t spare[2]; // 12
};
static_assert(sizeof(RingBurst) == 20);

// Each array has one entry more than the length handed to the trail draw. At 16 bytes an entry, 9
// tip entries take 144 bytes and 11 edge entries 176, which puts tip_b at 8 + 144 + 176 = 328.
struct CrossFlash {
    int16_t joint_a, joint_b;                 // 0 owner joints of the glows
    int16_t counter;                          // 4
    int16_t spare;                            // 6
    FieldFxTrailEntry tip_a[kTipTrail + 1];   // 8
    FieldFxTrailEntry edge_a[kEdgeTrail + 1]; // 152
    FieldFxTrailEntry tip_b[kTipTrail + 1];   // 328
    FieldFxTrailEntry edge_b[kEdgeTrail + 1]; // 472
};
static_assert(sizeof(CrossFlash) == 648);

// The age of the task whose particles are drawn (the particles' own
// handlers see their record age).
int s_TaskAge;

// May return null; JointPoint accepts that and yields the zero point, so callers pass the result
// on unchecked.
const FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

void DrawGathering(const RingBurst *s, int frame)
{
    // Ages 0 to 23 cover just under a quarter turn, so the light rises: age 12 gives 512, rsin
    // about 2896 and a glow of 90, cut to 84 on odd frames.
    const int a = s->age * 1024 / 24;
    int glow = rsin(a) / 32;
    if (frame & 1) glow = glow * 15 / 16;
    const SVector spin = WorldTurn(0, 0, s->age * 15);
    FieldFx_DrawStarFan(&s->position, 300, 500, 70, &spin, 4096, 4096, kGlowColor, nullptr,
                        glow / 2, kBlend);
    FieldFx_DrawStarFan(&s->position, 700, 700, 20, nullptr, 4096, 4096, kRingColor, nullptr,
                        rsin(a) / 32, kBlend);
}

void DrawBursting(const RingBurst *s, int frame)
{
    // The cosine makes this phase fade out: c and fade start at 128 at age 0, reach 90 at age 24
    // and about 4 at age 47.
    const int a = s->age * 1024 / 48;
    int c = rcos(a) / 32;
    if (frame & 1) c = c * 15 / 16;
    const int fade = rcos(a) / 32;
    // Ages 0 to 4 step the tint through 128, 96, 64, 32 and 0; without the age test the value
    // would turn negative from age 5.
    if (s->age <= 4) FieldFx_DrawScreenTint(kRingColor, 128 - 32 * s->age, kTintDepth, kBlend);
    const SVector spin = WorldTurn(0, 0, rsin(a) / 2);
    const SVector &at = s->position;
    FieldFx_DrawStarFan(&at, 70, 700 + rcos(a) / 8, 8, &spin, 4096, 4096, kRingColor, nullptr,
                        c / 2, kBlend);
    FieldFx_DrawStarFan(&at, 300, 300, 8, nullptr, 4096, 4096, kGlowColor, nullptr, c, kBlend);
    FieldFx_DrawStarFan(&at, 1000, 1000, 16, nullptr, 4096, 4096, kRingColor, nullptr, fade,
                        kBlend);
    const int wide = rsin(a) / 4 + 3072;
    FieldFx_DrawRingBand(&at, 1500, 1900, 24, nullptr, wide, wide, nullptr, kRingColor, fade,
                         kBlend);
    FieldFx_DrawRingBand(&at, 2000, 2600, 20, &kTiltRotation, rsin(a), rsin(a), kBandColor, nullptr,
                         fade, kBlend);
    // The two bands part from 80 units to about 420 on either side of the centre as the sine
    // rises.
    const int lift = rsin(a) / 12 + 80;
    for (int side : {1, -1}) {
        const SVector band = {at.vx, int16_t(at.vy + side * lift), at.vz, 0};
        FieldFx_DrawRingBand(&band, 1000, 1600, 16, &kTiltRotation, 4096, 4096, kBandColor, nullptr,
                             fade * 2 / 3, kBlend);
    }
}

void DrawTrail(const FieldActor *player, int hand, FieldFxTrailEntry *tip, FieldFxTrailEntry *edge)
{
    SVector tip_a = kTipAOffset, tip_b = kTipBOffset;
    // Mirroring x lets one pair of offsets serve both hands.
    if (hand == kHandA) tip_a.vx = int16_t(-tip_a.vx), tip_b.vx = int16_t(-tip_b.vx);
    const SVector origin = JointPoint(player, hand);
    const SVector a = JointPoint(player, hand, &tip_a), b = JointPoint(player, hand, &tip_b);
    FieldFx_DrawHistoryTrail(&origin, &a, kTipTrail, kInnerColor, kOuterColor, 128, tip, kBlend);
    FieldFx_DrawHistoryTrail(&b, &a, kEdgeTrail, kEdgeColor, kOuterColor, 128, edge, kBlend);
}

} // namespace

int MenuCard_RingBurstController(int phase, void *state, void *)
{
    auto *s = static_cast<RingBurst *>(state);
    const int frame = g_FieldFxCurrentAge;
    if (phase == FIELDFX_INIT) {
        s->position = PlayerJoint0();
        Orvo_SendPositionalCmdStereo(kRingSound, 0, s->position.vx, s->position.vy, s->position.vz);
        s->kind = 0;
        s->age = 0;
        return InitPool(kRingParticles, MenuCard_DriftGlowParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        // Both controllers write this variable, so each stores its own frame again in update and
        // in draw; a value left by the other would give its particles the wrong spin.
        s_TaskAge = frame;
        if (s->kind == 0) {
            if (++s->age <= kRingChargeFrames) return 0;
            s->kind = 1;
            s->age = 0;
            // Runs once, on the 24th update. The 50 spawns match the pool size, and i = 0, 4 ...
            // 48 makes 13 of them blooms.
            for (int i = 0; i < kRingParticles; ++i) {
                // Rolling into locals fixes the order x, y, z of the random draws; as call
                // arguments their order would be unspecified. Each lies in -70 to 69.
                const int vx = Roll(140, 70), vy = Roll(140, 70), vz = Roll(140, 70);
                Spawn(s->position, i % 4 == 0 ? kBloom : kDrift, vx, vy, vz);
            }
            return 0;
        }
        // Ends on the 48th bursting update. The particles are freed at age 44, so the task
        // outlasts them.
        return ++s->age > kRingBurstFrames ? 1 : 0;
    }
    s_TaskAge = frame;
    // The particle handler of this pool makes no Setup call and relies on these settings.
    Setup(32, kAdditivePageSlot);
    if (s->kind == 0)
        DrawGathering(s, frame);
    else
        DrawBursting(s, frame);
    return 0;
}

int MenuCard_DriftGlowParticle(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        Move(p);
        Damp(p, 63, 64, true);
        return p->age > kDriftFrames ? 1 : 0;
    }
    // Age 44 would be a quarter turn. A bloom's brightness uses twice the angle, so it peaks at 64
    // at age 22 and fades again, while a drift glow shrinks from 8192 towards 4096.
    const int b = p->age * 4096 / 176;
    const SVector turn = ScreenTurn(-16 * s_TaskAge);
    if (p->kind == kBloom) {
        const int size = ((rsin(b) / 2) * 3 + 12288) / 2;
        Sprite(At(p), turn, size, size, 64, Clut(0, 3), kBlend, rsin(2 * b) / 64);
        return 0;
    }
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(&g_MenuCardDriftGlowColorTrack.head, rgb, p->age);
    const int size = rcos(b) + 4096;
    Sprite(At(p), turn, size, size, 128, Clut(32, 0), kBlend, s_TaskAge & 1 ? 96 : 128, rgb);
    return 0;
}

int MenuCard_CrossFlashController(int phase, void *state, void *)
{
    auto *s = static_cast<CrossFlash *>(state);
    const FieldActor *player = g_PlayerEntity;
    if (phase == FIELDFX_INIT) {
        // A stop request left from an earlier run would otherwise end this one on its first
        // update.
        g_BattleCrossFlashStop = 0;
        std::memset(s, 0, sizeof *s); // every trail entry invalid
        s->joint_a = kOwnerJointA;
        s->joint_b = kOwnerJointB;
        return InitPool(kFlashParticles, MenuCard_RisingEmberParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        s_TaskAge = g_FieldFxCurrentAge;
        ++s->counter;
        // Raised before the stop test, so the stopping update still sets it.
        g_MenuCardCrossFlashRaised = 1;
        if (g_BattleCrossFlashStop) return 2;
        // Counter 3 spawns at joint_a, 4 at neither and 5 at joint_b: two embers in every three
        // updates.
        if (s->counter % 3 == 0 || s->counter % 3 == 2) {
            const int joint = s->counter % 3 == 0 ? s->joint_a : s->joint_b;
            Spawn(JointPoint(Owner(), joint, &kCenterOffset), kEmber);
        }
        const int hand = s->counter & 1 ? kHandA : kHandB;
        // Starts the spark at a random point 0 to 511 units along the joint's negative z axis.
        const SVector down = {0, 0, int16_t(-(Roll(512))), 0};
        const SVector at = JointPoint(player, hand, &down);
        const int vx = Roll(16, 8), vy = Roll(16, 8), vz = Roll(16, 8);
        Spawn(at, kSpark, vx, vy, vz);
        if (s->counter % 8 == 0) Spawn(PlayerJoint0(), kFloorFlash);
        return 0;
    }
    const int frame = g_FieldFxCurrentAge;
    s_TaskAge = frame;
    Setup(32);
    const int intensity = frame & 1 ? 50 : 70;
    const int joints[2] = {s->joint_a, s->joint_b};
    for (int i = 0; i < 2; ++i) {
        // Odd frames double the size and lower the intensity from 70 to 50, which gives the
        // flicker; the second joint's glow is twice the first's.
        const int size = (1024 << i) * (frame & 1 ? 2 : 1);
        Sprite(JointPoint(Owner(), joints[i], &kCenterOffset), ScreenTurn(0), size, size, 128,
               Clut(192, 0), kBlend, intensity);
    }
    DrawTrail(player, kHandA, s->tip_a, s->edge_a);
    DrawTrail(player, kHandB, s->tip_b, s->edge_b);
    return 0;
}

int MenuCard_RisingEmberParticle(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        switch (p->kind) {
        case kSpark: {
            const int vy = p->vy;
            Move(p);
            Damp(p, 127, 128, false);
            // Y grows downwards, so a spark gains upward speed by 1 per update; at the floor a
            // falling vy of 5 becomes -4.
            p->vy = int16_t(p->y >= g_RoomFloorY ? 1 - vy : vy - 1);
            return p->age > kSparkFrames ? 1 : 0;
        }
        case kEmber:
            p->y = int16_t(p->y - (Roll(8) + 5));
            p->x = int16_t(p->x + Roll(8, 3));
            p->z = int16_t(p->z + Roll(8, 3));
            return p->age > kSparkFrames ? 1 : 0;
        default:
            return p->age > kFloorFlashFrames ? 1 : 0;
        }
    }
    if (p->kind == kSpark) {
        uint8_t rgb[3];
        // Sampled at twice the age, so a spark's 15 frames run through 30 frames of the track.
        FieldFx_SampleColorTrack(&g_MenuCardRisingEmberColorTrack.head, rgb, 2 * p->age);
        Setup(16);
        // Grows from nothing to 4096 at age 8 (angle 1024), then shrinks again before the spark is
        // freed at 16.
        const int size = rsin(p->age * 128);
        Sprite(At(p), ScreenTurn(p->x + 32 * s_TaskAge), size, size * 3 / 2, 141, Clut(48, 0),
               kBlend, 128, rgb);
    } else if (p->kind == kEmber) {
        Setup(32);
        const int size = rcos(p->age * 64) / 2;
        Sprite(At(p), ScreenTurn(0), size, size, 104 + 2 * (p->age % 4), Clut(16, 0), 3,
               rcos(p->age * 64) / 32);
    } else {
        Setup(32, kAdditivePageSlot);
        const int b = p->age * 4096 / 72;
        // Pinned to the floor height whatever y it was spawned with; the 1024 in the turn below is
        // a quarter turn that tips the sprite over.
        const SVector at = {p->x, int16_t(g_RoomFloorY), p->z, 0};
        Sprite(at, WorldTurn(1024, 0, p->age * 48), 3 * rsin(b), 3 * rsin(b), 68, Clut(0, 3),
               kBlend, rsin(2 * b) / 64);
    }
    return 0;
}
