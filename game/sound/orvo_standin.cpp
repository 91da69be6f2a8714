// STAND-IN until the sound driver lands: no music plays, so there is nothing to stop.
#include "game/sound/orvo_standin.h"

void Orvo_Cmd_F0(void) {}
