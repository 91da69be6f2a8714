// The animation sound triggers added by room scripts.
#include "game/sound/anim_sound_triggers.h"

AnimSoundTrigger g_DeferredOrvoCommands[ANIM_SOUND_TRIGGERS];
uint8_t g_DeferredOrvoCommandCount;
uint8_t g_DeferredOrvoSoundSet;

int Orvo_AddAnimSoundTrigger(const AnimSoundTrigger *trigger)
{
    if (g_DeferredOrvoCommandCount >= ANIM_SOUND_TRIGGERS) return -1;
    g_DeferredOrvoCommands[g_DeferredOrvoCommandCount++] = *trigger;
    return 0;
}
