// Platform start and stop: the run mode from LUMO_HEADLESS, the software
// start, the GPU start, the lifecycle watch, and the ordered release at quit.
#include "platform/sdl3_common.h"
#include "platform/sdl3_events.h"
#include "platform/sprite_atlas_internal.h"
#include "platform/lumo_platform.h"
#include "platform/renderers/renderers.h"
#include "platform/renderers/software/software.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_present.h"
#include "platform/sdl3_video.h"
#include "lumo/lumo_log.h"

#include <cstdio>
#include <cstring>

// Brings the platform up on first use and takes it down in a fixed order, with the result kept in
// this one shared state. InitPlatform reads the run mode, picks a backend and starts either the
// software or the GPU path; Renderer_Ops goes through it, so a first drawing call can trigger the
// start. QuitPlatform retires the GPU work before it frees anything and stops there if that fails.
// The event watch can run off the game thread, so it passes its news on through atomics.
PlatformState g_Platform;

namespace
{

// "1" alone is the software renderer; "gpu" the hidden GPU window; anything
// else (unset, "10", ...) a windowed GPU run.
void ReadRunMode(void)
{
    const char *headless = SDL_getenv("LUMO_HEADLESS");
    g_Platform.software_mode = headless && std::strcmp(headless, "1") == 0;
    g_Platform.headless_gpu = headless && std::strcmp(headless, "gpu") == 0;
}

void PauseAudioForLifecycle(bool remember)
{
    // Must be read before the pause below, or the audio would look paused each time. Stores 1 only
    // when it was running, so audio that was already paused stays paused on return.
    if (remember) g_Platform.lifecycle_audio_paused.store(Lumo_AudioIsPaused() ? 0 : 1);
    Lumo_AudioPause();
}

} // namespace

bool Sdl3Common_AppEventWatch(void *, SDL_Event *event)
{
    switch (event->type) {
    case SDL_EVENT_TERMINATING:
        g_Platform.quit_requested.store(1);
        Lumo_AudioPause();
        break;
    case SDL_EVENT_WILL_ENTER_BACKGROUND:
        PauseAudioForLifecycle(true);
        g_Platform.background.store(1);
        break;
    case SDL_EVENT_DID_ENTER_BACKGROUND:
        // After a WILL_ENTER event `background` is already 1 and the audio paused; remembering
        // again would store 0 and the audio would stay silent on return.
        PauseAudioForLifecycle(g_Platform.background.load() == 0);
        g_Platform.background.store(1);
        break;
    case SDL_EVENT_DID_ENTER_FOREGROUND:
        g_Platform.background.store(0);
        g_Platform.reconfigure_pacing.store(1);
        // The exchange clears the mark as it reads it, so a second foreground event does not
        // unpause again.
        if (g_Platform.lifecycle_audio_paused.exchange(0)) Lumo_AudioUnpause();
        break;
    default:
        break;
    }
    return true;
}

int InitPlatform(void)
{
    // Tested first because a GPU failure after a good start leaves `initialised` set.
    if (g_Platform.gpu_stopped) return 0;
    if (g_Platform.init_attempted) return g_Platform.initialised;
    // Set before the work, so a failed start leaves this true with `initialised` false and later
    // calls return 0 at once.
    g_Platform.init_attempted = true;
    g_Platform.start_error[0] = '\0';
    ReadRunMode();
    g_Platform.backend = Renderer_Find(g_Platform.software_mode ? "software" : "gpu");

    if (g_Platform.software_mode) {
        // No device and no window: every backend operation runs on the
        // software rasteriser, and frames are counted, not timed.
        if (!SDL_InitSubSystem(SDL_INIT_EVENTS)) return 0;
        g_Platform.backend->Start();
        g_Platform.timing_mode = TIMING_FRAME_COUNTER;
        Sdl3Common_TimingInit();
        g_Platform.initialised = true;
        return 1;
    }
    if (!Sdl3Gpu_Start() || !g_Platform.backend->Start()) return 0;
    g_Platform.timing_mode = g_Platform.headless_gpu ? TIMING_FRAME_COUNTER : TIMING_REAL_TIME;
    Sdl3Common_TimingInit();
    g_Platform.initialised = true;
    // A hook installed after this point is run by its installer instead.
    if (g_Platform.overlay_init) g_Platform.overlay_init(g_Platform.window, g_Platform.device);
    return 1;
}

void QuitPlatform(void)
{
    // On this path `init_attempted` stays set, so InitPlatform returns 0 instead of building a
    // second device beside the live one.
    if (g_Platform.device && !RetireGpu()) {
        g_Platform.initialised = false;
        g_Platform.quarantined = true;
        LUMO_LOGE("GPU cleanup quarantined; first=%s; no device/window/overlay destruction",
                  g_Platform.first_error);
        return;
    }
    if (g_Platform.backend) g_Platform.backend->ops->ResetBuffer();
    if (g_Platform.lifecycle_watch) SDL_RemoveEventWatch(Sdl3Common_AppEventWatch, nullptr);
    g_Platform.lifecycle_watch = false;
    g_Platform.background.store(0);
    g_Platform.reconfigure_pacing.store(0);
    g_Platform.lifecycle_audio_paused.store(0);
    // The overlay goes while the device and window it was given still exist.
    if (g_Platform.overlay_destroy) g_Platform.overlay_destroy();
    if (g_Platform.device) {
        Present_Release();
        Display_Release();
        SpriteAtlas_Release();
    }
    // Before the window is destroyed, because giving back the swapchain needs both the device and
    // the window.
    Sdl3Gpu_Release();
    if (g_Platform.window) SDL_DestroyWindow(g_Platform.window);
    g_Platform.window = nullptr;
    SoftwareRasterizer_FreeGeometry();
    Pads_Release();
    // SDL_Quit takes the audio device with it: the output goes first, so that
    // a later start opens a device again instead of keeping a dead stream.
    Lumo_AudioDestroy();
    SDL_Quit();
    g_Platform.init_attempted = false;
    g_Platform.initialised = false;
}

void Platform_SetStartError(const char *reason)
{
    std::snprintf(g_Platform.start_error, sizeof g_Platform.start_error, "%s", reason);
}

int Lumo_PlatformStart(void)
{
    return InitPlatform();
}

const char *Lumo_PlatformStartError(void)
{
    return g_Platform.start_error;
}

void Platform_ForgetStart(void)
{
    if (g_Platform.init_attempted) QuitPlatform();
    g_Platform.init_attempted = false;
    g_Platform.initialised = false;
    g_Platform.gpu_stopped = false;
    g_Platform.retirement_uncertain = false;
    g_Platform.quarantined = false;
    g_Platform.first_error[0] = '\0';
    g_Platform.software_mode = false;
    g_Platform.headless_gpu = false;
    g_Platform.timing_mode = TIMING_REAL_TIME;
    g_Platform.backend = nullptr;
    g_Platform.start_error[0] = '\0';
    g_Platform.rollover_logged = false;
    Display_ForgetState();
}

const RendererBackend *Platform_Backend(void)
{
    return g_Platform.backend ? g_Platform.backend : Renderer_Find("gpu");
}

const RendererOps *Renderer_Ops(void)
{
    // The result is not checked: after a failed start the caller still gets the picked backend's
    // table.
    InitPlatform();
    return Platform_Backend()->ops;
}
