// Room 86's programs: the seeker program (type 120: a lobbed ball that
// bursts on landing into a spray and a fan of seekers that hurt the player
// they touch) and the bounce glints (type 121). Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"

#include <cstdint>

/// The seeker program's configuration (its shared context).
struct RoomM086ControllerParams {
    int32_t size, speed, step, count;
};
/// The glints' configuration (its shared context); only the size is read.
struct RoomM086BounceGlintParams {
    int32_t size, b, c;
};

extern RoomM086ControllerParams g_RoomM086ControllerParams;
extern RoomM086BounceGlintParams g_RoomM086BounceGlintParams;
extern FieldFxModel *g_RoomM086SeekerModelA, *g_RoomM086SeekerModelB;

/// Selector 1: size, speed, fan step := a, b, c; selector 2: seeker count
/// := a. Returns &g_RoomM086ControllerParams.
void *RoomM086_SetControllerParams(intptr_t selector, intptr_t a, intptr_t b, intptr_t c);
/// Selector 1: size := 4096, the other two := b, c. Returns the record.
void *RoomM086_SetBounceGlintParams(intptr_t selector, intptr_t a, intptr_t b, intptr_t c);
/// Zeroes both configurations and the models.
void RoomM086_ResetModule(void);

int RoomM086_SeekerController(int phase, void *state, void *shared);
int RoomM086_SeekerCallback(int phase, void *data, void *shared);
int RoomM086_BounceGlint(int phase, void *state, void *shared);
int RoomM086_BounceGlintCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM086SeekerProgram;
extern const FieldFxTaskProgram g_RoomM086GlintProgram;
