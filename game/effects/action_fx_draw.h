// Helpers the battle action effect programs share: the sprite settings they
// draw with, CLUTs of the effect palette, joint points, particle spawns and
// the colours and offsets of the programs. Game thread only.
#pragma once

#include "game/effects/action_fx.h"

#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;
struct FieldFxCallbackList;

namespace actionfx
{

enum {
    kBlend = 1,          // the additive blend switch of a primitive
    kNormalPageSlot = 0, // page slots of g_FieldFxTpageSlots
    kAdditivePageSlot = 1,
    kTintDepth = 8, // ordering-table depth of the screen tints
    kParticleBytes = int(sizeof(ActionFxParticle)),
};

extern const uint8_t kRingColor[3], kGlowColor[3], kBandColor[3];
extern const SVector kTiltRotation;
extern const SVector kTipAOffset, kTipBOffset, kCenterOffset;
extern const uint8_t kInnerColor[3], kOuterColor[3], kEdgeColor[3];
extern const uint8_t kFlashColor[3], kSpinRingColorA[3], kSpinRingColorB[3];
extern const uint8_t kLinkColor1[3], kLinkColor2[3];

/// Sprite settings: cells of `cell` x `cell` texels (16, 32 or 64) on the
/// page of page slot `page_slot`.
void Setup(int cell, int page_slot = kNormalPageSlot);
/// GetClut(column, palette row + k), four rows lower while the alternate
/// palette is in force.
int Clut(int column, int k);
/// A screen rotation by `angle` (0 for none).
SVector ScreenTurn(int angle);
/// A world rotation by the three angles.
SVector WorldTurn(int a, int b, int c);
/// 1 when the actor has bone matrices and its model has joint `joint`.
bool HasJoint(const FieldActor *actor, int joint);
/// The point `offset` on the actor's joint (the origin when null) as an
/// SVector; a joint the model lacks reads as joint 0; zero when there is no
/// actor or no joint.
SVector JointPoint(const FieldActor *actor, int joint, const SVector *offset = nullptr);
/// The player's first joint position (zero without a player).
SVector PlayerJoint0(void);
/// The effect owner's position (zero without an owner).
SVector OwnerPosition(void);
/// A screen-facing (or `turn`-rotated) sprite of `cell` at the particle.
void Sprite(const SVector &at, const SVector &turn, int scale_x, int scale_y, int cell, int clut,
            int blend, int intensity, const uint8_t *colour = nullptr);
/// A free particle of the running task's pool at `at` with kind `kind`,
/// velocity v and age 0; null when the pool is full (the spawn is skipped).
ActionFxParticle *Spawn(const SVector &at, int kind, int vx = 0, int vy = 0, int vz = 0);
/// Lays out the running task's pool of `count` particles: the bytes taken.
int InitPool(int count, int (*handler)(int, void *, void *));
/// Position += velocity.
void Move(ActionFxParticle *p);
/// Velocity x num / den on x and z, and on y too when `vertical`.
void Damp(ActionFxParticle *p, int num, int den, bool vertical);
/// The particle's position.
SVector At(const ActionFxParticle *p);
/// rand mod n minus `minus`.
int Roll(int n, int minus = 0);
/// Two thirds of v on odd frames, else v.
int OddThirds(int v, int frame);

} // namespace actionfx
