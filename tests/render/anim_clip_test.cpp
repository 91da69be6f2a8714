// Clip decoding: channel widths and lengths, 8-bit angles, overrides, and the
// bounds that keep bones and frames inside their arrays.
#include "game/render/anim_clip.h"
#include "game/render/render_object.h"

#include "support/model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using vqtest::Put16;

// A clip writer: each channel is {constant?, values}; 16-bit or 8-bit rotations.
struct ClipWriter {
    std::vector<uint8_t> bytes;
    int frames;

    // Writes the 12-byte header: the angle width in byte 0, the index of the last bone (not a
    // count) in byte 1 and the frame count in byte 2. The 16-bit words from offset 4 are a point
    // (1, 2, 3) and the value 44, which the first test reads back from the render object.
    ClipWriter(bool short_angles, int last_bone, int n) : bytes(12), frames(n)
    {
        bytes[0] = short_angles ? 2 : 1;
        bytes[1] = uint8_t(last_bone);
        bytes[2] = uint8_t(n);
        Put16(bytes, 4, 1);
        Put16(bytes, 6, 2);
        Put16(bytes, 8, 3);
        Put16(bytes, 10, 44);
    }
    // Appends a channel of 16-bit values. The number of values picks the form: a single one is
    // written as a constant, so an animated channel needs at least two, normally one per frame.
    void Short(const std::vector<int> &values)
    {
        const size_t at = bytes.size();
        const bool constant = values.size() == 1;
        // Animated: marker, n values, padded to a multiple of 4.
        const size_t length = constant ? 4 : ((2 + 2 * size_t(frames) + 3) & ~size_t(3));
        // Padding is filled with 0xEE instead of zeros, so that a decoder reading into it returns
        // a conspicuous value.
        bytes.resize(at + length, 0xEE);
        Put16(bytes, at, constant ? 1 : 0);
        for (size_t i = 0; i < values.size(); ++i)
            Put16(bytes, at + 2 + 2 * i, values[i]);
    }
    // The 8-bit form, with a one-byte marker: 4 frames take 1 + 4 = 5 bytes, rounded up to 8. A
    // constant still occupies 4 bytes, two of them filler.
    void Byte(const std::vector<int> &values)
    {
        const size_t at = bytes.size();
        const bool constant = values.size() == 1;
        const size_t length = constant ? 4 : ((1 + size_t(frames) + 3) & ~size_t(3));
        bytes.resize(at + length, 0xEE);
        bytes[at] = constant ? 1 : 0;
        for (size_t i = 0; i < values.size(); ++i)
            bytes[at + 1 + i] = uint8_t(values[i]);
    }
};

// An object of `groups` groups whose bone array is followed by two sentinel matrices.
struct Posed {
    std::vector<uint8_t> model;
    std::vector<Matrix> bones;
    RenderObject ro{};

    explicit Posed(int groups)
        : model(vqtest::BuildModel(std::vector<vqtest::FixtureGroup>(size_t(groups)), {}, {})),
          bones(size_t(groups) + 2)
    {
        // Every matrix gets the pattern, not only the two extra ones. The real bones are
        // overwritten by decoding, while the extra ones must keep it.
        std::memset(bones.data(), 0x5A, bones.size() * sizeof(Matrix));
        ro.model = model.data();
        ro.bones = bones.data();
    }
    // Compares whole matrices byte by byte, so even a partial write past the last bone shows.
    bool SentinelsIntact(int groups) const
    {
        for (size_t b = size_t(groups); b < bones.size(); ++b) {
            const auto *p = reinterpret_cast<const uint8_t *>(&bones[b]);
            for (size_t i = 0; i < sizeof(Matrix); ++i)
                if (p[i] != 0x5A) return false;
        }
        return true;
    }
};

TEST(AnimClip, ChannelLengthsAndWidths)
{
    struct Case {
        const char *name;
        bool short_angles;
        int frames, frame;
        int16_t tx, ty, tz, ax, ay, az;
    };
    // Translation: x animated, y constant 7, z animated; bone 0 x, y, z
    // rotation channels after them. A wrong channel length reads the wrong value.
    const Case cases[] = {
        {"16-bit, n 3 (8-byte channels)", true, 3, 2, 30, 7, -3, 300, 1024, -5},
        {"16-bit, n 4 (12-byte channels)", true, 4, 3, 40, 7, -4, 400, 1024, -5},
        {"8-bit, n 4 (8-byte channels), 64 is a quarter turn", false, 4, 1, 20, 7, -2, 1024, 16,
         2048},
    };
    for (const Case &c : cases) {
        // Only bone 0 is animated, which makes six channels: three for translation, then x, y and
        // z rotation.
        ClipWriter clip(c.short_angles, 0, c.frames);
        std::vector<int> x, z, rx;
        for (int f = 0; f < c.frames; ++f) {
            // Each frame has its own value, so reading a neighbouring frame fails the test. The
            // constant channel written between two animated ones checks that the decoder steps
            // over 4 bytes there and not over a full channel.
            x.push_back(10 * (f + 1));
            z.push_back(-(f + 1));
            rx.push_back(c.short_angles ? 100 * (f + 1) : 32 * (f + 1));
        }
        // Translation is written in 16 bits in both kinds of clip; only the rotation channels
        // become narrower.
        clip.Short(x);
        clip.Short({7});
        clip.Short(z);
        if (c.short_angles) {
            clip.Short(rx);
            clip.Short({1024});
            clip.Short({-5});
        } else {
            // An 8-bit angle is scaled by 16 to reach 4096 units a turn: frame 1 holds 64, which
            // gives 1024, and the constants 1 and 128 give 16 and 2048.
            clip.Byte(rx);
            clip.Byte({1});
            clip.Byte({128});
        }
        Posed p(1);
        Anim_BuildRotationMatrices(&p.ro, clip.bytes.data(), c.frame);
        // Decoding also makes the object's pose point at the bone array it has just filled.
        EXPECT_EQ(p.ro.pose, p.bones.data()) << c.name;
        EXPECT_EQ(p.bones[0].t[0], c.tx) << c.name;
        EXPECT_EQ(p.bones[0].t[1], c.ty) << c.name;
        EXPECT_EQ(p.bones[0].t[2], c.tz) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[0].vx, c.ax) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[0].vy, c.ay) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[0].vz, c.az) << c.name;
        EXPECT_EQ(p.ro.clip_point[2], 3) << c.name;
        EXPECT_EQ(p.ro.clip_value, 44) << c.name;
    }
}

// A one-frame 16-bit clip of bones 0..last, every angle constant 0 except bone b's y.
ClipWriter ZeroClip(int last, int frames = 1)
{
    ClipWriter clip(true, last, frames);
    for (int c = 0; c < 3; ++c)
        clip.Short({0});
    // Bone 1's y angle is the only one that isn't zero. Bone 3, which the override test reads,
    // therefore starts from (0, 0, 0).
    for (int b = 0; b <= last; ++b)
        for (int c = 0; c < 3; ++c)
            clip.Short({b == 1 && c == 1 ? 1024 : 0});
    return clip;
}

TEST(AnimClip, Overrides)
{
    // Mask bits 0 to 2 add to x, y and z, and bits 3 to 5 replace them. 0x9 sets both bits for x,
    // and the result is 100, not 200, so the add is dropped. In the two-slot case A makes x 0 +
    // 100, B adds 50 for 150, and B's 0x20 replaces z with 7.
    struct Case {
        const char *name;
        BoneOverride a, b;
        int bone;
        int16_t x, y, z;
    };
    // Decoded angles of bone 3: (0, 0, 0). Replace wins over add.
    const Case cases[] = {
        {"0x9 replaces x only", {{100, 200, 300}, 3, 0x9}, {}, 3, 100, 0, 0},
        {"0x12 replaces y only", {{100, 200, 300}, 3, 0x12}, {}, 3, 0, 200, 0},
        {"both slots on one bone: B acts on A's result",
         {{100, 0, 0}, 3, 0x1},
         {{50, 0, 7}, 3, 0x21},
         3,
         150,
         0,
         7},
        {"bone 0 is off", {{100, 100, 100}, 0, 0x7}, {}, 0, 0, 0, 0},
        {"adds wrap in 16 bits", {{0x7FFF, 0, 0}, 3, 0x1}, {{1, 0, 0}, 3, 0x1}, 3, -32768, 0, 0},
    };
    for (const Case &c : cases) {
        ClipWriter clip = ZeroClip(3);
        Posed p(4);
        // An empty slot names bone 0, which is why that bone number has to mean no override:
        // otherwise an unused slot would act on the root.
        p.ro.override_a = c.a;
        p.ro.override_b = c.b;
        Anim_BuildRotationMatrices(&p.ro, clip.bytes.data(), 0);
        EXPECT_EQ(g_AnimBoneAngles[c.bone].vx, c.x) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[c.bone].vy, c.y) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[c.bone].vz, c.z) << c.name;
    }
}

TEST(AnimClip, QuarterTurnMatrix)
{
    // Bone 1's y angle 1024: a quarter turn about y, so row 0 = (0, 0, 4096).
    ClipWriter clip = ZeroClip(1);
    Posed p(2);
    Anim_BuildRotationMatrices(&p.ro, clip.bytes.data(), 0);
    // The sine of a quarter turn is 1.0, or 4096, and the cosine is 0. The two sine terms have
    // opposite signs, which fixes the direction of the turn, and the y axis keeps its 4096.
    EXPECT_EQ(p.bones[1].m[0][2], 4096);
    EXPECT_EQ(p.bones[1].m[2][0], -4096);
    EXPECT_EQ(p.bones[1].m[1][1], 4096);
    // Bone 0 has zero angles, so its diagonal stays at 1.0.
    EXPECT_EQ(p.bones[0].m[0][0], 4096);
}

TEST(AnimClip, BonesAndFramesStayInsideTheirArrays)
{
    // Each row pushes one index out of range. In the first, a clip for bones 0 to 3 meets an
    // object with 2 groups, and bones 2 and 3 would land exactly on the two sentinel matrices.
    // Frames are clamped: 9 of 3 reads the last, 10 x 3 = 30, and -4 reads the first, 10.
    struct Case {
        const char *name;
        int groups, last_bone, override_bone, frames, frame;
        int16_t tx; // expected bone 0 translation x (frame f holds 10 (f + 1))
    };
    const Case cases[] = {
        {"clip animates past the group count", 2, 3, 0, 2, 1, 20},
        {"override bone past the group count", 2, 1, 5, 2, 0, 10},
        {"frame past the count reads the last", 2, 1, 0, 3, 9, 30},
        {"negative frame reads the first", 2, 1, 0, 3, -4, 10},
    };
    for (const Case &c : cases) {
        ClipWriter clip(true, c.last_bone, c.frames);
        std::vector<int> x;
        for (int f = 0; f < c.frames; ++f)
            x.push_back(10 * (f + 1));
        clip.Short(x);
        clip.Short({0});
        clip.Short({0});
        for (int b = 0; b <= c.last_bone; ++b)
            for (int k = 0; k < 3; ++k)
                clip.Short({0});
        Posed p(c.groups);
        // A marker in an entry that none of these clips animates. The override aimed at bone 5
        // would replace it with 1 if its bone number were not checked against the group count.
        g_AnimBoneAngles[5].vx = 77;
        p.ro.override_a = {{1, 1, 1}, uint8_t(c.override_bone), 0x8};
        Anim_BuildRotationMatrices(&p.ro, clip.bytes.data(), c.frame);
        EXPECT_EQ(p.bones[0].t[0], c.tx) << c.name;
        EXPECT_TRUE(p.SentinelsIntact(c.groups)) << c.name;
        EXPECT_EQ(g_AnimBoneAngles[5].vx, 77) << c.name;
    }
}

TEST(AnimClip, ClipBytesCoverEveryChannelOfTheLastBone)
{
    // Bones 0 and 1 over 5 frames: three root channels (16-bit: constant 4
    // bytes, animated 4 + 2 x 4 = 12), then six rotation channels.
    ClipWriter wide(true, 1, 5);
    wide.Short({1});
    wide.Short({1, 2, 3, 4, 5});
    wide.Short({1});
    // Even channels are animated and odd ones constant, three of each, so both lengths count in
    // the total.
    for (int i = 0; i < 6; ++i)
        wide.Short(i % 2 ? std::vector<int>{9} : std::vector<int>{1, 2, 3, 4, 5});
    // 8-bit angles: animated 4 + (5 & ~3) = 8 bytes.
    ClipWriter narrow(false, 1, 5);
    for (int i = 0; i < 3; ++i)
        narrow.Short({1});
    for (int i = 0; i < 6; ++i)
        narrow.Byte(i % 2 ? std::vector<int>{9} : std::vector<int>{1, 2, 3, 4, 5});
    struct Case {
        const char *name;
        const std::vector<uint8_t> &clip;
        uint32_t expected;
    };
    // The sums are header, root channels, animated rotations and constant rotations: 80 bytes for
    // the wide clip and 60 for the narrow one.
    const Case cases[] = {
        {"16-bit angles", wide.bytes, 12 + 4 + 12 + 4 + 3 * 12 + 3 * 4},
        {"8-bit angles", narrow.bytes, 12 + 3 * 4 + 3 * 8 + 3 * 4},
    };
    for (const Case &c : cases) {
        // Checks the writer against the hand count first, so that a failure below points at
        // Anim_ClipBytes and not at the fixture.
        ASSERT_EQ(c.clip.size(), c.expected) << c.name;
        const uint32_t size = uint32_t(c.clip.size());
        EXPECT_EQ(Anim_ClipBytes(c.clip.data(), size), c.expected) << c.name;
        // Spare bytes after the clip are not counted: the result is the clip's own length, not the
        // buffer's.
        EXPECT_EQ(Anim_ClipBytes(c.clip.data(), size + 100), c.expected) << c.name;
        // A clip that doesn't fit completely yields 0, never a partial length. The same goes for
        // 11 bytes, one fewer than the header needs.
        EXPECT_EQ(Anim_ClipBytes(c.clip.data(), size - 1), 0u) << c.name << ": one byte short";
        EXPECT_EQ(Anim_ClipBytes(c.clip.data(), 11), 0u) << c.name << ": no whole header";
    }
    EXPECT_EQ(Anim_ClipBytes(nullptr, 100), 0u);
}

TEST(AnimClip, NullClipDoesNothing)
{
    Posed p(1);
    Anim_BuildRotationMatrices(&p.ro, nullptr, 0);
    // The pose starts out null and a successful decode sets it, so null here shows that the call
    // returned before touching the object.
    EXPECT_EQ(p.ro.pose, nullptr);
}

} // namespace
