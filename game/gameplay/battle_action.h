// Action resolution: how queued commands are played.
#pragma once

#include <cstdint>

enum { BATTLE_SPELLS = 20 };

/// The sound entry of each spell type.
extern const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS];
/// Shot timing loaded from the weapon when a turn starts: [0] frames the
/// aim is held after a command's last round, [1] countdown to the next
/// round, [2] frames added before each further entry, [3] frames added when
/// the next entry has another target. Game thread.
extern uint8_t g_BattleActionAnimModes[4];
/// The player's position saved when the transformation attack starts.
extern int32_t g_EzuSavedPos[3];
/// Set to 1 when the transformation attack's flash must stop; the flash
/// effect clears it when it starts. Game thread.
extern uint8_t g_BattleCrossFlashStop;
