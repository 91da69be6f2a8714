// The drawing pipelines with hand-built GpuVertex records: each case draws
// one 1 x 1 sprite (or a small quad) the way the backend's flush will, and
// reads the target back as 5-bit colour and mask bit. Expected values are
// worked out by hand from the console's pixel rules.
#include "platform/renderers/gpu/gpu_vertex.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Draws hand-made vertex records through the GPU pipelines and compares single pixels read back
// with colours worked out beforehand. A test fills vram, calls Prepare to upload it and clear a
// target, passes the records from Sprite to Draw, and calls Read last. Prepare has to come before
// Draw: later writes to vram stay unseen until it runs again, and it picks the snapshot that
// receives a copy of the target for semi-transparent primitives. The helpers that submit GPU work
// wait for it, so a step sees the finished result of the one before.
uint16_t Rgb15(int r, int g, int b, bool mask = false)
{
    return uint16_t(r | g << 5 | b << 10 | (mask ? 0x8000 : 0));
}

// A target pixel reduced to 5-bit channels, 0 to 31, and the mask bit, so expected values are
// written in the units of the VRAM words.
struct Pixel5 {
    int r, g, b;
    bool mask;
    bool operator==(const Pixel5 &o) const
    {
        return r == o.r && g == o.g && b == o.b && mask == o.mask;
    }
};

// googletest picks this operator up to print readable values when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Pixel5 &p)
{
    return os << "(" << p.r << "," << p.g << "," << p.b << (p.mask ? ",mask)" : ")");
}

class Pipelines : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1) << g_Platform.start_error;
        vram.assign(1024 * 512, 0);
        hd = NewGpuTexture(4, 4, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
        ASSERT_NE(hd, nullptr);
        // The HD atlas: opaque red everywhere.
        std::vector<uint8_t> red(4 * 4 * 4);
        for (size_t i = 0; i < red.size(); i += 4)
            red[i] = 255, red[i + 3] = 255;
        UploadRgba(hd, 4, 4, red.data());
    }

    // Copies tightly packed RGBA rows into the top-left corner of a texture. The shared upload
    // buffer must hold w * h * 4 bytes, which is 2 MiB for the 1024 x 512 picture sent by Prepare.
    void UploadRgba(SDL_GPUTexture *texture, int w, int h, const uint8_t *rgba)
    {
        SDL_GPUDevice *device = g_Platform.device;
        void *map = SDL_MapGPUTransferBuffer(device, g_Platform.gpu.image_upload, true);
        std::memcpy(map, rgba, size_t(w) * h * 4);
        SDL_UnmapGPUTransferBuffer(device, g_Platform.gpu.image_upload);
        SDL_GPUCommandBuffer *cmd = AcquireCmd();
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        const SDL_GPUTextureTransferInfo src = {g_Platform.gpu.image_upload, 0, Uint32(w),
                                                Uint32(h)};
        const SDL_GPUTextureRegion dst = {texture, 0, 0, 0, 0, 0, Uint32(w), Uint32(h), 1};
        SDL_UploadToGPUTexture(copy, &src, &dst, false);
        SDL_EndGPUCopyPass(copy);
        // A fatal assertion in a void helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(SubmitCmdAndWait());
    }

    // VRAM words as the targets hold them: 5-bit channels widened, the mask
    // bit in alpha.
    static std::vector<uint8_t> Rgba(const std::vector<uint16_t> &words)
    {
        std::vector<uint8_t> out(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                const int v = (words[i] >> (5 * c)) & 31;
                // The top bits are repeated at the bottom so that 31 becomes 255 and not 248; 16
                // gives 128 | 4 = 132, and 8 gives 64 | 2 = 66. Read undoes this.
                out[i * 4 + c] = uint8_t(v << 3 | v >> 2);
                out[i * 4 + 3] = (words[i] & 0x8000) ? 255 : 0;
            }
        return out;
    }

    // The texture copy the programs read, and the target at `scale` filled
    // with `background`.
    SDL_GPUTexture *Prepare(int scale, uint16_t background)
    {
        const std::vector<uint8_t> rgba = Rgba(vram);
        UploadRgba(g_Platform.gpu.texture_copy, 1024, 512, rgba.data());
        SDL_GPUTexture *target = g_Platform.gpu.native_vram;
        // Above scale 1 the target and the snapshot are new textures that the caller has to
        // release. At scale 1 both belong to the platform, and the target is only cleared again.
        if (scale > 1) {
            target =
                NewGpuTexture(1024 * scale, 512 * scale,
                              SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
            snapshot = NewGpuTexture(1024 * scale, 512 * scale, SDL_GPU_TEXTUREUSAGE_SAMPLER);
        } else {
            snapshot = g_Platform.gpu.native_snapshot;
        }
        SDL_GPUCommandBuffer *cmd = AcquireCmd();
        SDL_GPUColorTargetInfo ct = {};
        ct.texture = target;
        ct.load_op = SDL_GPU_LOADOP_CLEAR;
        const std::vector<uint8_t> bg = Rgba({background});
        ct.clear_color = {bg[0] / 255.0f, bg[1] / 255.0f, bg[2] / 255.0f, bg[3] / 255.0f};
        // A pass that ends without a draw still performs its clear. The store operation is left at
        // zero, which is SDL_GPU_STOREOP_STORE, so the colour is kept.
        SDL_EndGPURenderPass(SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr));
        EXPECT_TRUE(SubmitCmdAndWait());
        return target;
    }

    // One primitive in the order the flush draws it: an opaque run as the
    // composite then the mask draw (the plain composite alone), a
    // semi-transparent group as a snapshot copy and the shader-blend draw.
    void Draw(SDL_GPUTexture *target, int scale, const std::vector<GpuVertex> &v,
              const std::vector<uint16_t> &indices, bool semi, uint32_t pass_flags = 0)
    {
        GpuResources &r = g_Platform.gpu;
        SDL_GPUDevice *device = g_Platform.device;
        auto *map = static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(device, r.batch_upload, true));
        // Vertices go to the start of the buffer and indices behind room for GPU_BATCH_VERTICES
        // records, so v may not hold more than that. The index upload below reads from the same
        // offset.
        std::memcpy(map, v.data(), v.size() * sizeof(GpuVertex));
        std::memcpy(map + GPU_BATCH_VERTICES * sizeof(GpuVertex), indices.data(),
                    indices.size() * 2);
        SDL_UnmapGPUTransferBuffer(device, r.batch_upload);
        SDL_GPUCommandBuffer *cmd = AcquireCmd();
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        const SDL_GPUTransferBufferLocation vsrc = {r.batch_upload, 0};
        const SDL_GPUBufferRegion vdst = {r.vertex_buffer, 0, Uint32(v.size() * sizeof(GpuVertex))};
        SDL_UploadToGPUBuffer(copy, &vsrc, &vdst, false);
        const SDL_GPUTransferBufferLocation isrc = {r.batch_upload,
                                                    GPU_BATCH_VERTICES * sizeof(GpuVertex)};
        const SDL_GPUBufferRegion idst = {r.index_buffer, 0, Uint32(indices.size() * 2)};
        SDL_UploadToGPUBuffer(copy, &isrc, &idst, false);
        // Blending needs the colour already in the target, but a texture cannot be sampled while
        // it is rendered to. The program gets this copy instead, so it has to be made before the
        // render pass, and anew for each semi-transparent Draw.
        if (semi) {
            const SDL_GPUTextureLocation from = {target, 0, 0, 0, 0, 0},
                                         to = {snapshot, 0, 0, 0, 0, 0};
            SDL_CopyGPUTextureToTexture(copy, &from, &to, Uint32(1024 * scale), Uint32(512 * scale),
                                        1, false);
        }
        SDL_EndGPUCopyPass(copy);

        const GpuVertexUniforms ubo = {{0, 0, 0, scale >= 2 ? 1.0f : 0.0f}, {1, 0, 0, 0}};
        // Records one render pass; kind is 0 for a composite, 1 for the mask draw and 2 for a
        // blend. Both passes of an opaque run go into one command buffer, which keeps the mask
        // draw after the composite.
        auto pass = [&](uint32_t kind, SDL_GPUGraphicsPipeline *pipeline) {
            SDL_GPUColorTargetInfo ct = {};
            ct.texture = target;
            // Loading keeps the background and what earlier draws left; a clear here would lose
            // everything outside the sprite.
            ct.load_op = SDL_GPU_LOADOP_LOAD;
            ct.store_op = SDL_GPU_STOREOP_STORE;
            SDL_GPURenderPass *rp = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr);
            // The viewport grows with the scale while the vertices stay in native pixels, so at
            // scale 2 native pixel (50, 50) covers (100, 100) to (101, 101).
            const SDL_GPUViewport vp = {0, 0, 1024.0f * scale, 512.0f * scale, 0, 1};
            SDL_SetGPUViewport(rp, &vp);
            const SDL_GPUBufferBinding vb = {r.vertex_buffer, 0}, ib = {r.index_buffer, 0};
            SDL_BindGPUVertexBuffers(rp, 0, &vb, 1);
            SDL_BindGPUIndexBuffer(rp, &ib, SDL_GPU_INDEXELEMENTSIZE_16BIT);
            // The order sets the sampler slots: 0 the VRAM copy, 1 the snapshot, 2 the HD atlas.
            const SDL_GPUTextureSamplerBinding samplers[3] = {
                {r.texture_copy, r.vram_sampler}, {snapshot, r.vram_sampler}, {hd, r.vram_sampler}};
            SDL_BindGPUFragmentSamplers(rp, 0, samplers, 3);
            SDL_BindGPUGraphicsPipeline(rp, pipeline);
            const GpuPassMode mode = {kind, uint32_t(scale), 1, pass_flags, {0, 0, 0, 0}};
            SDL_PushGPUVertexUniformData(cmd, 0, &ubo, sizeof ubo);
            SDL_PushGPUFragmentUniformData(cmd, 0, &mode, sizeof mode);
            SDL_DrawGPUIndexedPrimitives(rp, Uint32(indices.size()), 1, 0, 0, 0);
            SDL_EndGPURenderPass(rp);
        };
        if (semi) {
            pass(2, plain ? r.plain_blend : r.shader_blend);
        } else if (plain) {
            pass(0, r.plain_composite);
        } else {
            pass(0, r.composite);
            pass(1, r.mask);
        }
        ASSERT_TRUE(SubmitCmdAndWait());
    }

    // Takes target coordinates, so callers multiply native positions by the scale.
    Pixel5 Read(SDL_GPUTexture *target, int x, int y)
    {
        GpuResources &r = g_Platform.gpu;
        SDL_GPUCommandBuffer *cmd = AcquireCmd();
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        const SDL_GPUTextureRegion src = {target, 0, 0, Uint32(x), Uint32(y), 0, 1, 1, 1};
        const SDL_GPUTextureTransferInfo dst = {r.download, 0, 0, 0};
        SDL_DownloadFromGPUTexture(copy, &src, &dst);
        SDL_EndGPUCopyPass(copy);
        // The download has to finish before the buffer is mapped, or stale bytes could be read.
        EXPECT_TRUE(SubmitCmdAndWait());
        const auto *p = static_cast<const uint8_t *>(
            SDL_MapGPUTransferBuffer(g_Platform.device, r.download, false));
        // Rounding to the nearest 5-bit value undoes the widening in Rgba: 132 gives (4092 + 127)
        // / 255 = 16, and 66 gives (2046 + 127) / 255 = 8.
        const Pixel5 out = {(p[0] * 31 + 127) / 255, (p[1] * 31 + 127) / 255,
                            (p[2] * 31 + 127) / 255, p[3] >= 128};
        SDL_UnmapGPUTransferBuffer(g_Platform.device, r.download);
        return out;
    }

    // Word (x, y) is element y * 1024 + x.
    std::vector<uint16_t> vram;
    bool plain = false; // draw with the plain program's pipelines
    SDL_GPUTexture *hd = nullptr;
    // Set by Prepare; its size has to match the target and scale handed to Draw.
    SDL_GPUTexture *snapshot = nullptr;
};

// A rectangle of w x h pixels at (x, y) with texels from (u, v).
std::vector<GpuVertex> Sprite(int x, int y, int w, int h, int u, int v, uint16_t clut,
                              uint16_t texword, uint8_t r, uint8_t g, uint8_t b, uint8_t mark)
{
    std::vector<GpuVertex> out(4);
    for (int i = 0; i < 4; ++i) {
        GpuVertex &p = out[i];
        std::memset(&p, 0, sizeof p);
        // Bit 0 of i picks the right edge and bit 1 the bottom one, giving top left, top right,
        // bottom left, bottom right, the order kQuad relies on. Texture coordinates move by the
        // same amounts, so a native pixel gets one texel.
        const int dx = (i & 1) ? w : 0, dy = (i & 2) ? h : 0;
        p.x = int16_t(x + dx);
        p.y = int16_t(y + dy);
        p.u = uint16_t(u + dx);
        p.v = uint16_t(v + dy);
        p.clut = clut;
        p.texword = texword;
        p.r = r, p.g = g, p.b = b;
        // A semi-transparent primitive has its own mark on the first vertex and GPU_MARK_SEMI_NEXT
        // on the other three; an opaque one repeats its mark on all four.
        p.mark = i == 0 ? mark : (mark == GPU_MARK_OPAQUE ? mark : uint8_t(GPU_MARK_SEMI_NEXT));
        p.twin[0] = p.twin[1] = 0xFF;
        p.pgxp[2] = -1.0f;
        // Bounds as wide as the signed 16-bit range leave the small texture coordinates used here
        // unrestricted.
        p.atlas_bounds[0] = p.atlas_bounds[1] = -32768.0f;
        p.atlas_bounds[2] = p.atlas_bounds[3] = 32767.0f;
    }
    return out;
}

// Triangles 0-1-2 and 1-3-2 share the diagonal from top right to bottom left and turn the same
// way.
const std::vector<uint16_t> kQuad = {0, 1, 2, 1, 3, 2};

// Texture page words: x base in 64-pixel units, blend mode, colour depth.
uint16_t Page(int x, int blend, int depth)
{
    // x has to be a multiple of 64, since the division drops the rest. Page(768, 2, 2) is 12 | 64
    // | 256 = 332: base 12, subtract, 15-bit texels.
    return uint16_t((x / 64) | blend << 5 | depth << 7);
}

TEST_F(Pipelines, FourBitTexelAtXFiveReadsBitsFourToSevenOfWordOne)
{
    vram[0 * 1024 + 640 + 1] = 0xB973; // nibbles 3, 7, 9, 11: texel 5 is the 7
    // No two entries are alike, so a wrong nibble would show: index 7 is (7, 14, 31 - 7 = 24).
    for (int i = 0; i < 16; ++i)
        vram[500 * 1024 + i] = Rgb15(i, 2 * i, 31 - i);
    SDL_GPUTexture *target = Prepare(1, 0);
    // The row starts at bit 6 of the CLUT word: 500 * 64 = 32000, with the column bits zero.
    const uint16_t clut = uint16_t(500 << 6); // (0, 500)
    Draw(target, 1,
         Sprite(100, 100, 1, 1, 5, 0, clut, Page(640, 0, 0), 128, 128, 128, GPU_MARK_OPAQUE), kQuad,
         false);
    EXPECT_EQ(Read(target, 100, 100), (Pixel5{7, 14, 24, false}));
    EXPECT_EQ(Read(target, 101, 100), (Pixel5{0, 0, 0, false})) << "one pixel only";
}

TEST_F(Pipelines, ModulationAndDithering)
{
    vram[0 * 1024 + 768] = Rgb15(31, 0, 16);
    vram[0 * 1024 + 769] = Rgb15(25, 25, 25);
    vram[0 * 1024 + 770] = Rgb15(24, 24, 24);
    SDL_GPUTexture *target = Prepare(1, 0);
    const uint16_t direct = Page(768, 0, 2);
    // Colour 128 leaves a texel as it is: floor(31 x 128 / 16 / 8) = 31.
    Draw(target, 1, Sprite(10, 10, 1, 1, 0, 0, 0xFFFF, direct, 128, 128, 128, GPU_MARK_OPAQUE),
         kQuad, false);
    EXPECT_EQ(Read(target, 10, 10), (Pixel5{31, 0, 16, false}));
    // 25 x 64 / 16 = 100: dithered at (0, 0) by -4 gives floor(96 / 8) = 12.
    const uint16_t dither = uint16_t(direct | GPU_TEXWORD_DITHER);
    Draw(target, 1, Sprite(0, 0, 1, 1, 1, 0, 0xFFFF, dither, 64, 64, 64, GPU_MARK_OPAQUE), kQuad,
         false);
    // Undithered this would also be 12, from floor(100 / 8). The case limits the offset instead:
    // -5 would give floor(95 / 8) = 11.
    EXPECT_EQ(Read(target, 0, 0), (Pixel5{12, 12, 12, false}));
    // 24 x 64 / 16 = 96: 12 without dithering, floor(92 / 8) = 11 with it at (0, 0).
    Draw(target, 1, Sprite(0, 4, 1, 1, 2, 0, 0xFFFF, direct, 64, 64, 64, GPU_MARK_OPAQUE), kQuad,
         false);
    // Row 4 falls on the same dither cell as row 0, so dithering applied by mistake would give 11
    // here.
    EXPECT_EQ(Read(target, 0, 4), (Pixel5{12, 12, 12, false}));
    Draw(target, 1, Sprite(4, 4, 1, 1, 2, 0, 0xFFFF, dither, 64, 64, 64, GPU_MARK_OPAQUE), kQuad,
         false);
    EXPECT_EQ(Read(target, 4, 4), (Pixel5{11, 11, 11, false})) << "(4, 4) dithers as (0, 0)";
}

TEST_F(Pipelines, MaskBitComesFromTheTexel)
{
    // The two texels differ in bit 15 alone, so the results can differ only in the mask bit.
    vram[768] = Rgb15(5, 6, 7, true);
    vram[769] = Rgb15(5, 6, 7, false);
    SDL_GPUTexture *target = Prepare(1, 0);
    const uint16_t direct = Page(768, 0, 2);
    Draw(target, 1, Sprite(20, 20, 1, 1, 0, 0, 0xFFFF, direct, 128, 128, 128, GPU_MARK_OPAQUE),
         kQuad, false);
    Draw(target, 1, Sprite(21, 20, 1, 1, 1, 0, 0xFFFF, direct, 128, 128, 128, GPU_MARK_OPAQUE),
         kQuad, false);
    Draw(target, 1,
         Sprite(22, 20, 1, 1, 0, 0, 0xFFFF, GPU_TEXWORD_UNTEXTURED, 8 * 8, 8 * 8, 8 * 8,
                GPU_MARK_OPAQUE),
         kQuad, false);
    EXPECT_EQ(Read(target, 20, 20), (Pixel5{5, 6, 7, true}));
    EXPECT_EQ(Read(target, 21, 20), (Pixel5{5, 6, 7, false}));
    EXPECT_EQ(Read(target, 22, 20), (Pixel5{8, 8, 8, false})) << "untextured: mask bit 0";
}

TEST_F(Pipelines, SubtractModeAgainstTheSnapshot)
{
    vram[768] = Rgb15(31, 0, 0, false); // bit 15 clear: no semi-transparency
    // The background has its mask bit set, so a clear one in a result shows that the draw wrote
    // it.
    SDL_GPUTexture *target = Prepare(1, Rgb15(20, 20, 20, true));
    const uint16_t subtract = uint16_t(Page(0, 2, 0) | GPU_TEXWORD_UNTEXTURED);
    // Colour 64 is 5-bit round(64 x 31 / 255) = 8; 20 - 8 = 12.
    Draw(target, 1, Sprite(30, 30, 2, 1, 0, 0, 0xFFFF, subtract, 64, 64, 64, GPU_MARK_SEMI), kQuad,
         true);
    EXPECT_EQ(Read(target, 30, 30), (Pixel5{12, 12, 12, false}));
    EXPECT_EQ(Read(target, 31, 30), (Pixel5{12, 12, 12, false}));
    EXPECT_EQ(Read(target, 32, 30), (Pixel5{20, 20, 20, true})) << "outside";
    // A textured texel without bit 15 overwrites, with mask bit 0.
    Draw(target, 1,
         Sprite(40, 30, 1, 1, 0, 0, 0xFFFF, Page(768, 2, 2), 128, 128, 128, GPU_MARK_SEMI), kQuad,
         true);
    // Subtracting would have given (0, 20, 20), with 20 - 31 held at 0. Getting the texel itself
    // shows that bit 15 decides, even under GPU_MARK_SEMI.
    EXPECT_EQ(Read(target, 40, 30), (Pixel5{31, 0, 0, false}));
}

TEST_F(Pipelines, HdModesThreeAndTwo)
{
    // Green in VRAM against red in the atlas: the colour read back tells which source was drawn.
    vram[768] = Rgb15(0, 31, 0, false);
    for (int scale : {1, 2}) {
        SDL_GPUTexture *target = Prepare(scale, 0);
        std::vector<GpuVertex> hidden =
            Sprite(50, 50, 1, 1, 0, 0, 0xFFFF, Page(768, 0, 2), 128, 128, 128, GPU_MARK_OPAQUE);
        std::vector<GpuVertex> shown =
            Sprite(60, 50, 1, 1, 0, 0, 0xFFFF, Page(768, 0, 2), 128, 128, 128, GPU_MARK_OPAQUE);
        for (GpuVertex &p : hidden)
            p.hd[2] = 3.0f;
        for (GpuVertex &p : shown)
            p.hd[0] = p.hd[1] = 0.5f, p.hd[2] = 2.0f;
        Draw(target, scale, hidden, kQuad, false);
        Draw(target, scale, shown, kQuad, false);
        EXPECT_EQ(Read(target, 50 * scale, 50 * scale), (Pixel5{0, 0, 0, false}))
            << "mode 3 at scale " << scale;
        // Mode 2 leaves the background at scale 1 and shows the atlas at scale 2. The atlas alpha
        // of 255 does not set the mask bit.
        const Pixel5 want = scale == 1 ? Pixel5{0, 0, 0, false} : Pixel5{31, 0, 0, false};
        EXPECT_EQ(Read(target, 60 * scale, 50 * scale), want) << "mode 2 at scale " << scale;
        if (scale > 1) {
            // Prepare made these two for this scale; at scale 1 they are the platform's own and
            // must stay.
            ReleaseGpuTexture(&target);
            ReleaseGpuTexture(&snapshot);
        }
    }
}

// The flush draws batches without HD cells or model filtering with the plain
// program: it must draw what the whole one does, hidden sprites included.
TEST_F(Pipelines, PlainProgramDrawsWhatTheWholeOneDoes)
{
    vram[640 + 1] = 0xB973;
    for (int i = 0; i < 16; ++i)
        vram[500 * 1024 + i] = Rgb15(i, 2 * i, 31 - i);
    vram[768] = Rgb15(31, 0, 16, true);
    vram[769] = Rgb15(25, 25, 25);
    const uint16_t direct = Page(768, 1, 2), clut = uint16_t(500 << 6);
    // The checks at the end pick results by position in this list: 3 is (1, 1), 8 is (50, 50) and
    // 9 is (1, 0). New points therefore belong at the end.
    const int points[][2] = {{100, 100}, {101, 101}, {0, 0},   {1, 1},   {30, 30},
                             {31, 30},   {40, 30},   {41, 30}, {50, 50}, {1, 0}};
    for (int scale : {1, 2}) {
        std::vector<Pixel5> seen[2];
        for (int variant = 0; variant < 2; ++variant) {
            // Variant 0 draws with composite, mask and shader_blend, variant 1 with
            // plain_composite and plain_blend; the primitives and their order are the same.
            plain = variant == 1;
            SDL_GPUTexture *target = Prepare(scale, Rgb15(20, 20, 20, true));
            // Point (100, 100) reads index 3. Point (101, 101) reads a zero word and so index 0,
            // which is still drawn because CLUT entry 0 is (0, 0, 31) and not a zero word.
            Draw(
                target, scale,
                Sprite(100, 100, 2, 2, 4, 0, clut, Page(640, 0, 0), 128, 128, 128, GPU_MARK_OPAQUE),
                kQuad, false);
            // Only the upper row of texels is filled, so (1, 1) samples a zero word and must keep
            // the background.
            Draw(target, scale,
                 Sprite(0, 0, 2, 2, 0, 0, 0xFFFF, uint16_t(direct | GPU_TEXWORD_DITHER), 64, 64, 64,
                        GPU_MARK_OPAQUE),
                 kQuad, false);
            Draw(target, scale,
                 Sprite(30, 30, 2, 1, 0, 0, 0xFFFF,
                        uint16_t(Page(0, 2, 0) | GPU_TEXWORD_UNTEXTURED), 64, 64, 64,
                        GPU_MARK_SEMI),
                 kQuad, true);
            // The first texel has bit 15 and blends, the second lacks it and overwrites, so one
            // sprite takes both ways through the blend program.
            Draw(target, scale,
                 Sprite(40, 30, 2, 1, 0, 0, 0xFFFF, direct, 128, 128, 128, GPU_MARK_SEMI), kQuad,
                 true);
            std::vector<GpuVertex> hidden =
                Sprite(50, 50, 1, 1, 0, 0, 0xFFFF, direct, 128, 128, 128, GPU_MARK_OPAQUE);
            for (GpuVertex &p : hidden)
                p.hd[2] = 3.0f;
            Draw(target, scale, hidden, kQuad, false);
            for (const auto &at : points)
                seen[variant].push_back(Read(target, at[0] * scale, at[1] * scale));
            if (scale > 1) {
                ReleaseGpuTexture(&target);
                ReleaseGpuTexture(&snapshot);
            }
        }
        // Agreement alone would also hold if both programs were wrong in the same way, so the next
        // three checks compare the plain one with known results.
        EXPECT_EQ(seen[0], seen[1]) << "scale " << scale;
        EXPECT_EQ(seen[1][8], (Pixel5{20, 20, 20, true})) << "mode 3 hides the sprite";
        EXPECT_EQ(seen[1][3], (Pixel5{20, 20, 20, true})) << "a transparent texel draws nothing";
        EXPECT_FALSE(seen[1][9].mask) << "the texel's clear mask bit replaces the set one";
    }
    plain = false;
}

} // namespace
