// The precision-geometry cache, the hierarchy walk and the vertex projection.
#include "game/render/bone_transform.h"
#include "game/render/pgxp_cache.h"
#include "game/render/render_object.h"
#include "game/render/vertex_scratch.h"

#include "support/model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using vqtest::FixtureGroup;

// Runs the geometry code on small hand-made matrices and models and compares the results with
// numbers worked out by hand. The cache tests use BucketOf to find matrices that collide, and
// Marked to store doubles that differ from the fixed values, so a load reveals which of the two it
// returned. The hierarchy tests bind a Skeleton, run Render_TransformVertices and then read the
// bones or attachment records. The projection test goes one step further and reads the global
// screen and depth tables.
uint32_t BucketOf(const void *p)
{
    // This has to be the same hash the cache uses, since the test indexes g_PgxpBoneCache with it.
    // Addresses 0x20 and 0x8000 collide, for example: 1 ^ 0 = 1, and 0x400 ^ 1 = 0x401, which the
    // mask cuts to 1.
    const uint32_t a = uint32_t(reinterpret_cast<uintptr_t>(p));
    return ((a >> 5) ^ (a >> 15)) & 1023;
}

PgxpMatrix Marked(double mark)
{
    PgxpMatrix d{};
    d.r[0] = mark;
    d.t[2] = mark;
    return d;
}

TEST(PgxpCache, BucketsHoldFourMostRecentFirst)
{
    // Five matrices of one bucket out of a large array.
    static Matrix pool[8192];
    std::vector<Matrix *> same;
    // With 32-byte matrices, 1024 neighbours starting on a 32 KB boundary hit each bucket once.
    // The pool spans at least seven such runs, so five matches are found wherever it is placed.
    for (Matrix &m : pool)
        if (BucketOf(&m) == BucketOf(&pool[0]) && same.size() < 5) same.push_back(&m);
    ASSERT_EQ(same.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        *same[i] = Matrix{};
        same[i]->m[0][0] = int16_t(i + 1);
        Pgxp_StoreMatrix(same[i], Marked(1000.5 + double(i)));
    }
    PgxpMatrix out;
    // Five stores into four places drop same[0], so its load gives m[0][0] = 1. It is loaded first
    // on purpose: a miss that added an entry would push out same[1] and fail the loop below.
    Pgxp_LoadBoneMatrix(same[0], &out);
    EXPECT_EQ(out.r[0], 1.0) << "the first one fell out: fixed values";
    for (size_t i = 1; i < 5; ++i) {
        Pgxp_LoadBoneMatrix(same[i], &out);
        EXPECT_EQ(out.r[0], 1000.5 + double(i)) << i;
    }

    // The same matrix twice: one entry, at the front.
    Pgxp_StoreMatrix(same[2], Marked(7.25));
    const PgxpCacheEntry *bucket = g_PgxpBoneCache[BucketOf(same[2])];
    EXPECT_EQ(bucket[0].key, uint64_t(reinterpret_cast<uintptr_t>(same[2])));
    int entries = 0;
    for (int i = 0; i < 4; ++i)
        entries += bucket[i].key == uint64_t(reinterpret_cast<uintptr_t>(same[2]));
    EXPECT_EQ(entries, 1);

    // Any changed byte makes the lookup fall back to the fixed values.
    reinterpret_cast<uint8_t *>(same[2])[31] ^= 1;
    // Byte 31 is the top byte of t[2] on a little-endian machine, so t[2] becomes 0x01000000 while
    // m[0][0] keeps its 3. The stored 7.25 must appear in neither field.
    Pgxp_LoadBoneMatrix(same[2], &out);
    EXPECT_EQ(out.r[0], 3.0);
    EXPECT_EQ(out.t[2], double(same[2]->t[2]));
}

TEST(PgxpCache, ModelStores)
{
    Matrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    Pgxp_StoreModelMatrix(&m, 0, 0, 0, 8192);
    // The position is 16.16 fixed point: 0x18000 / 65536 = 1.5. It comes after the matrix store
    // because it must replace only the translation of that entry; r[0] = 8192 can only come from
    // the cache, as m[0][0] is 4096.
    Pgxp_StoreModelPosition16(&m, 0x18000, -0x8000, 0x10000);
    PgxpMatrix out;
    Pgxp_LoadBoneMatrix(&m, &out);
    EXPECT_EQ(out.t[0], 1.5);
    EXPECT_EQ(out.t[1], -0.5);
    EXPECT_EQ(out.t[2], 1.0);
    EXPECT_EQ(out.r[0], 8192.0) << "the scale of the model matrix stays";

    // Ry(1024) Rx(0) Rz(0): a quarter turn about y, row 0 = (0, 0, 4096).
    Matrix bone{};
    bone.t[0] = 0x12345; // x and y are read as 16-bit values
    Pgxp_StoreBoneRotYXZ(&bone, 0, 1024, 0);
    Pgxp_LoadBoneMatrix(&bone, &out);
    // The nine values run row by row, so r[2] is row 0, column 2 and r[6] is row 2, column 0. The
    // tolerance allows for rounding in the sine.
    EXPECT_NEAR(out.r[2], 4096.0, 1e-9);
    EXPECT_NEAR(out.r[6], -4096.0, 1e-9);
    EXPECT_EQ(out.t[0], double(0x2345));
}

// An object bound to a model of three groups with lengths 0, 10 and 20.
struct Skeleton {
    std::vector<uint8_t> model;
    // ro.bones points into this buffer, so it must not be resized while ro is in use.
    std::vector<uint8_t> block;
    RenderObject ro{};

    explicit Skeleton(const std::vector<int8_t> &program, std::vector<FixtureGroup> groups = {})
    {
        if (groups.empty()) {
            groups.resize(3);
            groups[1].length = 10;
            groups[2].length = 20;
        }
        model = vqtest::BuildModel(groups, {}, program);
        // The fill comes before the set-up so that bytes nobody writes keep 0x5A, which lets a
        // test detect writes behind the bones.
        block.assign(4096, 0x5A);
        Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 0, 0, nullptr, 0);
        // A quarter turn about y at (100, 200, 300): the bone's z axis points along world x.
        ro.matrix = Matrix{};
        // 4096 stands for 1.0, so a group of length 10 under this matrix moves x from 100 to 110
        // and leaves y and z alone.
        ro.matrix.m[0][2] = 4096;
        ro.matrix.m[1][1] = 4096;
        ro.matrix.m[2][0] = -4096;
        ro.matrix.t[0] = 100;
        ro.matrix.t[1] = 200;
        ro.matrix.t[2] = 300;
    }
    int32_t X(int bone) const { return ro.bones[bone].t[0]; }
};

TEST(BoneHierarchy, ProgramsPlaceGroups)
{
    struct Case {
        const char *name;
        std::vector<int8_t> program;
        int32_t x0, x1, x2; // world x of bones 0..2 (0: never placed)
    };
    const int32_t untouched = 0; // the identity set-up gave it
    // A number from 0 up places that group, -1 saves the current matrix and -2 restores it. In the
    // first case the -2 returns to x = 100, so group 2 lands at 120 and not 130. Bones fill in
    // order of placement: the skipped group 9 uses none, and the surplus placements of the last
    // case leave bone 1 at 110.
    const Case cases[] = {
        {"0 -1 1 -2 -1 2: both relative to group 0", {0, -1, 1, -2, -1, 2}, 100, 110, 120},
        {"0 1 2: a chain", {0, 1, 2}, 100, 110, 130},
        {"a pop on an empty stack is ignored", {-2, 0, -2, 1, -2, 2}, 100, 110, 130},
        {"a group past the count is skipped", {0, 9, 1}, 100, 110, untouched},
        {"placements past the bone array are skipped", {0, 1, 2, 1, 1}, 100, 110, 130},
    };
    for (const Case &c : cases) {
        Skeleton s(c.program);
        Render_TransformVertices(&s.ro);
        EXPECT_EQ(s.X(0), c.x0) << c.name;
        EXPECT_EQ(s.X(1), c.x1) << c.name;
        EXPECT_EQ(s.X(2), c.x2) << c.name;
        // Nothing behind the bone array.
        const uint8_t *end = reinterpret_cast<const uint8_t *>(s.ro.bones + 3);
        // 64 bytes are two matrices, just where the two surplus placements of the last case would
        // land.
        for (const uint8_t *p = end; p < end + 64; ++p)
            ASSERT_EQ(*p, 0x5A) << c.name;
        if (c.x1 != untouched) {
            PgxpMatrix d;
            Pgxp_LoadBoneMatrix(&s.ro.bones[1], &d);
            EXPECT_DOUBLE_EQ(d.t[0], double(c.x1)) << c.name << ": the double follows";
            EXPECT_DOUBLE_EQ(d.r[2], 4096.0) << c.name;
        }
    }
}

TEST(BoneHierarchy, PushesPastTheDepthAreIgnored)
{
    std::vector<int8_t> program(RENDER_TRANSFORM_DEPTH + 40, -1);
    program.push_back(0);
    program.push_back(1);
    // As many pops as pushes: those left over once the stack is empty do nothing. Without the
    // unwinding, group 2 would follow group 1 and end at 130.
    for (int i = 0; i < int(RENDER_TRANSFORM_DEPTH) + 40; ++i)
        program.push_back(-2);
    program.push_back(2);
    Skeleton s(program);
    Render_TransformVertices(&s.ro);
    EXPECT_EQ(s.X(1), 110);
    EXPECT_EQ(s.X(2), 100 + 20) << "every push unwound: relative to the object's matrix";
}

TEST(BoneHierarchy, AttachmentRecords)
{
    std::vector<FixtureGroup> groups(2);
    groups[1].length = 10;
    groups[1].centre[2] = 5; // 5 along the bone's z axis, which points along world x
    groups[1].link = 0;
    Skeleton s({0, 1}, groups);
    Render_TransformVertices(&s.ro);
    const auto *record = reinterpret_cast<const int16_t *>(s.ro.attachments);
    // 100 for the object, 10 for the bone's length and 5 for the centre; y and z stay those of the
    // object.
    EXPECT_EQ(record[0], 115);
    EXPECT_EQ(record[1], 200);
    EXPECT_EQ(record[2], 300);
}

TEST(VertexProjection, ScreenPointsAndDepths)
{
    // Camera: identity at depth 1000, projection distance 1000, offset 0.
    SetGeomOffset(0, 0);
    SetGeomScreen(1000);
    Matrix camera{};
    camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
    camera.t[2] = 1000;
    std::vector<FixtureGroup> groups(1);
    groups[0].count = 4;
    const std::vector<vqtest::FixtureVertex> vertices = {
        {100, 50, 0, 0}, {-20, 10, 0, 0}, {0, 0, 1000, 0}, {300, -300, 1000, 0}};
    std::vector<uint8_t> model = vqtest::BuildModel(groups, vertices, {0});
    std::vector<uint8_t> block(1024);
    RenderObject ro{};
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 0, 0, nullptr, 0);
    ro.matrix = camera;
    // The camera's distance must count only once; left in the object's matrix too, it would put
    // the first vertex at depth 2000.
    ro.matrix.t[2] = 0;
    Render_TransformVertices(&ro);
    Render_TransformMorphVertices(&ro, &camera);
    struct Case {
        const char *name;
        int v;
        int16_t x, y;
        uint32_t depth;
    } cases[] = {
        {"(100, 50) at 1000", 0, 100, 50, 1000},
        {"(-20, 10) at 1000", 1, -20, 10, 1000},
        {"origin at 2000", 2, 0, 0, 2000},
        {"(300, -300) at 2000: 150, -150", 3, 150, -150, 2000},
    };
    for (const Case &c : cases) {
        // Vertex v is found at index v + 3 in both tables. The word packs x in the low half and y
        // in the high half, so the casts restore the sign: 0xFF6A is -150.
        const uint32_t sxy = g_RenderClutLookupTable[c.v + 3];
        EXPECT_EQ(int16_t(sxy & 0xFFFF), c.x) << c.name;
        EXPECT_EQ(int16_t(sxy >> 16), c.y) << c.name;
        EXPECT_EQ(g_RenderVertexWorkWords[c.v + 3], c.depth) << c.name;
    }
}

} // namespace
