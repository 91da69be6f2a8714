// The GPU subset over OpenGL, on SDL's offscreen driver (Mesa's software
// rasteriser): devices, resources, copy and render passes, blits, fences and
// swapchains. The origin is the top-left corner everywhere, as in SDL3.
#include <SDL3/SDL.h>
#include <sdl3layer_statistics.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Pixel = std::array<Uint8, 4>;

// Gives each test its own video subsystem and device, plus helpers that move pixels in and out of
// textures. Upload and Download acquire and submit their own command buffers, so a test can call
// them between its own submissions but gets nothing from a buffer it has not yet submitted.
class Sdl3LayerGpu : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_GLSL330, false, nullptr);
        ASSERT_NE(device, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // The device was created on top of the video subsystem, so it has to go before SDL_Quit
        // takes that down.
        SDL_DestroyGPUDevice(device);
        SDL_Quit();
    }

    // Both usages are set so that the same texture can be sampled, rendered to, or serve as either
    // side of a blit. A failed creation is recorded without stopping the test, and null is
    // returned. The caller releases the texture.
    SDL_GPUTexture *Texture(Uint32 w, Uint32 h)
    {
        SDL_GPUTextureCreateInfo info = {};
        info.type = SDL_GPU_TEXTURETYPE_2D;
        info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
        info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
        info.width = w;
        info.height = h;
        info.layer_count_or_depth = 1;
        info.num_levels = 1;
        SDL_GPUTexture *t = SDL_CreateGPUTexture(device, &info);
        EXPECT_NE(t, nullptr) << SDL_GetError();
        return t;
    }

    // Writes a w x h block at (x, y) through a temporary transfer buffer. px must hold at least w
    // * h pixels, top row first, because the memcpy reads exactly w * h * 4 bytes: 512 for a 16 x
    // 8 picture. A failed ASSERT here returns from this helper only, not from the calling test.
    void Upload(SDL_GPUTexture *t, Uint32 x, Uint32 y, Uint32 w, Uint32 h,
                const std::vector<Pixel> &px)
    {
        SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, w * h * 4, 0};
        SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(device, &info);
        ASSERT_NE(tb, nullptr);
        void *map = SDL_MapGPUTransferBuffer(device, tb, false);
        ASSERT_NE(map, nullptr);
        std::memcpy(map, px.data(), w * h * 4);
        SDL_UnmapGPUTransferBuffer(device, tb);
        SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        // A row length of w and a height of h describe tightly packed source data, matching the
        // memcpy above.
        SDL_GPUTextureTransferInfo src = {tb, 0, w, h};
        SDL_GPUTextureRegion dst = {t, 0, 0, x, y, 0, w, h, 1};
        SDL_UploadToGPUTexture(copy, &src, &dst, false);
        SDL_EndGPUCopyPass(copy);
        ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
        SDL_ReleaseGPUTransferBuffer(device, tb);
    }

    // Reads a w x h block back as a row-major vector whose first element is the pixel at (x, y).
    // The copy is only recorded by the pass and runs after submission, so the transfer buffer may
    // be mapped only once the fence has signalled; mapping sooner could return old bytes.
    std::vector<Pixel> Download(SDL_GPUTexture *t, Uint32 x, Uint32 y, Uint32 w, Uint32 h)
    {
        SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, w * h * 4, 0};
        SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(device, &info);
        SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureRegion src = {t, 0, 0, x, y, 0, w, h, 1};
        // Zero for row length and height makes SDL take both from the region, so the rows arrive
        // packed and fit the vector without gaps.
        SDL_GPUTextureTransferInfo dst = {tb, 0, 0, 0};
        SDL_DownloadFromGPUTexture(copy, &src, &dst);
        SDL_EndGPUCopyPass(copy);
        SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        EXPECT_NE(fence, nullptr);
        EXPECT_TRUE(SDL_WaitForGPUFences(device, true, &fence, 1));
        // With the single fence already waited for, the query has to report it as signalled at
        // once.
        EXPECT_TRUE(SDL_QueryGPUFence(device, fence));
        SDL_ReleaseGPUFence(device, fence);
        std::vector<Pixel> out(size_t(w) * h);
        std::memcpy(out.data(), SDL_MapGPUTransferBuffer(device, tb, false), out.size() * 4);
        SDL_UnmapGPUTransferBuffer(device, tb);
        SDL_ReleaseGPUTransferBuffer(device, tb);
        return out;
    }

    // Returns null on failure without recording a test failure, unlike Texture, because some tests
    // expect a refusal. The two counts must agree with what the GLSL text declares. The code size
    // leaves out the terminating zero.
    SDL_GPUShader *Shader(const char *text, SDL_GPUShaderStage stage, Uint32 samplers,
                          Uint32 uniforms)
    {
        SDL_GPUShaderCreateInfo info = {};
        info.code = reinterpret_cast<const Uint8 *>(text);
        info.code_size = std::strlen(text);
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_GLSL330;
        info.stage = stage;
        info.num_samplers = samplers;
        info.num_uniform_buffers = uniforms;
        return SDL_CreateGPUShader(device, &info);
    }

    SDL_GPUDevice *device = nullptr;
};

// Gradient picture: red = x, green = y, blue = 7, alpha 255.
std::vector<Pixel> Ramp(Uint32 w, Uint32 h)
{
    std::vector<Pixel> px(size_t(w) * h);
    // Each pixel encodes its own position, so a shifted, flipped or wrongly strided copy shows up
    // as wrong red or green. In a 16-wide ramp the pixel (3, 5) sits at index 5 * 16 + 3 = 83 and
    // holds {3, 5, 7, 255}. Coordinates above 255 would wrap in the Uint8 casts.
    for (Uint32 y = 0; y < h; ++y)
        for (Uint32 x = 0; x < w; ++x)
            px[y * w + x] = {Uint8(x), Uint8(y), 7, 255};
    return px;
}

TEST_F(Sdl3LayerGpu, DeviceNamesItsDriverAndFormats)
{
    EXPECT_STREQ(SDL_GetGPUDeviceDriver(device), "opengl");
    EXPECT_EQ(SDL_GetGPUShaderFormats(device), SDL_GPU_SHADERFORMAT_GLSL330);
    // The formats form a bit mask of what the caller can supply, and one usable bit is enough:
    // GLSL330 carries the pair, while MSL alone is turned down in the next check.
    EXPECT_TRUE(SDL_GPUSupportsShaderFormats(
        SDL_GPU_SHADERFORMAT_GLSL330 | SDL_GPU_SHADERFORMAT_MSL, nullptr));
    EXPECT_FALSE(SDL_GPUSupportsShaderFormats(SDL_GPU_SHADERFORMAT_MSL, nullptr));
    EXPECT_EQ(SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_MSL, false, nullptr), nullptr);
    // The shader format is acceptable here, so it is the driver name that causes the refusal.
    EXPECT_EQ(SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_GLSL330, false, "metal"), nullptr);
}

TEST_F(Sdl3LayerGpu, ResourcesAreMadeAndRefused)
{
    SDL_GPUTexture *t = Texture(64, 32);
    ASSERT_NE(t, nullptr);
    SDL_ReleaseGPUTexture(device, t);
    SDL_GPUTextureCreateInfo bad = {};
    bad.format = SDL_GPU_TEXTUREFORMAT_INVALID;
    bad.width = bad.height = 4;
    EXPECT_EQ(SDL_CreateGPUTexture(device, &bad), nullptr);
    // The format is now valid, leaving a width of 1048576 to be rejected. The message is checked
    // too, so that a refusal over some other field would not pass for the size limit.
    bad.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    bad.width = 1u << 20;
    EXPECT_EQ(SDL_CreateGPUTexture(device, &bad), nullptr) << "past the largest size";
    EXPECT_NE(std::string(SDL_GetError()).find("texture size"), std::string::npos);

    SDL_GPUSamplerCreateInfo s = {};
    s.min_filter = s.mag_filter = SDL_GPU_FILTER_NEAREST;
    s.address_mode_u = s.address_mode_v = s.address_mode_w =
        SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    SDL_GPUSampler *sampler = SDL_CreateGPUSampler(device, &s);
    EXPECT_NE(sampler, nullptr);
    SDL_ReleaseGPUSampler(device, sampler);

    SDL_GPUBufferCreateInfo b = {SDL_GPU_BUFFERUSAGE_VERTEX, 544, 0};
    SDL_GPUBuffer *buffer = SDL_CreateGPUBuffer(device, &b);
    EXPECT_NE(buffer, nullptr);
    SDL_ReleaseGPUBuffer(device, buffer);
    // Reuses the description that just succeeded with only the size changed, which pins the
    // refusal on the zero size.
    b.size = 0;
    EXPECT_EQ(SDL_CreateGPUBuffer(device, &b), nullptr);

    SDL_GPUTransferBufferCreateInfo tb = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 16, 0};
    SDL_GPUTransferBuffer *transfer = SDL_CreateGPUTransferBuffer(device, &tb);
    ASSERT_NE(transfer, nullptr);
    Uint8 *bytes = static_cast<Uint8 *>(SDL_MapGPUTransferBuffer(device, transfer, true));
    ASSERT_NE(bytes, nullptr);
    // Writes the last valid byte of the 16. The second map passes false for cycling, so it must
    // show the same storage, with the 9 still there after the unmap.
    bytes[15] = 9;
    SDL_UnmapGPUTransferBuffer(device, transfer);
    EXPECT_EQ(static_cast<Uint8 *>(SDL_MapGPUTransferBuffer(device, transfer, false))[15], 9);
    SDL_UnmapGPUTransferBuffer(device, transfer);
    SDL_ReleaseGPUTransferBuffer(device, transfer);
}

TEST_F(Sdl3LayerGpu, UploadDownloadAndCopyCountRowsFromTheTop)
{
    SDL_GPUTexture *a = Texture(16, 8);
    SDL_GPUTexture *b = Texture(16, 8);
    Upload(a, 0, 0, 16, 8, Ramp(16, 8));
    const std::vector<Pixel> all = Download(a, 0, 0, 16, 8);
    EXPECT_EQ(all, Ramp(16, 8));
    // An off-centre block that is sensitive to the row origin: it must return row 5 and then row
    // 6. Counting from the bottom of the 8 rows would begin at row 2 instead.
    const std::vector<Pixel> corner = Download(a, 3, 5, 2, 2);
    EXPECT_EQ(corner,
              (std::vector<Pixel>{{3, 5, 7, 255}, {4, 5, 7, 255}, {3, 6, 7, 255}, {4, 6, 7, 255}}));

    // Upload into a sub-rectangle with a longer source row.
    std::vector<Pixel> wide(4 * 2, Pixel{200, 100, 50, 0});
    // Marks the first source pixel, so the checks can tell where the uploaded block begins.
    wide[0] = {1, 2, 3, 4};
    SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 32, 0};
    SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(device, &info);
    std::memcpy(SDL_MapGPUTransferBuffer(device, tb, false), wide.data(), 32);
    SDL_UnmapGPUTransferBuffer(device, tb);
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    // The source rows are 4 pixels long though the region takes only 2, so the second row starts
    // at wide[4]. Pixels (10, 1) and (11, 1) receive wide[0] and wide[1]; (10, 2) and (11, 2)
    // receive wide[4] and wide[5]. Both of the latter are the fill colour.
    SDL_GPUTextureTransferInfo src = {tb, 0, 4, 2};
    SDL_GPUTextureRegion dst = {a, 0, 0, 10, 1, 0, 2, 2, 1};
    SDL_UploadToGPUTexture(copy, &src, &dst, true);
    // Copies the 3 x 2 block at (9, 0) in a to (0, 6) in b, the bottom two rows. It overlaps the
    // upload recorded just before it in the same pass, so the result also proves that the commands
    // run in order.
    SDL_GPUTextureLocation from = {a, 0, 0, 9, 0, 0}, to = {b, 0, 0, 0, 6, 0};
    SDL_CopyGPUTextureToTexture(copy, &from, &to, 3, 2, 1, false);
    SDL_EndGPUCopyPass(copy);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
    SDL_ReleaseGPUTransferBuffer(device, tb);
    EXPECT_EQ(Download(a, 10, 1, 1, 1)[0], (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(Download(a, 10, 2, 1, 1)[0], (Pixel{200, 100, 50, 0}));
    const std::vector<Pixel> copied = Download(b, 0, 6, 3, 2);
    // The first row is untouched ramp from y = 0. The second row takes (9, 1) from the ramp, then
    // (10, 1) and (11, 1) from the upload.
    EXPECT_EQ(copied, (std::vector<Pixel>{{9, 0, 7, 255},
                                          {10, 0, 7, 255},
                                          {11, 0, 7, 255},
                                          {9, 1, 7, 255},
                                          {1, 2, 3, 4},
                                          {200, 100, 50, 0}}));
    SDL_ReleaseGPUTexture(device, a);
    SDL_ReleaseGPUTexture(device, b);
}

TEST_F(Sdl3LayerGpu, BlitScalesFlipsAndClears)
{
    SDL_GPUTexture *src = Texture(4, 2);
    SDL_GPUTexture *dst = Texture(10, 6);
    Upload(src, 0, 0, 4, 2, Ramp(4, 2));
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUBlitInfo blit = {};
    blit.source = {src, 0, 0, 0, 0, 4, 2};
    // Enlarges 4 x 2 to 8 x 4 and leaves a one-pixel border all round. The border must turn blue,
    // because CLEAR acts on the whole destination texture and not just on the blitted rectangle.
    blit.destination = {dst, 0, 0, 1, 1, 8, 4};
    blit.load_op = SDL_GPU_LOADOP_CLEAR;
    blit.clear_color = {0, 0, 1, 1};
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
    const std::vector<Pixel> out = Download(dst, 0, 0, 10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // With nearest filtering each source pixel fills a 2 x 2 block, so target (3, 4) shows
            // source ((3 - 1) / 2, (4 - 1) / 2) = (1, 1). The test for inside comes first, which
            // keeps x - 1 and y - 1 from going negative in the division.
            const bool inside = x >= 1 && x < 9 && y >= 1 && y < 5;
            const Pixel want = inside ? Pixel{Uint8((x - 1) / 2), Uint8((y - 1) / 2), 7, 255}
                                      : Pixel{0, 0, 255, 255};
            EXPECT_EQ(out[y * 10 + x], want) << x << "," << y;
        }

    cmd = SDL_AcquireGPUCommandBuffer(device);
    // Reuses the source and filter from the first blit, now at 1:1 in the top-left corner. The
    // vertical flip puts source row 1 on top, so column 0 reads green 1 and then green 0.
    blit.destination = {dst, 0, 0, 0, 0, 4, 2};
    blit.load_op = SDL_GPU_LOADOP_LOAD;
    blit.flip_mode = SDL_FLIP_VERTICAL;
    SDL_BlitGPUTexture(cmd, &blit);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
    EXPECT_EQ(Download(dst, 0, 0, 1, 2), (std::vector<Pixel>{{0, 1, 7, 255}, {0, 0, 7, 255}}));
    EXPECT_EQ(Download(dst, 9, 5, 1, 1)[0], (Pixel{0, 0, 255, 255})) << "LOAD keeps the rest";
    SDL_ReleaseGPUTexture(device, src);
    SDL_ReleaseGPUTexture(device, dst);
}

// Maps pixel (0, 0) to clip (-1, 1) and (8, 8) to (1, -1), so a larger y moves down the target.
// The positions stay integers, which suits the SHORT2 attribute, while the colour arrives
// normalised to 0..1. The uniform block is one vec4, 16 bytes, the size of the float[4] pushed for
// it.
const char kVertex[] = R"(#version 330 core
layout(location = 0) in ivec2 pos;
layout(location = 1) in vec4 color;
layout(std140) uniform Move { vec4 shift; };
out vec4 v_color;
void main()
{
    // Pixel positions in an 8 x 8 target, clip y up as SDL3 has it.
    vec2 p = vec2(pos) + shift.xy;
    gl_Position = vec4(p.x / 4.0 - 1.0, 1.0 - p.y / 4.0, 0.0, 1.0);
    v_color = color;
}
)";

// Each output channel tests a different path. With both textures at full red, blue is 0.5 + 0.25 =
// 0.75, and a sampler reading zero would leave 0.25 or 0.5. Plain OpenGL counts gl_FragCoord rows
// from the bottom, so the green channel shows whether the row reaching the shader counts from the
// top.
const char kFragment[] = R"(#version 330 core
in vec4 v_color;
layout(std140) uniform Tint { vec4 tint; };
uniform sampler2D first;  // slot 0
uniform sampler2D second; // slot 1
layout(location = 0) out vec4 frag;
void main()
{
    // Red from the vertex, green from gl_FragCoord's row, blue from the two
    // samplers, alpha from the uniform.
    float row = floor(gl_FragCoord.y);
    float a = texelFetch(first, ivec2(0, 0), 0).r;
    float b = texelFetch(second, ivec2(0, 0), 0).r;
    frag = vec4(v_color.r, row / 255.0, a * 0.5 + b * 0.25, tint.a);
}
)";

// The layout is 8 bytes: the position at offset 0 and the colour at offset 4. The attribute tables
// in both drawing tests repeat these offsets, so a change here must be carried over to them.
struct Vertex {
    Sint16 x, y;
    Uint8 r, g, b, a;
};

TEST_F(Sdl3LayerGpu, ShadersUniformsSamplersViewportAndScissorFollowTheTopLeftOrigin)
{
    // A compile error has to come back as null with a message that mentions GLSL, not as a shader
    // that fails later.
    EXPECT_EQ(Shader("#version 330 core\nvoid main() { nonsense; }\n", SDL_GPU_SHADERSTAGE_FRAGMENT,
                     0, 0),
              nullptr);
    EXPECT_NE(std::string(SDL_GetError()).find("GLSL"), std::string::npos) << SDL_GetError();
    EXPECT_EQ(Shader(kVertex, SDL_GPU_SHADERSTAGE_VERTEX, 0, 0), nullptr)
        << "declared uniform blocks must match the count";
    SDL_GPUShader *vs = Shader(kVertex, SDL_GPU_SHADERSTAGE_VERTEX, 0, 1);
    SDL_GPUShader *fs = Shader(kFragment, SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1);
    ASSERT_NE(vs, nullptr) << SDL_GetError();
    ASSERT_NE(fs, nullptr) << SDL_GetError();

    SDL_GPUVertexBufferDescription vb = {0, sizeof(Vertex), SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};
    // Location 0 reads the two shorts as plain integers. Location 1 reads four bytes divided by
    // 255, so a stored 255 reaches the shader as 1.0.
    SDL_GPUVertexAttribute attrs[2] = {{0, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT2, 0},
                                       {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, 4}};
    SDL_GPUColorTargetDescription target = {};
    target.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    SDL_GPUGraphicsPipelineCreateInfo p = {};
    p.vertex_shader = vs;
    p.fragment_shader = fs;
    p.vertex_input_state = {&vb, 1, attrs, 2};
    p.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    p.target_info.color_target_descriptions = &target;
    p.target_info.num_color_targets = 1;
    SDL_GPUGraphicsPipeline *pipeline = SDL_CreateGPUGraphicsPipeline(device, &p);
    ASSERT_NE(pipeline, nullptr) << SDL_GetError();
    // The pipeline no longer needs the shader objects once it exists, so they can be released
    // before the first draw.
    SDL_ReleaseGPUShader(device, vs);
    SDL_ReleaseGPUShader(device, fs);

    // A quad over the 4 x 4 square at (0, 0) as two indexed triangles, drawn
    // with a base vertex of 1 past a spare vertex.
    const Vertex verts[5] = {{99, 99, 0, 0, 0, 0},
                             {0, 0, 255, 0, 0, 255},
                             {4, 0, 255, 0, 0, 255},
                             {0, 4, 255, 0, 0, 255},
                             {4, 4, 255, 0, 0, 255}};
    // With the base vertex added, the triangles use verts 1, 2, 3 and 2, 4, 3, which together
    // cover the square. Were the base ignored, index 0 would pull in the spare vertex at (99, 99)
    // and spoil the shape.
    const Uint16 indices[6] = {0, 1, 2, 1, 3, 2};
    SDL_GPUBufferCreateInfo vbi = {SDL_GPU_BUFFERUSAGE_VERTEX, sizeof verts, 0};
    SDL_GPUBufferCreateInfo ibi = {SDL_GPU_BUFFERUSAGE_INDEX, sizeof indices, 0};
    SDL_GPUBuffer *vbuf = SDL_CreateGPUBuffer(device, &vbi);
    SDL_GPUBuffer *ibuf = SDL_CreateGPUBuffer(device, &ibi);
    // One transfer buffer carries both arrays: 5 vertices x 8 = 40 bytes, then 12 bytes of
    // indices. The index upload below therefore starts at offset sizeof verts.
    SDL_GPUTransferBufferCreateInfo tbi = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD,
                                           sizeof verts + sizeof indices, 0};
    SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(device, &tbi);
    Uint8 *map = static_cast<Uint8 *>(SDL_MapGPUTransferBuffer(device, tb, false));
    std::memcpy(map, verts, sizeof verts);
    std::memcpy(map + sizeof verts, indices, sizeof indices);
    SDL_UnmapGPUTransferBuffer(device, tb);

    SDL_GPUTexture *one = Texture(1, 1), *two = Texture(1, 1), *target_tex = Texture(8, 8);
    Upload(one, 0, 0, 1, 1, {{255, 0, 0, 255}});
    Upload(two, 0, 0, 1, 1, {{255, 0, 0, 255}});
    // The zeroed settings are enough, since texelFetch reads a texel by its integer position and
    // applies neither filtering nor wrapping.
    SDL_GPUSamplerCreateInfo si = {};
    SDL_GPUSampler *sampler = SDL_CreateGPUSampler(device, &si);

    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTransferBufferLocation vsrc = {tb, 0}, isrc = {tb, sizeof verts};
    SDL_GPUBufferRegion vdst = {vbuf, 0, sizeof verts}, idst = {ibuf, 0, sizeof indices};
    SDL_UploadToGPUBuffer(copy, &vsrc, &vdst, false);
    SDL_UploadToGPUBuffer(copy, &isrc, &idst, false);
    // Passes cannot overlap, so the copy pass ends before the render pass begins. Both sit in one
    // command buffer, and the draws see the buffers filled by the uploads recorded ahead of them.
    SDL_EndGPUCopyPass(copy);
    SDL_GPUColorTargetInfo ct = {};
    ct.texture = target_tex;
    ct.load_op = SDL_GPU_LOADOP_CLEAR;
    // Alpha is cleared to 0 while drawn pixels get alpha 1 from the tint, so uncovered pixels are
    // easy to tell apart.
    ct.clear_color = {0, 0, 0, 0};
    ct.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr);
    ASSERT_NE(pass, nullptr) << SDL_GetError();
    SDL_BindGPUGraphicsPipeline(pass, pipeline);
    SDL_GPUBufferBinding vbind = {vbuf, 0}, ibind = {ibuf, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &vbind, 1);
    SDL_BindGPUIndexBuffer(pass, &ibind, SDL_GPU_INDEXELEMENTSIZE_16BIT);
    SDL_GPUTextureSamplerBinding samplers[2] = {{one, sampler}, {two, sampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
    const float shift[4] = {0, 0, 0, 0}, tint[4] = {0, 0, 0, 1};
    // Uniform data is pushed to the command buffer rather than the pass, and holds for later draws
    // until that slot is pushed again.
    SDL_PushGPUVertexUniformData(cmd, 0, shift, sizeof shift);
    SDL_PushGPUFragmentUniformData(cmd, 0, tint, sizeof tint);
    // Six indices, one instance, first index 0, and a vertex offset of 1 that is added to each
    // index.
    SDL_DrawGPUIndexedPrimitives(pass, 6, 1, 0, 1, 0);
    // The same quad moved to (4, 4), seen through a viewport of the target's
    // top-left quarter scaled by a half and a scissor that keeps one column.
    const float moved[4] = {4, 4, 0, 0};
    // Replaces only the vertex uniform. The tint, pipeline, buffers and samplers carry over from
    // the first draw.
    SDL_PushGPUVertexUniformData(cmd, 0, moved, sizeof moved);
    // Covers target x 4..8 and y 0..4, so scene point (x, y) lands at (4 + x / 2, y / 2): (4, 4)
    // goes to (6, 2) and (8, 8) to (8, 4). Measuring y from the bottom instead would put the quad
    // on rows 6 and 7.
    const SDL_GPUViewport half = {4, 0, 4, 4, 0, 1};
    SDL_SetGPUViewport(pass, &half);
    // The scissor is given in target pixels, not in viewport units. It cuts the two-pixel-wide
    // quad down to column 7.
    const SDL_Rect one_column = {7, 0, 1, 8};
    SDL_SetGPUScissor(pass, &one_column);
    SDL_DrawGPUIndexedPrimitives(pass, 6, 1, 0, 1, 0);
    SDL_EndGPURenderPass(pass);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
    ASSERT_TRUE(SDL_WaitForGPUIdle(device));

    const std::vector<Pixel> out = Download(target_tex, 0, 0, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool first = x < 4 && y < 4;
            // The viewport maps target pixels (4..8, 0..4) to the 8 x 8 scene at half
            // size: the moved quad lands on (6..8, 2..4); the scissor keeps x = 7.
            const bool second = x == 7 && y >= 2 && y < 4;
            // Green is the row in the target, not in the scaled scene, so (7, 3) expects 3. Blue
            // is 0.75 x 255 = 191.25, stored as 191. Neither quad blends, so each writes its
            // colour as it is.
            const Pixel want =
                first || second ? Pixel{255, Uint8(y), 128 + 64 - 1, 255} : Pixel{0, 0, 0, 0};
            EXPECT_EQ(out[y * 8 + x], want) << x << "," << y;
        }
    SDL_ReleaseGPUGraphicsPipeline(device, pipeline);
    SDL_ReleaseGPUSampler(device, sampler);
    SDL_ReleaseGPUBuffer(device, vbuf);
    SDL_ReleaseGPUBuffer(device, ibuf);
    SDL_ReleaseGPUTransferBuffer(device, tb);
    SDL_ReleaseGPUTexture(device, one);
    SDL_ReleaseGPUTexture(device, two);
    SDL_ReleaseGPUTexture(device, target_tex);
}

// The same mapping as kVertex for a 4 x 4 target and without a shift: 0 goes to the left or top
// edge and 4 to the right or bottom edge.
const char kFillVertex[] = R"(#version 330 core
layout(location = 0) in ivec2 pos;
layout(location = 1) in vec4 color;
out vec4 v_color;
void main()
{
    gl_Position = vec4(float(pos.x) / 2.0 - 1.0, 1.0 - float(pos.y) / 2.0, 0.0, 1.0);
    v_color = color;
}
)";

const char kFillFragment[] = R"(#version 330 core
in vec4 v_color;
layout(location = 0) out vec4 frag;
void main() { frag = v_color; }
)";

TEST_F(Sdl3LayerGpu, BlendingAndWriteMasksApply)
{
    SDL_GPUShader *vs = Shader(kFillVertex, SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    SDL_GPUShader *fs = Shader(kFillFragment, SDL_GPU_SHADERSTAGE_FRAGMENT, 0, 0);
    ASSERT_NE(vs, nullptr) << SDL_GetError();
    ASSERT_NE(fs, nullptr) << SDL_GetError();
    SDL_GPUVertexBufferDescription vb = {0, sizeof(Vertex), SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};
    SDL_GPUVertexAttribute attrs[2] = {{0, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT2, 0},
                                       {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, 4}};
    // One blend state and the pixel it should leave when the same source is drawn over the same
    // background.
    struct Case {
        const char *name;
        SDL_GPUColorTargetBlendState blend;
        Pixel want;
    };
    // The source colour is taken as already multiplied by its alpha, hence the factor ONE. Alpha
    // uses the same formula: 128 + 255 x (1 - 128/255) = 255, so an opaque background stays
    // opaque.
    SDL_GPUColorTargetBlendState premultiplied = {};
    premultiplied.enable_blend = true;
    premultiplied.src_color_blendfactor = premultiplied.src_alpha_blendfactor =
        SDL_GPU_BLENDFACTOR_ONE;
    premultiplied.dst_color_blendfactor = premultiplied.dst_alpha_blendfactor =
        SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    premultiplied.color_blend_op = premultiplied.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    SDL_GPUColorTargetBlendState alpha_only = {};
    // The mask counts only when this flag is set. Blending stays off, so alpha is replaced by 128
    // while red, green and blue keep the cleared values. The plain case leaves the flag off and
    // writes all four channels.
    alpha_only.enable_color_write_mask = true;
    alpha_only.color_write_mask = SDL_GPU_COLORCOMPONENT_A;
    const Case cases[] = {
        // Source (100, 0, 0, 128/255) over (0, 200, 0, 255): 200 x (1 - 128/255) = 99.6.
        {"premultiplied", premultiplied, Pixel{100, 100, 0, 255}},
        {"alpha only", alpha_only, Pixel{0, 200, 0, 128}},
        {"plain", SDL_GPUColorTargetBlendState{}, Pixel{100, 0, 0, 128}},
    };
    // The order suits a triangle strip: vertices 0, 1, 2 and then 1, 2, 3 cover the whole 4 x 4
    // target.
    const Vertex strip[4] = {{0, 0, 100, 0, 0, 128},
                             {4, 0, 100, 0, 0, 128},
                             {0, 4, 100, 0, 0, 128},
                             {4, 4, 100, 0, 0, 128}};
    SDL_GPUBufferCreateInfo vbi = {SDL_GPU_BUFFERUSAGE_VERTEX, sizeof strip, 0};
    SDL_GPUBuffer *vbuf = SDL_CreateGPUBuffer(device, &vbi);
    SDL_GPUTransferBufferCreateInfo tbi = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, sizeof strip, 0};
    SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(device, &tbi);
    std::memcpy(SDL_MapGPUTransferBuffer(device, tb, false), strip, sizeof strip);
    SDL_UnmapGPUTransferBuffer(device, tb);
    SDL_GPUTexture *target = Texture(4, 4);
    for (const Case &c : cases) {
        // Blend state is fixed when a pipeline is created, so each case builds its own, while the
        // shaders, the vertex data and the target are shared.
        SDL_GPUColorTargetDescription desc = {SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, c.blend};
        SDL_GPUGraphicsPipelineCreateInfo p = {};
        p.vertex_shader = vs;
        p.fragment_shader = fs;
        p.vertex_input_state = {&vb, 1, attrs, 2};
        p.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLESTRIP;
        p.target_info.color_target_descriptions = &desc;
        p.target_info.num_color_targets = 1;
        SDL_GPUGraphicsPipeline *pipeline = SDL_CreateGPUGraphicsPipeline(device, &p);
        ASSERT_NE(pipeline, nullptr) << c.name << ": " << SDL_GetError();
        SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTransferBufferLocation src = {tb, 0};
        SDL_GPUBufferRegion dst = {vbuf, 0, sizeof strip};
        SDL_UploadToGPUBuffer(copy, &src, &dst, false);
        SDL_EndGPUCopyPass(copy);
        SDL_GPUColorTargetInfo ct = {};
        ct.texture = target;
        // Clearing in each case gives the blend a known background of (0, 200, 0, 255) and removes
        // the previous result. The store op is left at zero, which is STORE, so the pixels survive
        // the pass for Download.
        ct.load_op = SDL_GPU_LOADOP_CLEAR;
        ct.clear_color = {0, 200.0f / 255.0f, 0, 1};
        SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr);
        SDL_BindGPUGraphicsPipeline(pass, pipeline);
        SDL_GPUBufferBinding bind = {vbuf, 0};
        SDL_BindGPUVertexBuffers(pass, 0, &bind, 1);
        SDL_DrawGPUPrimitives(pass, 4, 1, 0, 0);
        SDL_EndGPURenderPass(pass);
        ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
        // The quad has one colour throughout, so a single inner pixel stands for all of it. The
        // tolerance of 1 allows for rounding, as with the 99.6 that is expected as 100.
        const Pixel got = Download(target, 1, 1, 1, 1)[0];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.want[i], 1) << c.name << " channel " << i;
        SDL_ReleaseGPUGraphicsPipeline(device, pipeline);
    }
    SDL_ReleaseGPUShader(device, vs);
    SDL_ReleaseGPUShader(device, fs);
    SDL_ReleaseGPUBuffer(device, vbuf);
    SDL_ReleaseGPUTransferBuffer(device, tb);
    SDL_ReleaseGPUTexture(device, target);
}

TEST_F(Sdl3LayerGpu, CommandBuffersCancelAndFencesWait)
{
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    ASSERT_NE(cmd, nullptr);
    // Cancelling ends the life of the command buffer, so a new one is acquired for the submission
    // that follows.
    EXPECT_TRUE(SDL_CancelGPUCommandBuffer(cmd));
    cmd = SDL_AcquireGPUCommandBuffer(device);
    // No commands were recorded, yet the submission must still produce a fence that signals.
    SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    ASSERT_NE(fence, nullptr);
    EXPECT_TRUE(SDL_WaitForGPUFences(device, true, &fence, 1));
    EXPECT_TRUE(SDL_QueryGPUFence(device, fence));
    SDL_ReleaseGPUFence(device, fence);
    EXPECT_TRUE(SDL_WaitForGPUIdle(device));
    EXPECT_FALSE(SDL_SubmitGPUCommandBuffer(nullptr));
}

TEST_F(Sdl3LayerGpu, SwapchainPresentsTheWindowAndPacesVsync)
{
    SDL_Window *window = SDL_CreateWindow("Layer", 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUTexture *image = nullptr;
    EXPECT_FALSE(SDL_WaitAndAcquireGPUSwapchainTexture(cmd, window, &image, nullptr, nullptr))
        << "not claimed yet";
    // SDL forbids cancelling a command buffer that has acquired a swapchain texture. The acquire
    // above was refused, so cancelling is allowed here.
    SDL_CancelGPUCommandBuffer(cmd);
    ASSERT_TRUE(SDL_ClaimWindowForGPUDevice(device, window)) << SDL_GetError();
    EXPECT_FALSE(SDL_ClaimWindowForGPUDevice(device, window)) << "claimed once";
    EXPECT_EQ(SDL_GetGPUSwapchainTextureFormat(device, window),
              SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(SDL_WindowSupportsGPUPresentMode(device, window, SDL_GPU_PRESENTMODE_VSYNC));
    EXPECT_TRUE(SDL_WindowSupportsGPUPresentMode(device, window, SDL_GPU_PRESENTMODE_IMMEDIATE));
    EXPECT_FALSE(SDL_WindowSupportsGPUPresentMode(device, window, SDL_GPU_PRESENTMODE_MAILBOX));
    EXPECT_TRUE(SDL_WindowSupportsGPUSwapchainComposition(device, window,
                                                          SDL_GPU_SWAPCHAINCOMPOSITION_SDR));
    // Asking for an unsupported mode must fail. The window then stays in VSYNC, the mode SDL gives
    // a newly claimed window, and the timing below depends on that.
    EXPECT_FALSE(SDL_SetGPUSwapchainParameters(device, window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                               SDL_GPU_PRESENTMODE_MAILBOX));

    // Offscreen swaps never wait, so VSYNC is paced by the layer: 13 presents
    // span at least 12 refresh periods of the display (60 Hz when unknown).
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    const double rate = mode && mode->refresh_rate > 0 ? mode->refresh_rate : 60.0;
    // Draws and presents the given number of frames and returns the elapsed seconds. Submitting a
    // command buffer that holds an acquired image is what presents it. The image belongs to the
    // swapchain and is not released here.
    auto present = [&](int frames) {
        const Uint64 start = SDL_GetTicksNS();
        for (int i = 0; i < frames; ++i) {
            SDL_GPUCommandBuffer *c = SDL_AcquireGPUCommandBuffer(device);
            Uint32 w = 0, h = 0;
            SDL_GPUTexture *img = nullptr;
            EXPECT_TRUE(SDL_WaitAndAcquireGPUSwapchainTexture(c, window, &img, &w, &h));
            EXPECT_NE(img, nullptr);
            EXPECT_EQ(w, 64u);
            EXPECT_EQ(h, 48u);
            SDL_GPUColorTargetInfo ct = {};
            ct.texture = img;
            ct.load_op = SDL_GPU_LOADOP_CLEAR;
            ct.clear_color = {1, 0, 0, 1};
            // Nothing is drawn inside the pass; the clear alone gives the frame its content.
            SDL_EndGPURenderPass(SDL_BeginGPURenderPass(c, &ct, 1, nullptr));
            EXPECT_TRUE(SDL_SubmitGPUCommandBuffer(c));
        }
        return double(SDL_GetTicksNS() - start) / 1e9;
    };
    // The first present has no earlier one to wait for, so 13 frames give 12 intervals. At 60 Hz
    // that is 0.2 s, and the factor 0.99 lowers the bound to 0.198 s to allow for timer error.
    EXPECT_GE(present(13), 12 / rate * 0.99);
    ASSERT_TRUE(SDL_SetGPUSwapchainParameters(device, window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                              SDL_GPU_PRESENTMODE_IMMEDIATE));
    present(2); // the image itself is checked by the window tests under Xvfb

    // The window is released from the device before it is destroyed. It still exists for the next
    // check, where the format query must answer INVALID because the swapchain is gone.
    SDL_ReleaseWindowFromGPUDevice(device, window);
    EXPECT_EQ(SDL_GetGPUSwapchainTextureFormat(device, window), SDL_GPU_TEXTUREFORMAT_INVALID);
    SDL_DestroyWindow(window);
}

// A pass that only loads its target starts at its first command: one that is
// begun and ended untouched (an idle overlay hook) costs no copy of the
// window's picture; a clear starts at once.
TEST_F(Sdl3LayerGpu, LoadPassesStartAtTheirFirstCommand)
{
    SDL_Window *window = SDL_CreateWindow("Layer", 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_ClaimWindowForGPUDevice(device, window)) << SDL_GetError();
    // IMMEDIATE keeps the pacing of VSYNC out of a test that only counts work.
    ASSERT_TRUE(SDL_SetGPUSwapchainParameters(device, window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                              SDL_GPU_PRESENTMODE_IMMEDIATE));
    SDL_GPUTexture *picture = Texture(64, 48);
    Upload(picture, 0, 0, 64, 48, Ramp(64, 48));

    struct Case {
        const char *name;
        SDL_GPULoadOp load;
        bool command; // a viewport set inside the pass
        // The expected growth of the two counters between the snapshots around the pass, not their
        // totals.
        Uint64 passes, copies;
    };
    // The blit puts the picture in the window; a started LOAD pass copies it
    // into the image and the present copies it back: two copies.
    const Case cases[] = {
        {"load, untouched", SDL_GPU_LOADOP_LOAD, false, 0, 0},
        {"load, one command", SDL_GPU_LOADOP_LOAD, true, 1, 2},
        {"clear, untouched", SDL_GPU_LOADOP_CLEAR, false, 1, 2},
    };
    for (const Case &c : cases) {
        SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
        SDL_GPUTexture *image = nullptr;
        ASSERT_TRUE(SDL_WaitAndAcquireGPUSwapchainTexture(cmd, window, &image, nullptr, nullptr));
        SDL_GPUBlitInfo blit = {};
        blit.source = {picture, 0, 0, 0, 0, 64, 48};
        blit.destination = {image, 0, 0, 0, 0, 64, 48};
        // The old contents do not matter, because the blit covers the full 64 x 48 image.
        blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
        blit.filter = SDL_GPU_FILTER_NEAREST;
        SDL_BlitGPUTexture(cmd, &blit);

        // The first snapshot is taken after the blit is recorded, so anything counted while
        // recording it stays out of the difference. The counters keep growing from case to case,
        // which is why only differences are compared.
        Sdl3LayerStatistics before = {}, after = {};
        SDL3L_GetLayerStatistics(&before);
        SDL_GPUColorTargetInfo target = {};
        target.texture = image;
        target.load_op = c.load;
        // Used by the CLEAR case only; a LOAD pass ignores it.
        target.clear_color = {0, 0, 0, 1};
        SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &target, 1, nullptr);
        ASSERT_NE(pass, nullptr) << c.name;
        if (c.command) {
            // This viewport matches the whole image, so it changes nothing visible. Its purpose is
            // to be a command that makes a waiting LOAD pass start.
            const SDL_GPUViewport viewport = {0, 0, 64, 48, 0, 1};
            SDL_SetGPUViewport(pass, &viewport);
        }
        SDL_EndGPURenderPass(pass);
        ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
        // Read after the submission, because the copy made by the present happens there and
        // belongs to the expected count.
        SDL3L_GetLayerStatistics(&after);
        EXPECT_EQ(after.render_passes_started - before.render_passes_started, c.passes) << c.name;
        EXPECT_EQ(after.pictures_copied - before.pictures_copied, c.copies) << c.name;
    }

    Sdl3LayerStatistics before = {}, after = {};
    SDL3L_GetLayerStatistics(&before);
    // A single creation between two snapshots must raise the texture counter by exactly one.
    SDL_GPUTexture *more = Texture(8, 8);
    SDL3L_GetLayerStatistics(&after);
    EXPECT_EQ(after.textures_created - before.textures_created, 1u);
    SDL_ReleaseGPUTexture(device, more);
    SDL_ReleaseGPUTexture(device, picture);
    SDL_ReleaseWindowFromGPUDevice(device, window);
    SDL_DestroyWindow(window);
}

// Uses TEST rather than the fixture, whose SetUp would already have initialised video before the
// first check.
TEST(Sdl3LayerGpuStart, NeedsVideoAndOpenGl)
{
    EXPECT_EQ(SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_GLSL330, false, nullptr), nullptr)
        << "before SDL_Init(VIDEO)";
    // SDL picks its video driver during SDL_Init, so the variable must be set first. The dummy
    // driver starts but offers no OpenGL, so device creation must fail and leave an error message.
    SDL_setenv_unsafe("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    EXPECT_EQ(SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_GLSL330, false, nullptr), nullptr);
    EXPECT_NE(std::string(SDL_GetError()), "");
    SDL_Quit();
    // The environment belongs to the whole process, so the offscreen driver is selected again for
    // any test that runs after this one.
    SDL_setenv_unsafe("SDL_VIDEODRIVER", "offscreen", 1);
}

} // namespace
