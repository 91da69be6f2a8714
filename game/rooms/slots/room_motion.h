// The motion-particles class: a monster's stomp. Glows and sparkles gather
// at the owner's feet (joints 9 and 13), a ring of light spreads on the
// floor under each, and two crackling chains crawl over the floor toward
// the player; a chain that reaches the player raises a hit, which the
// controller turns into a battle hit at most once every 30 frames. It
// freezes (still drawn) while its owner stands idle. Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomMotionHandlers;
/// The drawn glyph records (entries 1 and 2 are drawn).
extern FieldFxGlowSprite g_RoomMotionGlyphs[4];
extern FieldFxGlowSprite g_RoomMotionGlyph;
/// The point buffers of the two floor chains.
extern FieldFxChainSegment g_RoomMotionTrailA__motion[10];
extern FieldFxChainSegment g_RoomMotionTrailB[10];
extern const uint8_t g_RoomMotionLookupCodes[8];

/// Slot data of a batch of foot sparkles.
struct RoomMotionSparkles {
    Matrix joint9, joint13; // kept at age 30
    SVector offset[8][2];   // beside joint 9, beside joint 13
    SVector velocity[8][2];
    int16_t cell[8];
    int16_t intensity, count;
};

/// The rooms' own reset: the glyph records and both chains' points := 0.
void RoomEffect_MotionReset(void);

int RoomLib_PlantScript__motion(PmInstance *instance);
int RoomLib_RegisterDrawList__motion(PmInstance *instance);
int RoomLib_RegisterPairedTablesGated__motion(PmInstance *instance);
