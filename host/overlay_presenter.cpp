// The overlay presenter: the surface's size and lifetime, the GPU objects that
// show it over the game picture, and the SDL renderer path of the windows
// without a GPU device.
#include "host/overlay_presenter.h"

#include "host/overlay_shaders.h"
#include "host/settings_overlay.h"
#include "host/settings_paint.h"
#include "platform/lumo_overlay.h"

#include <cstdlib>
#include <cstring>

OverlayLayout g_OverlayLayout;

namespace
{

struct OverlayPresenterState {
    SDL_GPUDevice *device;
    SDL_Window *window;
    SDL_GPUGraphicsPipeline *pipeline;
    SDL_GPUSampler *sampler;
    SDL_GPUBuffer *vertices;
    SDL_GPUTexture *texture;
    int texture_width, texture_height;
    int window_width, window_height;
    OverlayLayout layout;
    LumoOverlayInit previous_init;
    LumoOverlayRender previous_render;
    LumoOverlayDestroy previous_destroy;
};
OverlayPresenterState s_presenter;
int s_textures_made; // tests: how many overlay textures were created

constexpr int kVertexCount = 12;
constexpr Uint32 kVertexBytes = kVertexCount * 32;

struct OverlayVertex {
    float x, y;
    float r, g, b, a;
    float u, v;
};
static_assert(sizeof(OverlayVertex) == 32, "32-byte vertices");

#ifdef VQ_HAVE_MSL_SHADERS
#define VQ_MSL(name) name##_msl, name##_msl_len
#else
#define VQ_MSL(name) nullptr, 0
#endif

// The first form the device accepts: GLSL, then Metal.
SDL_GPUShader *MakeShader(SDL_GPUDevice *device, const unsigned char *glsl, unsigned glsl_len,
                          const unsigned char *msl, unsigned msl_len, SDL_GPUShaderStage stage,
                          Uint32 samplers)
{
    const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(device);
    SDL_GPUShaderCreateInfo info = {};
    info.stage = stage;
    info.num_samplers = samplers;
    info.num_uniform_buffers = 1;
    if (formats & SDL_GPU_SHADERFORMAT_GLSL330) {
        info.code = glsl;
        info.code_size = glsl_len;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_GLSL330;
    } else if (msl && (formats & SDL_GPU_SHADERFORMAT_MSL)) {
        info.code = msl;
        info.code_size = msl_len;
        info.entrypoint = "main0";
        info.format = SDL_GPU_SHADERFORMAT_MSL;
    } else {
        return nullptr;
    }
    return SDL_CreateGPUShader(device, &info);
}

bool CreatePipelineObjects(SDL_GPUDevice *device, SDL_GPUTextureFormat format)
{
    OverlayPresenterState &p = s_presenter;
    SDL_GPUShader *vertex = MakeShader(device, tri_texture_vert_glsl, tri_texture_vert_glsl_len,
                                       VQ_MSL(tri_texture_vert), SDL_GPU_SHADERSTAGE_VERTEX, 0);
    SDL_GPUShader *fragment =
        MakeShader(device, texture_rgba_frag_glsl, texture_rgba_frag_glsl_len,
                   VQ_MSL(texture_rgba_frag), SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    if (!vertex || !fragment) {
        if (vertex) SDL_ReleaseGPUShader(device, vertex);
        if (fragment) SDL_ReleaseGPUShader(device, fragment);
        return false;
    }
    if (!p.pipeline) {
        static const SDL_GPUVertexBufferDescription kBuffer = {0, 32,
                                                               SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};
        static const SDL_GPUVertexAttribute kAttributes[3] = {
            {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
            {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 8},
            {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 24},
        };
        SDL_GPUColorTargetDescription target = {};
        target.format = format;
        SDL_GPUColorTargetBlendState &b = target.blend_state;
        b.enable_blend = true;
        b.src_color_blendfactor = b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.dst_color_blendfactor = b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        b.color_blend_op = b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
        SDL_GPUGraphicsPipelineCreateInfo info = {};
        info.vertex_shader = vertex;
        info.fragment_shader = fragment;
        info.vertex_input_state = {&kBuffer, 1, kAttributes, 3};
        info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
        info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
        info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
        info.target_info.color_target_descriptions = &target;
        info.target_info.num_color_targets = 1;
        p.pipeline = SDL_CreateGPUGraphicsPipeline(device, &info);
    }
    SDL_ReleaseGPUShader(device, vertex);
    SDL_ReleaseGPUShader(device, fragment);
    if (!p.sampler) {
        SDL_GPUSamplerCreateInfo info = {};
        info.min_filter = info.mag_filter = SDL_GPU_FILTER_NEAREST;
        info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        info.address_mode_u = info.address_mode_v = info.address_mode_w =
            SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        p.sampler = SDL_CreateGPUSampler(device, &info);
    }
    if (!p.vertices) {
        SDL_GPUBufferCreateInfo info = {};
        info.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
        info.size = kVertexBytes;
        p.vertices = SDL_CreateGPUBuffer(device, &info);
    }
    if (!p.pipeline || !p.sampler || !p.vertices) {
        Host_OverlayReleaseGpuResources();
        return false;
    }
    return true;
}

void FillVertices(OverlayVertex *v, int Ws, int Hs, int W, int H, const OverlayLayout &l)
{
    const float bu = 0.5f / float(Ws), bv = (float(Hs) - 0.5f) / float(Hs);
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0], corners[i][1], 1, 1, 1, 0.62f, bu, bv};
    const float left = 2.0f * float(l.x) / float(W) - 1.0f;
    const float right = 2.0f * float(l.x + l.width) / float(W) - 1.0f;
    const float top = 1.0f - 2.0f * float(l.y) / float(H);
    const float bottom = 1.0f - 2.0f * float(l.y + l.height) / float(H);
    const float vb = (float(Hs) - 1.0f) / float(Hs);
    const OverlayVertex tl = {left, top, 1, 1, 1, 1, 0, 0}, tr = {right, top, 1, 1, 1, 1, 1, 0},
                        bl = {left, bottom, 1, 1, 1, 1, 0, vb},
                        br = {right, bottom, 1, 1, 1, 1, 1, vb};
    v[6] = tl;
    v[7] = tr;
    v[8] = bl;
    v[9] = bl;
    v[10] = tr;
    v[11] = br;
}

} // namespace

int Host_OverlaySizeSurface(int w, int h)
{
    OverlaySurface &surface = g_OverlaySurface;
    if (surface.pixels && surface.width == w && surface.height == h) return 1;
    std::free(surface.pixels);
    surface.pixels = static_cast<uint32_t *>(std::calloc(size_t(w) * size_t(h), 4));
    if (!surface.pixels) {
        surface.width = surface.height = 0;
        return 0;
    }
    surface.width = w;
    surface.height = h;
    return 1;
}

void Host_OverlayPaintCurrent(float scale)
{
    if (g_SettingsOverlay.prompt_active)
        OverlayPaintPrompt(scale);
    else if (g_SettingsOverlay.dialog_active)
        OverlayPaintScreenshot(scale);
    else
        OverlayPaint(scale);
}

SDL_GPUDevice *Host_OverlayDevice(void)
{
    return s_presenter.device;
}

int Host_OverlayGpuReady(void)
{
    return s_presenter.pipeline && s_presenter.texture;
}

SDL_GPUTexture *Host_OverlayTexture(void)
{
    return s_presenter.texture;
}

int Host_OverlayTexturesMade(void)
{
    return s_textures_made;
}

void Host_OverlayRefreshGPU(SDL_GPUDevice *device, SDL_Window *window)
{
    OverlayPresenterState &p = s_presenter;
    SettingsOverlayState &state = g_SettingsOverlay;
    int W = 0, H = 0;
    if (!window || !SDL_GetWindowSizeInPixels(window, &W, &H) || W <= 0 || H <= 0) return;
    if (!OverlayFontReady()) return;

    OverlayLayout layout;
    OverlayComputeStateLayout(W, H, &layout);
    const bool same = W == p.window_width && H == p.window_height &&
                      layout.width == p.layout.width && layout.height == p.layout.height;
    if (same && !state.repaint) return;
    if (!same) state.repaint = 1;
    p.window_width = W;
    p.window_height = H;
    p.layout = layout;
    g_OverlayLayout = layout;

    if (!Host_OverlaySizeSurface(layout.width, layout.height + 1)) return;
    Host_OverlayPaintCurrent(layout.scale);

    if (!device) return;
    const SDL_GPUTextureFormat format = SDL_GetGPUSwapchainTextureFormat(device, window);
    if (format == SDL_GPU_TEXTUREFORMAT_INVALID) return;
    if (p.device && p.device != device) Host_OverlayReleaseGpuResources();
    p.device = device;
    if ((!p.pipeline || !p.sampler || !p.vertices) && !CreatePipelineObjects(device, format))
        return;
    // Releasing above zeroed the stored window size; keep this refresh's.
    p.window_width = W;
    p.window_height = H;

    const OverlaySurface &surface = g_OverlaySurface;
    if (surface.width < 1 || surface.height < 1 || p.window_width < 1 || p.window_height < 1)
        return;
    if (!p.texture || p.texture_width != surface.width || p.texture_height != surface.height) {
        if (p.texture) SDL_ReleaseGPUTexture(device, p.texture);
        SDL_GPUTextureCreateInfo info = {};
        info.type = SDL_GPU_TEXTURETYPE_2D;
        info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
        info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
        info.width = Uint32(surface.width);
        info.height = Uint32(surface.height);
        info.layer_count_or_depth = 1;
        info.num_levels = 1;
        p.texture = SDL_CreateGPUTexture(device, &info);
        if (!p.texture) {
            p.texture_width = p.texture_height = 0;
            return;
        }
        ++s_textures_made;
        p.texture_width = surface.width;
        p.texture_height = surface.height;
    }

    const Uint32 pixel_bytes = Uint32(surface.width) * Uint32(surface.height) * 4;
    SDL_GPUTransferBufferCreateInfo tinfo = {};
    tinfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    tinfo.size = pixel_bytes + kVertexBytes;
    SDL_GPUTransferBuffer *transfer = SDL_CreateGPUTransferBuffer(device, &tinfo);
    if (!transfer) return;
    auto *mapped = static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(device, transfer, false));
    if (!mapped) {
        SDL_ReleaseGPUTransferBuffer(device, transfer);
        return;
    }
    std::memcpy(mapped, surface.pixels, pixel_bytes);
    OverlayVertex vertices[kVertexCount];
    FillVertices(vertices, surface.width, surface.height, p.window_width, p.window_height,
                 p.layout);
    std::memcpy(mapped + pixel_bytes, vertices, kVertexBytes);
    SDL_UnmapGPUTransferBuffer(device, transfer);

    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (!copy) {
        if (cmd) SDL_CancelGPUCommandBuffer(cmd);
        SDL_ReleaseGPUTransferBuffer(device, transfer);
        return;
    }
    SDL_GPUTextureTransferInfo source = {};
    source.transfer_buffer = transfer;
    SDL_GPUTextureRegion region = {};
    region.texture = p.texture;
    region.w = Uint32(surface.width);
    region.h = Uint32(surface.height);
    region.d = 1;
    SDL_UploadToGPUTexture(copy, &source, &region, false);
    const SDL_GPUTransferBufferLocation from = {transfer, pixel_bytes};
    const SDL_GPUBufferRegion to = {p.vertices, 0, kVertexBytes};
    SDL_UploadToGPUBuffer(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    const bool submitted = SDL_SubmitGPUCommandBuffer(cmd);
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    if (submitted) state.repaint = 0;
}

void Host_OverlayRenderGPU(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass)
{
    OverlayPresenterState &p = s_presenter;
    if (p.previous_render) p.previous_render(cmd, pass);
    if (!g_SettingsOverlay.open || !p.pipeline || !p.texture || !p.vertices || p.window_width < 1 ||
        p.window_height < 1)
        return;
    const SDL_GPUViewport viewport = {0, 0, float(p.window_width), float(p.window_height), 0, 1};
    const SDL_Rect scissor = {0, 0, p.window_width, p.window_height};
    SDL_SetGPUViewport(pass, &viewport);
    SDL_SetGPUScissor(pass, &scissor);
    SDL_BindGPUGraphicsPipeline(pass, p.pipeline);
    const SDL_GPUTextureSamplerBinding binding = {p.texture, p.sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    const SDL_GPUBufferBinding buffer = {p.vertices, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &buffer, 1);
    static const float kIdentityMvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float kColorScale[4] = {1, 0, 0, 0};
    SDL_PushGPUVertexUniformData(cmd, 0, kIdentityMvp, sizeof kIdentityMvp);
    SDL_PushGPUFragmentUniformData(cmd, 0, kColorScale, sizeof kColorScale);
    SDL_DrawGPUPrimitives(pass, kVertexCount, 1, 0, 0);
}

void Host_OverlayInitGPU(SDL_Window *window, SDL_GPUDevice *device)
{
    OverlayPresenterState &p = s_presenter;
    if (p.previous_init) p.previous_init(window, device);
    if (p.device && p.device != device) Host_OverlayReleaseGpuResources();
    p.window = window;
    p.device = device;
}

void Host_OverlayDestroyGPU(void)
{
    OverlayPresenterState &p = s_presenter;
    if (p.previous_destroy) p.previous_destroy();
    Host_OverlayReleaseGpuResources();
    std::free(g_OverlaySurface.pixels);
    g_OverlaySurface = {};
    p.device = nullptr;
}

void Host_OverlayReleaseGpuResources(void)
{
    OverlayPresenterState &p = s_presenter;
    if (p.device) {
        if (p.texture) SDL_ReleaseGPUTexture(p.device, p.texture);
        if (p.vertices) SDL_ReleaseGPUBuffer(p.device, p.vertices);
        if (p.sampler) SDL_ReleaseGPUSampler(p.device, p.sampler);
        if (p.pipeline) SDL_ReleaseGPUGraphicsPipeline(p.device, p.pipeline);
    }
    p.texture = nullptr;
    p.vertices = nullptr;
    p.sampler = nullptr;
    p.pipeline = nullptr;
    p.window_width = p.window_height = 0;
    p.texture_width = p.texture_height = 0;
}

void Host_OverlayInstallHooks(void)
{
    OverlayPresenterState &p = s_presenter;
    // The render hook costs nothing while the overlay is closed: it draws
    // nothing, so the pass it is given never starts.
    p.previous_render = Lumo_OverlayRender_SDL3GPU(Host_OverlayRenderGPU);
    p.previous_destroy = Lumo_OverlayDestroyCB(Host_OverlayDestroyGPU);
    // Last: the platform calls the init hook at once when it is already up.
    p.previous_init = Lumo_OverlayInit_SDL3GPU(Host_OverlayInitGPU);
}

void Host_PresentOverlaySurface(SDL_Renderer *renderer, const OverlayLayout *layout, int upload,
                                SDL_Texture **texture, int *texture_width, int *texture_height)
{
    const OverlaySurface &surface = g_OverlaySurface;
    const bool painted =
        surface.pixels && surface.width == layout->width && surface.height >= layout->height + 1;
    if (upload && painted) {
        if (*texture && *texture_width == layout->width && *texture_height == layout->height) {
            SDL_UpdateTexture(*texture, nullptr, surface.pixels, layout->width * 4);
        } else {
            if (*texture) SDL_DestroyTexture(*texture);
            *texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  layout->width, layout->height);
            *texture_width = *texture ? layout->width : 0;
            *texture_height = *texture ? layout->height : 0;
            if (*texture) {
                SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_BLEND_PREMULTIPLIED);
                SDL_UpdateTexture(*texture, nullptr, surface.pixels, layout->width * 4);
            }
        }
    }
    SDL_SetRenderDrawColor(renderer, 12, 14, 18, 255);
    SDL_RenderClear(renderer);
    if (*texture) {
        const SDL_FRect place = {float(layout->x), float(layout->y), float(layout->width),
                                 float(layout->height)};
        SDL_RenderTexture(renderer, *texture, nullptr, &place);
    }
    SDL_RenderPresent(renderer);
}
