// The mod host's GPU overlay: one texture holding the current surface, drawn
// 1:1 after the game picture on every present, optionally over a darkened
// window. The panel, the question and the toasts share it.
#include <SDL3/SDL.h>
#include <string.h>

#include "mods/host/vq_mod.h"
#include "mods/host/vq_ui.h"
#include "mods/host/vq_ui_shaders.h"
#include "platform/lumo_overlay.h"

// Two quads of two triangles each: vertices 0-5 are the backdrop over the whole window, 6-11 the
// picture. That makes 12 * 32 = 384 bytes.
#define VQ_VERTEX_COUNT 12
#define VQ_VERTEX_BYTES (VQ_VERTEX_COUNT * 32)

// The field order is tied to make_pipeline, whose attributes read this struct at byte offsets 0, 8
// and 24 with a stride of 32.
typedef struct VqVertex {
    float x, y;       /* 0: clip space */
    float r, g, b, a; /* 8 */
    float u, v;       /* 24 */
} VqVertex;
static_assert(sizeof(VqVertex) == 32, "32-byte vertices");

// The GPU objects belong to `device` and must be released through it, so it is replaced or cleared
// only after release_objects. The init hook sets device and window, vq_pipeline and ensure_texture
// make the objects, and the render hook only reads them.
static struct {
    SDL_GPUDevice *device;
    SDL_Window *window;
    SDL_GPUGraphicsPipeline *pipeline;
    SDL_GPUSampler *sampler;
    SDL_GPUBuffer *vertices;
    SDL_GPUTexture *texture;
    int texture_width, texture_height;
    // The window size, in pixels, that the uploaded vertices were worked out for.
    int window_width, window_height;
    int shown;
    // The hooks registered before ours; each of our hooks calls its predecessor first, if there is
    // one.
    LumoOverlayInit previous_init;
    LumoOverlayRender previous_render;
    LumoOverlayDestroy previous_destroy;
} s_gpu;
static int s_textures_made;
static void ensure_render_hook(void);

// Also runs after a half-failed set-up, so each handle may be null on its own. Clearing them lets
// vq_pipeline build everything afresh. `shown` stays as it is: the render hook draws nothing while
// the pipeline is null.
static void release_objects(void)
{
    if (s_gpu.device != nullptr) {
        if (s_gpu.texture) SDL_ReleaseGPUTexture(s_gpu.device, s_gpu.texture);
        if (s_gpu.vertices) SDL_ReleaseGPUBuffer(s_gpu.device, s_gpu.vertices);
        if (s_gpu.sampler) SDL_ReleaseGPUSampler(s_gpu.device, s_gpu.sampler);
        if (s_gpu.pipeline) SDL_ReleaseGPUGraphicsPipeline(s_gpu.device, s_gpu.pipeline);
    }
    s_gpu.texture = nullptr;
    s_gpu.vertices = nullptr;
    s_gpu.sampler = nullptr;
    s_gpu.pipeline = nullptr;
    s_gpu.texture_width = s_gpu.texture_height = 0;
}

/* GLSL (the layer's own form) first, then Metal where it was generated. */
static SDL_GPUShader *make_shader(int fragment)
{
    SDL_GPUShaderCreateInfo info = {};
    info.stage = fragment ? SDL_GPU_SHADERSTAGE_FRAGMENT : SDL_GPU_SHADERSTAGE_VERTEX;
    // The counts must agree with what the render hook supplies: one uniform block for each stage
    // at slot 0, and one texture with its sampler for the fragment stage.
    info.num_samplers = fragment ? 1 : 0;
    info.num_uniform_buffers = 1;
    const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(s_gpu.device);
    if (formats & SDL_GPU_SHADERFORMAT_GLSL330) {
        info.code = fragment ? texture_rgba_frag_glsl : tri_texture_vert_glsl;
        info.code_size = fragment ? texture_rgba_frag_glsl_len : tri_texture_vert_glsl_len;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_GLSL330;
#ifdef VQ_HAVE_MSL_SHADERS
    } else if (formats & SDL_GPU_SHADERFORMAT_MSL) {
        info.code = fragment ? texture_rgba_frag_msl : tri_texture_vert_msl;
        info.code_size = fragment ? texture_rgba_frag_msl_len : tri_texture_vert_msl_len;
        info.entrypoint = "main0";
        info.format = SDL_GPU_SHADERFORMAT_MSL;
#endif
    } else {
        return nullptr;
    }
    return SDL_CreateGPUShader(s_gpu.device, &info);
}

static SDL_GPUGraphicsPipeline *make_pipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment,
                                              SDL_GPUTextureFormat format)
{
    static const SDL_GPUVertexBufferDescription buffer = {0, 32, SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};
    static const SDL_GPUVertexAttribute attributes[3] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
        {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 8},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 24},
    };
    SDL_GPUColorTargetDescription target = {};
    target.format = format;
    // Premultiplied alpha: the surface's colours already carry their alpha.
    target.blend_state.enable_blend = true;
    // Result = source + destination * (1 - source alpha). A pixel stored as 0.25 with alpha 0.5
    // over a background of 0.8 gives 0.25 + 0.8 * 0.5 = 0.65; a source factor of SRC_ALPHA would
    // apply the alpha twice.
    target.blend_state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    target.blend_state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    target.blend_state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    target.blend_state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    target.blend_state.color_blend_op = SDL_GPU_BLENDOP_ADD;
    target.blend_state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    SDL_GPUGraphicsPipelineCreateInfo info = {};
    info.vertex_shader = vertex;
    info.fragment_shader = fragment;
    info.vertex_input_state = {&buffer, 1, attributes, 3};
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.target_info.color_target_descriptions = &target;
    info.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(s_gpu.device, &info);
}

/* 1 when the pipeline, sampler and vertex buffer exist; 0 "not now" or failed. */
static int vq_pipeline(void)
{
    if (s_gpu.device == nullptr || s_gpu.window == nullptr) return 0;
    const SDL_GPUTextureFormat format =
        SDL_GetGPUSwapchainTextureFormat(s_gpu.device, s_gpu.window);
    // No swapchain format means "not now" rather than a failure, so nothing is logged and a later
    // call can try again.
    if (format == SDL_GPU_TEXTUREFORMAT_INVALID) return 0;
    if (s_gpu.pipeline && s_gpu.sampler && s_gpu.vertices) return 1;
    // The shaders are needed only while the pipeline is created, so both are released straight
    // after, even when just one of them was made.
    SDL_GPUShader *vertex = make_shader(0);
    SDL_GPUShader *fragment = make_shader(1);
    if (vertex != nullptr && fragment != nullptr && s_gpu.pipeline == nullptr)
        s_gpu.pipeline = make_pipeline(vertex, fragment, format);
    if (vertex) SDL_ReleaseGPUShader(s_gpu.device, vertex);
    if (fragment) SDL_ReleaseGPUShader(s_gpu.device, fragment);
    if (s_gpu.pipeline != nullptr && s_gpu.sampler == nullptr) {
        SDL_GPUSamplerCreateInfo info = {};
        // At 1:1 each texel falls on one pixel, so nearest filtering keeps the picture sharp.
        info.min_filter = info.mag_filter = SDL_GPU_FILTER_NEAREST;
        info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        info.address_mode_u = info.address_mode_v = info.address_mode_w =
            SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        s_gpu.sampler = SDL_CreateGPUSampler(s_gpu.device, &info);
    }
    if (s_gpu.pipeline != nullptr && s_gpu.vertices == nullptr) {
        SDL_GPUBufferCreateInfo info = {};
        info.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
        info.size = VQ_VERTEX_BYTES;
        s_gpu.vertices = SDL_CreateGPUBuffer(s_gpu.device, &info);
    }
    if (s_gpu.pipeline && s_gpu.sampler && s_gpu.vertices) return 1;
    // Keeps the set whole: a partial one is dropped and the next call starts over. The -1 sets a
    // failed creation apart from the 0 of "not now", and the callers log only the former.
    release_objects();
    return -1;
}

static void log_unavailable(void)
{
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_ERROR,
                   "Native GPU mod overlay unavailable: %s", SDL_GetError());
}

int vq_ui_gpu_ready(void)
{
    const int made = vq_pipeline();
    if (made < 0) log_unavailable();
    return made > 0;
}

// Gives 0 by 0 and returns 0 without a window, when the query fails or when a side is not
// positive, so a caller never gets one side alone. Either pointer may be null.
int vq_ui_gpu_window_size(int *width, int *height)
{
    int w = 0, h = 0;
    if (s_gpu.window == nullptr || !SDL_GetWindowSizeInPixels(s_gpu.window, &w, &h) || w <= 0 ||
        h <= 0)
        w = h = 0;
    if (width) *width = w;
    if (height) *height = h;
    return w > 0 && h > 0;
}

// W and H are the surface's size including its extra bottom row, Ww and Wh the window's; x and y
// count window pixels from the top left.
static void fill_vertices(VqVertex *v, int W, int H, int x, int y, int Ww, int Wh, float dim)
{
    // The backdrop samples the first pixel of the surface's extra row.
    const float bu = 0.5f / (float)W, bv = ((float)H - 0.5f) / (float)H;
    // Clip space runs from -1 to 1 with y upwards, so these two triangles cover the window. All
    // six corners share one texture coordinate, the centre of a texel, and `dim` travels as their
    // vertex alpha.
    static const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; i++)
        v[i] = {corners[i][0], corners[i][1], 1, 1, 1, dim, bu, bv};
    // With x = 100 and W = 200 in a window 800 wide, L = 200 / 800 - 1 = -0.75 and R = 600 / 800 -
    // 1 = -0.25.
    const float L = 2.0f * (float)x / (float)Ww - 1, R = 2.0f * (float)(x + W) / (float)Ww - 1;
    const float T = 1 - 2.0f * (float)y / (float)Wh, B = 1 - 2.0f * (float)(y + H - 1) / (float)Wh;
    // Leaves the extra row out: with H = 101 the picture is 100 rows high and V = 100 / 101, where
    // the last row begins. B uses H - 1 for the same reason, which keeps one texel on one pixel.
    const float V = (float)(H - 1) / (float)H;
    const VqVertex tl = {L, T, 1, 1, 1, 1, 0, 0}, tr = {R, T, 1, 1, 1, 1, 1, 0};
    const VqVertex bl = {L, B, 1, 1, 1, 1, 0, V}, br = {R, B, 1, 1, 1, 1, 1, V};
    v[6] = tl, v[7] = tr, v[8] = bl, v[9] = bl, v[10] = tr, v[11] = br;
}

static int ensure_texture(int W, int H)
{
    // A texture cannot change its size, so a new size needs a new texture, while a surface redrawn
    // at the same size goes into the one already there.
    if (s_gpu.texture != nullptr && s_gpu.texture_width == W && s_gpu.texture_height == H) return 1;
    if (s_gpu.texture != nullptr) SDL_ReleaseGPUTexture(s_gpu.device, s_gpu.texture);
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = (Uint32)W;
    info.height = (Uint32)H;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    s_gpu.texture = SDL_CreateGPUTexture(s_gpu.device, &info);
    s_gpu.texture_width = s_gpu.texture ? W : 0;
    s_gpu.texture_height = s_gpu.texture ? H : 0;
    if (s_gpu.texture != nullptr) s_textures_made++;
    return s_gpu.texture != nullptr;
}

int vq_ui_gpu_show(const VqUiSurface *surface, int x, int y, float dim)
{
    if (s_gpu.device == nullptr || s_gpu.window == nullptr) return 0;
    const int made = vq_pipeline();
    if (made <= 0) {
        if (made < 0) log_unavailable();
        return 0;
    }
    int Ww = 0, Wh = 0;
    // At least two rows: one of picture and the extra one for the backdrop.
    if (surface == nullptr || surface->pixels == nullptr || surface->width < 1 ||
        surface->height < 2 || !vq_ui_gpu_window_size(&Ww, &Wh))
        return 0;
    const int W = surface->width, H = surface->height;
    if (!ensure_texture(W, H)) return 0;

    // Pixels first, vertices right behind: a 200 x 101 surface takes 80800 bytes, so its vertices
    // start at offset 80800 and the buffer is 81184 bytes long. The surface's rows must be packed,
    // four bytes a pixel.
    const Uint32 pixel_bytes = (Uint32)W * (Uint32)H * 4;
    SDL_GPUTransferBufferCreateInfo tinfo = {};
    tinfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    tinfo.size = pixel_bytes + VQ_VERTEX_BYTES;
    SDL_GPUTransferBuffer *transfer = SDL_CreateGPUTransferBuffer(s_gpu.device, &tinfo);
    if (transfer == nullptr) return 0;
    uint8_t *mapped = (uint8_t *)SDL_MapGPUTransferBuffer(s_gpu.device, transfer, false);
    if (mapped == nullptr) {
        SDL_ReleaseGPUTransferBuffer(s_gpu.device, transfer);
        return 0;
    }
    memcpy(mapped, surface->pixels, pixel_bytes);
    VqVertex vertices[VQ_VERTEX_COUNT];
    fill_vertices(vertices, W, H, x, y, Ww, Wh, dim);
    memcpy(mapped + pixel_bytes, vertices, VQ_VERTEX_BYTES);
    SDL_UnmapGPUTransferBuffer(s_gpu.device, transfer);

    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(s_gpu.device);
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (copy == nullptr) {
        if (cmd) SDL_CancelGPUCommandBuffer(cmd);
        SDL_ReleaseGPUTransferBuffer(s_gpu.device, transfer);
        return 0;
    }
    SDL_GPUTextureTransferInfo source = {};
    source.transfer_buffer = transfer;
    SDL_GPUTextureRegion region = {};
    region.texture = s_gpu.texture;
    region.w = (Uint32)W;
    region.h = (Uint32)H;
    region.d = 1;
    SDL_UploadToGPUTexture(copy, &source, &region, false);
    const SDL_GPUTransferBufferLocation from = {transfer, pixel_bytes};
    const SDL_GPUBufferRegion to = {s_gpu.vertices, 0, VQ_VERTEX_BYTES};
    SDL_UploadToGPUBuffer(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    const bool submitted = SDL_SubmitGPUCommandBuffer(cmd);
    // SDL puts off the real release until submitted commands are done with the buffer, so it can
    // be let go here.
    SDL_ReleaseGPUTransferBuffer(s_gpu.device, transfer);
    if (!submitted) return 0;
    s_gpu.window_width = Ww;
    s_gpu.window_height = Wh;
    s_gpu.shown = 1;
    ensure_render_hook();
    return 1;
}

void vq_ui_gpu_hide(void)
{
    // Keeps the texture, the vertices and the hook, so showing a surface of the same size again
    // needs only an upload.
    s_gpu.shown = 0;
}

int vq_ui_gpu_textures_made(void)
{
    return s_textures_made;
}

static void vq_ui_gpu_render(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass)
{
    // Earlier overlays draw first, which puts ours on top of them.
    if (s_gpu.previous_render) s_gpu.previous_render(cmd, pass);
    if (!s_gpu.shown || !s_gpu.pipeline || !s_gpu.texture || !s_gpu.vertices ||
        s_gpu.window_width < 1 || s_gpu.window_height < 1)
        return;
    // The size the vertices were computed for, not a fresh query, so that clip space maps back to
    // the same pixels.
    const SDL_GPUViewport viewport = {0, 0, (float)s_gpu.window_width, (float)s_gpu.window_height,
                                      0, 1};
    const SDL_Rect scissor = {0, 0, s_gpu.window_width, s_gpu.window_height};
    SDL_SetGPUViewport(pass, &viewport);
    SDL_SetGPUScissor(pass, &scissor);
    SDL_BindGPUGraphicsPipeline(pass, s_gpu.pipeline);
    const SDL_GPUTextureSamplerBinding binding = {s_gpu.texture, s_gpu.sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    const SDL_GPUBufferBinding buffer = {s_gpu.vertices, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &buffer, 1);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float colour_scale[4] = {1, 0, 0, 0};
    SDL_PushGPUVertexUniformData(cmd, 0, identity, sizeof identity);
    SDL_PushGPUFragmentUniformData(cmd, 0, colour_scale, sizeof colour_scale);
    // Triangles blend in vertex order, so the backdrop goes down first and the picture over it.
    SDL_DrawGPUPrimitives(pass, VQ_VERTEX_COUNT, 1, 0, 0);
}

static void ensure_render_hook(void)
{
    // Installed with the first picture rather than at start: each render hook
    // costs the platform a render pass over every presented frame, which a
    // software OpenGL driver feels.
    static int s_render_installed;
    // The flag outlives the device: after a destroy and a new init the hook is still registered,
    // and a second registration could hand back our own function as the previous one, which would
    // then call itself.
    if (s_render_installed) return;
    s_render_installed = 1;
    s_gpu.previous_render = Lumo_OverlayRender_SDL3GPU(vq_ui_gpu_render);
}

static void vq_ui_gpu_init(SDL_Window *window, SDL_GPUDevice *device)
{
    if (s_gpu.previous_init) s_gpu.previous_init(window, device);
    // The old objects must go through the device that made them, so this comes before the new one
    // is stored. The next show builds them again.
    if (s_gpu.device != nullptr) release_objects();
    s_gpu.device = device;
    s_gpu.window = window;
    if (window != nullptr) SDL_SetWindowTitle(window, "Vantor Qel (Mods) - F1: Mods");
}

static void vq_ui_gpu_destroy(void)
{
    if (s_gpu.previous_destroy) s_gpu.previous_destroy();
    // Needs the device, so it runs before the pointer is cleared.
    release_objects();
    s_gpu.device = nullptr;
    s_gpu.window = nullptr;
    s_gpu.shown = 0;
}

void vq_ui_gpu_install(void)
{
    static int s_installed;
    if (s_installed) return;
    s_installed = 1;
    s_gpu.previous_destroy = Lumo_OverlayDestroyCB(vq_ui_gpu_destroy);
    // Last: the platform calls the init hook at once when it is already up.
    s_gpu.previous_init = Lumo_OverlayInit_SDL3GPU(vq_ui_gpu_init);
}
