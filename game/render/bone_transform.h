// Bone hierarchy, vertex projection and the precision-geometry cache.
#pragma once

#include "game/render/pgxp_cache.h"
#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;

/// The camera (view) matrix of the field frame, filled before the actor pass.
/// Game thread.
extern Matrix g_EntityRenderScratch;

/// Nesting depth of the hierarchy walk: a push past it and a pop of an empty
/// stack are ignored.
enum : uint32_t { RENDER_TRANSFORM_DEPTH = 256 };

/// Builds the world bone matrices by walking the model's hierarchy program
/// (after the parent-relative step of the object's transform mode).
void Render_TransformVertices(RenderObject *ro);
/// Projects the vertices of all projected groups into the scratch tables.
void Render_TransformMorphVertices(RenderObject *ro, Matrix *camera);
/// Computes the marker points (bone transforms of an object without a model).
void Render_TransformSkinnedVertices(RenderObject *ro, Matrix *camera);
/// The marker points of an object without a model, from its parent's bone.
void Render_SetupBoneTransforms(RenderObject *ro, Matrix *camera);
