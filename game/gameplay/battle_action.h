// Action resolution: how queued commands are played.
#pragma once

#include <cstdint>

enum { BATTLE_SPELLS = 20 };

/// The sound entry of each spell type.
extern const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS];
