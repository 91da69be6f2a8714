// The field background renderer and actor shadows.
#pragma once

#include <cstdint>

struct FieldActor;

/// Captures the background before a field menu opens or closes.
void Render_BeginSceneLoad(void);
/// Draws the actor's ground shadow; 0.
int Render_DrawActorShadow(FieldActor *actor);
