// The animation sound step: sound triggers played as an actor's animation
// passes their frames.
#pragma once

#include "game/sound/anim_sound_triggers.h"

struct FieldActor;

/// The four fixed player footstep triggers (walk and run).
extern const AnimSoundTrigger g_OrvoVoiceBankEntries[4];

/// Plays the sound triggers whose type, subtype, action and frame match as
/// the actor's frame passes them: the player's footsteps (outside battle),
/// then the triggers the room's scripts added. 0, or -1 for a null actor.
/// Called just before the actor's animation advances. Game thread.
int Orvo_LoadVoiceBank(FieldActor *actor);
/// True when trigger frame `h` fires on the step from frame `prev` to `cur`
/// (integer parts) at `rate` with last frame `last`.
bool Orvo_TriggerFires(int h, int prev, int cur, int32_t rate, int last);
