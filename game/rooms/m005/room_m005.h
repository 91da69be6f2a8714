// Room 5's program (type 117): orbiting sparks that gather into a joint on
// the room script's signal, a cross flare, then a joint beacon that hurts
// the player standing in its band. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "lumo/libgte.h"

#include <cstdint>

extern FieldFxModel *g_RoomM005BeaconModel0, *g_RoomM005BeaconModel1;
extern SVector g_RoomM005BeaconCenter;
extern SVector g_RoomM005BeaconOffset; // angle offsets of the beam's streaks
/// The orbit centre and the gather point in the shared script words.
extern int16_t *const g_RoomM005ScriptAnchorView;
extern int16_t *const g_RoomM005ScriptFadeView;

/// Zeroes the shared script words and the module's statics.
void RoomM005_ResetModule(void);

int RoomM005_Orbiter(int phase, void *state, void *shared);
int RoomM005_FxOrbiter(int phase, void *data, void *shared);
int RoomM005_CrossFlare(int phase, void *state, void *shared);
int RoomM005_JointBeacon(int phase, void *state, void *shared);
int RoomM005_BeaconDriftCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM005Effects;
