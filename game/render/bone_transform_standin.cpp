// STAND-IN for the bone hierarchy and vertex projection: no vertex is
// projected and no precision matrix is kept yet; the camera matrix is the
// only state.
#include "game/render/bone_transform.h"

Matrix g_EntityRenderScratch;

void Render_TransformVertices(RenderObject *) {}
void Render_TransformMorphVertices(RenderObject *, Matrix *) {}
void Render_TransformSkinnedVertices(RenderObject *, Matrix *) {}
void Pgxp_StoreModelMatrix(Matrix *, int32_t, int32_t, int32_t, int32_t) {}
void Pgxp_StoreModelPosition16(Matrix *, int32_t, int32_t, int32_t) {}
