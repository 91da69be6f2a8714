// The four hook slots through which the host's settings overlay and the mod
// host's overlay see the window's events and draw over the game picture.
// Each installer returns the hook it replaced; a new hook calls the one it
// replaced (a render hook before drawing its own overlay), so the host,
// installing first, is drawn first and hears events last. Game thread.
#pragma once

#include <SDL3/SDL.h>

/// Sees every event before the platform does; true consumes it.
typedef bool (*LumoOverlayEventFilter)(const SDL_Event *event);
/// Runs after a successful platform start (or at install when the platform is up).
typedef void (*LumoOverlayInit)(SDL_Window *window, SDL_GPUDevice *device);
/// Runs once per presented swapchain image, inside a render pass that loads the game picture.
typedef void (*LumoOverlayRender)(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass);
/// Runs once when the platform stops, before GPU objects are released.
typedef void (*LumoOverlayDestroy)(void);

LumoOverlayEventFilter Lumo_SetOverlayEventFilter_SDL3(LumoOverlayEventFilter filter);
/// Calls `init` at once when the platform is up with a window and a device.
LumoOverlayInit Lumo_OverlayInit_SDL3GPU(LumoOverlayInit init);
LumoOverlayRender Lumo_OverlayRender_SDL3GPU(LumoOverlayRender render);
LumoOverlayDestroy Lumo_OverlayDestroyCB(LumoOverlayDestroy destroy);
