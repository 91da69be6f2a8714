// The paired glow and emitter class: a monster's shock wave. Two spreading
// violet rings (one at the owner's waist, one on the floor), a third ring
// a few frames later and two spinning swirl models at the owner's feet;
// every ring raises the hit flag at its 16th frame, which the controller
// turns into a battle hit at most once every 30 frames. Game thread only.
#pragma once

#include "game/effects/fx_model.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomPairedGlowHandlers;
/// The swirl model (room-pack key 0xCB8704), or null.
extern FieldFxModel *g_RoomPairedGlowPacket__paired;
extern const FieldFxColorRamp g_RoomPairedGlowColorTable__paired[];

/// Installing the class forgets the swirl model.
void RoomLib_PairedGlowReset(void);

int RoomLib_PairedGlowNop0(void);
int RoomLib_PlantScript__paired(PmInstance *instance);
int RoomLib_RegisterDrawList__paired(PmInstance *instance);
int RoomLib_RegisterPairedTables__paired(PmInstance *instance);
int RoomLib_PairedGlowNop6(void);
