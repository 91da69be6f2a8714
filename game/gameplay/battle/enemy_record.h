// The battle record of an enemy actor (one of seven enemy slots) is laid out
// with the player's in the runtime, whose actors hold and the diagnostics
// read it.
#pragma once

#include "game/runtime/actors/combat_records.h"
