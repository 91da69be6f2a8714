// STAND-IN for the clip decoder: no bone rotation is decoded yet, so posing
// leaves the bone matrices as they are.
#include "game/render/anim_clip.h"

void Anim_BuildRotationMatrices(RenderObject *, const uint8_t *, int) {}
