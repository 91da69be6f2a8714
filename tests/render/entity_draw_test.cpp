// Entity drawing: when colours are redone, the fade state machines, the
// clip plane, the GTE lighting and the floating-point path against a
// separate double computation.
#include "game/render/bone_transform.h"
#include "game/render/entity_draw.h"
#include "game/render/render_object.h"
#include "game/render/vertex_scratch.h"
#include "game/render/view_state.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"

#include "lumo/libgpu.h"
#include "platform/lumo_video.h"

#include "support/model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using vqtest::FixtureGroup;
using vqtest::FixturePrim;
using vqtest::FixtureVertex;

// Painted over primitive colours to see whether a frame rewrites them. Its channels differ, so it
// cannot be mistaken for the grey results of the lighting in these tests.
constexpr uint32_t kSentinel = 0x123456;
// Copies in the primitive buffer: a textured quad (64 bytes a copy), then a
// Gouraud quad (48 bytes a copy); their first colour words.
constexpr size_t kTexturedCopy[2] = {0, 64}, kGouraudCopy[2] = {128, 176};

// A square of four vertices facing the camera, drawn as a textured and a
// Gouraud quad; vertices 0 and 1 use normal 0, 2 and 3 normal 239.
struct Actor {
    // The render object is set up on the data of these vectors, so they must not be resized
    // afterwards, and a copied Actor would still refer to the original's storage.
    std::vector<uint8_t> model, block;
    // One ordering table per draw slot.
    std::vector<PrimTag> table[2];
    RenderObject ro{};
    Matrix camera{};

    explicit Actor(std::vector<FixtureVertex> vertices = {{-50, -50, 0, 0},
                                                          {50, -50, 0, 0},
                                                          {-50, 50, 0, 239},
                                                          {50, 50, 0, 239}},
                   std::vector<FixtureGroup> groups = {})
    {
        // By default a single group spans all the vertices; its radius of 100 encloses the square,
        // whose corners lie about 71 from the centre.
        if (groups.empty()) {
            groups.resize(1);
            groups[0].count = uint16_t(vertices.size());
            groups[0].radius = 100;
        }
        const std::vector<uint8_t> uv = {0, 0, 0, 0, 8, 0, 0, 0, 0, 8, 0, 0, 8, 8, 0, 0};
        model = vqtest::BuildModel(groups, vertices, {0}, nullptr,
                                   {{0, 0, {0, 1, 2, 3}, uv}, {2, 0, {0, 1, 2, 3}, {}}});
        // Vertex colours: only vertex 1 carries the flag byte.
        const size_t colours = 28 + 12 * groups.size() + 8 * vertices.size();
        // The colours follow a 28-byte header, 12 bytes per group and 8 per vertex. With the
        // default square they start at 28 + 12 + 32 = 72, so vertex 1 is at 76. The top byte is
        // the flag, the rest the base colour 0x404040.
        vqtest::Put32(model, colours + 4, 0x01404040);
        block.assign(4096, 0);
        g_ActiveDrawSlot = 0;
        Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 1);
        ro.ambient = 64;
        ro.light1_level = 64;
        ro.light2_level = 0;
        // Matrix entries are fixed point with 4096 as one. The camera is therefore unrotated, and
        // the model sits 1000 units in front of it.
        camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
        camera.t[2] = 1000;
        g_GeomScroll.camera = nullptr;
        g_GeomScroll.light_colour[0] = g_GeomScroll.light_colour[1] = g_GeomScroll.light_colour[2] =
            128;
        SetGeomOffset(160, 120);
        SetGeomScreen(250);
        for (auto &t : table) {
            t.assign(4096, PrimTag{});
            // A non-zero link in every bucket, so a linked copy never reads as unlinked.
            for (size_t i = 0; i < t.size(); ++i)
                t[i].next = reinterpret_cast<uintptr_t>(&t[i == 0 ? 0 : i - 1]);
        }
    }
    // Returns a packet word counted from the end of the 16-byte header; word 0 holds the first
    // colour and the primitive code. Copying the bytes avoids reading the byte buffer through a
    // pointer of another type.
    uint32_t Word(size_t copy, int word) const
    {
        uint32_t w;
        std::memcpy(&w, block.data() + copy + 16 + 4 * size_t(word), 4);
        return w;
    }
    uint32_t Colour(size_t copy) const { return Word(copy, 0) & 0xFFFFFF; }
    // Word 5 of a textured quad carries the texture page in its upper half. The blend mode is bits
    // 5 and 6 of the page, hence bits 21 and 22 of the word; 1 is additive.
    int Blend(int slot) const { return int(Word(kTexturedCopy[slot], 5) >> 21) & 3; }
    void Paint()
    {
        for (size_t copy : {kTexturedCopy[0], kTexturedCopy[1], kGouraudCopy[0], kGouraudCopy[1]}) {
            // The top byte is the primitive code and must survive, or the packet would turn into
            // another primitive. Just the first corner is painted, so Relit() judges a copy by
            // that corner.
            uint32_t w = (Word(copy, 0) & 0xFF000000u) | kSentinel;
            std::memcpy(block.data() + copy + 16, &w, 4);
        }
    }
    bool Relit(size_t copy) const { return Colour(copy) != kSentinel; }
    // One frame of the actor pass in draw slot `slot`.
    void Frame(int slot)
    {
        g_ActiveDrawSlot = slot;
        // The tables are global and may still point into an actor that has been destroyed, so they
        // are set again for each frame.
        g_GameState.work_areas.ordering_tables[0] = table[0].data();
        g_GameState.work_areas.ordering_tables[1] = table[1].data();
        // The transforms run first because drawing uses the vertex positions they produce.
        Render_TransformVertices(&ro);
        Render_TransformMorphVertices(&ro, &camera);
        Render_DrawEntity(&ro, &camera);
    }
};

// Switches dynamic lighting off on entry and again on leaving the scope, so a test that returns
// early on a failed assertion does not leave it on for the next.
struct DynamicOff {
    DynamicOff() { Lumo_VideoSetDynamicLighting(0); }
    ~DynamicOff() { Lumo_VideoSetDynamicLighting(0); }
};

TEST(EntityDraw, NormalTableIsASpiralOfUnitVectors)
{
    // Entry 0: height 1 - 1/240, radius sqrt(1 - y^2), angle 0.
    EXPECT_EQ(g_RenderNormalTable[0].vx, 374);
    // Heights step down by 2/240 from 1 - 1/240: 4096 x 239/240 rounds to 4079, and the last entry
    // mirrors it at -4079.
    EXPECT_EQ(g_RenderNormalTable[0].vy, 4079);
    EXPECT_EQ(g_RenderNormalTable[0].vz, 0);
    EXPECT_EQ(g_RenderNormalTable[239].vy, -4079);
    for (uint32_t i = 0; i < RENDER_NORMAL_COUNT; ++i) {
        const SVector &n = g_RenderNormalTable[i];
        const double length = std::sqrt(double(n.vx) * n.vx + double(n.vy) * n.vy + n.vz * n.vz);
        // Each component is rounded to a whole number, so the length can miss 4096 slightly.
        EXPECT_NEAR(length, 4096.0, 2.0) << "entry " << i;
    }
}

TEST(EntityDraw, RoomLightMatrices)
{
    // Level 1 is ambient 64 plus light 64, and level 2 is ambient 64 plus 0. For light 1 that is
    // 128 x 16 = 2048, halved by the room colour to 1024.
    Actor a;
    Render_InitRoomPrimState(&a.ro);
    const RenderLightingBlock &b = g_RenderLightingBlock;
    // l1 = 128 x 16, l2 = 64 x 16; times room 128 >> 8.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(b.colour[c][0], 1024);
        EXPECT_EQ(b.colour[c][1], 512);
        EXPECT_EQ(b.colour[c][2], 0);
    }
    // Light 1 faces normals with positive y and light 2 those with negative y; the third light is
    // unused, so its row and colours stay zero.
    EXPECT_EQ(b.direction[0][1], 4096);
    EXPECT_EQ(b.direction[1][1], -4096);
    EXPECT_EQ(b.direction[2][2], 0);
}

TEST(EntityDraw, GteLighting)
{
    DynamicOff off;
    Actor a;
    // A marker in the slot of vertex 3, which the lighting is expected to leave alone.
    g_RenderVertexWorkWords[3] = 0xDEAD;
    // Fills the shared lighting block, which the draw call below reads, so it has to come first.
    Render_InitRoomPrimState(&a.ro);
    Render_DrawObject(&a.ro, &g_RenderLightingBlock);
    // Up (4079): back 1024 + light 1 1024 x 4079/4096 = 2043 -> 128 x 2043 / 4096 = 63.
    // Down: 1024 + 512 x 4079/4096 = 1533 -> 47. Gouraud base 0x40: 2043 -> 31.
    struct Case {
        // Vertices are lit three at a time. Vertex 1 holds the one flagged colour, and it serves
        // its whole triple: vertex 2 gets it with the light of its own normal, 64 x 1533 / 4096 =
        // 23, or 0x17.
        const char *name;
        uint32_t word, expected;
    } cases[] = {
        {"textured up", g_RenderClutLookupTable[0] & 0xFFFFFF, 0x3F3F3F},
        {"textured up 2", g_RenderClutLookupTable[1] & 0xFFFFFF, 0x3F3F3F},
        {"textured down", g_RenderClutLookupTable[2] & 0xFFFFFF, 0x2F2F2F},
        {"textured down (short triple)", g_RenderClutLookupTable[3] & 0xFFFFFF, 0x2F2F2F},
        {"gouraud from vertex 1", g_RenderVertexWorkWords[0], 0x011F1F1F},
        {"gouraud down", g_RenderVertexWorkWords[2], 0x01171717},
        // The last triple (vertex 3 alone) has no flagged colour: left as it was.
        {"gouraud without flag", g_RenderVertexWorkWords[3], 0xDEAD},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.word, c.expected) << c.name;
}

TEST(EntityDraw, RelightRule)
{
    DynamicOff off;
    Actor a;
    a.Frame(0); // first sight: the object is entered as unchanged
    // Painting has to wait until the first frame has recorded the object, so that any colour
    // change afterwards comes from a relight.
    a.Paint();
    a.Frame(1);
    a.Frame(0);
    EXPECT_FALSE(a.Relit(kTexturedCopy[0]) || a.Relit(kTexturedCopy[1])) << "unchanged, not relit";

    // A toggle relights every copy of both slots once ...
    Lumo_VideoSetDynamicLighting(1);
    a.Frame(1);
    for (size_t copy : {kTexturedCopy[0], kTexturedCopy[1], kGouraudCopy[0], kGouraudCopy[1]})
        EXPECT_TRUE(a.Relit(copy)) << "toggle on, copy at " << copy;
    // ... then, with dynamic lighting on, only this slot's linked copies each frame.
    a.Paint();
    a.Frame(0);
    EXPECT_TRUE(a.Relit(kTexturedCopy[0]));
    EXPECT_FALSE(a.Relit(kTexturedCopy[1]));

    Lumo_VideoSetDynamicLighting(0);
    a.Paint();
    // Drawing slot 1 must refresh slot 0 as well. The object counts as unchanged from the next
    // frame on, so slot 0 would otherwise keep its dynamic colours.
    a.Frame(1);
    EXPECT_TRUE(a.Relit(kTexturedCopy[0]) && a.Relit(kTexturedCopy[1])) << "toggle off";
    a.Paint();
    a.Frame(0);
    EXPECT_FALSE(a.Relit(kTexturedCopy[0]) || a.Relit(kTexturedCopy[1])) << "settled";
}

TEST(EntityDraw, DimmedObjectNeverQualifies)
{
    DynamicOff off;
    Actor a;
    // One channel off its default is enough to keep the object from being relit, by a toggle or by
    // the per-frame dynamic pass.
    a.ro.brightness[2] = 127;
    a.Frame(0);
    a.Paint();
    for (int toggle : {1, 0, 1}) {
        Lumo_VideoSetDynamicLighting(toggle);
        // The toggle value doubles as the draw slot, so both slots get drawn. The paint from
        // before the loop must last through all three frames.
        a.Frame(toggle);
        EXPECT_FALSE(a.Relit(kTexturedCopy[0]) || a.Relit(kTexturedCopy[1])) << toggle;
    }
}

TEST(EntityDraw, FadeOutOfFifty)
{
    DynamicOff off;
    Actor a;
    // A rate of 50 gives a colour step of 128 / 50 = 2 in whole numbers. The colour starts to fall
    // on frame 3, so frame 49 shows 128 - 47 x 2 = 34 and the fade ends there, not at black.
    Anim_SetInterpRate(&a.ro, 50);
    a.ro.flags |= RENDER_FLAG_FADE_OUT;
    struct Step {
        int frame;
        int colour, counter, drawn;
        uint16_t flags;
    } steps[] = {
        {1, 128, 49, 1, 0x2}, {2, 128, 48, 1, 0x2}, {3, 126, 47, 1, 0x2},    {4, 124, 46, 1, 0x2},
        {49, 34, 1, 1, 0x2},  {50, 34, 0, 0, 0x2},  {51, 34, 255, 0, 0x200},
    };
    int frame = 0;
    for (const Step &s : steps) {
        // Runs the frames between the listed steps too, alternating the draw slot.
        while (frame < s.frame)
            a.Frame(++frame & 1);
        EXPECT_EQ(a.ro.fade_colour[0], s.colour) << "frame " << s.frame;
        EXPECT_EQ(a.ro.fade_colour[2], s.colour) << "frame " << s.frame;
        EXPECT_EQ(a.ro.fade_counter, s.counter) << "frame " << s.frame;
        EXPECT_EQ(a.ro.drawn, s.drawn) << "frame " << s.frame;
        EXPECT_EQ(a.ro.flags & 0x202, s.flags) << "frame " << s.frame;
        // A frame changes the blend mode of its own slot, so two frames are needed before both
        // copies are additive.
        if (s.frame == 2) {
            EXPECT_TRUE(a.Blend(0) == 1 && a.Blend(1) == 1) << "both slots additive";
        }
    }
    // The fade colour is shared, so a value left here would tint whatever is drawn next.
    EXPECT_EQ(g_RenderFadeColour, uint32_t(RENDER_NEUTRAL_COLOUR));
}

TEST(EntityDraw, FadeInEndsWithRestoreThenRebuild)
{
    DynamicOff off;
    Actor a;
    // A rate of 4 raises the colour by 128 / 4 = 32 a frame, reaching 128 on the fourth.
    Anim_SetInterpRate(&a.ro, 4);
    a.ro.flags = uint16_t(RENDER_FLAG_FADE_IN) | uint16_t(RENDER_FLAG_FADED_OUT);
    a.ro.drawn = 0;
    struct Step {
        uint16_t flags;
        int colour, blend0, blend1;
    } steps[] = {
        {0x4, 32, 1, 0},    {0x4, 64, 1, 1},   {0x4, 96, 1, 1},  {0x4, 128, 1, 1},
        {0x820, 128, 0, 1}, {0x40, 128, 0, 0}, {0x0, 128, 0, 0},
    };
    // Even steps draw slot 0 and odd ones slot 1. Blend modes change one slot at a time: the first
    // frame makes slot 0 additive, the second slot 1, and after the fade frames 5 and 6 put them
    // back in the same order.
    for (int f = 0; f < 7; ++f) {
        a.Frame(f & 1);
        EXPECT_EQ(a.ro.flags, steps[f].flags) << "frame " << f + 1;
        EXPECT_EQ(a.ro.fade_colour[1], steps[f].colour) << "frame " << f + 1;
        EXPECT_EQ(a.Blend(0), steps[f].blend0) << "frame " << f + 1;
        EXPECT_EQ(a.Blend(1), steps[f].blend1) << "frame " << f + 1;
    }
    EXPECT_EQ(a.ro.drawn, 1);
}

// Plane 50 with the camera at z 1000, distance 250, offset (160, 120): the
// plane point (0, 50, 0) projects to (160, 132).
constexpr uint32_t kPlaneScreen = 160u | 132u << 16;

TEST(EntityDraw, ClipPlaneCollapseAndTint)
{
    // Y grows downwards, so "below" the plane means y above 50. Group 0 reaches from -100 to 100
    // and crosses it. Group 1 reaches from -110 to -90, so its vertex is skipped on the group's
    // bounds alone, although its own y is 60.
    std::vector<FixtureGroup> groups(2);
    groups[0].count = 3;
    groups[0].radius = 100;
    groups[1].first = 3;
    groups[1].count = 1;
    groups[1].centre[1] = -100;
    groups[1].radius = 10; // wholly above the plane: never tested
    Actor a({{0, 40, 0, 0}, {0, 50, 0, 0}, {0, 60, 0, 0}, {0, 60, 0, 0}}, groups);
    // A full frame first, so that the transformed vertices exist before the two passes are called
    // directly.
    a.Frame(0);
    // Table A holds vertex v's screen point at v + 3 and its colour at v,
    // so positions and colours are checked one after the other.
    for (uint32_t v = 0; v < 4; ++v)
        g_RenderClutLookupTable[v + 3] = kSentinel;
    Render_DrawObjectVariant(&a.ro, 50, &a.camera);
    uint32_t positions[4], colours[4];
    for (uint32_t v = 0; v < 4; ++v) {
        // Entry 3 is both the position of vertex 0 and the colour of vertex 3. The loop reads it
        // in its first round and overwrites it in its last, so no position is lost.
        positions[v] = g_RenderClutLookupTable[v + 3];
        g_RenderClutLookupTable[v] = 0x01000000u | kSentinel;
    }
    Render_DrawObjectAlt(&a.ro, 50, 1, 2, 3);
    for (uint32_t v = 0; v < 4; ++v)
        colours[v] = g_RenderClutLookupTable[v];
    // The test is strict: a vertex at y 50 stays untouched. The one at y 60 moves to the plane and
    // projects to kPlaneScreen. Its tint 1, 2, 3 is packed red first as 0x030201, with the flag
    // byte kept.
    struct Case {
        const char *name;
        uint32_t v, position, colour;
    } cases[] = {
        {"above", 0, kSentinel, 0x01000000u | kSentinel},
        {"on the plane", 1, kSentinel, 0x01000000u | kSentinel},
        {"below", 2, kPlaneScreen, 0x01030201},
        {"group above the plane", 3, kSentinel, 0x01000000u | kSentinel},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(positions[c.v], c.position) << c.name;
        EXPECT_EQ(colours[c.v], c.colour) << c.name;
    }
    EXPECT_EQ(a.ro.drawn, 1) << "one of four collapsed";
}

TEST(EntityDraw, AllCollapsedIsNotDrawn)
{
    // Every vertex lies at y 60 or 160, beyond the plane at 50, so nothing of the object remains
    // to draw.
    Actor a({{-50, 60, 0, 0}, {50, 60, 0, 0}, {-50, 160, 0, 0}, {50, 160, 0, 0}});
    a.ro.plane = 50;
    a.ro.flags = RENDER_FLAG_COLLAPSE_BELOW;
    a.Frame(0);
    EXPECT_EQ(a.ro.drawn, 0);
    a.Frame(1);
    for (size_t copy : {kTexturedCopy[0], kTexturedCopy[1], kGouraudCopy[0], kGouraudCopy[1]}) {
        uint64_t next;
        // The link is the first 8 bytes of a copy. The block starts zeroed and the table buckets
        // hold non-zero links, so zero means the copy was not linked in either frame.
        std::memcpy(&next, a.block.data() + copy, 8);
        EXPECT_EQ(next, 0u) << "copy at " << copy << " was linked";
    }
}

// The floating-point lighting written out on its own, step by step.
uint32_t ReferenceColour(const double m[9], const Matrix *view, const double n[3], uint32_t colour,
                         double ambient, const double l1[3], const double l2[3])
{
    auto dot = [](const double *a, const double *b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // Matrix and normal are both scaled by 4096, but the result is normalised, so neither scale
    // needs dividing out.
    double w[3] = {dot(m, n), dot(m + 3, n), dot(m + 6, n)};
    double len = std::sqrt(dot(w, w));
    // A vanished normal has no direction to normalise and is lit as if it pointed along +y.
    if (len <= 1e-6) {
        w[0] = 0, w[1] = 1, w[2] = 0;
    } else {
        for (double &x : w)
            x /= len;
    }
    // Taken before the view rotation: the up and down terms follow the world, while the key and
    // rim directions below are fixed to the camera.
    const double up = w[1];
    if (view) {
        double rows[9];
        for (int i = 0; i < 9; ++i)
            rows[i] = view->m[i / 3][i % 3] / 4096.0;
        double t[3] = {dot(rows, w), dot(rows + 3, w), dot(rows + 6, w)};
        len = std::sqrt(dot(t, t));
        for (int i = 0; i < 3; ++i)
            w[i] = t[i] / len;
    }
    const double key[3] = {-0.48, -0.42, -0.77}, rim[3] = {-0.28, -0.25, -0.927};
    const double k = dot(key, w), s = dot(rim, w);
    // Light 1 adds a key term, an up term and a highlight, which needs the normal to face both key
    // and rim. Light 2 fills in from the opposite side and from below.
    const double first = (k > 0 ? 0.65 * k : 0) + 0.4 * (up > 0 ? up : 0) +
                         (k > 0 && s > 0 ? 0.22 * std::pow(s, 8) : 0);
    const double second = 0.25 * (k < 0 ? -k : 0) + 0.4 * (up < 0 ? -up : 0);
    uint32_t out = colour & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        double i = first * l1[c] + (0.92 + 0.16 * k) * ambient + second * l2[c];
        // The upper limit is 32767 / 16, the largest signed 16-bit value with four fraction bits.
        i = i < 0 ? 0 : i > 2047.9375 ? 2047.9375 : i;
        double v = std::nearbyint(((colour >> (8 * c)) & 0xFF) * i / 256.0);
        out |= uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * c);
    }
    return out;
}

TEST(EntityDraw, DynamicVertexColourByHand)
{
    // Light 1 = 128/256 x 128 = 64, light 2 = 32, ambient 64, base 128.
    const double identity[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
    const double zero[12] = {};
    const double l1[3] = {64, 64, 64}, l2[3] = {32, 32, 32};
    // The zero matrix and the zero vector both produce a normal without length, so they must give
    // the same colour as the upward normal.
    struct Case {
        const char *name;
        const double *matrix;
        SVector normal;
        uint32_t expected;
    } cases[] = {
        // y 1: L1 0.4, L2 0.105, wrap 0.8528: I 83.54 -> 41.77 -> 42.
        {"up", identity, {0, 4096, 0, 0}, 0x2A2A2A},
        {"zero normal lit as up", zero, {0, 4096, 0, 0}, 0x2A2A2A},
        {"zero vector", identity, {0, 0, 0, 0}, 0x2A2A2A},
        // y -1: L1 0.273 + tiny highlight, L2 0.4, wrap 0.9872: I 93.45 -> 46.73 -> 47.
        {"down", identity, {0, -4096, 0, 0}, 0x2F2F2F},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Render_EvalDynamicVertexColor(c.matrix, nullptr, &c.normal, 0x808080, 64, l1, l2),
                  c.expected)
            << c.name;
}

TEST(EntityDraw, FloatPathMatchesDoubleReference)
{
    DynamicOff off;
    std::vector<FixtureVertex> vertices;
    // Normals 0, 19, 38 up to 209 spread the samples over the spiral table.
    for (int v = 0; v < 12; ++v)
        vertices.push_back({int16_t(v * 10), 0, 0, int16_t(v * 19)});
    struct Case {
        const char *name;
        int ambient, level1, level2;
        bool view;
    } cases[] = {{"unequal levels", 64, 96, 16, false},
                 {"equal levels", 40, 50, 50, true},
                 {"bright", 200, 255, 100, true}};
    for (const Case &c : cases) {
        Actor a(vertices);
        a.ro.ambient = uint8_t(c.ambient);
        a.ro.light1_level = uint8_t(c.level1);
        a.ro.light2_level = uint8_t(c.level2);
        // Three different channel values make a mixed-up channel show.
        g_GeomScroll.light_colour[0] = 200, g_GeomScroll.light_colour[1] = 150;
        g_GeomScroll.light_colour[2] = 90;
        const SVector angles = {300, 700, -200, 0};
        RotMatrix(&angles, &a.ro.bones[0]);
        Matrix view{};
        const SVector yaw = {0, 512, 0, 0};
        RotMatrix(&yaw, &view);
        // The global points at a local matrix, so it is cleared at the end of the round, before
        // `view` goes out of scope.
        g_GeomScroll.camera = c.view ? &view : nullptr;
        Lumo_VideoSetDynamicLighting(1);
        Render_DrawObject(&a.ro, &g_RenderLightingBlock);
        Lumo_VideoSetDynamicLighting(0);

        double levels[2] = {std::fmin(c.ambient + c.level1, 255),
                            std::fmin(c.ambient + c.level2, 255)};
        // Equal levels: light 1 a little stronger, light 2 weaker, each kept within a byte.
        if (levels[0] == levels[1]) {
            // Equal levels of 40 + 50 = 90 become 97 and 81. The "bright" case lands here as well,
            // because both its sums are cut to 255; light 1 then stays at 255.
            levels[0] = std::fmin(std::nearbyint(levels[0] * 1.08), 255);
            levels[1] = std::fmin(std::nearbyint(levels[1] * 0.9), 255);
        }
        double l1[3], l2[3], m[9];
        for (int i = 0; i < 3; ++i) {
            l1[i] = g_GeomScroll.light_colour[i] * levels[0] / 256.0;
            l2[i] = g_GeomScroll.light_colour[i] * levels[1] / 256.0;
        }
        for (int i = 0; i < 9; ++i)
            m[i] = a.ro.bones[0].m[i / 3][i % 3];
        for (size_t v = 0; v < vertices.size(); ++v) {
            const SVector &e = g_RenderNormalTable[vertices[v].normal];
            const double n[3] = {double(e.vx), double(e.vy), double(e.vz)};
            EXPECT_EQ(g_RenderClutLookupTable[v],
                      ReferenceColour(m, c.view ? &view : nullptr, n, 0x808080, c.ambient, l1, l2))
                << c.name << " textured vertex " << v;
            // Just the first triple contains a flagged vertex colour, so there are no Gouraud
            // results to compare from vertex 3 on.
            if (v >= 3) continue;
            EXPECT_EQ(g_RenderVertexWorkWords[v], ReferenceColour(m, c.view ? &view : nullptr, n,
                                                                  0x01404040, c.ambient, l1, l2))
                << c.name << " gouraud vertex " << v;
        }
        g_GeomScroll.camera = nullptr;
    }
}

} // namespace
