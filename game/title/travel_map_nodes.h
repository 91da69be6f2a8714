// The travel map's scene nodes: a fixed pool of typed, LOD and bare nodes,
// the composition of the scene, its drawing order, the nodes that follow
// paths, the destination labels, the full-screen fade and the night
// backdrop. Game thread only.
#pragma once

#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_pack.h"
#include "lumo/src/lumo/libgte.h"

#include <cstdint>

/// One node. Typed and bare nodes use `model`; LOD nodes use the three models
/// and the two depths.
struct TravelMapNode {
    int16_t index;
    int16_t model; // typed node's model; a LOD node's far model
    int16_t mid_model;
    int16_t near_model;
    TravelSpan table; // model table, or the poly resource of the bare node
    Matrix local;     // rotation from the angles; translation = world position
    SVector angles;
    int16_t cull_radius;
    int32_t far_depth;
    int32_t near_depth;
    int16_t depth_level;
    TravelMapNode *parent;
};

enum { TRAVEL_NODE_POOL = 200, TRAVEL_ROUTE_NODES = 132 };

/// The nodes of the scene; a null entry is a node the pool could not give.
struct TravelSceneNodes {
    TravelMapNode *destination[10];
    TravelMapNode *destination_mirror[10];
    TravelMapNode *bare;
    TravelMapNode *model81;
    TravelMapNode *models40[11]; // models 40 to 50
    TravelMapNode *model37;
    TravelMapNode *model84;
    TravelMapNode *tail[2];
    TravelMapNode *flyer[4];   // A, B, mirrored A, mirrored B
    TravelMapNode *overlay[2]; // flyer A's night overlay and its mirrored copy
    TravelMapNode *model33[2];
    TravelMapNode *model38[4];
    TravelMapNode *lod[4]; // LOD 1, LOD 1 mirrored, LOD 2, LOD 2 mirrored
    TravelMapNode *route[TRAVEL_ROUTE_NODES];
    int route_count;
};

extern TravelSceneNodes g_FxCommonScene;
extern TravelMapNode g_FxCommonDefaultNode; // the root
extern uint16_t g_FxCommonDrawTintedCopies; // mirrored copies are drawn
extern uint8_t g_FxCommonPlaying;           // a preview is on
extern int32_t g_FxCommonFlyerPathPosition;
extern int32_t g_FxCommonTailPathPosition;
extern PolyG4 g_FxCommonShadeQuads[2];
extern DrawTPage g_FxCommonDrawModes1[2];

void FxCommon_InitNodePools(void);
TravelMapNode *FxCommon_CreateTypedNode(TravelMapNode *parent, int model, TravelSpan table);
TravelMapNode *FxCommon_CreateConfiguredNode(TravelMapNode *parent, int near_model, int mid_model,
                                             int far_model, int32_t far_depth, int32_t near_depth,
                                             TravelSpan table);
TravelMapNode *FxCommon_CreateBareNode(TravelMapNode *parent, TravelSpan poly);

/// Creates the scene's nodes from the model pack and the paths: 0, or -3 when
/// a route path's point count is negative or too large for the route slots.
int FxCommon_CreateSceneNodes(TravelSpan model_table, TravelSpan poly, TravelSpan paths);

void FxCommon_DrawTransformNode(TravelMapNode *node, TravelMapFrame *frame);
/// mode 0 depth-sorted (darkened when mirrored), 1 fixed depth; force draws
/// even when culled; mirror reflects the node in place.
void FxCommon_DrawTransformNodeCulled(TravelMapNode *node, TravelMapFrame *frame, int mode,
                                      int force, int mirror);
/// kind 0 normal, 1 darkened, 2 mirrored and darkened.
void FxCommon_DrawLodNode(TravelMapNode *node, TravelMapFrame *frame, int force, int kind);
void FxCommon_DrawSceneNodes(void);
void FxCommon_StepPathNodes(void);
/// Draws the labels at `fade` and returns the next fade.
int16_t FxCommon_DrawEffectMarkers(int16_t fade);
void FxCommon_DrawFullScreenFade(int level);
void FxCommon_InitFadeQuads(void);
