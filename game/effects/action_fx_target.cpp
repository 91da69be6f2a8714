// Programs 110 to 113: the burst at a struck target (a glint burst and a
// spin burst) and the third tasks of three variants: a link trail between
// the player's hands and two trails following one of her joints.
#include "game/effects/action_fx.h"

#include "game/effects/action_fx_draw.h"
#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/actors/actors.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstring>

using namespace actionfx;

namespace
{

// Draws two bursts centred on the effect owner's position and three trails that follow the
// player's joints. Each controller lays out its pool on init, counts or spawns in its update and
// draws the large shapes itself, while the particle handlers age and draw single records. Some
// particles read globals that their controller writes in its draw phase: the glint origin for the
// spin burst and a published colour for two of the trails. Those controllers must therefore be
// drawn before their particles. Record fields change meaning by kind, so a position may hold
// angles and a velocity an orientation.
enum {
    kGlints = 22,
    kGlintFrames = 23,
    kBurstEndAge = 8,
    kSpinParticles = 40,
    kSpinSound = 1201,
    kRingFrames = 31,
    kQuadFrames = 39,
    kLinkTrail = 16,
    kLinkJointA = 25,
    kLinkJointB = 26,
    kLinkParticles = 22,
    kLinkFadeAge = 22,
    kPulseFrames = 15,
    kTrailParticles = 24,
    kTrailFrames = 32,
    kImageFrames = 11,
};

enum { kSmallGlint = 0, kBigGlint = 1 };                // glint burst particles
enum { kRing = 0, kSpinningQuad = 1, kGlintModel = 2 }; // spin burst particles

struct GlintBurst {
    SVector position; // 0
};
static_assert(sizeof(GlintBurst) == 8);

struct SpinBurst {
    SVector position; // 0
    SVector angles;   // 8
};
static_assert(sizeof(SpinBurst) == 16);

// The 17 entries of 16 bytes, one more than the trail length passed to the draw, take 272 bytes
// and put the last field at 276.
struct LinkEffect {
    int16_t age;                             // 0
    int16_t intensity;                       // 2
    FieldFxTrailEntry trail[kLinkTrail + 1]; // 4
    int32_t spare;                           // 276
};
static_assert(sizeof(LinkEffect) == 280);

struct TrailEffect {
    int16_t age;      // 0
    int16_t spare[3]; // 2
};
static_assert(sizeof(TrailEffect) == 8);

// The two joint-following trails differ only in these.
struct TrailVariant {
    int joint;
    ActionFxColorTrack *track;
    uint8_t *colour; // published for the particles
    int (*particle)(int, void *, void *);
    bool look_angles; // particles take the player's first-joint look angles
};
const TrailVariant kCosineTrail = {19, &g_MenuCardTrailColorTrack, g_MemcardCosineColor,
                                   MenuCard_CosineImage, false};
const TrailVariant kSineTrail = {25, &g_MenuCardSineTrailColorTrack, g_MemcardSineColor,
                                 MenuCard_SineRotatingImage, true};

// A rotation for the spin particles: their angles as a world rotation.
SVector Angles(int a, int b, int c)
{
    // The mask brings sums that ran past a turn, or below zero, back into 0 to 4095: 5000 becomes
    // 904 and -16 becomes 4080.
    return WorldTurn(a & 0xFFF, b & 0xFFF, c & 0xFFF);
}

// Spawns six quads whose position fields hold angles and whose velocity fields hold the turn per
// update. The first set is turned 1024 on the second angle, scattered on the first and spun about
// it; the second set is scattered and spun on the second angle. Both also turn 16 to 47 per update
// on the third.
void SpinQuads(const SpinBurst *s, bool first)
{
    for (int i = 0; i < 6; ++i) {
        SVector angles = s->angles;
        int wx, wy;
        if (first) {
            wx = Roll(128, 64), wy = 0;
        } else {
            wx = 0, wy = Roll(128, 64);
        }
        const int wz = Roll(32) + 16;
        if (first) {
            angles.vy = int16_t(angles.vy + 1024);
            // The cast may drop high bits without changing the angle, since 65536 is a multiple of
            // 4096 and the draw masks to one turn.
            angles.vx = int16_t(angles.vx + Lumo_Rand());
        } else {
            angles.vy = int16_t(angles.vy + Lumo_Rand());
        }
        Spawn(angles, kSpinningQuad, wx, wy, wz);
    }
}

// The velocity fields carry the ring's orientation. The update of this kind must not call Move, or
// the ring would drift by its own angles.
ActionFxParticle *SpinRing(const SpinBurst *s, int first_angle_add)
{
    return Spawn(s->position, kRing, s->angles.vx + first_angle_add, s->angles.vy, s->angles.vz);
}

void DrawGlintModel(const ActionFxParticle *p)
{
    FieldFxModel *model = g_FieldFxGlintModel;
    if (!model) return;
    const int b = p->age * 32;
    // Each call below gets its own copy, so the matrix does not depend on what the vector
    // conversion does to its argument.
    SVector angles = Angles(p->vx, p->vy, p->vz), direction_angles = angles;
    int16_t d[3];
    FieldFx_AnglesToVector(&direction_angles, rsin(b) / 8 + 100, d);
    Matrix m;
    RotMatrixYXZ(&angles, &m);
    // The scale grows from 2048, half size, at age 0 towards 10240, two and a half times, at age
    // 32.
    const Vector scale = {2 * rsin(b) + 2048, 2 * rsin(b) + 2048, 2 * rsin(b) + 2048, 0};
    ScaleMatrix(&m, &scale);
    m.t[0] = g_MemcardGlintOrigin.vx + d[0];
    m.t[1] = g_MemcardGlintOrigin.vy + d[1];
    m.t[2] = g_MemcardGlintOrigin.vz + d[2];
    const uint16_t page = GetTPage(0, 1, 0, 0) | g_FieldFxTpageTable[g_FieldFxTpageSlots[0] & 3];
    FieldFx_ModelSetTexture(page, Clut(224, 0));
    FieldFx_ModelSetSemiTrans(1);
    // Colours are scaled in the shared model itself, so they must be saved first and restored
    // after the draw; otherwise each draw would darken the result of the last. A failed save skips
    // the draw for that reason.
    if (FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) != 0) return;
    FieldFx_ModelScaleColors(model, rcos(b) / 32);
    FieldFx_ModelDraw(model, &m);
    FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

int TrailTask(const TrailVariant &v, int phase, TrailEffect *s)
{
    const FieldActor *player = g_PlayerEntity;
    if (phase == FIELDFX_INIT) {
        s->age = 0;
        return InitPool(kTrailParticles, v.particle);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->age;
        // Spawns on odd ages 1 to 31, 16 images in all. Each is freed at age 12, so only about six
        // are alive at once and the pool of 24 does not fill.
        if ((s->age & 1) && s->age <= kTrailFrames - 1) {
            ActionFxParticle *p = Spawn(JointPoint(player, v.joint), 0);
            // Without joint 0 the image keeps the zero angles that Spawn gave it; p is null when
            // the pool is full.
            if (p && v.look_angles && HasJoint(player, 0)) {
                int16_t look[3];
                FieldFx_GetTransformLookAngles(player, 0, look);
                p->vx = look[0], p->vy = look[1], p->vz = look[2];
            }
        }
        return s->age >= kTrailFrames ? 2 : 0;
    }
    // Set before the early return below, because the image particles make no Setup call and may
    // outlive the trail.
    Setup(32, 1);
    // Images spawned near the end are still drawn after age 32. Blanking the published colour
    // makes them black, which adds nothing under additive blending.
    if (s->age > kTrailFrames) {
        std::memset(v.colour, 0, 3);
        return 0;
    }
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(&v.track->head, rgb, s->age);
    std::memcpy(v.colour, rgb, 3);
    const SVector at = JointPoint(player, v.joint);
    if (v.look_angles) {
        // Swells from 2048 to 4096 at age 16 and is back at 2048 at age 32; the other variant runs
        // from 4096 to 8192 and back.
        const int size = rsin(s->age * 64) / 2 + 2048;
        Sprite(at, ScreenTurn(0), size, size, 64, Clut(0, 4), kBlend, 128, rgb);
        return 0;
    }
    const int size = rsin(s->age * 64) + 4096;
    Sprite(at, ScreenTurn(0), size, size, 64, Clut(0, 4), kBlend, 128, rgb);
    Sprite(at, ScreenTurn(0), size, size, 70, Clut(0, 3), kBlend, 128, rgb);
    return 0;
}

// Update of both image particles of the trails: 1 once they are done.
int ImageUpdate(ActionFxParticle *p)
{
    // Only the age changes: one variant keeps look angles in the velocity fields, which must not
    // be added to the position.
    return ++p->age > kImageFrames ? 1 : 0;
}

} // namespace

int MenuCard_GlintBurstController(int phase, void *state, void *)
{
    auto *s = static_cast<GlintBurst *>(state);
    const int frame = g_FieldFxCurrentAge;
    if (phase == FIELDFX_INIT) {
        s->position = OwnerPosition();
        return InitPool(kGlints, MenuCard_FadingGlintParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        // Frames 1 to 4 give 16 small glints and frame 3 adds 6 big ones, 22 together, which is
        // the pool size. More spawns in that window would be skipped, as no glint is freed before
        // age 24.
        if (frame == 3)
            for (int i = 0; i < 6; ++i) {
                const int vx = Roll(50, 25), vy = Roll(50, 25), vz = Roll(50, 25);
                Spawn(s->position, kBigGlint, vx, vy, vz);
            }
        if (frame < 5)
            for (int i = 0; i < 4; ++i) {
                SVector at = s->position;
                at.vx = int16_t(at.vx + Roll(128, 64));
                at.vy = int16_t(at.vy + Roll(128, 64));
                at.vz = int16_t(at.vz + Roll(128, 64));
                // A size factor of 2048 to 4095, which the draw divides by 4096: half to just
                // under full size.
                const int size = Roll(2048) + 2048;
                const int vx = Roll(190, 95), vy = Roll(190, 95), vz = Roll(190, 95);
                if (ActionFxParticle *p = Spawn(at, kSmallGlint, vx, vy, vz))
                    p->extra = int16_t(size);
            }
        return frame >= kBurstEndAge ? 2 : 0;
    }
    Setup(32);
    if (frame == 1) FieldFx_DrawScreenTint(kFlashColor, 128, kTintDepth, 2);
    if (frame == 2) FieldFx_DrawScreenTint(kFlashColor, 128, kTintDepth, 1);
    // Update already returns 2 from frame 8, yet drawing goes on to frame 32, where the cosine
    // reaches 0 and the shapes have faded out.
    if (frame > 32) return 0;
    const int a = frame * 32;
    // The cell advances by 2 every four frames: 192 for frames 0 to 3, 194 for 4 to 7, up to 208
    // at frame 32.
    Sprite(s->position, ScreenTurn(0), 8192, 8192, 192 + 2 * (frame / 4), Clut(192, 0), kBlend,
           rcos(a) / 32);
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(&g_MenuCardGlintBurstColorTrack.head, rgb, frame);
    FieldFx_DrawStarFan(&s->position, 500, 500, 14, nullptr, rsin(a) + 4096, rsin(a) + 4096, rgb,
                        nullptr, OddThirds(rcos(a) / 32, frame), kBlend);
    FieldFx_DrawRingBand(&s->position, 1100, 1700, 18, nullptr, rsin(a) + 2048, rsin(a) + 2048,
                         nullptr, rgb, rcos(a) / 64, kBlend);
    return 0;
}

int MenuCard_FadingGlintParticle(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        Move(p);
        if (p->kind == kSmallGlint) {
            Damp(p, 127, 128, true);
        } else {
            Damp(p, 31, 32, false);
            // Big glints fall under a gravity of 1 per update. At the floor the step is applied
            // before the flip, so a vy of 5 becomes 6 and then -7.
            p->vy = int16_t(p->vy + 1);
            if (p->y >= g_RoomFloorY) p->vy = int16_t(-(p->vy + 1));
        }
        return p->age > kGlintFrames ? 1 : 0;
    }
    // Age 24 would be a quarter turn. Small glints dim from 168 but keep a base of 40 until they
    // are freed, while big ones use twice the angle and so peak at 128 at age 12 and fade out.
    const int h = p->age * 4096 / 96;
    if (p->kind == kSmallGlint) {
        Setup(32);
        const int size = (rsin(h) + 2048) * p->extra / 4096;
        Sprite(At(p), ScreenTurn(p->age * 32), size, size, 6, Clut(0, 2), kBlend,
               rcos(h) / 32 + 40);
        return 0;
    }
    Setup(64);
    const int size = 2 * rsin(h) + 8192;
    Sprite(At(p), ScreenTurn(p->age * 14), size, size, 0, Clut(0, 1), kBlend, rsin(2 * h) / 32);
    return 0;
}

int MenuCard_SpinBurstController(int phase, void *state, void *)
{
    auto *s = static_cast<SpinBurst *>(state);
    const int frame = g_FieldFxCurrentAge;
    if (phase == FIELDFX_INIT) {
        s->position = OwnerPosition();
        // These zeros stand when the player or her joint 0 is missing. Otherwise the second and
        // third look angles are taken and the first stays 0.
        s->angles = SVector{};
        if (HasJoint(g_PlayerEntity, 0)) {
            int16_t look[3];
            FieldFx_GetTransformLookAngles(g_PlayerEntity, 0, look);
            s->angles = {0, look[1], look[2], 0};
        }
        if (g_FieldFxGlintModel) FieldFx_ModelScrollUv(g_FieldFxGlintModel, 0, 0);
        return InitPool(kSpinParticles, MenuCard_SpinRingParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (frame == 2) {
            SpinRing(s, 0);
            SpinQuads(s, true);
            // The added 2048 is half a turn, so the model heads opposite to the look direction.
            Spawn(s->position, kGlintModel, s->angles.vx, s->angles.vy + 2048, s->angles.vz);
        }
        if (frame == 3)
            Orvo_SendPositionalCmdStereo(kSpinSound, 0, s->position.vx, s->position.vy,
                                         s->position.vz);
        // The second set must be spawned before the return below, which reports 2 in this same
        // update. Its ring is tipped a quarter turn from the first.
        if (frame == kBurstEndAge) {
            SpinRing(s, 1024);
            SpinQuads(s, false);
        }
        return frame >= kBurstEndAge ? 2 : 0;
    }
    // Quads and the model take their centre from this global, not from their own records, so it is
    // written again on every draw; with two bursts running, a value left by the other would
    // misplace them.
    g_MemcardGlintOrigin = s->position;
    Setup(32, kNormalPageSlot);
    return 0;
}

int MenuCard_SpinRingParticle(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        if (p->kind == kRing) return p->age > kRingFrames ? 1 : 0;
        if (p->kind == kSpinningQuad) {
            Move(p); // the position holds the angles, the velocity their turn
            return p->age > kQuadFrames ? 1 : 0;
        }
        // Turns the model on its third angle; 31 updates add 1364, a third of a turn.
        p->vz = int16_t(p->vz + 44);
        return p->age > kRingFrames ? 1 : 0;
    }
    if (p->kind == kRing) {
        uint8_t rgb[3];
        FieldFx_SampleColorTrack(&g_MenuCardSpinRingColorTrack.head, rgb, p->age);
        const SVector angles = Angles(p->vx, p->vy, p->vz);
        // Opens the ring from nothing at age 0 to nearly full scale, 4096, at age 31.
        const int scale = rsin(p->age * 32);
        const SVector at = At(p);
        FieldFx_DrawRingBand(&at, 1400, 2200, 18, &angles, scale, scale, nullptr, rgb, 128, kBlend);
        return 0;
    }
    if (p->kind == kGlintModel) {
        DrawGlintModel(p);
        return 0;
    }
    const int b = p->age * 4096 / 160;
    // Grows along the sine, with 1343 at age 16, and meets the fixed 1900 exactly at age 32, so
    // there is no jump.
    const int length = p->age <= 32 ? rsin(p->age * 32) * 1900 / 4096 : 1900;
    const SVector angles = Angles(p->x, p->y, p->z);
    // The low two age bits step through four pairs, (0, 160), (128, 160), (0, 176) and (128, 176),
    // and then repeat.
    FieldFx_DrawRotatedQuad(&g_MemcardGlintOrigin, &angles, length, rcos(b) / 32 + 64,
                            p->age & 1 ? 128 : 0, p->age & 2 ? 176 : 160, 128, 16, Clut(96, 0),
                            kSpinRingColorA, kSpinRingColorB, OddThirds(rcos(b) / 32, p->age),
                            kBlend);
    return 0;
}

int MenuCard_LinkEffect(int phase, void *state, void *)
{
    auto *s = static_cast<LinkEffect *>(state);
    if (phase == FIELDFX_INIT) {
        // Must come before the intensity is set, since it clears the whole state.
        std::memset(s, 0, sizeof *s); // every trail entry invalid
        s->intensity = 128;
        return InitPool(kLinkParticles, MenuCard_PulseImage);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->age;
        // Fading starts at age 23 with 120 and reaches 0 at age 38. Since 128 is a multiple of 8,
        // the test stops it at exactly 0.
        if (s->age > kLinkFadeAge && s->intensity > 0) s->intensity = int16_t(s->intensity - 8);
        return s->age >= kLinkFadeAge ? 2 : 0;
    }
    if (s->intensity < 0) return 0;
    const SVector a = JointPoint(g_PlayerEntity, kLinkJointA);
    const SVector b = JointPoint(g_PlayerEntity, kLinkJointB);
    FieldFx_DrawHistoryTrail(&a, &b, kLinkTrail, kLinkColor2, kLinkColor1, s->intensity, s->trail,
                             kBlend);
    return 0;
}

int MenuCard_PulseImage(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) return ++p->age > kPulseFrames ? 1 : 0;
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(&g_MenuCardPulseColorTrack.head, rgb, 2 * p->age);
    // Grows from 2048 to about 6100 at age 15, the last age drawn, while the colour track is read
    // at double speed.
    const int size = rsin(p->age * 64) + 2048;
    Sprite(At(p), ScreenTurn(p->age * 32), size, size, 130, Clut(48, 0), kBlend, 128, rgb);
    return 0;
}

int MenuCard_TrailEffect(int phase, void *state, void *)
{
    return TrailTask(kCosineTrail, phase, static_cast<TrailEffect *>(state));
}

int MenuCard_SineTrailEffect(int phase, void *state, void *)
{
    return TrailTask(kSineTrail, phase, static_cast<TrailEffect *>(state));
}

int MenuCard_CosineImage(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) return ImageUpdate(p);
    // Age 12, when the image is freed, would be a quarter turn, so it shrinks from 6144 to about
    // 2580 and dims from 128 to 16.
    const int a = p->age * 4096 / 48;
    const int size = rcos(a) + 2048;
    Sprite(At(p), ScreenTurn(p->age * 32), size, size, 66, Clut(0, 3), kBlend, rcos(a) / 32,
           g_MemcardCosineColor);
    return 0;
}

int MenuCard_SineRotatingImage(int phase, void *particle, void *)
{
    auto *p = static_cast<ActionFxParticle *>(particle);
    if (phase == FIELDFX_UPDATE) return ImageUpdate(p);
    const int a = p->age * 4096 / 48;
    const int size = rsin(a) + 4096;
    // The first two angles are the look angles stored at spawn and stay fixed; the third comes
    // from the age, 50 per update, so the image spins in its own plane.
    Sprite(At(p), Angles(p->vx, p->vy, p->age * 50), size, size, 68, Clut(0, 3), kBlend,
           rcos(a) / 32, g_MemcardSineColor);
    return 0;
}
