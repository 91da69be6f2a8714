// Bone hierarchy, vertex projection and the precision-geometry cache.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;

/// The camera (view) matrix of the field frame, filled before the actor pass.
/// Game thread.
extern Matrix g_EntityRenderScratch;

/// Builds the world bone matrices by walking the model's hierarchy program.
void Render_TransformVertices(RenderObject *ro);
/// Projects the vertices of all projected groups.
void Render_TransformMorphVertices(RenderObject *ro, Matrix *camera);
/// Computes the marker points (bone transforms of an object without a model).
void Render_TransformSkinnedVertices(RenderObject *ro, Matrix *camera);
/// Stores the double-precision model matrix Rx(x) Ry(y) Rz(z) x scale of m.
void Pgxp_StoreModelMatrix(Matrix *m, int32_t x, int32_t y, int32_t z, int32_t scale);
/// Stores m's double with the translation (x, y, z) / 65536.
void Pgxp_StoreModelPosition16(Matrix *m, int32_t x, int32_t y, int32_t z);
