// Room 404's programs: the sinking drop (type 133) that falls, slides,
// splashes and leaves a sparking puddle, and the debris burst (type 134).
// Game thread only.
#pragma once

#include "game/effects/field_fx.h"

/// Clears what room 404's installation clears (the drop speed).
void RoomM404_ResetModule(void);

int RoomM404_SinkingDrop(int phase, void *state, void *shared);
int RoomM404_SinkingDropCallback(int phase, void *data, void *shared);
int RoomM404_DebrisBurst(int phase, void *state, void *shared);
int RoomM404_DebrisSparkCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM404SinkingDropEffects;
extern const FieldFxTaskProgram g_RoomM404DebrisBurstEffects;
