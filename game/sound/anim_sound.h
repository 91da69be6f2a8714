// The animation sound step: sound triggers played as an actor's animation
// passes their frames.
#pragma once

struct FieldActor;

/// Plays the sound triggers whose type, subtype, action and frame match as
/// the actor's frame passes them.
void Orvo_LoadVoiceBank(FieldActor *actor);
