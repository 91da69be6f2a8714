// Entity drawing, fades and vertex lighting.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;
struct RenderLightingBlock;

/// RenderObjectFlags bits the drawing itself sets and clears.
enum : uint16_t {
    RENDER_FLAG_REBUILD_THIS = 0x20,
    RENDER_FLAG_REBUILD_PENDING = 0x40,
    RENDER_FLAG_FADED_OUT = 0x200,
    RENDER_FLAG_KEEP_MATRIX = 0x400,
    RENDER_FLAG_RESTORE_BLEND = 0x800,
};

enum : uint32_t {
    RENDER_NORMAL_COUNT = 240,
    RENDER_NEUTRAL_COLOUR = 0x808080,
};

/// Unit normals (4096 = 1.0) that model vertices name by index: 240 points
/// on a spherical spiral, entry i at height 1 - (2i + 1) / 240 and turned by
/// i golden angles. Never written after start.
extern SVector g_RenderNormalTable[RENDER_NORMAL_COUNT];
/// Base colour of textured-primitive lighting: neutral except while a fade
/// step lights an object. Game thread.
extern uint32_t g_RenderFadeColour;
/// Rotation diag(-4096, 4096, 4096), no translation: the reference pose of
/// the lighting rebuild.
extern const Matrix g_IdentityMatrixSource;

/// The last dynamic-lighting setting seen (-1 before the first) and the
/// relight generation, advanced on each change. Game thread.
struct RenderLightingState {
    int32_t last_dynamic;
    uint32_t generation;
};
extern RenderLightingState g_RenderLightingState;

/// A placeholder step of the frame loop and the garbage collection; does nothing.
void Render_Noop(void);
/// A placeholder that always answers 1.
int Render_ReturnTrue(void);
/// The per-frame drawing step of one object (blend restore, clip plane,
/// linking, lighting rebuild, fades, relighting). Nothing for an object
/// without model or primitives. Game thread.
void Render_DrawEntity(RenderObject *ro, Matrix *camera);
/// Builds the light matrices of g_RenderLightingBlock from the object's
/// levels and the room light colour, and loads the colour matrix.
void Render_InitRoomPrimState(RenderObject *ro);
/// Lights all vertices of the object's projected groups into the scratch
/// tables (textured colours in A, Gouraud colours in B); with
/// g_RenderLightingBlock and dynamic lighting on, in floating point.
void Render_DrawObject(RenderObject *ro, RenderLightingBlock *lighting);
/// One vertex of the floating-point path: `matrix` is the bone's double
/// (rotation row-major, 4096 = 1.0, then translation), `view` the camera
/// (ignored when its diagonal is zero), `colour` the base colour word.
/// Returns the lit colour word (the fourth byte kept from `colour`).
uint32_t Render_EvalDynamicVertexColor(const double matrix[12], const Matrix *view,
                                       const SVector *normal, uint32_t colour, double ambient,
                                       const double light1[3], const double light2[3]);
/// Collapses every vertex below the plane (world y > plane) onto the plane's
/// screen point; drawn := 0 when all projected vertices collapsed.
void Render_DrawObjectVariant(RenderObject *ro, int plane, Matrix *camera);
/// Tints every vertex below the plane with (r, g, b), then copies the linked
/// colours of the current slot.
void Render_DrawObjectAlt(RenderObject *ro, int plane, int r, int g, int b);
/// One fade-out step; 1 when the fade has ended, else 0.
int Render_ColorEntity(RenderObject *ro, Matrix *camera);
/// One fade-in step; 1 when the fade has ended, else 0.
int Render_TickObject(RenderObject *ro, Matrix *camera);
/// Rebuilds the lighting of slot `slot` in the reference pose.
void Render_BuildEntityMatrix(RenderObject *ro, int slot);
/// Poses the object with `frame` of `clip`, lights it and refreshes the
/// colours of both slots (actor creation).
void Render_DrawWithAnim(RenderObject *ro, const uint8_t *clip, int frame,
                         RenderLightingBlock *lighting);
