// Animation clips: one frame of a clip decoded into a render object's bone matrices.
#pragma once

#include <cstdint>

struct RenderObject;

/// Poses ro with frame `frame` of `clip`; a null clip does nothing.
void Anim_BuildRotationMatrices(RenderObject *ro, const uint8_t *clip, int frame);
