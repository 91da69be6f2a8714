// The GPU device: start (SDL video, device, game window, swapchain, fixed
// resources, pipelines), the one open command buffer, submissions and the
// failure latch.
#include "platform/sdl3_gpu.h"
#include "platform/renderers/gpu/gpu_vertex.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu_pipelines.h"
#include "platform/sdl3_present.h"
#include "lumo/lumo_log.h"

#include "platform/console_shaders.h"

#include <cstdio>
#include <cstring>

namespace
{

// Owns the SDL_GPU device, its fixed resources and the single open command buffer that drawing and
// readback share. Sdl3Gpu_Start makes the device, window, textures, buffers and pipelines in that
// order, and Sdl3Gpu_Release frees them. Work is recorded into the buffer from AcquireCmd and sent
// by SubmitCmd or SubmitCmdAndWait, which leave none open. GpuFail latches the first failure; from
// then on acquiring and submitting are refused and a queued quit event ends the program. RetireGpu
// has to succeed before the release, as the GPU could still be using the objects.
char window_title[256] = "Vantor Qel";

// One buffer carries both parts of a batch: 4096 vertices of 136 bytes are 557056 bytes, and 6144
// indices of 2 bytes add 12288, giving 569344.
constexpr uint32_t kBatchUploadBytes =
    GPU_BATCH_VERTICES * sizeof(GpuVertex) + GPU_BATCH_INDICES * 2;
// Stops the build when the vertex layout or a batch limit changes, so that the new size is a
// deliberate choice.
static_assert(kBatchUploadBytes == 569344, "vertices then indices");
// 2097152 bytes, exactly one 1024 x 512 picture at 4 bytes a texel.
constexpr uint32_t kImageTransferBytes = 2u << 20;

// Logs a start failure as an error and keeps it as the reason the host prints.
bool StartFailed(const char *function, const char *what)
{
    char reason[512];
    // Reads SDL's last error, so call this straight after the failing call, before another SDL
    // call can replace the text.
    std::snprintf(reason, sizeof reason, "%s: %s", what, SDL_GetError());
    lumo_log(LUMO_LOG_E, __FILE__, __LINE__, function, "%s", reason);
    Platform_SetStartError(reason);
    return false;
}

// SDL can call a watch from the thread that adds the event, so this only raises an atomic flag and
// leaves the swapchain alone.
bool WatchSwapchainResize(void *, SDL_Event *event)
{
    if (event->type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED && g_Platform.window &&
        event->window.windowID == SDL_GetWindowID(g_Platform.window))
        g_Platform.resize_pending.store(1);
    return true;
}

SDL_GPUBuffer *NewBuffer(SDL_GPUBufferUsageFlags usage, uint32_t size)
{
    const SDL_GPUBufferCreateInfo info = {usage, size, 0};
    return SDL_CreateGPUBuffer(g_Platform.device, &info);
}

SDL_GPUTransferBuffer *NewTransfer(SDL_GPUTransferBufferUsage usage, uint32_t size)
{
    const SDL_GPUTransferBufferCreateInfo info = {usage, size, 0};
    return SDL_CreateGPUTransferBuffer(g_Platform.device, &info);
}

// On failure the objects already made stay in g_Platform.gpu, where Sdl3Gpu_Release finds and
// frees them.
bool CreateGpuResources(void)
{
    GpuResources &r = g_Platform.gpu;
    const SDL_GPUTextureUsageFlags target =
        SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    r.native_vram = NewGpuTexture(1024, 512, target);
    // Each texture is tried only when the one before it exists. A null snapshot therefore stands
    // for a failure of any of the three, and SDL's error text still belongs to the one that
    // failed.
    r.texture_copy =
        r.native_vram ? NewGpuTexture(1024, 512, SDL_GPU_TEXTUREUSAGE_SAMPLER) : nullptr;
    r.native_snapshot =
        r.texture_copy ? NewGpuTexture(1024, 512, SDL_GPU_TEXTUREUSAGE_SAMPLER) : nullptr;
    if (!r.native_snapshot) return StartFailed("CreateGpuResources", "SDL_CreateGPUTexture");
    SDL_GPUSamplerCreateInfo sampler = {};
    // Nearest filtering hands the programs exact texel values; blending neighbours would mix
    // unrelated VRAM contents.
    sampler.min_filter = sampler.mag_filter = SDL_GPU_FILTER_NEAREST;
    sampler.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    sampler.address_mode_u = sampler.address_mode_v = sampler.address_mode_w =
        SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    r.vram_sampler = SDL_CreateGPUSampler(g_Platform.device, &sampler);
    if (!r.vram_sampler) return StartFailed("CreateGpuResources", "SDL_CreateGPUSampler");
    r.vertex_buffer = NewBuffer(SDL_GPU_BUFFERUSAGE_VERTEX, GPU_BATCH_VERTICES * sizeof(GpuVertex));
    r.index_buffer = NewBuffer(SDL_GPU_BUFFERUSAGE_INDEX, GPU_BATCH_INDICES * 2);
    r.quad_buffer = NewBuffer(SDL_GPU_BUFFERUSAGE_VERTEX, 4 * sizeof(GpuVertex));
    if (!r.vertex_buffer || !r.index_buffer || !r.quad_buffer)
        return StartFailed("CreateGpuResources", "SDL_CreateGPUBuffer");
    r.batch_upload = NewTransfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, kBatchUploadBytes);
    r.image_upload = NewTransfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, kImageTransferBytes);
    r.download = NewTransfer(SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, kImageTransferBytes);
    if (!r.batch_upload || !r.image_upload || !r.download)
        return StartFailed("CreateGpuResources", "SDL_CreateGPUTransferBuffer");
    return true;
}

// The four programs and the pipelines built from them.
bool CreatePrograms(void)
{
#ifdef VQ_HAVE_MSL_SHADERS
// Expands to two arguments, the code and its length, and so fills two parameters of CreateShader.
#define VQ_MSL(name) name##_msl, name##_msl_len
#else
// The null code makes CreateShader pass over the Metal form.
#define VQ_MSL(name) nullptr, 0
#endif
    // The last two numbers are the counts of samplers and uniform buffers. They must match what
    // the program declares: none and one here, three and one for the console fragment programs.
    SDL_GPUShader *console_vert =
        CreateShader(console_vert_glsl, console_vert_glsl_len, VQ_MSL(console_vert),
                     SDL_GPU_SHADERSTAGE_VERTEX, 0, 1);
    SDL_GPUShader *console_frag =
        CreateShader(console_frag_glsl, console_frag_glsl_len, VQ_MSL(console_frag),
                     SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1);
    // The plain programs: composite (mask bit included) and shader blend, at
    // any scale and above scale 1; then the same two for sprites.
    SDL_GPUShader *plain[6] = {
        CreateShader(console_frag_composite_glsl, console_frag_composite_glsl_len,
                     VQ_MSL(console_frag_composite), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1),
        CreateShader(console_frag_blend_glsl, console_frag_blend_glsl_len,
                     VQ_MSL(console_frag_blend), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1),
        CreateShader(console_frag_composite_scaled_glsl, console_frag_composite_scaled_glsl_len,
                     VQ_MSL(console_frag_composite_scaled), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1),
        CreateShader(console_frag_blend_scaled_glsl, console_frag_blend_scaled_glsl_len,
                     VQ_MSL(console_frag_blend_scaled), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1),
        CreateShader(console_frag_sprite_glsl, console_frag_sprite_glsl_len,
                     VQ_MSL(console_frag_sprite), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1),
        CreateShader(console_frag_sprite_blend_glsl, console_frag_sprite_blend_glsl_len,
                     VQ_MSL(console_frag_sprite_blend), SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1)};
    SDL_GPUShader *clear_vert = CreateShader(clear_vert_glsl, clear_vert_glsl_len,
                                             VQ_MSL(clear_vert), SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    SDL_GPUShader *clear_frag =
        CreateShader(clear_frag_glsl, clear_frag_glsl_len, VQ_MSL(clear_frag),
                     SDL_GPU_SHADERSTAGE_FRAGMENT, 0, 0);
#undef VQ_MSL
    const bool all = console_vert && console_frag && plain[0] && plain[1] && plain[2] && plain[3] &&
                     plain[4] && plain[5] && clear_vert && clear_frag;
    if (all) {
        CreateConsolePipeline(console_vert, console_frag, plain);
        CreateClearPipeline(clear_vert, clear_frag);
    }
    // Pipelines do not need their shader objects once built, so these go on success and failure
    // alike; the null test covers a partly failed set.
    for (SDL_GPUShader *shader : {console_vert, console_frag, plain[0], plain[1], plain[2],
                                  plain[3], plain[4], plain[5], clear_vert, clear_frag})
        if (shader) SDL_ReleaseGPUShader(g_Platform.device, shader);
    const GpuResources &r = g_Platform.gpu;
    if (!all) Platform_SetStartError("the GPU programs could not be made");
    // Success is judged by the pipeline pointers left in g_Platform.gpu, so a new pipeline has to
    // be added to this list for its failure to be noticed.
    const bool pipelines = r.composite && r.mask && r.shader_blend && r.plain_composite &&
                           r.plain_blend && r.scaled_composite && r.scaled_blend &&
                           r.sprite_composite && r.sprite_blend && r.fill;
    // Needs `all`, or missing programs would have their own message overwritten by this one.
    if (all && !pipelines) Platform_SetStartError("the GPU pipelines could not be made");
    return all && pipelines;
}

// Takes the address of the owner's pointer and nulls it, so releasing twice does nothing.
void ReleaseBuffer(SDL_GPUBuffer **buffer)
{
    if (*buffer) SDL_ReleaseGPUBuffer(g_Platform.device, *buffer);
    *buffer = nullptr;
}

void ReleaseTransfer(SDL_GPUTransferBuffer **buffer)
{
    if (*buffer) SDL_ReleaseGPUTransferBuffer(g_Platform.device, *buffer);
    *buffer = nullptr;
}

} // namespace

SDL_GPUTexture *NewGpuTexture(uint32_t width, uint32_t height, SDL_GPUTextureUsageFlags usage)
{
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    // Four bytes a texel in R, G, B, A order; the frame capture relies on this when it keeps the
    // first three bytes of each as RGB.
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = usage;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    return SDL_CreateGPUTexture(g_Platform.device, &info);
}

SDL_GPURenderPass *BeginKeptPass(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *texture)
{
    SDL_GPUColorTargetInfo target = {};
    target.texture = texture;
    // Loading keeps what the texture already holds, so the pass draws over it. A clear would wipe
    // the picture built up by earlier passes.
    target.load_op = SDL_GPU_LOADOP_LOAD;
    target.store_op = SDL_GPU_STOREOP_STORE;
    return SDL_BeginGPURenderPass(cmd, &target, 1, nullptr);
}

void ReleaseGpuTexture(SDL_GPUTexture **texture)
{
    // With the device gone the handle can no longer be released, so the pointer is only forgotten.
    if (*texture && g_Platform.device) SDL_ReleaseGPUTexture(g_Platform.device, *texture);
    *texture = nullptr;
}

// Picks the program form the device accepts, GLSL 3.30 before Metal. A failure goes to GpuFail,
// which stops the GPU for the whole run, and null is returned.
SDL_GPUShader *CreateShader(const unsigned char *glsl, unsigned glsl_size, const unsigned char *msl,
                            unsigned msl_size, SDL_GPUShaderStage stage, uint32_t samplers,
                            uint32_t uniforms)
{
    SDL_GPUShaderCreateInfo info = {};
    const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(g_Platform.device);
    (void)glsl;
    (void)glsl_size;
#ifdef SDL_GPU_SHADERFORMAT_GLSL330
    if (formats & SDL_GPU_SHADERFORMAT_GLSL330) {
        info.code = glsl;
        info.code_size = glsl_size;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_GLSL330;
    } else
#endif
        if (msl && (formats & SDL_GPU_SHADERFORMAT_MSL)) {
        info.code = msl;
        info.code_size = msl_size;
        // Metal does not allow a function named main, so its source enters at another name.
        info.entrypoint = "main0";
        info.format = SDL_GPU_SHADERFORMAT_MSL;
    }
    info.stage = stage;
    info.num_samplers = samplers;
    info.num_uniform_buffers = uniforms;
    SDL_GPUShader *shader = info.code ? SDL_CreateGPUShader(g_Platform.device, &info) : nullptr;
    if (!shader) {
        // No SDL call has failed in this case, so a text is set for the log line and GpuFail to
        // read.
        if (!info.code) SDL_SetError("no program form the device accepts");
        LUMO_LOGE("SDL_CreateGPUShader: %s", SDL_GetError());
        GpuFail("resource initialization");
    }
    return shader;
}

void GpuFail(const char *operation)
{
    // Later failures are often results of the first, so only the first is kept.
    if (g_Platform.gpu_stopped) return;
    std::snprintf(g_Platform.first_error, sizeof g_Platform.first_error, "%s: %s", operation,
                  SDL_GetError());
    g_Platform.gpu_stopped = true;
    // Callers set `retirement_uncertain` before calling, so that this line shows the right value.
    LUMO_LOGE("GPU stopped; first error=%s; retirement_uncertain=%d", g_Platform.first_error,
              g_Platform.retirement_uncertain ? 1 : 0);
    SDL_Event quit;
    SDL_zero(quit);
    // PollEvents meets this event, shuts the platform down and exits with status 1 because
    // `gpu_stopped` is set.
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
}

// Returns the buffer already open, or opens one. Null means the GPU has stopped or there is no
// device, so callers have to test the result.
SDL_GPUCommandBuffer *AcquireCmd(void)
{
    if (g_Platform.gpu_stopped || !g_Platform.device) return nullptr;
    if (g_Platform.cmd) return g_Platform.cmd;
    g_Platform.cmd = SDL_AcquireGPUCommandBuffer(g_Platform.device);
    if (!g_Platform.cmd) {
        GpuFail("SDL_AcquireGPUCommandBuffer");
        return nullptr;
    }
    g_Platform.draws_in_cmd = 0;
    return g_Platform.cmd;
}

bool SubmitCmd(void)
{
    if (g_Platform.gpu_stopped) return false;
    if (!g_Platform.cmd) return true;
    SDL_GPUCommandBuffer *cmd = g_Platform.cmd;
    // Cleared before submitting because SDL forbids further use of a submitted buffer, even when
    // the submission fails.
    g_Platform.cmd = nullptr;
    Present_PaceBeforeSubmit();
    if (!SDL_SubmitGPUCommandBuffer(cmd)) {
        Present_ClearStatisticsMark();
        // It is now unknown what the GPU still uses. RetireGpu will refuse, and QuitPlatform then
        // leaves the device alive.
        g_Platform.retirement_uncertain = true;
        GpuFail("SDL_SubmitGPUCommandBuffer");
        return false;
    }
    RecordPresentedCommit();
    return true;
}

// Returns after the GPU has finished the submitted buffer, which is what lets a caller map a
// download buffer and find the pixels there.
bool SubmitCmdAndWait(void)
{
    if (g_Platform.gpu_stopped) return false;
    // With nothing open this returns at once and does not wait for buffers submitted earlier.
    if (!g_Platform.cmd) return true;
    SDL_GPUCommandBuffer *cmd = g_Platform.cmd;
    g_Platform.cmd = nullptr;
    Present_PaceBeforeSubmit();
    SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    if (!fence) {
        g_Platform.retirement_uncertain = true;
        GpuFail("submit/fence");
        return false;
    }
    if (!SDL_WaitForGPUFences(g_Platform.device, true, &fence, 1)) {
        g_Platform.retirement_uncertain = true;
        GpuFail("SDL_WaitForGPUFences");
        return false;
    }
    SDL_ReleaseGPUFence(g_Platform.device, fence);
    RecordPresentedCommit();
    return true;
}

// Sends what is still open and waits for the GPU to go idle. It submits directly because SubmitCmd
// refuses once the GPU has stopped, and a quit after such a stop still has to retire the open
// buffer.
bool RetireGpu(void)
{
    if (g_Platform.retirement_uncertain) return false;
    if (!g_Platform.device) return true;
    if (g_Platform.cmd) {
        SDL_GPUCommandBuffer *cmd = g_Platform.cmd;
        g_Platform.cmd = nullptr;
        if (!SDL_SubmitGPUCommandBuffer(cmd)) {
            g_Platform.retirement_uncertain = true;
            return false;
        }
    }
    // Also covers buffers sent earlier by SubmitCmd, which nobody waited for.
    if (!SDL_WaitForGPUIdle(g_Platform.device)) {
        g_Platform.retirement_uncertain = true;
        GpuFail("SDL_WaitForGPUIdle");
        return false;
    }
    return true;
}

// Call before a render pass begins, since it may submit the open buffer and SDL does not allow
// that inside a pass. A buffer pointer fetched earlier may be stale afterwards, so get it again
// from AcquireCmd.
void ReserveDrawDescriptors(uint32_t n)
{
    const uint32_t budget = g_Platform.descriptor_budget;
    // With a budget of 1024 and 1022 draws counted, reserving 4 would reach 1026, so the buffer is
    // sent and the count restarts at 4. A request larger than the budget gets a fresh buffer. A
    // budget of 0 never splits.
    if (budget != 0 && (budget < n || g_Platform.draws_in_cmd + n > budget) && g_Platform.cmd) {
        SubmitCmd();
        if (!g_Platform.rollover_logged) {
            g_Platform.rollover_logged = true;
            LUMO_LOGI("GPU descriptor batch rollover (budget %u)", budget);
        }
    }
    if (AcquireCmd()) g_Platform.draws_in_cmd += n;
}

// Each step needs the ones before it, and the first failure ends the start. What was made by then
// stays in g_Platform for QuitPlatform to free.
bool Sdl3Gpu_Start(void)
{
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return StartFailed("InitPlatform", "SDL_Init");

    SDL_GPUShaderFormat formats = SDL_GPU_SHADERFORMAT_MSL;
#ifdef SDL_GPU_SHADERFORMAT_GLSL330
    formats |= SDL_GPU_SHADERFORMAT_GLSL330;
#endif
    g_Platform.device = SDL_CreateGPUDevice(formats, false, nullptr);
    if (!g_Platform.device) return StartFailed("InitPlatform", "SDL_CreateGPUDevice");
    const char *driver = SDL_GetGPUDeviceDriver(g_Platform.device);
    LUMO_LOGI("SDL_GPU with driver %s", driver ? driver : "(unknown)");

    // Only the Direct3D 12 driver gets a limit by default; 0 means unlimited.
    g_Platform.descriptor_budget = driver && std::strcmp(driver, "direct3d12") == 0 ? 1024 : 0;
    if (const char *limit = SDL_getenv("LUMO_GPU_COMMAND_DESCRIPTOR_LIMIT")) {
        const int value = SDL_atoi(limit);
        // Values outside 4 to 1024 are ignored and keep the driver's default. Text that is not a
        // number reads as 0, so it is ignored too.
        if (value >= 4 && value <= 1024) g_Platform.descriptor_budget = uint32_t(value);
    }

    // Made hidden, and made in a headless GPU run as well, where it is never claimed for
    // presentation.
    g_Platform.window =
        SDL_CreateWindow(window_title, 1280, 960,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!g_Platform.window) return StartFailed("InitPlatform", "SDL_CreateWindow");
    if (!g_Platform.headless_gpu) {
        if (SDL_ClaimWindowForGPUDevice(g_Platform.device, g_Platform.window)) {
            g_Platform.swapchain_claimed = true;
            g_Platform.present_mode = PRESENT_MODE_VSYNC;
        } else {
            // Not fatal: drawing goes to textures and works without a swapchain, so the start
            // carries on.
            LUMO_LOGW("no swapchain, presentation disabled: %s", SDL_GetError());
        }
    }
    g_Platform.resize_pending.store(0);
    // Installed before the size is read, so a resize that falls between the two still raises the
    // flag.
    SDL_AddEventWatch(WatchSwapchainResize, nullptr);
    SDL_GetWindowSizeInPixels(g_Platform.window, &g_Platform.window_w, &g_Platform.window_h);
    g_Platform.window_fullscreen =
        (SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN) != 0;
    return CreateGpuResources() && CreatePrograms();
}

void Sdl3Gpu_Release(void)
{
    // Comes before the device test because a software run gets here too; removing a watch that was
    // never added does no harm.
    SDL_RemoveEventWatch(WatchSwapchainResize, nullptr);
    if (!g_Platform.device) return;
    ReleasePipelines();
    GpuResources &r = g_Platform.gpu;
    ReleaseGpuTexture(&r.native_vram);
    ReleaseGpuTexture(&r.texture_copy);
    ReleaseGpuTexture(&r.native_snapshot);
    if (r.vram_sampler) SDL_ReleaseGPUSampler(g_Platform.device, r.vram_sampler);
    r.vram_sampler = nullptr;
    ReleaseBuffer(&r.vertex_buffer);
    ReleaseBuffer(&r.index_buffer);
    ReleaseBuffer(&r.quad_buffer);
    ReleaseTransfer(&r.batch_upload);
    ReleaseTransfer(&r.image_upload);
    ReleaseTransfer(&r.download);
    // The claim ties window and device together, so it is given back while both exist;
    // QuitPlatform destroys the window afterwards.
    if (g_Platform.swapchain_claimed)
        SDL_ReleaseWindowFromGPUDevice(g_Platform.device, g_Platform.window);
    g_Platform.swapchain_claimed = false;
    // Last, because everything released above was made from this device.
    SDL_DestroyGPUDevice(g_Platform.device);
    g_Platform.device = nullptr;
}
