// Line models: edges of facing triangles, skipped faces, the arena limit and
// the depth range that is linked.
#include "game/render/field_frame.h"
#include "game/render/view_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// A line model of three points and the given faces; attributes opaque.
std::vector<uint8_t> Model(const std::vector<std::array<int, 3>> &points,
                           const std::vector<std::array<int, 3>> &faces)
{
    // A 28-byte header, then 8 bytes a point, 4 bytes a face and one zero attribute word. With
    // three points and one face, the faces start at 52, the attribute at 56, and the model is 60
    // bytes long.
    const size_t faces_at = 28 + 8 * points.size(), attr_at = faces_at + 4 * faces.size();
    std::vector<uint8_t> m(attr_at + 4);
    m[1] = uint8_t(points.size());
    // Stored in 4-byte units, so 56 becomes 14. Being one byte, it limits these models to an
    // attribute offset of 1020.
    m[6] = uint8_t(attr_at / 4);
    m[10] = uint8_t(faces.size());
    for (size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // Coordinates are 16-bit and little-endian: 16774 is stored as 86 41.
            m[28 + 8 * i + 2 * k] = uint8_t(points[i][k]);
            m[28 + 8 * i + 2 * k + 1] = uint8_t(points[i][k] >> 8);
        }
    for (size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            m[faces_at + 4 * f + k] = uint8_t(faces[f][k]);
    return m;
}

struct Camera {
    Matrix m{};
    // Equal to the depth of the two nearer points, so those project onto their own x and y.
    int32_t projection = 16000;
    Camera()
    {
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
        Render_InitViewState(&m, &projection);
        SetGeomScreen(projection);
        Render_ResetGteScreenOffset();
    }
};

// An edge's index is its depth sum over 8: 32000 gives 4000, while 32774 gives 4096, one past the
// table. Lines out of range still take their 32 bytes, so three edges use 96 although one is
// linked. In 40 bytes only the first edge fits, and that one is out of range.
TEST(LineModel, EdgesArenaAndDepthRange)
{
    Camera camera;
    // Depths 16000, 16774 and 16000: edge sums 32774 (a-b), 32000 (a-c), 32774 (b-c).
    const std::vector<std::array<int, 3>> points = {
        {-100, -50, 16000}, {100, -50, 16774}, {0, 50, 16000}};
    const int32_t position[3] = {0, 0, 0};
    const int32_t unit = 0x40000000; // 4096 after the shift and the quarter
    struct Case {
        const char *name;
        std::vector<std::array<int, 3>> faces;
        uint64_t arena;
        uint64_t used;
        size_t linked_at_4000;
    } cases[] = {
        {"three edges, one in range", {{0, 1, 2}}, 4096, 96, 1},
        {"a point index past the points", {{0, 1, 3}}, 4096, 0, 0},
        {"40 bytes hold one line", {{0, 1, 2}}, 40, 32, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> model = Model(points, c.faces);
        std::vector<PrimTag> table(4096);
        // The 64 extra bytes hold 0xEE as a guard, so a write past the stated arena size is
        // noticed.
        std::vector<uint8_t> arena(c.arena + 64, 0xEE);
        EXPECT_EQ(Render_DrawWireframeModel(model.data(), position, unit, 0, table.data(),
                                            arena.data(), c.arena),
                  c.used)
            << c.name;
        size_t linked = 0, at_4000 = 0;
        // The table starts with all links 0, so every packet met on a chain was put there by the
        // draw.
        for (int i = 0; i < 4096; ++i)
            for (uint64_t p = table[i].next; p; p = reinterpret_cast<PrimTag *>(p)->next) {
                ++linked;
                if (i == 4000) ++at_4000;
            }
        EXPECT_EQ(linked, c.linked_at_4000) << c.name << ": nothing else is linked";
        EXPECT_EQ(at_4000, c.linked_at_4000) << c.name;
        EXPECT_EQ(arena[c.arena], 0xEE) << c.name << ": nothing past the arena";
        // Looks at the first line built, which starts the arena whether or not it was linked. Its
        // colour bytes follow 16 bytes of tag, with the command in byte 19.
        if (c.used >= 32) {
            EXPECT_EQ(arena[19], 0x50) << c.name << ": an opaque line";
            EXPECT_EQ(arena[17], 128) << c.name << ": green front edge";
        }
    }
}

TEST(LineModel, NullsAndNoCameraDrawNothing)
{
    Camera camera;
    std::vector<uint8_t> model = Model({{0, 0, 100}}, {});
    std::vector<PrimTag> table(4096);
    uint8_t arena[64];
    const int32_t position[3] = {0, 0, 0};
    EXPECT_EQ(Render_DrawWireframeModel(nullptr, position, 1, 0, table.data(), arena, 64), 0u);
    EXPECT_EQ(Render_DrawWireframeModel(model.data(), position, 1, 0, nullptr, arena, 64), 0u);
    // With no matrix and no projection there is no camera, and the draw must report 0 bytes used.
    Render_InitViewState(nullptr, nullptr);
    EXPECT_EQ(Render_DrawWireframeModel(model.data(), position, 1, 0, table.data(), arena, 64), 0u);
}

} // namespace
