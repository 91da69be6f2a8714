// The overlay presenter: the surface's size and lifetime, the GPU objects that
// show it over the game picture, and the SDL renderer path of the windows
// without a GPU device.
#include "host/overlay_presenter.h"

#include "host/settings_overlay.h"
#include "host/settings_paint.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_overlay_quad.h"

#include <cstdlib>

// Keeps the overlay's painted pixels in step with the window and shows them through a GPU quad or
// an SDL renderer. A refresh works out the layout, sizes and paints g_OverlaySurface, then uploads
// it to the quad held in s_presenter; the render hook just draws that quad. The repaint flag and
// the stored window and panel sizes decide whether a refresh has work to do. GPU objects must be
// released while s_presenter.device still names the device they were made with. The renderer path
// uses the surface and the caller's texture slots instead of s_presenter.
OverlayLayout g_OverlayLayout;

namespace
{

struct OverlayPresenterState {
    SDL_GPUDevice *device;
    SDL_Window *window;
    LumoOverlayQuad quad;
    int window_width, window_height;
    OverlayLayout layout;
    LumoOverlayInit previous_init;
    LumoOverlayRender previous_render;
    LumoOverlayDestroy previous_destroy;
};
OverlayPresenterState s_presenter;

// The window darkened under the panel.
constexpr float kBackdropAlpha = 0.62f;

} // namespace

int Host_OverlaySizeSurface(int w, int h)
{
    OverlaySurface &surface = g_OverlaySurface;
    // A matching size returns with the old pixels kept; only a reallocation starts from zeroed
    // memory.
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
    // The prompt wins when both flags are set; the settings panel is what remains when neither is.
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
    return s_presenter.quad.pipeline && s_presenter.quad.texture;
}

SDL_GPUTexture *Host_OverlayTexture(void)
{
    return s_presenter.quad.texture;
}

int Host_OverlayTexturesMade(void)
{
    return s_presenter.quad.textures_made;
}

void Host_OverlayRefreshGPU(SDL_GPUDevice *device, SDL_Window *window)
{
    OverlayPresenterState &p = s_presenter;
    SettingsOverlayState &state = g_SettingsOverlay;
    int W = 0, H = 0;
    // Leaving here touches neither the stored sizes nor the repaint flag, so a later refresh with
    // a usable window and font still does the work.
    if (!window || !SDL_GetWindowSizeInPixels(window, &W, &H) || W <= 0 || H <= 0) return;
    if (!OverlayFontReady()) return;

    OverlayLayout layout;
    OverlayComputeStateLayout(W, H, &layout);
    // A window going from 1280x720 to 1300x720 counts as changed even if the panel keeps its size,
    // because the centred panel moves and the quad is placed by window size.
    const bool same = W == p.window_width && H == p.window_height &&
                      layout.width == p.layout.width && layout.height == p.layout.height;
    if (same && !state.repaint) return;
    // The new sizes are stored just below, so if the surface or the upload then fails, the next
    // refresh finds them the same; this flag is what makes it try again.
    if (!same) state.repaint = 1;
    p.window_width = W;
    p.window_height = H;
    p.layout = layout;
    g_OverlayLayout = layout;

    // A 400x300 panel gets a 400x301 surface: the last row is the spare one that LookRect leaves
    // untouched.
    if (!Host_OverlaySizeSurface(layout.width, layout.height + 1)) return;
    Host_OverlayPaintCurrent(layout.scale);

    if (!device) return;
    const SDL_GPUTextureFormat format = SDL_GetGPUSwapchainTextureFormat(device, window);
    if (format == SDL_GPU_TEXTUREFORMAT_INVALID) return;
    // Must come before the new device is stored, since the release hands p.device to the quad.
    if (p.device && p.device != device) Host_OverlayReleaseGpuResources();
    p.device = device;
    if (!Lumo_OverlayQuadCreate(&p.quad, device, format)) {
        // This also zeroes the stored window size, so the next refresh counts as changed and tries
        // the creation again.
        Host_OverlayReleaseGpuResources();
        return;
    }
    // Releasing above zeroed the stored window size; keep this refresh's.
    p.window_width = W;
    p.window_height = H;

    const OverlaySurface &surface = g_OverlaySurface;
    if (Lumo_OverlayQuadUpload(&p.quad, device, surface.pixels, surface.width, surface.height,
                               p.layout.x, p.layout.y, p.window_width, p.window_height,
                               kBackdropAlpha))
        state.repaint = 0;
}

void Host_OverlayRenderGPU(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass)
{
    OverlayPresenterState &p = s_presenter;
    if (p.previous_render) p.previous_render(cmd, pass);
    if (g_SettingsOverlay.open)
        Lumo_OverlayQuadDraw(&p.quad, cmd, pass, p.window_width, p.window_height);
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
    // Needs p.device, which is why that pointer is cleared last.
    Host_OverlayReleaseGpuResources();
    std::free(g_OverlaySurface.pixels);
    g_OverlaySurface = {};
    p.device = nullptr;
}

void Host_OverlayReleaseGpuResources(void)
{
    OverlayPresenterState &p = s_presenter;
    Lumo_OverlayQuadRelease(&p.quad, p.device);
    // A refresh rejects a 0 x 0 window, so the next one that gets through sees a change, then
    // repaints and uploads in full.
    p.window_width = p.window_height = 0;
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
    // Rows are read at layout->width * 4 bytes, so the width must match exactly, while extra rows
    // below do not matter.
    const bool painted =
        surface.pixels && surface.width == layout->width && surface.height >= layout->height + 1;
    if (upload && painted) {
        if (*texture && *texture_width == layout->width && *texture_height == layout->height) {
            // A null rectangle updates the whole texture, which is layout->height rows high, so
            // the spare row is not read.
            SDL_UpdateTexture(*texture, nullptr, surface.pixels, layout->width * 4);
        } else {
            if (*texture) SDL_DestroyTexture(*texture);
            *texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  layout->width, layout->height);
            *texture_width = *texture ? layout->width : 0;
            *texture_height = *texture ? layout->height : 0;
            if (*texture) {
                // The painted colours are already multiplied by their alpha; ordinary blending
                // would multiply them again and darken soft edges.
                SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_BLEND_PREMULTIPLIED);
                SDL_UpdateTexture(*texture, nullptr, surface.pixels, layout->width * 4);
            }
        }
    }
    SDL_SetRenderDrawColor(renderer, 12, 14, 18, 255);
    SDL_RenderClear(renderer);
    // Without a new upload the texture of an earlier call is shown again; with no texture the
    // window shows just the clear colour.
    if (*texture) {
        const SDL_FRect place = {float(layout->x), float(layout->y), float(layout->width),
                                 float(layout->height)};
        SDL_RenderTexture(renderer, *texture, nullptr, &place);
    }
    SDL_RenderPresent(renderer);
}
