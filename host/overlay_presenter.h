// Shows the overlay surface: on top of the game picture through the GPU
// device, or through an SDL renderer in windows without one.
#pragma once

#include "host/overlay_paint.h"

#include <SDL3/SDL.h>

/// The layout of the last refresh (the pointer handlers map through it).
extern OverlayLayout g_OverlayLayout;

/// Repaints the surface when needed and uploads it with the vertex data.
void Host_OverlayRefreshGPU(SDL_GPUDevice *device, SDL_Window *window);
/// Lumo's hooks: init (window and device known), render (each presented
/// frame, inside a pass over the game picture), destroy (platform stop).
void Host_OverlayInitGPU(SDL_Window *window, SDL_GPUDevice *device);
void Host_OverlayRenderGPU(SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass *pass);
void Host_OverlayDestroyGPU(void);
/// Releases every GPU object; the device stays known.
void Host_OverlayReleaseGpuResources(void);
/// Installs the init, render and destroy hooks, keeping the ones they
/// replace. Once, at start-up.
void Host_OverlayInstallHooks(void);
/// The device the presenter knows (null when none).
SDL_GPUDevice *Host_OverlayDevice(void);
/// 1 when the presenter's pipeline and texture exist.
int Host_OverlayGpuReady(void);
/// The texture the panel is shown from (null until a refresh made it).
SDL_GPUTexture *Host_OverlayTexture(void);
/// Tests: how many overlay textures the presenter has created.
int Host_OverlayTexturesMade(void);
/// Makes the surface exactly w x h (zeroed when reallocated); 1 when it is.
int Host_OverlaySizeSurface(int w, int h);
/// Paints the current overlay (prompt, dialog or panel) at `scale`.
void Host_OverlayPaintCurrent(float scale);
/// Shows the surface through `renderer` at the layout's place; the three
/// slots keep the texture and its size across calls.
void Host_PresentOverlaySurface(SDL_Renderer *renderer, const OverlayLayout *layout, int upload,
                                SDL_Texture **texture, int *texture_width, int *texture_height);
