// The mod host's GPU overlay: one texture holding the current surface, drawn
// 1:1 after the game picture on every present, optionally over a darkened
// window. The panel, the question and the toasts share it.
#include <SDL3/SDL.h>

#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/overlay/vq_ui.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_overlay_quad.h"

static struct {
    SDL_GPUDevice *device;
    SDL_Window *window;
    LumoOverlayQuad quad;
    int window_width, window_height;
    int shown;
    LumoOverlayInit previous_init;
    LumoOverlayRender previous_render;
    LumoOverlayDestroy previous_destroy;
} s_gpu;
static void ensure_render_hook(void);

/* 1 when the pipeline, sampler and vertex buffer exist; 0 "not now", -1 failed. */
static int vq_pipeline(void)
{
    if (s_gpu.device == nullptr || s_gpu.window == nullptr) return 0;
    const SDL_GPUTextureFormat format =
        SDL_GetGPUSwapchainTextureFormat(s_gpu.device, s_gpu.window);
    if (format == SDL_GPU_TEXTUREFORMAT_INVALID) return 0;
    return Lumo_OverlayQuadCreate(&s_gpu.quad, s_gpu.device, format) ? 1 : -1;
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

int vq_ui_gpu_show(const VqUiSurface *surface, int x, int y, float dim)
{
    if (s_gpu.device == nullptr || s_gpu.window == nullptr) return 0;
    const int made = vq_pipeline();
    if (made <= 0) {
        if (made < 0) log_unavailable();
        return 0;
    }
    int Ww = 0, Wh = 0;
    if (surface == nullptr || surface->pixels == nullptr || surface->width < 1 ||
        surface->height < 2 || !vq_ui_gpu_window_size(&Ww, &Wh))
        return 0;
    if (!Lumo_OverlayQuadUpload(&s_gpu.quad, s_gpu.device, surface->pixels, surface->width,
                                surface->height, x, y, Ww, Wh, dim))
        return 0;
    s_gpu.window_width = Ww;
    s_gpu.window_height = Wh;
    s_gpu.shown = 1;
    ensure_render_hook();
    return 1;
}

void vq_ui_gpu_hide(void)
{
    s_gpu.shown = 0;
}

int vq_ui_gpu_textures_made(void)
{
    return s_gpu.quad.textures_made;
}

static void vq_ui_gpu_render(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass)
{
    if (s_gpu.previous_render) s_gpu.previous_render(cmd, pass);
    if (s_gpu.shown)
        Lumo_OverlayQuadDraw(&s_gpu.quad, cmd, pass, s_gpu.window_width, s_gpu.window_height);
}

static void ensure_render_hook(void)
{
    // Installed with the first picture rather than at start: each render hook
    // costs the platform a render pass over every presented frame, which a
    // software OpenGL driver feels.
    static int s_render_installed;
    if (s_render_installed) return;
    s_render_installed = 1;
    s_gpu.previous_render = Lumo_OverlayRender_SDL3GPU(vq_ui_gpu_render);
}

static void vq_ui_gpu_init(SDL_Window *window, SDL_GPUDevice *device)
{
    if (s_gpu.previous_init) s_gpu.previous_init(window, device);
    if (s_gpu.device != nullptr) Lumo_OverlayQuadRelease(&s_gpu.quad, s_gpu.device);
    s_gpu.device = device;
    s_gpu.window = window;
    if (window != nullptr) SDL_SetWindowTitle(window, "Vantor Qel (Mods) - F1: Mods");
}

static void vq_ui_gpu_destroy(void)
{
    if (s_gpu.previous_destroy) s_gpu.previous_destroy();
    Lumo_OverlayQuadRelease(&s_gpu.quad, s_gpu.device);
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
