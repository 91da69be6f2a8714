// Frame interpolation on Mesa's software OpenGL: the pair registry and its
// hashes, the queue mapping, the continuity rules and the in-between frame.
// A "frame" here is what the game does: begin, camera, queue the packets of
// its current draw buffer, flush; the in-between pass then holds the midpoint.
#include "platform/frame_interp_internal.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_video.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using vqtest::Xy;

// Draws a small white tile from two alternating draw buffers and checks when a picture halfway
// between two frames is made and shown. The fixture registers the two buffers as a pair, so a
// packet queued from one can be matched with its counterpart in the other. Frame plays one game
// frame and keeps the count of interpolated packets; the column helpers then read back where the
// tile landed. Presenting is a separate step: a prepare call arms it, and each decision call after
// that stands for one vblank.
class FrameInterp : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ops = vqtest::StartGpuScene();
        ASSERT_NE(ops, nullptr) << g_Platform.start_error;
        Lumo_GpuClearInterpolationPackets();
        ASSERT_EQ(Lumo_GpuSetFrameInterpolation(1), 0);
        ASSERT_EQ(Lumo_GpuGetFrameInterpolation(), 1);
        Lumo_GpuRegisterInterpolationPair(buffer[0], buffer[1]);
    }

    void TearDown() override { Lumo_GpuSetFrameInterpolation(0); }

    // One game frame: the tile of draw buffer `n & 1` at (x, y), texture
    // page `page`, copied into the queue and drawn.
    void Frame(int n, int x, int y, int camera_x = 0, uint32_t page = 0)
    {
        Lumo_GpuBeginInterpolationFrame();
        Lumo_GpuSetInterpolationCamera(camera_x, 0);
        const Rect all = {0, 0, 320, 240};
        ops->ClearImage(&all, 0, 0, 0);
        const uint16_t e1 = uint16_t(page);
        ops->SetTexpageMode(&e1);
        // Even and odd frames must alternate, since the previous position is found through the
        // other half of the registered pair.
        uint32_t *source = buffer[n & 1];
        source[0] = 0x60FFFFFF;
        source[1] = uint32_t(Xy(x, y));
        source[2] = uint32_t(Xy(8, 8));
        for (int k = 0; k < 3; ++k) {
            queue[k] = source[k];
            // Copying the value alone would lose its origin; this call ties the queue slot to the
            // source address. Only the first word of each buffer is registered.
            Lumo_GpuCopyInterpolationPacket(&source[k], &queue[k]);
        }
        ops->PushPrim(queue, 3);
        // Taken after the push and before the flush, so it reflects the tile just queued.
        interpolated = FrameInterp_Count();
        ops->FlushBuffer();
    }

    // Columns of row `y` of the interpolation texture that are white.
    std::vector<int> InBetweenColumns(int y)
    {
        SDL_GPUTexture *texture = FrameInterp_Target();
        EXPECT_NE(texture, nullptr);
        const std::vector<uint8_t> rgba = vqtest::ReadTexture(texture, 0, y, 320, 1);
        std::vector<int> columns;
        for (size_t x = 0; x < rgba.size() / 4; ++x)
            if (rgba[4 * x] == 255) columns.push_back(int(x));
        return columns;
    }

    // Columns of row `y` of the rendered frame that are white.
    static std::vector<int> RenderedColumns(int y)
    {
        int w = 0, h = 0;
        unsigned char *rgb = Lumo_VideoAllocRenderedFrame(&w, &h);
        std::vector<int> columns;
        // A null frame yields an empty list, and freeing null is harmless. The threshold is looser
        // than the exact 255 used for the interpolation texture.
        for (int x = 0; rgb && y < h && x < w; ++x)
            if (rgb[3 * (size_t(y) * w + x)] >= 248) columns.push_back(x);
        std::free(rgb);
        return columns;
    }

    const RendererOps *ops = nullptr;
    uint32_t buffer[2][3] = {};
    uint64_t queue[3] = {};
    uint32_t interpolated = 0;
};

TEST_F(FrameInterp, RegistrationsWrapAroundTheRecords)
{
    // One pair more than the 16384 records, so the last registration has to reuse one. Static
    // storage keeps these 131080 bytes off the stack.
    static uint32_t words[16385][2];
    Lumo_GpuClearInterpolationPackets();
    FrameInterp_SetSerial(0);
    for (auto &pair : words)
        Lumo_GpuRegisterInterpolationPair(&pair[0], &pair[1]);
    // The first registration (serial 1) and the last (16385) share record 1.
    EXPECT_EQ(FrameInterp_LookupPair(&words[16384][0]), 1);
    EXPECT_EQ(FrameInterp_LookupPair(&words[0][0]), -1) << "stale";
    // The second address of a pair finds the same record as the first would.
    EXPECT_EQ(FrameInterp_LookupPair(&words[1][1]), 2);

    uint32_t a = 0, b = 0;
    // The next serial would overflow to 0, but the lookup below expects record 1, so 0 is skipped.
    FrameInterp_SetSerial(UINT32_MAX);
    Lumo_GpuRegisterInterpolationPair(&a, &b);
    EXPECT_EQ(FrameInterp_LookupPair(&a), 1) << "the serial after the largest is 1";
}

TEST_F(FrameInterp, UnregisteredCopyInvalidatesTheQueueSlot)
{
    uint64_t copy = 0;
    uint32_t stranger = 0;
    Lumo_GpuCopyInterpolationPacket(&buffer[0][0], &copy);
    EXPECT_GE(FrameInterp_LookupQueue(&copy), 0);
    // The same slot is reused for a packet without a pair; if the old mapping stayed, the new
    // packet would be matched with the wrong partner.
    Lumo_GpuCopyInterpolationPacket(&stranger, &copy);
    EXPECT_EQ(FrameInterp_LookupQueue(&copy), -1);
}

TEST_F(FrameInterp, ContinuityRules)
{
    struct Case {
        const char *name;
        int dx, camera, page;
        uint32_t want;
    };
    // The limit of 32 is inclusive for both tile and camera movement. The camera cases move the
    // tile by just 4, so the camera alone decides them.
    const Case cases[] = {
        {"moved 32", 32, 0, 0, 1},  {"moved 33", 33, 0, 0, 0},          {"camera 32", 4, 32, 0, 1},
        {"camera 33", 4, 33, 0, 0}, {"other texture page", 4, 0, 1, 0},
    };
    for (const Case &c : cases) {
        // Each case starts again from camera 0 and page 0; its count is overwritten by the second
        // frame, the one checked.
        Frame(0, 100, 50);
        Frame(1, 100 + c.dx, 50, c.camera, uint32_t(c.page));
        EXPECT_EQ(interpolated, c.want) << c.name;
    }
}

TEST_F(FrameInterp, PrepareNeedsARowInsideVram)
{
    // These are the nearest rows outside the valid 0 to 511.
    for (int y : {-1, 512}) {
        Frame(0, 100, 50);
        Frame(1, 110, 50);
        Lumo_GpuPrepareInterpolatedPresent(y);
        int row = 0;
        EXPECT_FALSE(FrameInterp_PresentDecision(&row)) << y;
        // Asked twice because even a valid prepare answers false on the first vblank; only the
        // second answer tells a refused row apart.
        EXPECT_FALSE(FrameInterp_PresentDecision(&row)) << y;
    }
}

TEST_F(FrameInterp, MovedPairShowsAtTheMidpointOnTheSecondVblank)
{
    Frame(0, 100, 50);
    Frame(1, 110, 50);
    ASSERT_EQ(interpolated, 1u);
    std::vector<int> want;
    // The midpoint of 100 and 110 is 105, and the tile is 8 wide, so columns 105 to 112 are white.
    // Row 52 lies inside the tile, which covers rows 50 to 57.
    for (int x = 105; x < 113; ++x)
        want.push_back(x);
    EXPECT_EQ(InBetweenColumns(52), want);

    Lumo_GpuPrepareInterpolatedPresent(0);
    // Starts at -1 so that the 0 expected below proves the row was written.
    int row = -1;
    EXPECT_FALSE(FrameInterp_PresentDecision(&row)) << "the first vblank shows the frame itself";
    EXPECT_TRUE(FrameInterp_PresentDecision(&row));
    EXPECT_EQ(row, 0);

    ASSERT_EQ(Lumo_VideoSetSpeed(2), 0);
    Frame(0, 100, 50);
    Frame(1, 110, 50);
    Lumo_GpuPrepareInterpolatedPresent(0);
    for (int vblank = 0; vblank < 3; ++vblank)
        EXPECT_FALSE(FrameInterp_PresentDecision(&row)) << "never at speed 2";
    // The speed is set back to 1 because interpolated frames are not presented at speed 2.
    ASSERT_EQ(Lumo_VideoSetSpeed(1), 0);
}

TEST_F(FrameInterp, RenderedFrameIsTheInBetweenFrameWhileItIsShown)
{
    Frame(0, 100, 50);
    Frame(1, 110, 50);
    const std::vector<int> regular = {110, 111, 112, 113, 114, 115, 116, 117};
    const std::vector<int> midpoint = {105, 106, 107, 108, 109, 110, 111, 112};
    Lumo_GpuPrepareInterpolatedPresent(0);
    int row = -1;
    // Each decision advances the vblank that the rendered frame follows, so the reads must stay
    // between these calls in this order.
    ASSERT_FALSE(FrameInterp_PresentDecision(&row));
    EXPECT_EQ(RenderedColumns(52), regular) << "first vblank";
    ASSERT_TRUE(FrameInterp_PresentDecision(&row));
    EXPECT_EQ(RenderedColumns(52), midpoint) << "second vblank";
    // Beginning a frame is enough to end the in-between picture, before anything new is drawn.
    Lumo_GpuBeginInterpolationFrame();
    EXPECT_EQ(RenderedColumns(52), regular) << "a new frame is being drawn";
}

} // namespace
