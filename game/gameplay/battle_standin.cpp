// STAND-IN for the battle state machine: no battle can start yet, so a
// battle frame has nothing to run.
#include "game/gameplay/battle.h"

void Battle_Update(void) {}
