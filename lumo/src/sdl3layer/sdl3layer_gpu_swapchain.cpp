// Windows claimed by a GPU device. The device's context is made current on
// the window; each swapchain image is a texture of the window's pixel size,
// turned upside down into the window's back buffer at the present (a blit
// into the image goes to the back buffer at once, which saves that pass). VSYNC
// asks the driver to wait for the refresh; where it refuses (Xvfb does), or
// where a swap never waits (offscreen pixel buffers), the layer waits out the
// refresh period itself, 60 Hz when the display does not say its rate.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include "sdl3layer_gpu_internal.h"

#include <algorithm>
#include <new>

namespace
{

// Length of one refresh in performance counter ticks: a counter of 1,000,000,000 per second at 60
// Hz gives about 16,666,667. A failed display query or a rate of 0, which SDL uses for unknown,
// leaves the 60 in place.
double RefreshPeriodTicks(SDL_Window *window)
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    double rate = 60.0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    return static_cast<double>(SDL_GetPerformanceFrequency()) / rate;
}

// Waits for the next refresh after the previous present, keeping the steps
// on one grid so a late frame does not shift every later one.
void WaitForRefresh(Sdl3LayerSwapchain *swapchain)
{
    const double period = RefreshPeriodTicks(swapchain->window);
    const Uint64 now = SDL_GetPerformanceCounter();
    // Zero marks a swapchain without an earlier present: there is nothing to measure from, so the
    // first frame starts the grid without waiting.
    if (swapchain->last_swap == 0) {
        swapchain->last_swap = now;
        return;
    }
    const Uint64 due = swapchain->last_swap + static_cast<Uint64>(period);
    if (now >= due) {
        // With a period of 100 and a last swap at 1000, due is 1100. Arriving at 1130 stores 1100,
        // so the next frame is still due at 1200. Arriving at 1250 is more than a period late and
        // stores 1250; keeping the old grid there would let several frames through without a wait
        // to catch up.
        swapchain->last_swap = now - due < static_cast<Uint64>(period) ? due : now;
        return;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 wait_ms = (due - now) * 1000 / frequency;
    // SDL_Delay may sleep longer than asked, so the last stretch is spent polling the counter.
    // With 5.4 ms left, wait_ms is 5, the sleep asks for 4 and the loop covers the rest. The
    // subtraction above cannot wrap, since now is below due here.
    if (wait_ms > 1) SDL_Delay(static_cast<Uint32>(wait_ms - 1));
    while (SDL_GetPerformanceCounter() < due) {
    }
    swapchain->last_swap = due;
}

// Leaves the context current on the window, so callers follow it with Sdl3Layer_UseDevice. The
// mode is stored after both early failures, so a refused change keeps the old mode and pacing.
bool ApplyPresentMode(SDL3L_GPUDevice *device, Sdl3LayerSwapchain *swapchain,
                      SDL3L_GPUPresentMode mode)
{
    if (mode == SDL3L_GPU_PRESENTMODE_MAILBOX) return SDL_SetError("MAILBOX is not offered") == 0;
    // The swap interval applies to the current context and its window, so this must precede the
    // calls below.
    if (SDL_GL_MakeCurrent(swapchain->window, device->context) != 0) return false;
    swapchain->mode = mode;
    swapchain->self_paced = false;
    if (mode == SDL3L_GPU_PRESENTMODE_IMMEDIATE) {
        SDL_GL_SetSwapInterval(0);
        return true;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    const bool swap_waits = !(driver && SDL_strcmp(driver, "offscreen") == 0);
    // The offscreen driver is not even asked for an interval, as accepting one would say nothing
    // about waiting. In either case the interval is put to 0 and Sdl3Layer_Present does the
    // pacing.
    if (!swap_waits || SDL_GL_SetSwapInterval(1) != 0) {
        SDL_GL_SetSwapInterval(0);
        swapchain->self_paced = true;
    }
    return true;
}

// The window's first row is its bottom one: pictures cross upside down.
void FlipBetween(const Sdl3LayerGl *gl, GLuint read_fbo, GLuint draw_fbo, int w, int h)
{
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
    gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo);
    // A scissor rectangle left from earlier drawing would cut off part of the blit.
    gl->Disable(GL_SCISSOR_TEST);
    gl->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The target's y range runs from h down to 0, which mirrors the rows: with h = 600, row 0
    // lands in row 599. Sizes are equal, so nearest filtering copies pixel for pixel, and a second
    // pass restores the first order.
    gl->BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace

// Returns null for a null device too, which lets the entry points below pass their device on
// unchecked.
Sdl3LayerSwapchain *Sdl3Layer_FindSwapchain(SDL3L_GPUDevice *device, SDL_Window *window)
{
    if (!device) return nullptr;
    for (Sdl3LayerSwapchain *s : device->swapchains)
        if (s->window == window) return s;
    return nullptr;
}

// The one set of counters for the layer: public texture creation adds to textures_created, and the
// two picture copies below add to pictures_copied.
Sdl3LayerStatistics g_Sdl3LayerStatistics;

extern "C" void SDL3L_GetLayerStatistics(Sdl3LayerStatistics *out)
{
    if (out) *out = g_Sdl3LayerStatistics;
}

// The image must belong to a swapchain. The window is made current even when no copy is needed, so
// framebuffer 0 means this window's back buffer when the function returns.
void Sdl3Layer_PictureInBackBuffer(SDL3L_GPUDevice *device, SDL3L_GPUTexture *image)
{
    SDL_GL_MakeCurrent(image->swapchain->window, device->context);
    if (image->in_back_buffer) return;
    const Sdl3LayerGl *gl = device->gl;
    Sdl3Layer_Attach(gl, GL_READ_FRAMEBUFFER, device->read_fbo, image);
    FlipBetween(gl, device->read_fbo, 0, GLint(image->width), GLint(image->height));
    ++g_Sdl3LayerStatistics.pictures_copied;
    image->in_back_buffer = true;
}

// The way back, for a picture that already sits in the back buffer but is needed as a texture.
// Null, ordinary textures and images already in their texture are left alone, so it can be called
// on any of them.
void Sdl3Layer_PictureInTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture)
{
    if (!texture || !texture->swapchain || !texture->in_back_buffer) return;
    SDL_GL_MakeCurrent(texture->swapchain->window, device->context);
    const Sdl3LayerGl *gl = device->gl;
    Sdl3Layer_Attach(gl, GL_DRAW_FRAMEBUFFER, device->draw_fbo, texture);
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The read buffer setting belongs to the bound read framebuffer, so the window has to be bound
    // before GL_BACK is chosen.
    gl->ReadBuffer(GL_BACK);
    FlipBetween(gl, 0, device->draw_fbo, GLint(texture->width), GLint(texture->height));
    ++g_Sdl3LayerStatistics.pictures_copied;
    texture->in_back_buffer = false;
}

void Sdl3Layer_Present(SDL3L_GPUDevice *device, Sdl3LayerSwapchain *swapchain)
{
    // A window whose image was not yet acquired has nothing to present.
    if (!swapchain->image || SDL_GL_MakeCurrent(swapchain->window, device->context) != 0) return;
    Sdl3Layer_PictureInBackBuffer(device, swapchain->image);
    // A swap leaves the back buffer's contents undefined, so the flag must not survive it.
    swapchain->image->in_back_buffer = false; // the next image starts in its texture
    // The copy comes before the wait, so that little work is left between the due time and the
    // swap.
    if (swapchain->mode == SDL3L_GPU_PRESENTMODE_VSYNC && swapchain->self_paced)
        WaitForRefresh(swapchain);
    SDL_GL_SwapWindow(swapchain->window);
    // In the self-paced case WaitForRefresh has already stored the grid time, and the real time
    // would shift the grid. Otherwise the moment is noted here, so a later switch to self pacing
    // has a start.
    if (!swapchain->self_paced) swapchain->last_swap = SDL_GetPerformanceCounter();
}

extern "C" bool SDL3L_ClaimWindowForGPUDevice(SDL3L_GPUDevice *device, SDL_Window *window)
{
    if (!device || !window) return SDL_InvalidParamError("window") == 0;
    if (Sdl3Layer_FindSwapchain(device, window)) return SDL_SetError("Window already claimed") == 0;
    // The device's context can be made current just on a window created for OpenGL.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return SDL_SetError("the window has no OpenGL surface") == 0;
    Sdl3LayerSwapchain *swapchain = new (std::nothrow) Sdl3LayerSwapchain();
    if (!swapchain) return SDL_OutOfMemory() == 0;
    swapchain->window = window;
    // Windows start with VSYNC. The swapchain joins the device's list after this succeeds, so a
    // failed claim leaves no entry, and its image is made at the first acquire.
    if (!ApplyPresentMode(device, swapchain, SDL3L_GPU_PRESENTMODE_VSYNC)) {
        delete swapchain;
        Sdl3Layer_UseDevice(device);
        return false;
    }
    device->swapchains.push_back(swapchain);
    return Sdl3Layer_UseDevice(device);
}

extern "C" void SDL3L_ReleaseWindowFromGPUDevice(SDL3L_GPUDevice *device, SDL_Window *window)
{
    Sdl3LayerSwapchain *swapchain = Sdl3Layer_FindSwapchain(device, window);
    if (!swapchain) return;
    device->swapchains.erase(
        std::find(device->swapchains.begin(), device->swapchains.end(), swapchain));
    // The context moves to the hidden window first, so it no longer hangs on a window that may
    // soon be destroyed, and the texture can still be deleted in it.
    if (SDL_GL_MakeCurrent(device->hidden, device->context) == 0)
        Sdl3Layer_DeleteTexture(device, swapchain->image);
    delete swapchain;
    Sdl3Layer_UseDevice(device);
}

extern "C" bool SDL3L_WindowSupportsGPUPresentMode(SDL3L_GPUDevice *device, SDL_Window *window,
                                                   SDL3L_GPUPresentMode present_mode)
{
    if (!Sdl3Layer_FindSwapchain(device, window)) return false;
    // VSYNC counts as supported even where the driver refuses to wait, because the layer then
    // paces itself. MAILBOX is turned down here as in ApplyPresentMode.
    return present_mode == SDL3L_GPU_PRESENTMODE_VSYNC ||
           present_mode == SDL3L_GPU_PRESENTMODE_IMMEDIATE;
}

extern "C" bool
SDL3L_WindowSupportsGPUSwapchainComposition(SDL3L_GPUDevice *device, SDL_Window *window,
                                            SDL3L_GPUSwapchainComposition swapchain_composition)
{
    return Sdl3Layer_FindSwapchain(device, window) &&
           swapchain_composition == SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR;
}

extern "C" bool SDL3L_SetGPUSwapchainParameters(SDL3L_GPUDevice *device, SDL_Window *window,
                                                SDL3L_GPUSwapchainComposition composition,
                                                SDL3L_GPUPresentMode present_mode)
{
    Sdl3LayerSwapchain *swapchain = Sdl3Layer_FindSwapchain(device, window);
    if (!swapchain) return SDL_SetError("Window is not claimed by this device") == 0;
    // Checked before the mode is applied, so a refused composition changes nothing.
    if (composition != SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR)
        return SDL_SetError("only SDR composition is offered") == 0;
    const bool ok = ApplyPresentMode(device, swapchain, present_mode);
    // Needed after success and failure alike, since ApplyPresentMode may have moved the context to
    // the window.
    Sdl3Layer_UseDevice(device);
    return ok;
}

extern "C" SDL3L_GPUTextureFormat SDL3L_GetGPUSwapchainTextureFormat(SDL3L_GPUDevice *device,
                                                                     SDL_Window *window)
{
    // Matches the GL_RGBA8 storage that Sdl3Layer_NewTexture gives each swapchain image.
    return Sdl3Layer_FindSwapchain(device, window) ? SDL3L_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM
                                                   : SDL3L_GPU_TEXTUREFORMAT_INVALID;
}

extern "C" bool SDL3L_AcquireGPUSwapchainTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                                 SDL_Window *window,
                                                 SDL3L_GPUTexture **swapchain_texture, Uint32 *w,
                                                 Uint32 *h)
{
    if (!command_buffer || !swapchain_texture) return SDL_InvalidParamError("command_buffer") == 0;
    *swapchain_texture = nullptr;
    SDL3L_GPUDevice *device = command_buffer->device;
    Sdl3LayerSwapchain *swapchain = Sdl3Layer_FindSwapchain(device, window);
    if (!swapchain) return SDL_SetError("Window is not claimed by this device") == 0;
    // One command buffer can hold a swapchain once; a second entry would stand for a second
    // present of the same image.
    for (Sdl3LayerSwapchain *s : command_buffer->presents)
        if (s == swapchain) return SDL_SetError("Swapchain image already acquired") == 0;
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    // This is success with a null texture, so callers must test the texture and not just the
    // result. Nothing is queued for presenting, and w and h keep their old values.
    if (pw <= 0 || ph <= 0) return true; // nothing to show (minimised)
    // The image is kept from frame to frame and made anew when the window's pixel size changes,
    // for example from 800x600 to 1024x768. A texture pointer from an earlier acquire is then
    // dead. If creation fails, image is null and the next acquire tries again.
    if (!swapchain->image || swapchain->image->width != Uint32(pw) ||
        swapchain->image->height != Uint32(ph)) {
        Sdl3Layer_DeleteTexture(device, swapchain->image);
        swapchain->image = Sdl3Layer_NewTexture(device, Uint32(pw), Uint32(ph),
                                                SDL3L_GPU_TEXTUREUSAGE_COLOR_TARGET);
        if (!swapchain->image) return false;
        // The back pointer marks the texture as owned by the swapchain, so SDL3L_ReleaseGPUTexture
        // ignores it, and it leads the picture copies to their window.
        swapchain->image->swapchain = swapchain;
    }
    swapchain->image->in_back_buffer = false;
    command_buffer->presents.push_back(swapchain);
    *swapchain_texture = swapchain->image;
    if (w) *w = swapchain->image->width;
    if (h) *h = swapchain->image->height;
    return true;
}

extern "C" bool SDL3L_WaitAndAcquireGPUSwapchainTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                                        SDL_Window *window,
                                                        SDL3L_GPUTexture **swapchain_texture,
                                                        Uint32 *w, Uint32 *h)
{
    // There is nothing to wait for at this point: the waiting for the refresh takes place at the
    // present.
    return SDL3L_AcquireGPUSwapchainTexture(command_buffer, window, swapchain_texture, w, h);
}
