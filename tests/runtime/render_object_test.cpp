// The render-object calls the actors use, the model size check, and the
// fixed-point and square-root helpers of the script operators.
#include "game/runtime/int_math.h"
#include "game/render/render_object.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace
{

// The three step fields must all hold 128 divided by the fade length, truncated: 128 / 3 gives 42
// and 128 / 50 gives 2. A count of 0 is treated like 1, giving length 1 and step 128, so there is
// no division by zero.
TEST(RenderObject, InterpolationRate)
{
    struct Case {
        int n;
        int length, step;
    } cases[] = {{0, 1, 128}, {1, 1, 128}, {3, 3, 42}, {50, 50, 2}};
    for (const Case &c : cases) {
        RenderObject ro{};
        Anim_SetInterpRate(&ro, c.n);
        EXPECT_EQ(ro.fade_length, c.length) << c.n;
        EXPECT_EQ(ro.fade_step[0], c.step) << c.n;
        EXPECT_EQ(ro.fade_step[1], c.step) << c.n;
        EXPECT_EQ(ro.fade_step_b, c.step) << c.n;
    }
}

TEST(RenderObject, AttachAndDetach)
{
    // Byte 2 of the 28-byte model header is the group count. Attaching adds 1 to the mode and more
    // than one group adds 2, so two groups read 3 while attached and 2 afterwards. A null model
    // counts as a single group.
    uint8_t two_groups[28] = {0, 0, 2}, one_group[28] = {0, 0, 1};
    struct Case {
        uint8_t *model;
        int attached, detached;
    } cases[] = {{two_groups, 3, 2}, {one_group, 1, 0}, {nullptr, 1, 0}};
    for (const Case &c : cases) {
        // Fresh zeroed objects for each case, so a mode left by the previous row cannot satisfy
        // this one.
        RenderObject parent{}, ro{};
        ro.model = c.model;
        Render_SetObjectAnim(&ro, &parent, 4);
        EXPECT_EQ(ro.parent, &parent);
        EXPECT_EQ(ro.parent_bone, 4);
        EXPECT_EQ(ro.transform_mode, c.attached);
        Render_ClearObjectAnim(&ro);
        EXPECT_EQ(ro.parent, nullptr);
        EXPECT_EQ(ro.transform_mode, c.detached);
    }
}

TEST(RenderObject, AnObjectWithoutAModelOnABone)
{
    // A parent with two groups; group 1's sphere is centred at (10, -20, 30), radius 5.
    uint8_t model[28] = {0, 0, 2};
    // Two 16-byte sphere records. Group 1 starts at byte 16, and its first four 16-bit values are
    // the centre x, y, z and the radius.
    uint8_t spheres[32] = {};
    const int16_t sphere[4] = {10, -20, 30, 5};
    std::memcpy(spheres + 16, sphere, sizeof sphere);
    RenderObject parent{}, ro{};
    parent.model = model;
    parent.spheres = spheres;
    // Set to a real model first, so the null check below shows that the call itself clears the
    // pointer.
    ro.model = model;
    Render_InitObjectFromTable(&ro, &parent, 1);
    EXPECT_EQ(ro.model, nullptr);
    EXPECT_EQ(ro.parent, &parent);
    EXPECT_EQ(ro.attach_bone, 1);
    EXPECT_EQ(ro.radius, 5);
    EXPECT_EQ(ro.point[0], 10);
    EXPECT_EQ(ro.point[1], -20);
    EXPECT_EQ(ro.point[2], 35) << "z pushed out by the radius";
}

// A model of G groups (each projected, sphere link `link`), V vertices, one
// Gouraud quad and A attachment records counted in its header.
std::vector<uint8_t> Model(int groups, int vertices, int attachments, int16_t link)
{
    // Model(2, 3, ...) comes to 28 + 24 + 36 + 12 + 16 + 32 + 8 = 156 bytes. The sphere records
    // then start at 116, with their links at 130 and 146. Counts are stored in single bytes, so
    // none may exceed 255.
    const size_t size = 28 + 12 * groups + 12 * vertices + 12 + 16 + 16 * groups + 8;
    std::vector<uint8_t> m(size, 0);
    m[2] = uint8_t(groups);
    m[3] = uint8_t(attachments);
    m[6] = uint8_t(vertices);
    m[12] = 1; // one Gouraud quad
    const size_t spheres = 28 + 12 * groups + 12 * vertices + 12 + 16;
    for (int g = 0; g < groups; ++g) {
        m[28 + 12 * g + 4] = 1;
        std::memcpy(&m[spheres + 16 * g + 14], &link, 2);
    }
    return m;
}

// The size check returns the model's full length, or 0 when it refuses. The cut lowers only the
// size passed in, as the vector keeps all its bytes. Model(0, 0, ...) is 64 bytes, so cutting 60
// leaves 4, less than the 28-byte header. A link of 0 on two groups needs two attachment records,
// so a header counting one is refused, while a link of -1 needs none.
TEST(RenderObject, ModelSizeCheck)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> model;
        int cut; // bytes removed from the end
        uint32_t expected;
    } cases[] = {
        {"whole", Model(2, 3, 0, -1), 0, 28 + 24 + 36 + 12 + 16 + 32 + 8},
        {"one byte short", Model(2, 3, 0, -1), 1, 0},
        {"shorter than the header", Model(0, 0, 0, -1), 60, 0},
        {"records counted", Model(2, 3, 2, 0), 0, 28 + 24 + 36 + 12 + 16 + 32 + 8},
        {"more records than counted", Model(2, 3, 1, 0), 0, 0},
    };
    for (const Case &c : cases) {
        const uint32_t size = uint32_t(c.model.size()) - uint32_t(c.cut);
        EXPECT_EQ(Render_ModelBytes(c.model.data(), size), c.expected) << c.name;
    }
    EXPECT_EQ(Render_PrimitiveBytes(Model(1, 0, 0, -1).data()), 2u * 48) << "a Gouraud quad, twice";
}

TEST(FixedPoint, ProductsAndQuotients)
{
    // Division shifts b right by 8, divides, then shifts the quotient left by 8, which costs the
    // low bits: -0x10000 / 0x300 is -85, and -85 * 256 is -0x5500. INT_MIN over -256 divides by
    // -1, wraps back to INT_MIN, and the final shift leaves 0.
    struct Case {
        const char *name;
        int32_t (*fn)(int32_t, int32_t);
        int32_t a, b, expected;
    } cases[] = {
        {"1.5 x 2.0", Math_FixedMul, 0x18000, 0x20000, 0x30000},
        {"a negative product keeps its sign", Math_FixedMul, -0x18000, 0x20000, -0x30000},
        {"low 32 bits of the shifted product", Math_FixedMul, 0x7FFFFFFF, 0x20000, -2},
        {"1.0 / 1.0", Math_FixedDivide, 0x10000, 0x10000, 0x10000},
        {"b >> 8 is 0 for 255", Math_FixedDivide, 0x10000, 255, 0},
        {"b = 0", Math_FixedDivide, 0x10000, 0, 0},
        {"quotient truncated toward zero", Math_FixedDivide, -0x10000, 0x30000, -0x5500},
        {"the minimum over -256 wraps", Math_FixedDivide, INT_MIN, -256, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.name;
}

TEST(FixedPoint, IntegerSquareRoot)
{
    // Roots round down. 46340 squared is 2147395600, the largest square an int32_t can hold, so
    // one less gives 46339 and INT_MAX still gives 46340.
    struct Case {
        int32_t v, root;
    } cases[] = {{0, 0},
                 {1, 1},
                 {3, 1},
                 {4, 2},
                 {99, 9},
                 {100, 10},
                 {2147395599, 46339},
                 {2147395600, 46340},
                 {INT_MAX, 46340}};
    for (const Case &c : cases)
        EXPECT_EQ(Math_IntSqrt(c.v), c.root) << c.v;
}

} // namespace
