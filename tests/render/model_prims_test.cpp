// Primitive buffers: copies per kind, culling and depth linking, colour
// copies, texture placement and the checks that keep a bad model undrawn.
#include "game/render/render_object.h"
#include "game/render/vertex_scratch.h"
#include "game/runtime/game_state.h"

#include "lumo/libgpu.h"

#include "support/model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using vqtest::FixtureGroup;
using vqtest::FixturePrim;

// A single group that claims count vertices. The count may exceed the vertices really supplied,
// which the last bad model makes use of.
std::vector<FixtureGroup> OneGroup(uint16_t count)
{
    std::vector<FixtureGroup> g(1);
    g[0].count = count;
    return g;
}

const std::vector<vqtest::FixtureVertex> kFour = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};

// Builds a model and binds it to a block of packet copies, which the tests then read by byte
// offset. At most 4 vertices can be asked for, since they are taken from kFour.
struct Bound {
    std::vector<uint8_t> model, block;
    RenderObject ro{};
    Bound(const std::vector<FixturePrim> &prims, uint16_t vertices = 4)
    {
        std::vector<vqtest::FixtureVertex> v(kFour.begin(), kFour.begin() + vertices);
        model = vqtest::BuildModel(OneGroup(vertices), v, {0}, nullptr, prims);
        // The fill makes untouched bytes recognisable: a byte still 0xA5 after setup was never
        // written.
        block.assign(2048, 0xA5);
        g_ActiveDrawSlot = 0;
        Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 1);
    }
    // Every copy starts with 16 bytes, an 8-byte link and an 8-byte length, and the 4-byte GPU
    // words follow. Word 3 of the copy at 0 is therefore at byte 28.
    uint32_t Word(size_t copy_at, int word) const
    {
        uint32_t w;
        std::memcpy(&w, block.data() + copy_at + 16 + 4 * size_t(word), 4);
        return w;
    }
    uint64_t Next(size_t copy_at) const
    {
        uint64_t n;
        std::memcpy(&n, block.data() + copy_at, 8);
        return n;
    }
};

// A Gouraud triangle has six words, so a copy takes 16 + 6 x 4 = 40 bytes. The two slot copies of
// a primitive lie next to each other: 0 and 40 for the first, 80 and 120 for the second. The
// attachments begin right behind them at 160.
TEST(ModelPrims, GouraudTriangleCopies)
{
    Bound b({{3, 0, {0, 1, 2, 0}, {}}, {3, 26, {0, 1, 2, 0}, {}}});
    struct Case {
        const char *name;
        size_t at;
        uint8_t command;
    } cases[] = {
        {"opaque, slot 0", 0, 0x30},
        {"opaque, slot 1", 40, 0x30},
        {"type 26, slot 0", 80, 0x32},
        {"type 26, slot 1", 120, 0x32},
    };
    for (const Case &c : cases) {
        uint64_t length;
        std::memcpy(&length, b.block.data() + c.at + 8, 8);
        EXPECT_EQ(length, 6u) << c.name;
        EXPECT_EQ(b.Word(c.at, 0) >> 24, c.command) << c.name;
    }
    EXPECT_EQ(b.ro.attachments, b.block.data() + 160);
}

struct Table {
    std::vector<PrimTag> entries = std::vector<PrimTag>(4096);
    Table()
    {
        // Each entry links to the one below it, as a cleared table does.
        for (size_t i = 1; i < entries.size(); ++i)
            entries[i].next = reinterpret_cast<uintptr_t>(&entries[i - 1]);
        // The global keeps a pointer into this object, so the Table has to stay alive through the
        // draw.
        g_GameState.work_areas.ordering_tables[0] = entries.data();
    }
};

// Writes a projected position and depth straight into the scratch arrays, so the draw runs without
// a transform before it. Vertices start at word 3. The uint16_t casts stop a negative x from
// spilling into the y half.
void Place(int v, int16_t x, int16_t y, uint32_t depth)
{
    g_RenderClutLookupTable[v + 3] = uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16;
    g_RenderVertexWorkWords[v + 3] = depth;
}

TEST(ModelPrims, CullingLinkingAndColours)
{
    // Facing (0, 1, 2) and turned away (0, 2, 1); both Gouraud triangles at depth 400.
    Bound b({{3, 0, {0, 1, 2, 0}, {}}, {3, 0, {0, 2, 1, 0}, {}}}, 3);
    Table table;
    Place(0, 0, 0, 400);
    Place(1, 10, 0, 400);
    Place(2, 0, 10, 400);
    Render_DrawTexturedQuads(&b.ro, nullptr);
    // ((400 x 3) / 3) >> 2 = 100.
    EXPECT_EQ(table.entries[100].next, uint64_t(reinterpret_cast<uintptr_t>(b.block.data())));
    // The copy takes over the link its table entry had before, which keeps the rest of the chain
    // reachable.
    EXPECT_EQ(b.Next(0), uint64_t(reinterpret_cast<uintptr_t>(&table.entries[99])));
    EXPECT_EQ(b.Word(0, 3), 10u) << "xy1 written";
    EXPECT_EQ(b.Next(80), 0u) << "turned away: culled";

    // Three colours that differ in the last digit, so each vertex can be told apart. They go to
    // words 0 to 2, in front of the depths that Place writes.
    for (int v = 0; v < 3; ++v)
        g_RenderVertexWorkWords[v] = 0x00112233u + uint32_t(v);
    Render_UpdateClutTable(&b.ro, 0, 0);
    // Only the low 24 bits are replaced. Losing the 0x30 in the top byte would change what the GPU
    // draws.
    EXPECT_EQ(b.Word(0, 0), 0x30112233u) << "linked copy coloured, command kept";
    EXPECT_EQ(b.Word(0, 2), 0x00112234u);
    EXPECT_EQ(b.Word(80, 0), 0x30000000u) << "culled copy skipped";
    Render_UpdateClutTable(&b.ro, 1, 0);
    EXPECT_EQ(b.Word(80, 0), 0x30112233u) << "all = 1 reaches the culled copy";
    EXPECT_EQ(b.Word(120, 0), 0x30000000u) << "the other slot untouched";
}

TEST(ModelPrims, DepthPastTheTableIsNotLinked)
{
    Bound b({{2, 0, {0, 1, 2, 3}, {}}});
    Table table;
    // Four depths summing to 65536: (sum) >> 4 = 4096.
    Place(0, 0, 0, 16384);
    Place(1, 10, 0, 16384);
    Place(2, 0, 10, 16384);
    Place(3, 10, 10, 16384);
    // The quad faces the viewer, so depth is the only reason to leave it out. The marker would be
    // overwritten if the copy were linked, and index 4096 is the first one past the table.
    const uint64_t marker = 0x1234;
    std::memcpy(b.block.data(), &marker, 8);
    Render_DrawTexturedQuads(&b.ro, nullptr);
    EXPECT_EQ(b.Next(0), marker);
    EXPECT_EQ(b.Word(0, 3), 0u) << "no xy written";
}

// A textured quad's UV data: v0 given, page 8, CLUT at row 450, v1 5.
std::vector<uint8_t> QuadUv(uint8_t v0)
{
    // Bytes 2 and 3 are the CLUT word 0x7080 = 450 << 6, and byte 6 is the page.
    return {0, v0, 0x80, 0x70, 0, 5, 8, 0, 0, 6, 0, 0, 0, 7, 0, 0};
}

TEST(ModelPrims, TexturePlacement)
{
    Bound b({{0, 0, {0, 1, 2, 3}, QuadUv(130)}, {0, 0, {0, 1, 2, 3}, QuadUv(2)}});
    // Copies of 64 bytes: quad 0 at 0 and 64, quad 1 at 128 and 192.
    Render_InitPrimBlock(&b.ro, 960, 256, 0, 448);
    for (size_t at : {0, 64, 128, 192}) {
        EXPECT_EQ(b.Word(at, 5) >> 16, 31u) << at << ": page 8 + 23";
        EXPECT_EQ(b.Word(at, 2) >> 16, 0x7000u) << at << ": CLUT - 128";
    }
    // A repeated call must not add the offsets again, which would turn page 31 into 54.
    Render_InitPrimBlock(&b.ro, 960, 256, 0, 448);
    EXPECT_EQ(b.Word(0, 5) >> 16, 31u) << "placed once only";
    EXPECT_EQ(b.Word(0, 2) >> 16, 0x7000u);

    Bound c({{0, 0, {0, 1, 2, 3}, QuadUv(130)}, {0, 0, {0, 1, 2, 3}, QuadUv(2)}});
    // The page column and CLUT stay the same and v moves by 128. For the first quad 130 + 128 =
    // 258 wraps to 2 and the page goes up to 9; for the second 2 + 128 = 130 stays on page 8. The
    // page follows v0, as v1 is 133 in both.
    Render_InitPrimBlock(&c.ro, 512, 128, 0, 450);
    struct Case {
        const char *name;
        size_t at;
        uint32_t v0, page, v1;
    } cases[] = {
        {"v0 130 -> 2, next page", 0, 2, 9, 133},
        {"v0 130 -> 2, slot 1", 64, 2, 9, 133},
        {"v0 2 -> 130", 128, 130, 8, 133},
    };
    for (const Case &k : cases) {
        EXPECT_EQ((c.Word(k.at, 2) >> 8) & 0xFF, k.v0) << k.name;
        EXPECT_EQ(c.Word(k.at, 5) >> 16, k.page) << k.name;
        EXPECT_EQ((c.Word(k.at, 5) >> 8) & 0xFF, k.v1) << k.name;
    }
}

TEST(ModelPrims, BadModelsAreNeverDrawn)
{
    struct Case {
        const char *name;
        std::vector<FixturePrim> prims;
        uint16_t vertices;
    } cases[] = {
        {"descriptor names vertex 3 of 3", {{3, 0, {0, 1, 3, 0}, {}}}, 3},
        {"quad's fourth vertex past the count", {{2, 0, {0, 1, 2, 3}, {}}}, 3},
    };
    for (const Case &c : cases) {
        Bound b(c.prims, c.vertices);
        Table table;
        // Setup rejects the whole model and leaves this flag at 0, so the draw that follows has
        // nothing to link.
        EXPECT_EQ(b.ro.has_primitives, 0) << c.name;
        Render_DrawTexturedQuads(&b.ro, nullptr);
        EXPECT_EQ(b.block[0], 0xA5) << c.name << ": no copy built";
        // Checks by address that no table entry points into the block, whichever index a stray
        // link might have used.
        const uintptr_t lo = reinterpret_cast<uintptr_t>(b.block.data());
        for (const PrimTag &e : table.entries)
            ASSERT_FALSE(e.next >= lo && e.next < lo + b.block.size()) << c.name;
    }
    // A group reaching past the vertices.
    std::vector<uint8_t> model = vqtest::BuildModel(OneGroup(5), kFour, {0});
    std::vector<uint8_t> block(512);
    RenderObject ro{};
    // The group claims five vertices and the model has four, so setup must refuse it even though
    // it has no primitives.
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 1);
    EXPECT_EQ(ro.has_primitives, 0);
}

// The step is 128 divided by the length and rounded down: 128 / 3 = 42 and 128 / 50 = 2. A length
// of 0 is taken as 1, which avoids dividing by zero.
TEST(ModelPrims, RatesAndAttachmentLookups)
{
    Bound b({});
    struct Case {
        int n;
        uint8_t length, step;
    } cases[] = {{0, 1, 128}, {3, 3, 42}, {50, 50, 2}};
    for (const Case &c : cases) {
        Anim_SetInterpRate(&b.ro, c.n);
        EXPECT_EQ(b.ro.fade_length, c.length) << c.n;
        EXPECT_EQ(b.ro.fade_step[0], c.step) << c.n;
        EXPECT_EQ(b.ro.fade_step_b, c.step) << c.n;
    }
    // The nines show that a failed lookup leaves the output as it was.
    int32_t out[3] = {9, 9, 9};
    EXPECT_EQ(Render_FindAnimEntry(&b.ro, 0, out), 0) << "header byte 3 is 0";
    EXPECT_EQ(out[0], 9);
}

} // namespace
