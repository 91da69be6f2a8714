// The stock effects every scene may use: the 23 battle task programs (types
// 85 to 107) and the weapon glow, impact burst and point sprite classes
// (types 0 to 7). They are installed once at start-up and stay installed
// across rooms. Game thread only; nothing is locked.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

enum {
    STOCKFX_FIRST_PROGRAM = 85,
    STOCKFX_PROGRAMS = 23,
    STOCKFX_CLASSES = 8,
};

/// A colour track with room for its keys and the end key.
struct StockFxColorTrack {
    FieldFxColorTrack head;
    FieldFxColorKey keys[8];
};

/// Installs the stock programs as entries 0..22 of g_FieldFxTaskPrograms and
/// the stock classes as entries 0..7 of g_PmCmdHandlerArray, and resets the
/// statics they share.
void StockFx_Install(void);
/// Installs the eight stock classes and resets their statics.
void StockFx_InstallClasses(void);
/// The program record of type `type` (85..107), or null.
const FieldFxTaskProgram *StockFx_Program(int type);

/// The stock classes (entries 0..7 of g_PmCmdHandlerArray).
extern const PmClass g_GlowEffectClass, g_GlowEffectBClass, g_GlowEffectCClass,
    g_FourLayerGlowClass, g_BurstEffectBClass, g_BurstEffectClass, g_BurstEffectCClass,
    g_PointSpriteClass;

/// The program records.
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd85;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd86;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd87;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd88;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd89;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd90;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd91;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd92;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd93;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd94;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd95;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd96;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd97;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd98;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd99;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd100;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd101;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd102;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd103;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd104;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd105;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd106;
extern const FieldFxTaskProgram g_FieldFxTaskProgramCmd107;

/// Published statics shared by all instances of the same program.
extern SVector g_SpiralEffectAnchor;
extern int32_t g_SpiralEffectRadius;
extern SVector g_FanSweepSparkAnchor;
extern FieldFxCallbackList *g_FanSweepSparkTrailPool;
extern SVector g_OrbitingEffectAnchor;
extern FieldFxCallbackList *g_OrbitingEffectParticlePool;
extern SVector g_HelicalEffectAnchor;
extern FieldFxCallbackList *g_HelicalEffectParticlePool;
extern SVector g_VerticalEffectAnchor;
extern SVector g_SpinningModelAnchorA;
extern SVector g_SpinningModelAnchorB;
extern SVector g_SineEffectAnchor;
extern SVector g_DiamondParticleAnchor;
extern SVector g_TiltingSpriteAnchor;
extern SVector g_ConvergingSpriteAnchor;
extern SVector g_SettlingSpriteAnchor;
extern int16_t g_FadeEmitterIntensity;
extern int32_t g_SparkEmitterPhaseSeed;

/// Draws a closed square outline in screen space around the projected
/// anchor moved by (dx, dy): four flat lines at ordering-table entry 4.
void FieldFx_DrawDiamondOutline(const SVector *anchor, int dx, int dy, int angle, int size,
                                int blend, int intensity, int r, int g, int b);

namespace stockfx
{

/// The running task's (or pool record's) age.
inline int Age(void)
{
    return g_FieldFxCurrentAge;
}
inline SVector At(int x, int y, int z)
{
    return {int16_t(x), int16_t(y), int16_t(z), 0};
}
/// A position (s16 x, y, z and a spare word).
struct Point3 {
    int16_t x, y, z, extra;
    SVector at() const { return At(x, y, z); }
    void set(const SVector &a) { x = a.vx, y = a.vy, z = a.vz; }
};
/// An emitter's position and heading.
struct Emitter {
    int16_t x, y, z, pad;
    int32_t heading;
    SVector at() const { return At(x, y, z); }
    void set(const SVector &a) { x = a.vx, y = a.vy, z = a.vz; }
};
static_assert(sizeof(Emitter) == 12);

/// Sprite setups S1..S7.
void Setup(int n);
/// Shape and depth offset of the sprite state.
void Shape(int shape, int depth);
void Depth(int depth);
/// GetClut(x, palette row + k) with the alternate-palette rule.
int Clut(int x, int k);
/// Loads the field view into the GTE.
void RestoreView(void);
/// Anchors.
SVector OwnerAim(void);
SVector PlayerPosition(void);
SVector PlayerRoot(void);
SVector PlayerJoint(int joint);
/// The program's variant (counter 6).
int Variant(void);
/// Lays the task's first pool: its bytes, or the failure value.
int Pool(int count, int size, int (*callback)(int, void *, void *));
/// Lays a second pool `offset` bytes after the first.
int SecondPool(FieldFxCallbackList **out, int offset, int count, int size,
               int (*callback)(int, void *, void *));
/// A free record of `pool` (the running task's pool when null), or null.
void *Acquire(FieldFxCallbackList *pool = nullptr);
/// Samples a track.
void Sample(StockFxColorTrack &track, int time, uint8_t rgb[3]);
/// A sprite; `turn` null for none.
void Sprite(const SVector &at, const SVector *turn, int sx, int sy, int cell, int clut, int blend,
            int intensity, const uint8_t *tint);
/// (0, 0, a) screen rotation and (a, b, c) world rotation.
SVector Screen(int a);
SVector World(int a, int b, int c);
/// The cell step of the current setup.
int Step(void);
/// s along heading h.
int AlongX(int s, int h);
int AlongZ(int s, int h);
/// Rotation (angles), scaled per axis, at a translation.
Matrix ModelMatrix(int ax, int ay, int az, int sx, int sy, int sz, const SVector &at);

} // namespace stockfx
