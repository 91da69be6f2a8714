// Room 89's program (type 119): at a configured anchor, spiralling light
// trails, a spinning core model, then a pulsing model column that hurts
// the player near it, with rising swirls and streaks. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/effects/stock_fx.h"

#include <cstdint>

/// The anchor (the program's shared context).
struct RoomM089Anchor {
    int16_t x, y, z;
};

extern RoomM089Anchor g_RoomM089Anchor;
extern FieldFxModel *g_RoomM089CoreModel, *g_RoomM089PulseModel;
extern StockFxColorTrack g_RoomM089PulseColorTrack;

/// Selector 1: anchor := (a, b, c). Returns &g_RoomM089Anchor.
void *RoomM089_SetAnchor(intptr_t selector, intptr_t a, intptr_t b, intptr_t c);
/// Zeroes the anchor and the models and rewinds the pulse track.
void RoomM089_ResetModule(void);

int RoomM089_SpiralTrail(int phase, void *state, void *shared);
int RoomM089_SpiralTrailCallback(int phase, void *data, void *shared);
int RoomM089_SpinModel(int phase, void *state, void *shared);
int RoomM089_ModelPulse(int phase, void *state, void *shared);
int RoomM089_SwirlRiseSprite(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM089Program;
