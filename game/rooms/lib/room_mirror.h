// The mirror class: turns its owner into the mirror image of a source actor
// across a vertical plane given as a line in the XZ plane. Every frame the
// owner takes the source's pose, a reflected position and yaw, and is drawn
// with the mirrored transform (reversed face winding). Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

struct FieldActor;

extern const PmClass g_RoomFxMirrorHandlers;
/// diag(-4096, 4096, 4096): a flip of the model's x axis.
extern const int16_t g_RoomFxMirrorAxes[3][3];

int RoomEffect_MirrorNoOp0(void);
/// Create: no source, line (0, 0, 0, 0), not initialised, not visible.
int RoomEffect_MirrorReset(PmInstance *instance);
/// Command 0 (get flag 0) binds the source (type x, sub-type y); 1 sets the
/// line's first point (x, z), 2 its second, 3 the visibility, in either
/// command form: 0; any other command: -6.
int RoomEffect_MirrorSelect(PmInstance *instance, int get, int command, intptr_t x, intptr_t y,
                            intptr_t z);
/// Draw: at the first call gives the owner's render object draw mode 5, the
/// bound source, the line and the room-drawn flag; then (visible, with a
/// source) poses, transforms and draws it mirrored. Returns 0.
int RoomEffect_MirrorTick(PmInstance *instance);
int RoomEffect_MirrorNoOp4(PmInstance *instance);
/// Stop: state 4. Returns 0.
int RoomEffect_MirrorKill(PmInstance *instance);
int RoomEffect_MirrorNoOp6(void);
/// Places and poses `owner` as the mirror image of the actor its render
/// object names (`mirrored`, not null) across its stored line
/// (x1, z1)-(x2, z2).
void RoomEffect_ModelUpdate(FieldActor *owner);
