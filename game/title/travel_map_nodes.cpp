/*
 * Builds the travel map's scene out of pooled nodes and draws it frame by frame.
 * FxCommon_InitNodePools has to run first; FxCommon_CreateSceneNodes then fills g_FxCommonScene
 * from the packs, FxCommon_StepPathNodes moves the path followers and FxCommon_DrawSceneNodes
 * issues the models. A node's draw rebuilds its rotation from its angles, composes it with the
 * view matrix, loads the result into the GTE and calls a model function, which takes its depth
 * bias and flat colour from globals. Labels and fades bypass the nodes and link their own packets
 * into the active frame's ordering table.
 */
#include "game/title/travel_map_nodes.h"

#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_model.h"
#include "game/title/travel_map_scene.h"

#include <cstring>
#include <initializer_list>

TravelSceneNodes g_FxCommonScene;
TravelMapNode g_FxCommonDefaultNode;
uint16_t g_FxCommonDrawTintedCopies;
uint8_t g_FxCommonPlaying;
int32_t g_FxCommonFlyerPathPosition;
int32_t g_FxCommonTailPathPosition;
// One quad and one draw mode per frame buffer: a primitive holds a single link, so it cannot sit
// in two ordering tables at once.
PolyG4 g_FxCommonShadeQuads[2];
DrawTPage g_FxCommonDrawModes1[2];

namespace
{
// Slots are handed out from the front and not returned one by one. Resetting s_used frees them
// all, after which older node pointers refer to slots that will be reused.
TravelMapNode s_pool[TRAVEL_NODE_POOL];
int s_used;

// Rotation entries are fixed point, with 4096 as 1.0.
const Matrix kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, 0}};

// Detail thresholds of the unmirrored route nodes, indexed by path number minus one.
struct RouteDepths {
    int32_t far_depth, near_depth;
};
constexpr RouteDepths kRouteDepths[9] = {{12000, 4500}, {12000, 5500}, {12000, 5500},
                                         {11000, 4500}, {12000, 5500}, {11000, 4500},
                                         {12000, 5500}, {12000, 5500}, {16000, 7500}};

// Gives the next slot, or null without a parent, with a parent at level 2 or with a full pool. The
// root is level 0, its children 1 and theirs 2, which ends the tree. The drawing functions below
// compose a node's own matrix with the view and do not add the parent's.
TravelMapNode *Take(TravelMapNode *parent)
{
    if (!parent || parent->depth_level > 1 || s_used >= TRAVEL_NODE_POOL) return nullptr;
    TravelMapNode *node = &s_pool[s_used];
    *node = {};
    node->index = int16_t(s_used++);
    node->local = kIdentity;
    node->parent = parent;
    node->depth_level = int16_t(parent->depth_level + 1);
    return node;
}

Vector Position(const TravelMapNode *node)
{
    return {node->local.t[0], node->local.t[1], node->local.t[2], 0};
}

// Null is accepted, so scene creation can place a node the pool refused without testing it.
void Place(TravelMapNode *node, int32_t x, int32_t y, int32_t z)
{
    if (!node) return;
    node->local.t[0] = x;
    node->local.t[1] = y;
    node->local.t[2] = z;
}

// Composes view after local. The model functions take their transform from the GTE, so both halves
// must be loaded before one is called; the LOD choice also reads the depth from out->t[2].
void LoadComposed(const Matrix &local, Matrix *out)
{
    CompMatrix(&g_FxCommonViewMatrix, &local, out);
    SetRotMatrix(out);
    SetTransMatrix(out);
}

TravelMapFrame *Active(void)
{
    return g_FxCommonActiveBuffer;
}

int ActiveSlot(void)
{
    return g_FxCommonActiveBuffer == &g_FxCommonFrames[1] ? 1 : 0;
}

// Draws node `node` depth-sorted or fixed with the given bias (null skipped).
void Typed(TravelMapNode *node, int mode, int force, int mirror, int32_t bias)
{
    if (!node) return;
    // The bias is a global that outlives the draw, so it is set for each node. In mode 1 it is the
    // ordering-table entry itself.
    g_FxCommonDepthBias = bias;
    FxCommon_DrawTransformNodeCulled(node, Active(), mode, force, mirror);
}

void Lod(TravelMapNode *node, int force, int kind, int32_t bias)
{
    if (!node) return;
    g_FxCommonDepthBias = bias;
    FxCommon_DrawLodNode(node, Active(), force, kind);
}

void CopyPose(TravelMapNode *to, const TravelMapNode *from)
{
    if (!to || !from) return;
    to->local = from->local;
    to->angles = from->angles;
}

// Moves a node to its place on a path; a failed sample leaves the pose as it was. With a bank
// limit of 0 the roll comes straight from the path, otherwise the sampled roll is added to the
// node's current one, limited and eased back by 8 a call.
void FollowPath(TravelMapNode *node, int path, uint32_t position, int bank_limit)
{
    Vector pos{};
    SVector angles{};
    if (!node) return;
    if (FxCommon_SamplePath(position, path, g_FxCommonPathTable, &pos, &angles) < 0) return;
    Place(node, pos.vx, pos.vy, pos.vz);
    node->angles.vx = angles.vx;
    node->angles.vy = angles.vy;
    if (bank_limit == 0) {
        node->angles.vz = angles.vz;
        return;
    }
    // With a limit of 512, a roll of 500 and a sample of 30 give 530, which is cut to 504; a sum
    // of 20 becomes 12.
    int32_t b = node->angles.vz + angles.vz;
    if (b > bank_limit) {
        b = bank_limit - 8;
    } else if (b < -bank_limit) {
        b = -bank_limit + 8;
    } else if (b > 0) {
        if (b - 8 >= 0) b -= 8; //! a bank that would cross zero stays where it is
    } else if (b < 0) {
        b += 8;
    }
    node->angles.vz = int16_t(b);
}

// The callers in this file do not test the result, so they must check the frame's room before the
// first packet.
uint8_t *Packet(uint32_t bytes)
{
    return TravelFrame_Take(Active(), bytes);
}

// Projects with whatever rotation and translation the GTE holds, so the caller must have loaded
// them. The packed result has x in the low half and y in the high half.
void ScreenPoint(const Vector &v, int16_t *x, int16_t *y)
{
    SVector s{int16_t(v.vx), int16_t(v.vy), int16_t(v.vz), 0};
    int32_t sxy = 0, p = 0, flag = 0;
    RotTransPers(&s, &sxy, &p, &flag);
    *x = int16_t(sxy & 0xFFFF);
    *y = int16_t(uint32_t(sxy) >> 16);
}

// Draws a line from the location to its anchor and a two-layer caption at the anchor. The line is
// bright for the selected destination and dim for the others.
void Label(int i, int bright, int dim)
{
    TravelMapFrame *frame = Active();
    const TravelMapLocation &loc = g_FxCommonEffectSetup[i];
    const TravelAnchor &a = g_FxCommonMotionPositions[i];
    const bool selected = i == g_FxCommonRoomVariant;
    int16_t dx, dy, ax, ay;
    ScreenPoint({loc.position[0], loc.position[1], loc.position[2], 0}, &dx, &dy);
    // Anchors are 16.16 fixed point: 0x00128000 is 18.5 and projects as 18.
    ScreenPoint({a.x >> 16, a.y >> 16, a.z >> 16, 0}, &ax, &ay);

    LineF2 *line = reinterpret_cast<LineF2 *>(Packet(sizeof(LineF2)));
    SetLineF2(line);
    SetSemiTrans(line, 1);
    const uint8_t c = uint8_t(selected ? bright : dim);
    line->r0 = line->g0 = line->b0 = c;
    line->x0 = dx, line->y0 = dy, line->x1 = ax, line->y1 = ay;
    AddPrim(&frame->ot[10], line);

    // Captions are stacked 13 texture rows apart, so i = 2 starts at row 26.
    const uint8_t row = uint8_t(13 * i);
    for (int layer = 0; layer < 2; ++layer) {
        PolyGT4 *q = reinterpret_cast<PolyGT4 *>(Packet(sizeof(PolyGT4)));
        SetPolyGT4(q);
        SetSemiTrans(q, 1);
        // The first layer fades with the labels; the second stays at 128, which leaves texture
        // colours unchanged.
        const uint8_t shade = layer == 0 ? uint8_t(bright) : 128;
        q->r0 = q->g0 = q->b0 = q->r1 = q->g1 = q->b1 = shade;
        q->r2 = q->g2 = q->b2 = q->r3 = q->g3 = q->b3 = shade;
        q->x0 = ax, q->y0 = ay;
        q->x1 = int16_t(ax + 127), q->y1 = ay;
        q->x2 = ax, q->y2 = int16_t(ay + 12);
        q->x3 = int16_t(ax + 127), q->y3 = int16_t(ay + 13);
        const uint8_t u0 = layer == 0 ? 0 : 128, u1 = layer == 0 ? 127 : 255;
        q->u0 = u0, q->v0 = row, q->u1 = u1, q->v1 = row;
        q->u2 = u0, q->v2 = uint8_t(row + 12), q->u3 = u1, q->v3 = uint8_t(row + 12);
        // Selection changes the first layer's palette row, 144 against 143.
        q->clut = layer == 0 ? GetClut(960, selected ? 144 : 143) : GetClut(960, 145);
        // Blend mode 1 adds and mode 2 subtracts. AddPrim puts the newest primitive at the head of
        // its entry, so the subtracting layer, linked last, is drawn before the adding one.
        q->tpage = GetTPage(0, layer == 0 ? 1 : 2, 960, 0);
        AddPrim(&frame->ot[9], q);
    }
}
} // namespace

// Resets the pool, the root and the scene's pointers together, so that g_FxCommonScene cannot keep
// nodes from an earlier run.
void FxCommon_InitNodePools(void)
{
    std::memset(s_pool, 0, sizeof s_pool);
    s_used = 0;
    g_FxCommonDefaultNode = {};
    g_FxCommonDefaultNode.local = kIdentity;
    g_FxCommonDefaultNode.local.t[2] = 1000;
    g_FxCommonScene = {};
}

TravelMapNode *FxCommon_CreateTypedNode(TravelMapNode *parent, int model, TravelSpan table)
{
    // Tested before Take so that a missing table does not use up a slot.
    if (!table.data) return nullptr;
    TravelMapNode *node = Take(parent);
    if (!node) return nullptr;
    node->model = int16_t(model);
    node->table = table;
    node->cull_radius = int16_t(FxCommon_GetOffsetTableValue(table, model));
    return node;
}

TravelMapNode *FxCommon_CreateConfiguredNode(TravelMapNode *parent, int near_model, int mid_model,
                                             int far_model, int32_t far_depth, int32_t near_depth,
                                             TravelSpan table)
{
    if (!table.data) return nullptr;
    TravelMapNode *node = Take(parent);
    if (!node) return nullptr;
    node->model = int16_t(far_model);
    node->mid_model = int16_t(mid_model);
    node->near_model = int16_t(near_model);
    node->far_depth = far_depth;
    node->near_depth = near_depth;
    node->table = table;
    // The near model's radius serves for culling whichever of the three models is drawn.
    node->cull_radius = int16_t(FxCommon_GetOffsetTableValue(table, near_model));
    return node;
}

TravelMapNode *FxCommon_CreateBareNode(TravelMapNode *parent, TravelSpan poly)
{
    TravelMapNode *node = Take(parent);
    if (!node) return nullptr;
    node->table = poly;
    return node;
}

// Expects a freshly reset pool. With ten destinations, 53 nodes come before the routes and up to
// 132 in them, 185 of the 200 slots. A -3 return leaves the nodes made so far in place.
int FxCommon_CreateSceneNodes(TravelSpan model_table, TravelSpan poly, TravelSpan paths)
{
    TravelSceneNodes &s = g_FxCommonScene;
    TravelMapNode *root = &g_FxCommonDefaultNode;
    for (int i = 0; i < TRAVEL_DESTINATIONS; ++i) {
        const TravelMapLocation &loc = g_FxCommonEffectSetup[i];
        for (int copy = 0; copy < 2; ++copy) {
            // The second copy stands at the same position, turned half a turn about X (2048 of
            // 4096), and drops to lower detail much nearer, at 500 and 1000.
            TravelMapNode *n = FxCommon_CreateConfiguredNode(
                root, loc.near_model, loc.mid_model, loc.far_model, copy ? 1000 : loc.far_depth,
                copy ? 500 : loc.near_depth, model_table);
            Place(n, loc.position[0], loc.position[1], loc.position[2]);
            if (n) n->angles = {int16_t(copy ? 2048 : 0), loc.heading, 0, 0};
            (copy ? s.destination_mirror : s.destination)[i] = n;
        }
    }
    s.bare = FxCommon_CreateBareNode(root, poly);
    s.model81 = FxCommon_CreateTypedNode(root, 81, model_table);
    for (int k = 0; k < 11; ++k)
        s.models40[k] = FxCommon_CreateTypedNode(root, 40 + k, model_table);
    s.model37 = FxCommon_CreateTypedNode(root, 37, model_table);
    s.model84 = FxCommon_CreateTypedNode(root, 84, model_table);
    for (TravelMapNode *&n : s.tail)
        n = FxCommon_CreateTypedNode(root, 35, model_table);
    for (TravelMapNode *&n : s.flyer)
        n = FxCommon_CreateTypedNode(root, 82, model_table);
    for (TravelMapNode *&n : s.overlay)
        n = FxCommon_CreateTypedNode(root, 83, model_table);
    for (TravelMapNode *&n : s.model33)
        n = FxCommon_CreateTypedNode(root, 33, model_table);
    for (TravelMapNode *&n : s.model38)
        n = FxCommon_CreateTypedNode(root, 38, model_table);
    // The mirrored pairs use 20 and 10. A depth under 10 is also under the 385 cut-off in
    // FxCommon_DrawLodNode, so they show model 32 and not the near model 34.
    static const int32_t lod_depths[4][2] = {{10000, 8000}, {20, 10}, {10000, 8000}, {20, 10}};
    for (int k = 0; k < 4; ++k)
        s.lod[k] = FxCommon_CreateConfiguredNode(root, 34, 32, 32, lod_depths[k][0],
                                                 lod_depths[k][1], model_table);
    Place(s.lod[2], 820, 20, -4000);
    Place(s.lod[3], 820, -20, -4000);
    for (int k = 2; k < 4; ++k)
        if (s.lod[k]) s.lod[k]->angles.vy = 200;

    s.route_count = 0;
    // Each route point yields two neighbouring entries, normal at the even index and mirrored at
    // the odd one; FxCommon_DrawSceneNodes relies on that pairing.
    for (int k = 1; k <= 9; ++k) {
        TravelSpan path = TravelPack_Path(paths, k);
        const int count = TravelPack_PathCount(path);
        // An unreadable path has count -1 and fails here too. With 130 entries used, (132 - 130) /
        // 2 leaves room for one more point. Dividing the space avoids doubling an unchecked count.
        if (count < 0 || count > (TRAVEL_ROUTE_NODES - s.route_count) / 2) return -3;
        const int i = k - 1;
        for (int p = 0; p < count; ++p) {
            const int16_t x = TravelRead16(path.data + 8 + 8 * p);
            const int16_t y = TravelRead16(path.data + 10 + 8 * p);
            const int16_t z = TravelRead16(path.data + 12 + 8 * p);
            for (int copy = 0; copy < 2; ++copy) {
                // Each path has three consecutive models: path 1 uses 51, 52 and 53, path 9 uses
                // 75, 76 and 77.
                TravelMapNode *n = FxCommon_CreateConfiguredNode(
                    root, 51 + 3 * i, 52 + 3 * i, 53 + 3 * i,
                    copy ? 2000 : kRouteDepths[i].far_depth,
                    copy ? 500 : kRouteDepths[i].near_depth, model_table);
                Place(n, x, y, z);
                if (n && copy) n->angles.vx = 2048;
                // A null node is stored as well, which keeps the pairs aligned.
                s.route[s.route_count++] = n;
            }
        }
    }
    Place(s.model37, 0, 1880, 0);
    static const int32_t m38[4][3] = {
        {-13000, 7000, -6000}, {-2000, 9000, 2000}, {5000, 6000, 4000}, {10000, 7000, 3000}};
    for (int k = 0; k < 4; ++k)
        Place(s.model38[k], m38[k][0], m38[k][1], m38[k][2]);
    return 0;
}

// Draws without a visibility test, since a bare node has no cull radius.
void FxCommon_DrawTransformNode(TravelMapNode *node, TravelMapFrame *frame)
{
    if (!node) return;
    // RotMatrix rewrites the 3x3 part and leaves the translation, so position survives while
    // rotation follows the angles.
    RotMatrix(&node->angles, &node->local);
    Matrix m;
    LoadComposed(node->local, &m);
    g_FxCommonDepthBase = 500;
    FxCommon_DrawPolyResource(frame, node->table);
}

void FxCommon_DrawTransformNodeCulled(TravelMapNode *node, TravelMapFrame *frame, int mode,
                                      int force, int mirror)
{
    if (!node) return;
    Vector pos = Position(node);
    // The test uses the position before any reflection, and force overrides a negative answer.
    if (!FxCommon_CheckFourBoundsWithMargin(&pos, node->cull_radius) && !force) return;
    RotMatrix(&node->angles, &node->local);
    // Reflects across the world's y = 0 plane by negating the second row and the height, in the
    // node itself. The next RotMatrix restores the rotation but not the height: a node at y 300
    // goes to -300, and a second mirrored draw without a new position brings it back to 300.
    if (mirror) {
        for (int c = 0; c < 3; ++c)
            node->local.m[1][c] = int16_t(-node->local.m[1][c]);
        node->local.t[0] = int16_t(node->local.t[0]);
        node->local.t[1] = -int16_t(node->local.t[1]);
        node->local.t[2] = int16_t(node->local.t[2]);
    }
    Matrix m;
    LoadComposed(node->local, &m);
    // Fixed depth takes precedence over mirroring, so a mirrored node in mode 1 is not darkened.
    if (mode == 1)
        FxCommon_DrawModelFlat(frame, node->table, node->model);
    else if (mirror)
        FxCommon_DrawModelTinted(frame, node->table, node->model);
    else
        FxCommon_DrawModel(frame, node->table, node->model);
}

// Picks one of three models by the depth of the node's origin in view space. With thresholds 8000
// and 10000, depth 7000 takes the near model, 9000 the middle one and 12000 the far one.
void FxCommon_DrawLodNode(TravelMapNode *node, TravelMapFrame *frame, int force, int kind)
{
    if (!node) return;
    RotMatrix(&node->angles, &node->local);
    Matrix local = node->local;
    // Negating the second column flips the model along its own y axis before it is rotated. It is
    // done on a copy, so repeated draws do not accumulate.
    if (kind == 2)
        for (int r = 0; r < 3; ++r)
            local.m[r][1] = int16_t(-local.m[r][1]);
    Matrix m;
    LoadComposed(local, &m);
    Vector pos = Position(node);
    if (!FxCommon_CheckBoundsWithMargin(&pos, node->cull_radius) && !force) return;
    const int32_t z = m.t[2];
    int model;
    if (z < node->near_depth) {
        // Too close to the eye, or behind it: nothing is drawn.
        if (z < 385) return;
        model = node->near_model;
    } else if (z < node->far_depth) {
        model = node->mid_model; // a mirrored LOD node draws its darkened mid model here too
    } else {
        model = node->model;
    }
    if (kind == 0)
        FxCommon_DrawModel(frame, node->table, model);
    else
        FxCommon_DrawModelTinted(frame, node->table, model);
}

// Issues the whole scene. Larger entries and biases lie farther back, so the fixed-depth models at
// 4001 down to 3897 form the background, and the biases on mirrored copies push them behind normal
// models of equal depth.
void FxCommon_DrawSceneNodes(void)
{
    TravelSceneNodes &s = g_FxCommonScene;
    const bool flyer_view = g_FxCommonViewMode == TRAVEL_VIEW_FLYER;
    if (g_FxCommonViewMode != TRAVEL_VIEW_MAP) Typed(s.model84, 1, 1, 0, 4001);
    Typed(s.model37, 1, 1, 0, 4000);
    static const int32_t drift[4] = {10, 2, 40, 30};
    for (int k = 0; k < 4; ++k) {
        TravelMapNode *n = s.model38[k];
        Typed(n, 1, 1, 0, 3999);
        if (!n) continue;
        // Drift is applied after drawing, so the new position shows next frame. At 40 a frame,
        // 28350 becomes 28390 and wraps to -25384.
        n->local.t[0] += drift[k];
        if (n->local.t[0] > 28384) n->local.t[0] = -25384;
    }
    Typed(s.models40[1], 0, 1, 0, 1000);
    Typed(s.models40[3], 0, 1, 0, 1000);
    Typed(s.models40[0], 1, 1, 0, 3899);
    Typed(s.models40[2], 1, 1, 0, 3899);
    Typed(s.models40[4], 1, 1, 0, 3898);
    Typed(s.models40[5], 1, 1, 0, 3897);
    for (int k = 6; k <= 10; ++k)
        Typed(s.models40[k], 0, 1, 0, 0);
    Typed(s.model81, 0, 1, 0, 0);

    // The four nodes start as 82 and flip together, so mirrored copies show the same frame as the
    // originals. The cull radius remains that of model 82.
    for (TravelMapNode *n : s.flyer)
        if (n) n->model = n->model == 36 ? 82 : 36; //! the flyers' two frames alternate every frame
    Typed(s.flyer[0], 0, 0, 0, 0);
    if (!flyer_view) Typed(s.flyer[1], 0, 0, 0, 0);
    Typed(s.flyer[2], 0, 0, 1, 1000);
    if (!flyer_view) Typed(s.flyer[3], 0, 0, 1, 1000);

    Lod(s.lod[0], 1, 0, 0);
    Lod(s.lod[2], 1, 0, 0);
    Lod(s.lod[1], 1, 2, 1000);
    Lod(s.lod[3], 1, 2, 1000);

    // The same two nodes serve for both drawings. The normal pass must come first, because the
    // mirrored one leaves the node reflected until FollowPath places it again.
    Typed(s.tail[0], 0, 0, 0, 0);
    Typed(s.tail[1], 0, 0, 0, 0);
    Typed(s.tail[0], 0, 0, 1, 10);
    Typed(s.tail[1], 0, 0, 1, 10);

    Typed(s.model33[0], 0, 1, 0, 0);
    Typed(s.model33[1], 0, 1, 1, 800);

    if (g_FxCommonNight) {
        // Both overlays take the pose afresh each night frame, which also undoes the reflection
        // the second one received in the previous draw.
        for (TravelMapNode *n : s.overlay) {
            CopyPose(n, s.flyer[0]);
            if (n) n->model = 83;
        }
        Typed(s.overlay[0], 0, 0, 0, 0);
        Typed(s.overlay[1], 0, 0, 1, 800);
    }

    // p counts points across all routes; the mirrored copy of every fourth one (0, 4, 8) is left
    // out. The colour set here stays in force for the destination copies below.
    for (int p = 0; 2 * p < s.route_count; ++p) {
        // The flat colour of the darkened drawings that follow.
        g_FxCommonFlatColor[0] = g_FxCommonNight ? 60 : 20;
        g_FxCommonFlatColor[1] = g_FxCommonNight ? 60 : 40;
        g_FxCommonFlatColor[2] = g_FxCommonNight ? 40 : 40;
        Lod(s.route[2 * p], 0, 0, 0);
        if (p % 4 != 0 && g_FxCommonDrawTintedCopies) Lod(s.route[2 * p + 1], 0, 1, 800);
    }

    for (int i = 0; i < TRAVEL_DESTINATIONS; ++i)
        Lod(s.destination[i], 0, 0, i == 8 ? 570 : 0);
    if (g_FxCommonDrawTintedCopies) {
        // Without a preview, destination 5 alone has its mirrored copy drawn. The loop skips 5
        // because the line after it draws that copy in both cases, and destination 0 gets none.
        if (g_FxCommonPlaying)
            for (int i = 1; i < TRAVEL_DESTINATIONS; ++i)
                if (i != 5) Lod(s.destination_mirror[i], 0, 1, 800);
        Lod(s.destination_mirror[5], 0, 1, 800);
    }
    FxCommon_DrawTransformNode(s.bare, Active());
}

// Samples first and advances afterwards, so the starting positions are shown too. The roll limits
// 512 and 384 are 45 and 33.75 degrees, at 4096 units a turn.
void FxCommon_StepPathNodes(void)
{
    TravelSceneNodes &s = g_FxCommonScene;
    FollowPath(s.tail[0], TRAVEL_PATH_TAIL_1, uint32_t(g_FxCommonTailPathPosition), 0);
    FollowPath(s.tail[1], TRAVEL_PATH_TAIL_2, uint32_t(g_FxCommonTailPathPosition), 0);
    FollowPath(s.flyer[0], TRAVEL_PATH_FLYER_A, uint32_t(g_FxCommonFlyerPathPosition), 512);
    FollowPath(s.flyer[1], TRAVEL_PATH_FLYER_B, uint32_t(g_FxCommonFlyerPathPosition), 384);
    // Turns the sampled heading back by a quarter turn. This precedes the copies below so that the
    // mirrored flyers face the same way.
    for (TravelMapNode *n : {s.tail[0], s.tail[1], s.flyer[0], s.flyer[1]})
        if (n) n->angles.vy = int16_t(n->angles.vy - 1024);
    CopyPose(s.flyer[2], s.flyer[0]);
    CopyPose(s.flyer[3], s.flyer[1]);
    g_FxCommonTailPathPosition += 4;
    g_FxCommonFlyerPathPosition += 16;
}

// Positive fades run up to 255 and negative ones down to -255, 8 a call; 0 stays 0 and shows
// nothing. The level drawn is the stepped one: 1 gives next 9 and level 9, -1 gives next -9 and
// level 246.
int16_t FxCommon_DrawEffectMarkers(int16_t fade)
{
    int next = 0, level = 0;
    if (fade >= 1) {
        next = fade < 255 ? fade + 8 : fade;
        if (next > 255) next = 255;
        level = next;
    } else if (fade <= -1) {
        next = fade > -255 ? fade - 8 : fade;
        if (next < -255) next = -255;
        level = 255 + next;
    }
    // At full level 255 these are 31 and 127.
    const int dim = level >> 3, bright = level >> 1;
    int available = 0;
    for (const TravelMapLocation &loc : g_FxCommonEffectSetup)
        available += loc.available ? 1 : 0;
    TravelMapFrame *frame = Active();
    // Label takes its packets unchecked, so 160 bytes per available location are required up
    // front. On failure the fade still advances.
    if (level != 0 && available > 0 && !TravelFrame_HasRoom(frame, uint32_t(available) * 160)) {
        frame->error = TRAVEL_ERROR_FULL;
        return int16_t(next);
    }
    // Linked before the level test, so the mode change is also issued in frames without labels.
    AddPrim(&frame->ot[10], &g_FxCommonDrawModes1[ActiveSlot()]);
    if (level == 0) return int16_t(next);
    for (int i = 0; i < TRAVEL_DESTINATIONS; ++i)
        if (g_FxCommonEffectSetup[i].available) Label(i, bright, dim);
    return int16_t(next);
}

// Level 255 takes the picture to black and 0 leaves it unchanged; higher bits are dropped.
void FxCommon_DrawFullScreenFade(int level)
{
    TravelMapFrame *frame = Active();
    if (!TravelFrame_HasRoom(frame, sizeof(PolyG4) + sizeof(DrawTPage))) {
        frame->error = TRAVEL_ERROR_FULL;
        return;
    }
    PolyG4 *q = reinterpret_cast<PolyG4 *>(Packet(sizeof(PolyG4)));
    SetPolyG4(q);
    SetSemiTrans(q, 1);
    const uint8_t l = uint8_t(level);
    q->r0 = q->g0 = q->b0 = q->r1 = q->g1 = q->b1 = l;
    q->r2 = q->g2 = q->b2 = q->r3 = q->g3 = q->b3 = l;
    q->x0 = 0, q->y0 = 0, q->x1 = 320, q->y1 = 0;
    q->x2 = 0, q->y2 = 240, q->x3 = 320, q->y3 = 240;
    AddPrim(&frame->ot[0], q);
    // Linked after the quad because AddPrim puts the newest primitive first in the entry.
    DrawTPage *mode = reinterpret_cast<DrawTPage *>(Packet(sizeof(DrawTPage)));
    SetDrawTPage(mode, 0, 0, 64); // subtractive, set before the quad is drawn
    AddPrim(&frame->ot[0], mode);
}

// Prepares a full-screen vertical gradient for each frame buffer, from (10, 24, 40) at the top to
// (5, 7, 15) at the bottom, with an additive draw mode (32).
void FxCommon_InitFadeQuads(void)
{
    for (int k = 0; k < 2; ++k) {
        PolyG4 *q = &g_FxCommonShadeQuads[k];
        SetPolyG4(q);
        q->r0 = q->r1 = 10, q->g0 = q->g1 = 24, q->b0 = q->b1 = 40;
        q->r2 = q->r3 = 5, q->g2 = q->g3 = 7, q->b2 = q->b3 = 15;
        q->x0 = 0, q->y0 = 0, q->x1 = 320, q->y1 = 0;
        q->x2 = 0, q->y2 = 240, q->x3 = 320, q->y3 = 240;
        SetDrawTPage(&g_FxCommonDrawModes1[k], 0, 0, 32);
    }
}
