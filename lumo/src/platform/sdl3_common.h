// The platform state shared by the platform sources, and its start and
// stop. The platform starts lazily on first use and never retries a failed
// start. Game thread only unless said otherwise.
#pragma once

#include "lumo/lumo_platform_ops.h"
#include "platform/lumo_overlay.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>

enum { TIMING_REAL_TIME = 0, TIMING_FRAME_COUNTER = 3 };
enum { PRESENT_MODE_VSYNC = 0, PRESENT_MODE_IMMEDIATE = 1, PRESENT_MODE_MAILBOX = 2 };

struct RendererBackend;

/// The fixed GPU objects the start makes (all 2D, one layer, one level).
struct GpuResources {
    SDL_GPUTexture *native_vram;     // 1024 x 512, sampler and colour target
    SDL_GPUTexture *texture_copy;    // 1024 x 512, what the programs read texels from
    SDL_GPUTexture *native_snapshot; // 1024 x 512, blend snapshot of the native target
    SDL_GPUSampler *vram_sampler;    // nearest, clamp to edge
    SDL_GPUBuffer *vertex_buffer;    // 4096 vertices of 136 bytes
    SDL_GPUBuffer *index_buffer;     // 6144 16-bit indices
    SDL_GPUBuffer *quad_buffer;      // 4 vertices, for fills
    SDL_GPUTransferBuffer *batch_upload;
    SDL_GPUTransferBuffer *image_upload; // 2 MiB
    SDL_GPUTransferBuffer *download;     // 2 MiB
    SDL_GPUGraphicsPipeline *composite, *mask, *shader_blend, *fill;
    // Over the plain programs (no HD cells, no model filtering): the
    // composite writes the mask bit itself, so there is no mask draw. The
    // scaled pair draws above scale 1 only.
    SDL_GPUGraphicsPipeline *plain_composite, *plain_blend;
    SDL_GPUGraphicsPipeline *scaled_composite, *scaled_blend;
    // The plain pair cut down to indexed sprites without the dither flag (at
    // any scale, dithering on).
    SDL_GPUGraphicsPipeline *sprite_composite, *sprite_blend;
};

struct PlatformState {
    bool init_attempted;       // cleared by QuitPlatform
    bool initialised;          // cleared by QuitPlatform and by a quarantined quit
    bool gpu_stopped;          // latched by GpuFail
    bool retirement_uncertain; // a submission or wait failed
    bool quarantined;          // the last quit left the device alive
    char first_error[512];     // "operation: SDL error" of the first failure
    bool software_mode;        // LUMO_HEADLESS=1
    bool headless_gpu;         // LUMO_HEADLESS=gpu
    bool swapchain_claimed;
    int present_mode;
    int timing_mode;
    uint32_t descriptor_budget; // draws per command buffer, 0 = no limit
    uint32_t draws_in_cmd;
    bool rollover_logged;
    SDL_GPUDevice *device;
    SDL_Window *window;
    SDL_GPUCommandBuffer *cmd; // the open command buffer, or null
    int window_w, window_h;    // pixels, as seen at the last claim
    bool window_fullscreen;
    bool lifecycle_watch; // Sdl3Common_AppEventWatch installed
    std::atomic<int> resize_pending;
    // Set by a quit signal, the lifecycle watch or the event poll; never
    // cleared while the program runs.
    std::atomic<int> quit_requested;
    std::atomic<int> background;
    std::atomic<int> lifecycle_audio_paused;
    std::atomic<int> reconfigure_pacing;
    // Window state kept by the event poll.
    bool vram_view;  // F6: the whole VRAM is shown
    bool fullscreen; // the state last asked for
    int cached_w, cached_h;
    // Overlay hooks, installed by the host and the mod host.
    LumoOverlayEventFilter event_filter;
    LumoOverlayInit overlay_init;
    LumoOverlayRender overlay_render;
    LumoOverlayDestroy overlay_destroy;
    const RendererBackend *backend; // picked at start; null before
    GpuResources gpu;
    char start_error[512]; // why the last start failed; empty when it did not
};
static_assert(std::atomic<int>::is_always_lock_free, "the quit signal handler stores an int");
extern PlatformState g_Platform;

/// 1 when the platform is up; starts it on the first call, never retries.
int InitPlatform(void);
/// Releases everything in order and shuts SDL down; with a device whose
/// work cannot be retired it leaves the device, window and overlays alive
/// and sets `quarantined`.
void QuitPlatform(void);
/// Stops the platform so the next call starts again (tests).
void Platform_ForgetStart(void);
/// A start that fails says why (one sentence, no line end); the host prints
/// it when it gives up.
void Platform_SetStartError(const char *reason);
/// The renderer backend picked at start; before any start, the one a run
/// without LUMO_HEADLESS picks. Never null.
const RendererBackend *Platform_Backend(void);
/// The picked backend's operations (starting the platform on first use).
/// Never null.
const RendererOps *Renderer_Ops(void);
/// The lifecycle watch: termination and background pause the audio,
/// returning to the foreground resumes it and re-chooses the pacing. Any
/// thread; touches only atomics and the audio pause.
bool Sdl3Common_AppEventWatch(void *userdata, SDL_Event *event);
