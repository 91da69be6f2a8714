// The GPU backend against the software rasteriser: one scene of every
// primitive kind, texture depth, blend mode, dithering, texture window,
// fill, upload and copy is sent to both renderers' operations; at scale 1
// with geometry correction off the native VRAM target must hold the
// software VRAM word for word, mask bits included. The scene keeps clear of
// what the two renderers define differently (mask set and check, uploads
// partly outside VRAM, offsets of 0x400 and above, polylines without their
// terminator), which have tests of their own.
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/renderers/software/software.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// A small fixed pseudo-random sequence, so the scene is the same every run.
class Random
{
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }

  private:
    uint32_t state_;
};

using vqtest::Xy;

// Both renderers, operation by operation.
class Both
{
  public:
    explicit Both(const RendererOps *gpu) : gpu_(gpu) {}

    void Texpage(uint16_t value)
    {
        software_rasterizer.SetTexpageMode(&value);
        gpu_->SetTexpageMode(&value);
    }
    void Window(uint32_t mx, uint32_t my, uint32_t ox, uint32_t oy)
    {
        software_rasterizer.SetTextureWindow(mx, my, ox, oy);
        gpu_->SetTextureWindow(mx, my, ox, oy);
    }
    void Area(int x0, int y0, int x1, int y1)
    {
        for (const RendererOps *ops : {&software_rasterizer, gpu_}) {
            ops->SetAreaStart(x0, y0);
            ops->SetAreaEnd(x1, y1);
        }
    }
    void Offset(int x, int y)
    {
        software_rasterizer.SetOffset(x, y);
        gpu_->SetOffset(x, y);
    }
    // A fill is recorded at once, ahead of the primitives still queued on
    // the GPU side; the scene draws the queue first so both keep one order.
    void Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        gpu_->FlushBuffer();
        const Rect rect = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        software_rasterizer.ClearImage(&rect, r, g, b);
        gpu_->ClearImage(&rect, r, g, b);
    }
    void Load(int x, int y, int w, int h, const std::vector<uint16_t> &pixels)
    {
        const Rect rect = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        software_rasterizer.LoadImage(&rect, pixels.data());
        gpu_->LoadImage(&rect, pixels.data());
    }
    void Move(int x, int y, int w, int h, int dx, int dy)
    {
        const Rect rect = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        software_rasterizer.MoveImage(&rect, dx, dy);
        gpu_->MoveImage(&rect, dx, dy);
    }
    void Prim(const std::vector<uint64_t> &words)
    {
        for (const RendererOps *ops : {&software_rasterizer, gpu_}) {
            int at = 0;
            while (at < int(words.size()))
                at += ops->PushPrim(words.data() + at, int(words.size()) - at);
        }
    }

  private:
    const RendererOps *gpu_;
};

uint16_t Page(int x, int y, int mode, int depth)
{
    return uint16_t((x / 64) | (y / 256) << 4 | mode << 5 | depth << 7);
}

void UploadTextures(Both *both)
{
    std::vector<uint16_t> clut(256), tex(64 * 64), direct(64 * 64);
    for (int i = 0; i < 256; ++i)
        clut[i] = i % 7 == 0 ? 0 : uint16_t((i * 37) & 0x7FFF) | (i % 5 == 0 ? 0x8000 : 0);
    for (int i = 0; i < 64 * 64; ++i) {
        tex[i] = uint16_t(i * 2654435761u >> 16);
        const int u = i % 64, v = i / 64;
        direct[i] = (u + v) % 9 == 0 ? 0 : uint16_t((u * 3) | (v * 2) << 5 | ((u ^ v) & 31) << 10);
        if ((u / 8 + v / 8) % 3 == 0) direct[i] |= 0x8000;
    }
    both->Load(512, 480, 256, 1, clut);
    both->Load(512, 481, 16, 1, std::vector<uint16_t>(clut.begin() + 16, clut.begin() + 32));
    both->Load(640, 0, 64, 64, tex);    // 4-bit and 8-bit indexed pages
    both->Load(768, 0, 64, 64, direct); // direct 15-bit page
}

// A random polygon of any kind, somewhere in the drawing area.
std::vector<uint64_t> Polygon(Random *rnd, uint8_t cmd, uint16_t clut, uint16_t page)
{
    const bool quad = cmd & 0x08, textured = cmd & 0x04, gouraud = cmd & 0x10;
    const int n = quad ? 4 : 3;
    const int cx = rnd->Range(10, 300), cy = rnd->Range(10, 220), size = rnd->Range(3, 60);
    std::vector<uint64_t> w = {uint64_t(cmd) << 24 | (rnd->Next() & 0xFFFFFF)};
    for (int k = 0; k < n; ++k) {
        if (gouraud && k > 0) w.push_back(rnd->Next() & 0xFFFFFF);
        int x = cx + rnd->Range(-size, size), y = cy + rnd->Range(-size, size);
        if (quad) {
            x = cx + ((k & 1) ? size : -size) + rnd->Range(-4, 4);
            y = cy + ((k & 2) ? size : -size) / 2 + rnd->Range(-4, 4);
        }
        w.push_back(Xy(x, y));
        if (textured) {
            const uint32_t attribute = k == 0 ? clut : (k == 1 ? page : 0);
            w.push_back(uint32_t(rnd->Range(0, 63)) | uint32_t(rnd->Range(0, 63)) << 8 |
                        attribute << 16);
        }
    }
    return w;
}

void DrawScene(Both *both)
{
    Random rnd(20261215);
    UploadTextures(both);
    both->Area(0, 0, 319, 239);
    both->Offset(0, 0);
    both->Fill(0, 0, 320, 240, 40, 80, 120);
    const uint16_t clut4 = uint16_t((512 / 16) | 481 << 6), clut8 = uint16_t((512 / 16) | 480 << 6);
    for (int i = 0; i < 400; ++i) {
        const int mode = rnd.Range(0, 3), kind = rnd.Range(0, 9);
        const bool dither = rnd.Range(0, 1), semi = rnd.Range(0, 3) == 0;
        const int depth = rnd.Range(0, 2);
        const uint16_t page = depth == 2 ? Page(768, 0, mode, 2) : Page(640, 0, mode, depth);
        const uint16_t clut = depth == 0 ? clut4 : clut8;
        both->Texpage(uint16_t(page | (dither ? 0x200 : 0)));
        if (i % 50 == 25)
            both->Window(uint32_t(rnd.Range(0, 3)), uint32_t(rnd.Range(0, 3)),
                         uint32_t(rnd.Range(0, 31)), uint32_t(rnd.Range(0, 31)));
        if (i % 50 == 40) both->Window(0, 0, 0, 0);
        const uint8_t semi_bit = semi ? 0x02 : 0;
        switch (kind) {
        case 0: // flat or Gouraud polygon
        case 1:
            both->Prim(Polygon(
                &rnd, uint8_t(0x20 | rnd.Range(0, 1) << 4 | rnd.Range(0, 1) << 3 | semi_bit), 0,
                0));
            break;
        case 2: // textured polygon, raw or modulated
        case 3:
            both->Prim(Polygon(&rnd,
                               uint8_t(0x24 | rnd.Range(0, 1) << 4 | rnd.Range(0, 1) << 3 |
                                       rnd.Range(0, 1) | semi_bit),
                               clut, page));
            break;
        case 4: { // rectangles of every size
            const int size = rnd.Range(0, 3), textured = rnd.Range(0, 1);
            const uint8_t cmd = uint8_t(0x60 | size << 3 | textured << 2 |
                                        (textured ? rnd.Range(0, 1) : 0) | semi_bit);
            std::vector<uint64_t> w = {uint64_t(cmd) << 24 | (rnd.Next() & 0xFFFFFF),
                                       Xy(rnd.Range(-8, 310), rnd.Range(-8, 230))};
            if (textured)
                w.push_back(uint32_t(rnd.Range(0, 40)) | uint32_t(rnd.Range(0, 40)) << 8 |
                            uint32_t(clut) << 16);
            if (size == 0) w.push_back(Xy(rnd.Range(1, 40), rnd.Range(1, 40)));
            both->Prim(w);
            break;
        }
        case 5: // lines, flat or Gouraud, any direction
        case 6: {
            const bool gouraud = rnd.Range(0, 1);
            const uint8_t cmd = uint8_t(0x40 | (gouraud ? 0x10 : 0) | semi_bit);
            std::vector<uint64_t> w = {uint64_t(cmd) << 24 | (rnd.Next() & 0xFFFFFF),
                                       Xy(rnd.Range(0, 319), rnd.Range(0, 239))};
            if (gouraud) w.push_back(rnd.Next() & 0xFFFFFF);
            w.push_back(Xy(rnd.Range(0, 319), rnd.Range(0, 239)));
            both->Prim(w);
            break;
        }
        case 7: { // polylines with their terminator
            const bool gouraud = rnd.Range(0, 1), four = rnd.Range(0, 1);
            const uint8_t cmd = uint8_t(0x48 | (four ? 0x04 : 0) | (gouraud ? 0x10 : 0) | semi_bit);
            std::vector<uint64_t> w = {uint64_t(cmd) << 24 | (rnd.Next() & 0xFFFFFF)};
            for (int k = 0; k < (four ? 4 : 3); ++k) {
                if (gouraud && k > 0) w.push_back(rnd.Next() & 0xFFFFFF);
                w.push_back(Xy(rnd.Range(0, 319), rnd.Range(0, 239)));
            }
            w.push_back(0x55555555);
            both->Prim(w);
            break;
        }
        case 8: // a fill between primitives
            if (i % 3 == 0)
                both->Fill(rnd.Range(0, 300) & ~15, rnd.Range(0, 220), 16, rnd.Range(1, 20),
                           uint8_t(rnd.Next()), uint8_t(rnd.Next()), uint8_t(rnd.Next()));
            break;
        default: // a copy inside the picture
            if (i % 4 == 0)
                both->Move(rnd.Range(0, 280), rnd.Range(0, 200), rnd.Range(1, 40), rnd.Range(1, 40),
                           rnd.Range(0, 280), rnd.Range(0, 200));
            break;
        }
        if (i == 200) both->Offset(24, 16);
    }
}

class GpuBackbone : public vqtest::PlatformTest
{
};

TEST_F(GpuBackbone, NativeTargetEqualsTheSoftwareRasteriserWordForWord)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1) << g_Platform.start_error;
    vqtest::SetDisplay(320, 240);
    SoftwareRasterizer_Reset();
    const RendererOps *gpu = Renderer_Ops();
    Both both(gpu);
    DrawScene(&both);
    gpu->FlushBuffer();

    std::vector<uint16_t> got(1024 * 512);
    const Rect all = {0, 0, 1024, 512};
    gpu->StoreImage(&all, got.data());
    int differences = 0;
    for (int i = 0; i < 1024 * 512; ++i) {
        if (got[i] == g_SoftVram[i]) continue;
        if (differences++ < 12)
            ADD_FAILURE() << "pixel (" << i % 1024 << "," << i / 1024 << ") is 0x" << std::hex
                          << got[i] << ", the software rasteriser drew 0x" << g_SoftVram[i];
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
