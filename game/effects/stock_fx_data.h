// The stock programs' colour tracks, tints and the task handlers that more
// than one program file uses.
#pragma once

#include "game/effects/stock_fx.h"

// Lists the colour tracks once and lets each user expand the list with a macro of its own. Here it
// produces the extern declarations, and in StockFx_RewindTracks it produces the rewind calls, so
// the two cannot drift apart. A new track needs a definition and a line in this list; without the
// line it is neither declared to the program files nor rewound at start-up. The list stays defined
// after this header for that second use. The handlers declared at the end are those that several
// program files put in their tables.
#define STOCKFX_TRACKS(X)                                                                          \
    X(g_FallingSpriteColorTrack0)                                                                  \
    X(g_FallingSpriteColorTrack1)                                                                  \
    X(g_BouncingSpriteColorTrack2)                                                                 \
    X(g_RotatingEffectColorTrack)                                                                  \
    X(g_PulsingStarFanColorTrack0)                                                                 \
    X(g_PulsingStarFanColorTrack1)                                                                 \
    X(g_CosineSparkColorTrack)                                                                     \
    X(g_RisingSpriteColorTrack)                                                                    \
    X(g_EmberColorTrack)                                                                           \
    X(g_ArcingEffectColorTrack)                                                                    \
    X(g_ArcingSparkColorTrack)                                                                     \
    X(g_OrbitTrailColorTrack)                                                                      \
    X(g_VerticalEffectColorTrack)                                                                  \
    X(g_HelicalTrailColorTrack)                                                                    \
    X(g_DampedSparkColorTrack)                                                                     \
    X(g_CosineEffectColorTrack)                                                                    \
    X(g_SineSweepColorTrack)                                                                       \
    X(g_DiamondParticleColorTrack)                                                                 \
    X(g_RingFlashColorTrack)                                                                       \
    X(g_RingFlashInnerColorTrack)                                                                  \
    X(g_JitterSpriteColorTrack)                                                                    \
    X(g_TwinModelColorTrack)                                                                       \
    X(g_RisingJitterColorTrack)                                                                    \
    X(g_DriftingEffectColorTrack)                                                                  \
    X(g_TiltingSpriteColorTrack)                                                                   \
    X(g_StarFanRingGlowColorTrack)                                                                 \
    X(g_StarFanRingGlowSpinColorTrack)                                                             \
    X(g_ConvergingSpriteColorTrack)                                                                \
    X(g_SettlingSpriteColorTrack)                                                                  \
    X(g_SettlingEmitterColorTrack)                                                                 \
    X(g_FlashBurstColorTrack)                                                                      \
    X(g_FadeParticleColorTrack)

// Each name turns into one extern declaration, semicolon included. The helper macro is undefined
// straight after its use so that it does not leak into the files that include this header.
#define STOCKFX_DECLARE_TRACK(name) extern StockFxColorTrack name;
STOCKFX_TRACKS(STOCKFX_DECLARE_TRACK)
#undef STOCKFX_DECLARE_TRACK

/// Tints (r, g, b, 0) shared by more than one program.
extern const uint8_t g_FieldFxGlowFountainTint[4];

/// Puts every track back as before its first use.
void StockFx_RewindTracks(void);

/// Task handlers shared across the program files.
int FieldFx_FanSweep(int phase, void *state, void *shared);
// These share one signature: the phase to run, then the state bytes to work on, then a shared
// pointer. It is also the callback type that Pool and SecondPool take, so a handler of this form
// can serve a task or the records of a pool.
int FieldFx_FanSweepGlow(int phase, void *state, void *shared);
int FieldFx_FanSweepSpark(int phase, void *state, void *shared);
int FieldFx_EmberSpark(int phase, void *state, void *shared);
