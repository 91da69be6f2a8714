// STAND-IN for the animation sound step: no sound trigger table is read yet,
// so an animation frame plays nothing.
#include "game/sound/anim_sound.h"

void Orvo_LoadVoiceBank(FieldActor *) {}
