// The battle action effect programs 108 to 114: the ring burst around the
// player when an action sequence starts, the cross flash with its hand
// trails while she charges, the four bursts at a struck target and the
// watcher that lives as long as the cross flash. They run on the task-program
// class and are bound the first time one of their types is created. Game
// thread only; nothing is locked.
#pragma once

#include "game/effects/fx_prim.h"

#include <cstdint>

/// The first and last effect type of these programs.
enum { ACTIONFX_FIRST_TYPE = 108, ACTIONFX_LAST_TYPE = 114, ACTIONFX_PROGRAMS = 7 };

/// One particle of these programs' pools (20 bytes): a position, a spare
/// word (the size factor of a small glint), a velocity (or angles, or an
/// angular velocity, by kind), the kind and the particle's own age.
struct ActionFxParticle {
    int16_t x, y, z;    // 0
    int16_t extra;      // 6
    int16_t vx, vy, vz; // 8
    int16_t spare;      // 14
    int16_t kind;       // 16
    int16_t age;        // 18
};
static_assert(sizeof(ActionFxParticle) == 20);

/// A colour track with room for its keys and the end key.
struct ActionFxColorTrack {
    FieldFxColorTrack head;
    FieldFxColorKey keys[5];
};

/// Resets the programs' shared data (the tracks' cached sums, the glint
/// origin, the cosine and sine colours, the raised and stop flags) and binds
/// the seven programs as entries 108 to 114 of g_FieldFxTaskPrograms.
void ActionFx_BindTaskPrograms(void);

/// The glint origin every configure hook hands out (s16 x, y, z).
extern SVector g_MemcardGlintOrigin;
/// The colours the trail tasks publish for their particles (r, g, b, spare).
extern uint8_t g_MemcardCosineColor[4];
extern uint8_t g_MemcardSineColor[4];
/// Set by every update of the cross flash; cleared by the watcher.
extern uint8_t g_MenuCardCrossFlashRaised;
/// The colour tracks.
extern ActionFxColorTrack g_MenuCardDriftGlowColorTrack;
extern ActionFxColorTrack g_MenuCardRisingEmberColorTrack;
extern ActionFxColorTrack g_MenuCardGlintBurstColorTrack;
extern ActionFxColorTrack g_MenuCardSpinRingColorTrack;
extern ActionFxColorTrack g_MenuCardPulseColorTrack;
extern ActionFxColorTrack g_MenuCardTrailColorTrack;
extern ActionFxColorTrack g_MenuCardSineTrailColorTrack;

/// Task handlers (phase 0 init, 1 update, 2 draw; see FieldFxTaskHandler).
int MenuCard_RingBurstController(int phase, void *state, void *shared);
int MenuCard_CrossFlashController(int phase, void *state, void *shared);
int MenuCard_GlintBurstController(int phase, void *state, void *shared);
int MenuCard_SpinBurstController(int phase, void *state, void *shared);
int MenuCard_LinkEffect(int phase, void *state, void *shared);
int MenuCard_TrailEffect(int phase, void *state, void *shared);
int MenuCard_SineTrailEffect(int phase, void *state, void *shared);
int MenuCard_ConsumeCrossFlashFlag(int phase, void *state, void *shared);

/// Particle handlers (phase 1 update: 1 frees the particle; 2 draw).
int MenuCard_DriftGlowParticle(int phase, void *particle, void *shared);
int MenuCard_RisingEmberParticle(int phase, void *particle, void *shared);
int MenuCard_FadingGlintParticle(int phase, void *particle, void *shared);
int MenuCard_SpinRingParticle(int phase, void *particle, void *shared);
int MenuCard_PulseImage(int phase, void *particle, void *shared);
int MenuCard_CosineImage(int phase, void *particle, void *shared);
int MenuCard_SineRotatingImage(int phase, void *particle, void *shared);
