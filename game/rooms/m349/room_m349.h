// Room 349's flare ring (type 181): sparks rising from a configured ring on
// the floor, a haze around the owner and two glows at one of its joints.
// Game thread only.
#pragma once

#include "game/effects/field_fx.h"

#include <cstdint>

/// The flare ring's configuration (its shared context).
struct RoomM349FlareParams {
    int16_t x, y, z; // the ring centre
    int32_t radius;
    int32_t period;   // frames between rising flares (-1 every frame)
    int32_t duration; // the ring emits while the age is at most this
};

extern RoomM349FlareParams g_RoomM349FlareParams;

/// Selector 2: radius := a, duration := b; selector 1: centre := (a, b,
/// c) and period := (a < 3 ? 2 : a); any other selector: period := (a < 3
/// ? 2 : a). Returns &g_RoomM349FlareParams.
void *RoomM349_SetFlareParams(intptr_t selector, intptr_t a, intptr_t b, intptr_t c);
/// Clears the flare parameters.
void RoomM349_ResetFlareParams(void);

int RoomM349_FlareRing(int phase, void *state, void *shared);
int RoomM349_FlareSparkCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM349FlareEffects;
