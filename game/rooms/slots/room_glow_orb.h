// The glow-orb class: five glowing discs slide out from a live monster
// along the floor in a fan, one every 3 frames, each trailing a green
// afterimage and leaving short flashes on the floor; a disc that reaches
// the player marks the player hit and ends, and a disc that leaves the
// walkable floor ends. Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

struct FieldActor;

extern const PmClass g_RoomGlowOrbHandlers;
extern FieldActor *g_RoomGlowOrbOwner;
extern Matrix g_RoomGlowOrbAxes;
extern Matrix g_RoomGlowOrbOrigin;
extern FieldFxGlowSprite g_RoomGlowOrbSprite;
extern FieldFxGlowSprite g_RoomGlowOrbFlashSprite;

/// Slot data of one orb.
struct RoomGlowOrb {
    uint8_t active, kind, age;
    int16_t size, intensity;
    int16_t at[3];
    int16_t vel[3];
    Matrix matrix;
};

/// Installing the class clears the module's statics.
void RoomEffect_GlowOrbReset(void);

int RoomEffect_GlowOrbNop0(void);
/// Create: plants the script and resets the two sprite records.
int RoomEffect_GlowOrbSetup(PmInstance *instance);
int RoomEffect_GlowOrbNop6(void);
