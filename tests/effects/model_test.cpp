// Effect models against packets projected by hand: the bench's view puts
// a point (x, y, 0) on screen at (x, y) with depth 1000; three such depths
// average (AVSZ3, 341 / 4096) to ordering-table slot 249.
#include "fx_bench.h"

#include "game/effects/fx_model.h"
#include "game/effects/fx_prim.h"
#include "game/runtime/game_state.h"

#include <cstring>
#include <vector>

namespace fxtest
{
namespace
{

class Models : public EffectsTest
{
  protected:
    // Texture, semi-transparency and depth bias are set apart from the draw call and stay in force
    // for later draws, so they are put to known values before each test. The matrix takes 4096 as
    // 1.
    void SetUp() override
    {
        EffectsTest::SetUp();
        identity_.m[0][0] = identity_.m[1][1] = identity_.m[2][2] = 4096;
        FieldFx_ModelSetTexture(0x1D, 0x7582);
        FieldFx_ModelSetSemiTrans(0);
        FieldFx_ModelSetDepthBias(0);
    }
    Matrix identity_{};
};

// Low byte first, in two's complement: -50 is stored as CE FF. The vector must already reach at +
// 1, as nothing is grown here.
void Put16(std::vector<uint8_t> &v, size_t at, int x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

struct Vertex {
    int16_t x, y;
    uint8_t r, g, b;
};

// A model of one face (3 or 4 corners, flat or Gouraud): header, the face,
// its vertices, then their colour words (fourth byte 0xEE).
std::vector<uint8_t> OneFace(int corners, bool gouraud, std::vector<Vertex> vs,
                             std::vector<uint8_t> uv)
{
    // Offsets count bytes from the start of the model. A triangle has its face at 16 (three 16-bit
    // vertex offsets, then three uv pairs), vertices at 28 and colours at 52, 64 bytes in all. vs
    // needs exactly as many entries as corners, and uv twice that, or the face's fields overlap or
    // uv is read past its end.
    const size_t face = 16, face_bytes = corners == 3 ? 12 : 16;
    const size_t vertices = face + face_bytes, colours = vertices + 8 * vs.size();
    std::vector<uint8_t> m(colours + 4 * vs.size(), 0);
    // The header opens with four 16-bit face counts: flat triangles, Gouraud triangles, flat
    // quads, Gouraud quads. A Gouraud quad is index 3, bytes 6 and 7.
    Put16(m, 2 * ((corners == 4) * 2 + gouraud), 1);
    Put16(m, 8, int(colours));
    Put16(m, 10, int(vs.size()));
    for (size_t k = 0; k < vs.size(); ++k) {
        Put16(m, face + 2 * k, int(vertices + 8 * k));
        m[face + 2 * corners + 2 * k] = uv[2 * k];
        m[face + 2 * corners + 2 * k + 1] = uv[2 * k + 1];
        Put16(m, vertices + 8 * k, vs[k].x);
        Put16(m, vertices + 8 * k + 2, vs[k].y);
        // A vertex names its colour by byte offset. The z at + 4 is left 0, which keeps the depth
        // at 1000.
        Put16(m, vertices + 8 * k + 6, int(colours + 4 * k));
        m[colours + 4 * k] = vs[k].r;
        m[colours + 4 * k + 1] = vs[k].g;
        m[colours + 4 * k + 2] = vs[k].b;
        m[colours + 4 * k + 3] = 0xEE;
    }
    return m;
}

// The result is a view of the vector's own bytes: edits through it show in the vector, and it dies
// when the vector is resized or destroyed.
FieldFxModel *AsModel(std::vector<uint8_t> &bytes)
{
    return reinterpret_cast<FieldFxModel *>(bytes.data());
}

// This corner order faces the viewer; swapping the last two corners makes the back-facing case.
const std::vector<Vertex> kTriangle = {
    {-50, -50, 10, 20, 30}, {50, -50, 40, 50, 60}, {-50, 50, 70, 80, 90}};
const std::vector<uint8_t> kTriangleUv = {1, 2, 3, 4, 5, 6};

TEST_F(Models, FaceKindsAreHandProjectedPackets)
{
    struct Case {
        const char *name;
        int corners;
        bool gouraud, semi;
        uint32_t bytes;
        const char *expected;
    };
    // A flat face takes its first corner's colour: 10, 20, 30 is dumped as 1e140a, blue first.
    // Semi-transparency adds 2 to the code, 34 to 36.
    const Case cases[] = {
        {"flat triangle", 3, false, false, 48,
         " 249 #0 code 24 rgb 1e140a xy -50,-50 uv 1,2 clut 7582 xy 50,-50 uv 3,4 tpage 001d"
         " xy -50,50 uv 5,6\n"},
        {"Gouraud triangle, semi-transparent", 3, true, true, 56,
         " 249 #0 code 36 rgb 1e140a xy -50,-50 uv 1,2 clut 7582 rgb 3c3228 xy 50,-50 uv 3,4"
         " tpage 001d rgb 5a5046 xy -50,50 uv 5,6\n"},
        {"flat quad", 4, false, false, 56,
         " 249 #0 code 2c rgb 1e140a xy -50,-50 uv 1,2 clut 7582 xy 50,-50 uv 3,4 tpage 001d"
         " xy -50,50 uv 5,6 xy 50,50 uv 7,8\n"},
        {"Gouraud quad", 4, true, false, 64,
         " 249 #0 code 3c rgb 1e140a xy -50,-50 uv 1,2 clut 7582 rgb 3c3228 xy 50,-50 uv 3,4"
         " tpage 001d rgb 5a5046 xy -50,50 uv 5,6 rgb 030201 xy 50,50 uv 7,8\n"},
    };
    for (const Case &c : cases) {
        // Clearing the table and rewinding the offset leaves one packet, numbered #0, and an
        // offset equal to that packet's size.
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        std::vector<Vertex> vs = kTriangle;
        std::vector<uint8_t> uv = kTriangleUv;
        if (c.corners == 4) {
            vs.push_back({50, 50, 1, 2, 3});
            uv.insert(uv.end(), {7, 8});
        }
        std::vector<uint8_t> model = OneFace(c.corners, c.gouraud, vs, uv);
        FieldFx_ModelSetSemiTrans(c.semi);
        FieldFx_ModelDraw(AsModel(model), &identity_);
        EXPECT_EQ(DumpOrderingTable(0), c.expected) << c.name;
        EXPECT_EQ(g_DrawPacketOffset, c.bytes) << c.name;
    }
}

TEST_F(Models, CulledOrUnsortableFacesTakeNoSpace)
{
    struct Case {
        const char *name;
        std::vector<Vertex> vertices;
        int bias;
        uint32_t room;
    };
    // Each row has one reason to be dropped. The biases move slot 249 to 0 and to 4096, and the
    // last row leaves 40 bytes where a flat triangle takes 48.
    const Case cases[] = {
        {"back-facing", {kTriangle[0], kTriangle[2], kTriangle[1]}, 0, 1000},
        {"degenerate", {kTriangle[0], kTriangle[0], kTriangle[1]}, 0, 1000},
        {"slot 0 is never used", kTriangle, -249, 1000},
        {"slot past the table", kTriangle, 4096 - 249, 1000},
        {"no room for the packet", kTriangle, 0, 40},
    };
    for (const Case &c : cases) {
        g_Frame.Clear();
        std::vector<uint8_t> model = OneFace(3, false, c.vertices, kTriangleUv);
        g_DrawPacketOffset = FIELDFX_PACKET_BYTES - c.room;
        FieldFx_ModelSetDepthBias(c.bias);
        FieldFx_ModelDraw(AsModel(model), &identity_);
        EXPECT_EQ(DumpOrderingTable(0), "") << c.name;
        EXPECT_EQ(g_DrawPacketOffset, FIELDFX_PACKET_BYTES - c.room) << c.name;
    }
    // The limit from its other side: 249 + 1 - 249 = 1 is drawn, so a negative bias alone does not
    // drop a face.
    FieldFx_ModelSetDepthBias(1 - 249);
    std::vector<uint8_t> model = OneFace(3, false, kTriangle, kTriangleUv);
    g_DrawPacketOffset = 0;
    FieldFx_ModelDraw(AsModel(model), &identity_);
    EXPECT_EQ(DumpOrderingTable(0).substr(0, 8), "   1 #0 ") << "slot 1 is used";
}

TEST_F(Models, EmptyOrMissingModelsDrawNothing)
{
    // Sixteen zero bytes are a bare header whose four face counts are 0.
    std::vector<uint8_t> empty(16, 0);
    FieldFx_ModelDraw(AsModel(empty), &identity_);
    FieldFx_ModelDraw(nullptr, &identity_);
    EXPECT_EQ(DumpOrderingTable(0), "");
    EXPECT_EQ(g_DrawPacketOffset, 0u);
}

// The pair is compared as a whole with the last one stored. After (1, 0), the pair (1, -3) adds
// both parts: u0 goes from 5 to 6 and v0 from 2 to 255. Passing the same pair on every frame
// therefore moves the texture once, not steadily.
TEST_F(Models, ScrollAddsOnlyANewPair)
{
    std::vector<uint8_t> model = OneFace(3, false, kTriangle, {1, 2, 3, 4, 255, 6});
    struct Step {
        int du, dv;
        uint8_t u0, v0, u2;
    };
    // (1, 0) twice scrolls once; then 2 and 1 again: 4 in all; bytes wrap.
    const Step steps[] = {
        {1, 0, 2, 2, 0}, {1, 0, 2, 2, 0}, {2, 0, 4, 2, 2}, {1, 0, 5, 2, 3}, {1, -3, 6, 255, 4}};
    for (const Step &s : steps) {
        // A non-zero bias before each step shows that even the repeated pair, which moves nothing,
        // clears it. A caller has to set its bias after scrolling.
        FieldFx_ModelSetDepthBias(9);
        FieldFx_ModelScrollUv(AsModel(model), s.du, s.dv);
        EXPECT_EQ(model[22], s.u0) << s.du << "," << s.dv;
        EXPECT_EQ(model[23], s.v0) << s.du << "," << s.dv;
        EXPECT_EQ(model[26], s.u2) << s.du << "," << s.dv;
        EXPECT_EQ(g_FieldFxModelDepthBias, 0) << "every scroll clears the bias";
    }
    EXPECT_EQ(AsModel(model)->scroll_u, 1);
    EXPECT_EQ(AsModel(model)->scroll_v, -3);
}

TEST_F(Models, ColourEditsAndTheirBackup)
{
    std::vector<uint8_t> model =
        OneFace(3, false, {{-50, -50, 200, 100, 0}, {50, -50, 255, 1, 128}, {-50, 50, 0, 0, 0}},
                kTriangleUv);
    const size_t colours = AsModel(model)->colours_at;
    // Colours are the last part of the model, so comparing from here to the end covers them whole,
    // fourth bytes included.
    const std::vector<uint8_t> original(model.begin() + colours, model.end());
    ASSERT_EQ(FieldFx_ModelSaveColors(AsModel(model), g_FieldModelColorBackup), 0);
    // 255 x channel saturates at 0x7FFF: 200 -> 255, 100 -> 199, 1 -> 1.
    FieldFx_ModelScaleColors(AsModel(model), 255);
    const uint8_t scaled[8] = {255, 199, 0, 0xEE, 255, 1, 255, 0xEE};
    EXPECT_EQ(std::memcmp(&model[colours], scaled, 8), 0);
    // This works on the scaled values: 255 - 300 is held at 0, 199 + 10 gives 209 and 0 + 300 is
    // held at 255. The fourth byte passes through unchanged.
    FieldFx_ModelShiftColors(AsModel(model), -300, 10, 300);
    const uint8_t shifted[8] = {0, 209, 255, 0xEE, 0, 11, 255, 0xEE};
    EXPECT_EQ(std::memcmp(&model[colours], shifted, 8), 0);
    FieldFx_ModelSetColors(AsModel(model), 1, 2, 3);
    const uint8_t set[4] = {1, 2, 3, 0xEE};
    EXPECT_EQ(std::memcmp(&model[colours + 8], set, 4), 0);
    // The edits lose information, as 200 and 255 both became 255, so the colours come back from
    // the saved copy and not by reversing the steps.
    ASSERT_EQ(FieldFx_ModelRestoreColors(AsModel(model), g_FieldModelColorBackup), 0);
    EXPECT_EQ(std::vector<uint8_t>(model.begin() + colours, model.end()), original);

    // More colours than the backup holds: refused, nothing copied.
    std::vector<uint8_t> big(16 + 4 * 257, 0x5A);
    // The 0x5A fill would read as huge face counts, so the four are zeroed. 257 colours from
    // offset 16 fill the vector exactly.
    Put16(big, 0, 0), Put16(big, 2, 0), Put16(big, 4, 0), Put16(big, 6, 0);
    Put16(big, 8, 16);
    Put16(big, 10, 257);
    uint32_t buffer[FIELDFX_COLOUR_BACKUP_WORDS] = {};
    EXPECT_EQ(FieldFx_ModelSaveColors(AsModel(big), buffer), -1);
    EXPECT_EQ(buffer[0], 0u);
    // The buffer holds zeros, so even a partial restore would overwrite the 0x5A at the first
    // colour.
    EXPECT_EQ(FieldFx_ModelRestoreColors(AsModel(big), buffer), -1);
    EXPECT_EQ(big[16], 0x5A);
}

} // namespace
} // namespace fxtest
