// The travel map's model drawing: depth rules per group and mode, the poly
// resource's texture sets and splits, facing, and the packet-space checks.
#include "game/title/travel_map_model.h"
#include "lumo/src/lumo/libgte.h"
#include "travel_pack_builder.h"

#include <gtest/gtest.h>

#include <vector>

using travel_test::Put16;
using travel_test::Put32;

namespace
{
constexpr int kSide = 400; // half side of the test polygons, in model units

// Points of a square facing the camera (P0, P1, P2 clockwise on screen); a
// back face swaps P1 and P2.
std::vector<uint8_t> Points(int count, bool back)
{
    const int pts[4][2] = {{-kSide, -kSide}, {kSide, -kSide}, {-kSide, kSide}, {kSide, kSide}};
    const int order[4] = {0, back ? 2 : 1, back ? 1 : 2, 3};
    std::vector<uint8_t> out;
    for (int v = 0; v < count; ++v) {
        Put16(out, pts[order[v]][0]);
        Put16(out, pts[order[v]][1]);
        Put16(out, 0);
        Put16(out, 0);
    }
    return out;
}

// One texture set: u marks the set (uv0 u = `u`), CLUT 0x1234, page 0x0056.
void UvSet(std::vector<uint8_t> &out, int u, bool quad)
{
    Put32(out, uint32_t(u) | 0x1234u << 16);
    Put32(out, uint32_t(u + 30) | 0x0056u << 16);
    Put16(out, u | 30 << 8);
    Put16(out, quad ? (u + 30) | 30 << 8 : 0);
}

// A record of `group` (model layout, or the poly resource's with `poly`).
std::vector<uint8_t> Record(int group, bool poly, bool back = false)
{
    std::vector<uint8_t> out;
    const int vertices = (group % 2) ? 4 : 3;
    const int colours = (group == 2 || group == 6) ? 3 : (group == 3 || group == 7) ? 4 : 1;
    for (int c = 0; c < colours; ++c)
        Put32(out, 0x20804080u + uint32_t(c));
    if (group >= 4) {
        const int sets = (poly && group <= 5) ? 3 : 1;
        for (int s = 0; s < sets; ++s)
            UvSet(out, 64 * s, vertices == 4);
        if (poly && group >= 6) out.resize(out.size() + (group == 6 ? 12 : 16), 0);
    }
    auto pts = Points(vertices, back);
    out.insert(out.end(), pts.begin(), pts.end());
    return out;
}

// A model (or poly resource) holding the given records of each group.
std::vector<uint8_t> Model(const std::vector<std::pair<int, std::vector<uint8_t>>> &records)
{
    std::vector<uint8_t> body[8];
    int counts[8] = {};
    for (const auto &[group, rec] : records) {
        body[group].insert(body[group].end(), rec.begin(), rec.end());
        ++counts[group];
    }
    std::vector<uint8_t> out;
    for (int c : counts)
        Put16(out, c);
    uint32_t at = 52;
    for (int g = 0; g < 8; ++g) {
        Put32(out, at);
        at += uint32_t(body[g].size());
    }
    Put32(out, 77); // cull radius
    for (const auto &b : body)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct Scene {
    std::vector<uint8_t> area;
    std::vector<PrimTag> ot = std::vector<PrimTag>(4096);
    TravelMapFrame frame{};

    explicit Scene(size_t bytes = 4096) : area(bytes)
    {
        for (size_t i = 1; i < ot.size(); ++i)
            ot[i] = {reinterpret_cast<uintptr_t>(&ot[i - 1]), 0};
        frame.cursor = area.data();
        frame.end = area.data() + area.size();
        frame.ot = ot.data();
    }
    size_t Used() const { return size_t(frame.cursor - area.data()); }
    // Entries that hold packets.
    std::vector<int> Entries() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < ot.size(); ++i) {
            uintptr_t plain = i ? reinterpret_cast<uintptr_t>(&ot[i - 1]) : 0;
            if (ot[i].next != plain) out.push_back(int(i));
        }
        return out;
    }
};

// Places the polygons at view depth z (identity rotation, H 768).
void CameraAt(int32_t z)
{
    InitGeom();
    SetGeomOffset(160, 120);
    SetGeomScreen(768);
    Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, z}};
    SetRotMatrix(&m);
    SetTransMatrix(&m);
}

// View depths that give an ordering depth `otz`: AVSZ3 = 341 * 3 * z >> 12,
// AVSZ4 = 256 * 4 * z >> 12 (all vertices at the same depth).
int32_t DepthForOtz3(int32_t otz)
{
    int32_t z = otz * 4;
    while ((1023 * z) >> 12 < otz)
        ++z;
    return z;
}
int32_t DepthForOtz4(int32_t otz)
{
    return otz * 4;
}

TravelSpan Span(const std::vector<uint8_t> &b)
{
    return {b.data(), uint32_t(b.size())};
}
} // namespace

TEST(TravelModel, DepthRulesOfTheDepthSortedAndDarkenedModes)
{
    struct Case {
        const char *name;
        int group;
        bool tinted;
        int32_t z; // view depth
        int32_t bias;
        int error;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {"flat triangle at otz 4096 skipped", 0, false, DepthForOtz3(4096), 0, 0, {}},
        {"flat triangle at otz 4095", 0, false, DepthForOtz3(4095), 0, 0, {1023}},
        {"Gouraud triangle at otz 4096", 2, false, DepthForOtz3(4096), 0, 0, {1024}},
        {"Gouraud triangle at otz 3 skipped", 2, false, DepthForOtz3(3), 0, 0, {}},
        {"textured at 16384", 4, false, DepthForOtz3(4096), 12288, -2, {}},
        {"textured at 16383", 4, false, DepthForOtz3(4095), 12288, 0, {4095}},
        {"darkened textured at 16384", 4, true, DepthForOtz3(4096), 12288, -2, {}},
        {"darkened flat triangle at otz 4096", 0, true, DepthForOtz3(4096), 0, 0, {1024}},
        {"darkened Gouraud quad past 4095 skipped", 3, true, DepthForOtz4(4096), 0, 0, {}},
        {"Gouraud quad at otz 4096", 3, false, DepthForOtz3(4096), 0, 0, {1024}},
    };
    for (const Case &c : cases) {
        auto model = Model({{c.group, Record(c.group, false)}});
        auto table = travel_test::Table({model});
        CameraAt(c.z);
        g_FxCommonDepthBias = c.bias;
        Scene s;
        if (c.tinted)
            FxCommon_DrawModelTinted(&s.frame, Span(table), 0);
        else
            FxCommon_DrawModel(&s.frame, Span(table), 0);
        EXPECT_EQ(s.frame.error, c.error) << c.name;
        EXPECT_EQ(s.Entries(), c.entries) << c.name;
    }
    g_FxCommonDepthBias = 0;
}

TEST(TravelModel, BackFacesAreNeverDrawn)
{
    std::vector<std::pair<int, std::vector<uint8_t>>> back;
    for (int g = 0; g < 8; ++g)
        back.push_back({g, Record(g, false, true)});
    auto table = travel_test::Table({Model(back)});
    auto poly = Model({{0, Record(0, true, true)},
                       {4, Record(4, true, true)},
                       {5, Record(5, true, true)},
                       {7, Record(7, true, true)}});
    CameraAt(2000);
    g_FxCommonDepthBias = 100;
    for (int mode = 0; mode < 4; ++mode) {
        Scene s;
        if (mode == 0) FxCommon_DrawModel(&s.frame, Span(table), 0);
        if (mode == 1) FxCommon_DrawModelTinted(&s.frame, Span(table), 0);
        if (mode == 2) FxCommon_DrawModelFlat(&s.frame, Span(table), 0);
        if (mode == 3) FxCommon_DrawPolyResource(&s.frame, Span(poly));
        EXPECT_EQ(s.Used(), 0u) << "mode " << mode;
        EXPECT_EQ(s.frame.error, 0) << "mode " << mode;
    }
    g_FxCommonDepthBias = 0;
}

TEST(TravelModel, FixedDepthPutsEveryFacingPolygonAtTheBias)
{
    std::vector<std::pair<int, std::vector<uint8_t>>> all;
    for (int g = 0; g < 8; ++g)
        all.push_back({g, Record(g, false)});
    auto table = travel_test::Table({Model(all)});
    CameraAt(DepthForOtz3(9000));
    g_FxCommonDepthBias = 4001;
    Scene s;
    FxCommon_DrawModelFlat(&s.frame, Span(table), 0);
    EXPECT_EQ(s.frame.error, 0);
    EXPECT_EQ(s.Entries(), std::vector<int>{4001});
    // 32 + 40 + 40 + 48 + 48 + 56 + 56 + 64 bytes of packets.
    EXPECT_EQ(s.Used(), 384u);
    g_FxCommonDepthBias = 4096;
    Scene over;
    FxCommon_DrawModelFlat(&over.frame, Span(table), 0);
    EXPECT_EQ(over.frame.error, -2);
    g_FxCommonDepthBias = 0;
}

TEST(TravelModel, PolyResourceTextureSetsAndSplits)
{
    struct Case {
        const char *name;
        int group;
        int32_t otz;  // AVSZ3 of P0 to P2
        size_t bytes; // packet bytes placed
        int entry;
        int set_u; // u of the first packet's first corner
    };
    const Case cases[] = {
        {"triangle index 499 split", 4, 1499, 192, 499, 0},
        {"triangle index 500 near", 4, 1500, 48, 500, 0},
        {"triangle index 509 near", 4, 1539, 48, 509, 0},
        {"triangle index 510 middle", 4, 1540, 48, 510, 64},
        {"triangle index 700 middle", 4, 2303, 48, 700, 64},
        {"triangle index 701 far", 4, 2304, 48, 701, 128},
        {"quad d 2003 split", 5, 1503, 224, 500, 0},
        {"quad d 2004 near", 5, 1504, 56, 501, 0},
        {"quad d 2040 middle", 5, 1540, 56, 510, 64},
        {"quad d 2804 far", 5, 2304, 56, 701, 128},
        {"triangle otz 3 skipped", 4, 3, 0, -1, 0},
    };
    for (const Case &c : cases) {
        auto poly = Model({{c.group, Record(c.group, true)}});
        CameraAt(DepthForOtz3(c.otz));
        g_FxCommonDepthBase = 500;
        Scene s;
        FxCommon_DrawPolyResource(&s.frame, Span(poly));
        EXPECT_EQ(s.frame.error, 0) << c.name;
        EXPECT_EQ(s.Used(), c.bytes) << c.name;
        if (c.entry < 0) {
            EXPECT_TRUE(s.Entries().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(s.Entries(), std::vector<int>{c.entry}) << c.name;
        // The first packet placed: its first texture word (u, v, CLUT).
        EXPECT_EQ(s.area[24], c.set_u) << c.name;
        EXPECT_EQ(s.area[26] | s.area[27] << 8, 0x1234) << c.name;
    }
}

TEST(TravelModel, SplitTrianglesUseMidpointTextureCoordinates)
{
    auto poly = Model({{4, Record(4, true)}});
    CameraAt(DepthForOtz3(1000));
    g_FxCommonDepthBase = 500;
    Scene s;
    FxCommon_DrawPolyResource(&s.frame, Span(poly));
    ASSERT_EQ(s.Used(), 192u);
    // Near set corners: uv0 (0, 0), uv1 (30, 0), uv2 (0, 30). Pieces (P0, m01,
    // m02), (m01, P1, m12), (m01, m12, m02), (m12, P2, m02): u and v at bytes
    // 24, 32 and 40 of each 48-byte packet. Packets are taken in order.
    const int expected[4][3][2] = {{{0, 0}, {15, 0}, {0, 15}},
                                   {{15, 0}, {30, 0}, {15, 15}},
                                   {{15, 0}, {15, 15}, {0, 15}},
                                   {{15, 15}, {0, 30}, {0, 15}}};
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(s.area[48 * p + 24 + 8 * v], expected[p][v][0]) << p << "," << v;
            EXPECT_EQ(s.area[48 * p + 25 + 8 * v], expected[p][v][1]) << p << "," << v;
        }
    // Every piece carries the near set's CLUT and texture page.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(s.area[48 * p + 26] | s.area[48 * p + 27] << 8, 0x1234);
        EXPECT_EQ(s.area[48 * p + 34] | s.area[48 * p + 35] << 8, 0x0056);
    }
}

TEST(TravelModel, PacketSpaceIsCheckedBeforeEachPolygon)
{
    auto model = Model({{0, Record(0, false)}, {0, Record(0, false)}, {2, Record(2, false)}});
    auto table = travel_test::Table({model, Model({})});
    CameraAt(2000);
    struct Case {
        const char *name;
        size_t area;
        int model;
        size_t used;
        int error;
    };
    const Case cases[] = {
        {"room for all", 104, 0, 104, 0},
        {"room for two", 103, 0, 64, -1},
        {"no room", 31, 0, 0, -1},
        {"empty model needs none", 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        Scene s(c.area);
        FxCommon_DrawModel(&s.frame, Span(table), c.model);
        EXPECT_EQ(s.Used(), c.used) << c.name;
        EXPECT_EQ(s.frame.error, c.error) << c.name;
    }
    EXPECT_EQ(FxCommon_GetOffsetTableValue(Span(table), 0), 77u);
}

TEST(TravelModel, DarkenedColours)
{
    auto table = travel_test::Table({Model({{2, Record(2, false)}, {6, Record(6, false)}})});
    CameraAt(2000);
    g_FxCommonFlatColor[0] = 20, g_FxCommonFlatColor[1] = 40, g_FxCommonFlatColor[2] = 60;
    Scene s;
    FxCommon_DrawModelTinted(&s.frame, Span(table), 0);
    ASSERT_EQ(s.Used(), 96u);
    // Gouraud triangle: colour 0x20804080 becomes (0x20, 0x10, 0x20), command kept.
    EXPECT_EQ(s.area[16], 0x20);
    EXPECT_EQ(s.area[17], 0x10);
    EXPECT_EQ(s.area[18], 0x20);
    EXPECT_EQ(s.area[19], 0x20);
    // Gouraud textured triangle: colour 0 takes the flat colour with its
    // command byte; colours 1 and 2 are the flat colour with a zero byte.
    EXPECT_EQ(s.area[40 + 16], 20);
    EXPECT_EQ(s.area[40 + 18], 60);
    EXPECT_EQ(s.area[40 + 19], 0x20);
    EXPECT_EQ(s.area[40 + 28], 20);
    EXPECT_EQ(s.area[40 + 31], 0);
}
