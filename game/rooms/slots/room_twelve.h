// The twelve-element class: a row of twelve glowing elements streams out
// from the owner along a tilted line, each lighting as it passes the
// owner's first joint, growing, flickering through a colour ramp and
// casting a floor glow; an element off the walkable floor vanishes, and a
// floor glow over the player requests a strike (at most one per 40
// frames). Game thread only.
#pragma once

#include "game/effects/fx_script.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomTwelveElementHandlers;
extern FieldFxGlowSprite RoomLib_TwelveEffectPrimaryPacket;
extern FieldFxGlowSprite RoomLib_TwelveEffectSecondaryPacket;
extern const FieldFxColorRamp RoomLib_TwelveEffectTable[];

/// Element slot data.
struct RoomTwelveElements {
    Matrix frame;         // 0 the line's frame
    int16_t speed;        // 32
    int16_t lifetime;     // 34 1..127
    int16_t spare;        // 36 copy of variable 2
    int16_t left;         // 38 elements whose counter has not reached the lifetime
    int16_t max_scale;    // 40
    int16_t growth;       // 42
    uint8_t state[12];    // 44 0 waiting, 1 lit, 255 gone
    int8_t counter[12];   // 56
    int16_t scale[12];    // 68
    int16_t local[12][3]; // 92 x, y, distance along the line
    int32_t sound;        // 164
};

/// Installing the class clears both sprite records.
void RoomLib_TwelveEffectReset(void);

int RoomLib_TwelveEffectNop1(void);
int RoomLib_TwelveEffectNop0(void);
int TwelvePlant(PmInstance *instance);
int TwelveSpawn(PmInstance *instance, int mode, int n, intptr_t value, intptr_t, intptr_t);
int TwelveRegister(PmInstance *instance);
int TwelveStart(PmInstance *instance);
int TwelveClose(PmInstance *instance);
