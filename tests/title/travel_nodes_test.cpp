// The travel map's nodes: LOD bands, the drifting model-38 nodes, mirrored
// route copies, the labels' packet space, the flyer view and the node pool.
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_model.h"
#include "game/title/travel_map_nodes.h"
#include "game/title/travel_map_scene.h"
#include "travel_pack_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using travel_test::GouraudTriangle;
using travel_test::TriangleModel;

namespace
{
// The span borrows the vector's bytes, so the vector has to outlive every use of the span. A
// temporary passed here would leave it dangling.
TravelSpan Span(const std::vector<uint8_t> &b)
{
    return {b.data(), uint32_t(b.size())};
}

// A model table of 85 models: the listed ones hold `n` triangles facing
// either way (one of each pair faces the camera), the others are empty.
std::vector<uint8_t> ModelTable(const std::map<int, int> &models)
{
    // All 85 slots start as valid models with no records, so a node that uses an unlisted model
    // number still finds a model and adds no packets.
    std::vector<std::vector<uint8_t>> all(85, TriangleModel({}));
    for (const auto &[n, count] : models) {
        std::vector<std::vector<uint8_t>> tris;
        for (int k = 0; k < count; ++k) {
            // Both windings go in, and culling drops one of them. A count of `n` therefore yields
            // n packets of 40 bytes whichever winding the projection shows, so a test can read the
            // model from the bytes used.
            tris.push_back(GouraudTriangle(20, false));
            tris.push_back(GouraudTriangle(20, true));
        }
        all[size_t(n)] = TriangleModel(tris);
    }
    return travel_test::Table(all);
}

// A frame with a packet area, a view from the origin down +z with the scene
// `depth` units ahead, and frustum planes that pass every point.
struct Frame {
    // The global frame points straight into this storage and `ot`, so a Frame has to stay in scope
    // until the last draw and check that relies on it.
    std::vector<uint8_t> area;
    std::vector<PrimTag> ot = std::vector<PrimTag>(4096);

    explicit Frame(size_t bytes = 65536, int32_t depth = 2000) : area(bytes)
    {
        // Each entry links to the one below it, and entry 0 keeps its zero `next` as the end of
        // the chain. The loop starts at 1 because entry 0 has nothing below it.
        for (size_t i = 1; i < ot.size(); ++i)
            ot[i] = {reinterpret_cast<uintptr_t>(&ot[i - 1]), 0};
        TravelMapFrame &f = g_FxCommonFrames[0];
        // Clearing the whole frame also drops the `error` of an earlier case, which the label test
        // compares exactly.
        f = {};
        f.cursor = area.data();
        f.end = area.data() + area.size();
        f.ot = ot.data();
        g_FxCommonActiveBuffer = &f;
        InitGeom();
        SetGeomOffset(160, 120);
        SetGeomScreen(768);
        // 4096 is 1.0 in this fixed-point format, so the rotation is the identity. A point at the
        // origin gets `depth` as its view depth, which is how a case picks its distance.
        g_FxCommonViewMatrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, depth}};
        for (int i = 0; i < 4; ++i) {
            g_FxCommonFrustum.normal[i] = {0, 0, 0, 0};
            g_FxCommonFrustum.distance[i] = 0;
            g_FxCommonFrustum.side[i] = 1;
            g_FxCommonFrustum.length[i] = 1;
        }
    }
    // The cursor moves forward as packets are added, so its distance from the start is the number
    // of bytes drawn. It reads the shared slot 0, so the answer belongs to the Frame built last.
    size_t Used() const { return size_t(g_FxCommonFrames[0].cursor - area.data()); }
};

// Builds the scene with route path 1 of `route_points` points at the origin.
void BuildScene(const std::vector<uint8_t> &models, std::vector<uint8_t> *paths, int route_points)
{
    std::vector<travel_test::Point> route(size_t(route_points), {0, 0, 0});
    std::vector<std::pair<int, std::vector<travel_test::Point>>> set = {{1, route}};
    // The builder gives unlisted paths three points. Paths 2 to 9 are set empty here so that path
    // 1 alone decides the number of route pairs.
    for (int k = 2; k <= 9; ++k)
        set.push_back({k, {}});
    *paths = travel_test::PathTable(set);
    // The global keeps a borrowed span after this function returns, so the bytes live in the
    // caller's vector and not in a local.
    g_FxCommonPathTable = Span(*paths);
    FxCommon_FillLocations(0);
    // Resetting the pools first returns the nodes of an earlier build. Without it, repeated builds
    // would run out, and scene creation then leaves null nodes without reporting an error.
    FxCommon_InitNodePools();
    // A fatal assertion in a helper returns from the helper alone; the calling test carries on
    // after a failure here.
    ASSERT_EQ(FxCommon_CreateSceneNodes(Span(models), {nullptr, 0}, Span(*paths)), 0);
}
} // namespace

// BuildScene points the scene's path table at the test's own buffer: no
// later test may read it.
class TravelNodes : public testing::Test
{
  protected:
    void TearDown() override { g_FxCommonPathTable = {nullptr, 0}; }
};

TEST_F(TravelNodes, LodBandsByViewDepth)
{
    // Near model 1 triangle, mid model 2, far model 3 (40 bytes each).
    auto models = ModelTable({{10, 1}, {11, 2}, {12, 3}});
    struct Case {
        const char *name;
        int32_t depth;
        int32_t near_depth, far_depth;
        int kind;
        size_t bytes;
    };
    // The three models differ in size, so the byte count tells which was drawn: 40 near, 80 mid,
    // 120 far. Both limits belong to the farther band: depth 2000 with a near depth of 2000
    // already gives the mid model.
    const Case cases[] = {
        {"depth 384 draws nothing", 384, 2000, 3000, 0, 0},
        {"depth 385 draws the near model", 385, 2000, 3000, 0, 40},
        {"near depth draws the mid model", 2000, 2000, 3000, 0, 80},
        {"far depth draws the far model", 3000, 2000, 3000, 0, 120},
        {"mirrored below 385 and near", 384, 2000, 3000, 2, 0},
        {"mirrored mid band (darkened mid)", 700, 500, 1000, 2, 80},
        {"mirrored past far", 1000, 500, 1000, 2, 120},
        {"darkened near", 400, 500, 1000, 1, 40},
    };
    for (const Case &c : cases) {
        Frame f(65536, c.depth);
        // Each case takes a fresh node, so the pool is emptied to keep the cases independent of
        // one another.
        FxCommon_InitNodePools();
        // The far depth is passed before the near depth, the reverse of their order in Case.
        // Swapping them would still compile.
        TravelMapNode *node = FxCommon_CreateConfiguredNode(
            &g_FxCommonDefaultNode, 10, 11, 12, c.far_depth, c.near_depth, Span(models));
        ASSERT_NE(node, nullptr);
        FxCommon_DrawLodNode(node, &g_FxCommonFrames[0], 1, c.kind);
        EXPECT_EQ(f.Used(), c.bytes) << c.name;
    }
}

TEST_F(TravelNodes, ModelThirtyEightNodesDriftAndWrap)
{
    auto models = ModelTable({});
    std::vector<uint8_t> paths;
    BuildScene(models, &paths, 0);
    TravelMapNode *first = g_FxCommonScene.model38[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->local.t[0], -13000);
    struct Case {
        const char *name;
        int32_t before, after;
    };
    // The wrap is tested after adding 10: 28374 becomes 28384 and stays, while 28384 would become
    // 28394 and goes to -25384 instead.
    const Case cases[] = {{"grows by 10", -13000, -12990},
                          {"reaches 28384", 28374, 28384},
                          {"past 28384 wraps", 28384, -25384}};
    for (const Case &c : cases) {
        Frame f;
        first->local.t[0] = c.before;
        // Drawing is also what moves these nodes, one step a call, so a second call in the same
        // case would shift the result by another 10.
        FxCommon_DrawSceneNodes();
        EXPECT_EQ(first->local.t[0], c.after) << c.name;
    }
}

TEST_F(TravelNodes, RoutePairsEveryFourthDrawsNoMirror)
{
    // Route path 1: near model 51 (first node at depth 2000) and far model 53
    // (the mirrored copy, far depth 2000): one packet each.
    auto models = ModelTable({{51, 1}, {53, 1}});
    std::vector<uint8_t> paths;
    struct Case {
        const char *name;
        int pairs;
        uint16_t copies;
        size_t packets;
    };
    // Pairs count from 0 and those divisible by 4 get no copy. With 9 pairs, 0, 4 and 8 go
    // without, leaving 9 + 6 = 15 packets or 600 bytes; with 5 pairs, 0 and 4 do, leaving 5 + 3.
    const Case cases[] = {
        {"9 pairs with copies: 0, 4, 8 have none", 9, 1, 9 + 6},
        {"5 pairs with copies", 5, 1, 5 + 3},
        {"copies off", 9, 0, 9},
    };
    for (const Case &c : cases) {
        BuildScene(models, &paths, c.pairs);
        Frame f;
        // Frame does not reset these two switches, so each case sets both before it draws.
        g_FxCommonDrawTintedCopies = c.copies;
        g_FxCommonViewMode = 0;
        FxCommon_DrawSceneNodes();
        EXPECT_EQ(f.Used(), c.packets * 40) << c.name;
    }
    // The switch is global and TearDown does not touch it, so it is put back here for the tests
    // that follow.
    g_FxCommonDrawTintedCopies = 0;
}

TEST_F(TravelNodes, FlyerViewHidesFlyerB)
{
    auto models = ModelTable({{36, 1}, {82, 1}});
    std::vector<uint8_t> paths;
    BuildScene(models, &paths, 0);
    struct Case {
        const char *name;
        uint16_t view;
        size_t packets;
    };
    // The route is empty and just models 36 and 82 hold triangles, so the packets come from the
    // flyers alone. View 2 halves the count from 4 to 2, or 80 bytes.
    const Case cases[] = {{"map view: both flyers and copies", 0, 4},
                          {"flyer view: A and its copy", 2, 2},
                          {"tail view: both flyers and copies", 1, 4}};
    for (const Case &c : cases) {
        Frame f;
        g_FxCommonViewMode = c.view;
        FxCommon_DrawSceneNodes();
        EXPECT_EQ(f.Used(), c.packets * 40) << c.name;
    }
    g_FxCommonViewMode = 0;
}

TEST_F(TravelNodes, LabelsNeedSpaceOnlyForAvailableDestinations)
{
    struct Case {
        const char *name;
        uint32_t variable3; // availability bits 14 to 23
        int16_t fade;
        size_t area;
        int error;
        int16_t next;
        size_t used;
    };
    // One label takes 160 bytes. Two available labels do not fit in 160, and then none is written:
    // the error is -1 and the bytes used stay 0. The fade still steps by 8 after such an error (1
    // to 9, -200 to -208) and rests at 0, 255 and -255.
    const Case cases[] = {
        {"none available, no space", 0, 1, 0, 0, 9, 0},
        {"one available, no space", 1u << 23, 1, 0, -1, 9, 0},
        {"one available, 160 bytes", 1u << 23, 1, 160, 0, 9, 160},
        {"two available, 160 bytes", 3u << 22, 255, 160, -1, 255, 0},
        {"hidden draws nothing", 1u << 23, 0, 0, 0, 0, 0},
        {"fading out", 1u << 23, -200, 160, 0, -208, 160},
        {"faded out draws nothing", 1u << 23, -255, 0, 0, -255, 0},
    };
    for (const Case &c : cases) {
        Frame f(c.area);
        FxCommon_FillLocations(c.variable3);
        FxCommon_InitFadeQuads();
        EXPECT_EQ(FxCommon_DrawEffectMarkers(c.fade), c.next) << c.name;
        EXPECT_EQ(g_FxCommonFrames[0].error, c.error) << c.name;
        EXPECT_EQ(f.Used(), c.used) << c.name;
        // The draw-mode packet is linked whenever there was room for the labels.
        if (c.error == 0 && c.used == 0) {
            // The draw-mode packet lives in a global array and takes no bytes from the area, so it
            // can be linked even when the area is empty. With no labels in the way, entry 10
            // points directly at it.
            EXPECT_EQ(f.ot[10].next, reinterpret_cast<uintptr_t>(&g_FxCommonDrawModes1[0]))
                << c.name;
        }
    }
}

TEST_F(TravelNodes, ExhaustedPoolGivesNullAndTheSceneSkipsIt)
{
    auto models = ModelTable({{37, 1}});
    FxCommon_InitNodePools();
    for (int k = 0; k < TRAVEL_NODE_POOL; ++k)
        ASSERT_NE(FxCommon_CreateTypedNode(&g_FxCommonDefaultNode, 37, Span(models)), nullptr) << k;
    EXPECT_EQ(FxCommon_CreateTypedNode(&g_FxCommonDefaultNode, 37, Span(models)), nullptr);
    // The pool was filled with typed nodes alone, so a null here shows that bare nodes draw on the
    // same supply.
    EXPECT_EQ(FxCommon_CreateBareNode(&g_FxCommonDefaultNode, Span(models)), nullptr);
    // A scene built on a full pool has no nodes and draws nothing.
    std::vector<uint8_t> paths = travel_test::PathTable({});
    g_FxCommonPathTable = Span(paths);
    // A full pool is not an error for the scene: the result is 0 and the node pointers stay null,
    // so code that walks the scene has to accept null nodes.
    EXPECT_EQ(FxCommon_CreateSceneNodes(Span(models), {nullptr, 0}, Span(paths)), 0);
    EXPECT_EQ(g_FxCommonScene.model37, nullptr);
    Frame f;
    FxCommon_DrawSceneNodes();
    FxCommon_StepPathNodes();
    EXPECT_EQ(f.Used(), 0u);
    // A parent deeper than 1 is refused.
    FxCommon_InitNodePools();
    // The pool was reset just before, so the null at the end of this chain comes from the depth
    // limit and not from a lack of nodes.
    TravelMapNode *child = FxCommon_CreateTypedNode(&g_FxCommonDefaultNode, 37, Span(models));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->depth_level, 1);
    TravelMapNode *grandchild = FxCommon_CreateTypedNode(child, 37, Span(models));
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(FxCommon_CreateTypedNode(grandchild, 37, Span(models)), nullptr);
}

TEST_F(TravelNodes, RoutePathsTooLongFailTheScene)
{
    auto models = ModelTable({});
    struct Case {
        const char *name;
        int points;
        int expected;
    };
    // Each point of path 1 makes one pair, so 66 points are the largest route that fits and the
    // 67th turns the result into -3.
    const Case cases[] = {{"66 pairs fit", 66, 0}, {"67 pairs do not", 67, -3}};
    for (const Case &c : cases) {
        std::vector<travel_test::Point> route(size_t(c.points), {0, 0, 0});
        auto paths = travel_test::PathTable(
            {{1, route}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {}}});
        g_FxCommonPathTable = Span(paths);
        FxCommon_FillLocations(0);
        FxCommon_InitNodePools();
        EXPECT_EQ(FxCommon_CreateSceneNodes(Span(models), {nullptr, 0}, Span(paths)), c.expected)
            << c.name;
    }
}
