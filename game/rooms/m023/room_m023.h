// Room 23's program (type 118): twin copies, on joints 8 and 16, of
// scattered streaks and glows, a joint glow and a joint beacon that hurts
// the player standing in its band once. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"

extern FieldFxModel *g_RoomM023BeaconModel;

/// Zeroes the shared script words and the beacon model.
void RoomM023_ResetModule(void);

int RoomM023_ScatterEmitter(int phase, void *state, void *shared);
int RoomM023_DriftPulseCallback(int phase, void *data, void *shared);
int RoomM023_JointGlow(int phase, void *state, void *shared);
int RoomM023_JointBeacon(int phase, void *state, void *shared);

extern const FieldFxTaskProgram g_RoomM023Effects;
