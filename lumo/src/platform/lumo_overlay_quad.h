// The GPU side of an overlay: one picture drawn 1:1 over the game picture in
// the render hook, above the whole window darkened by the picture's backdrop
// colour. The host's settings overlay and the mod host's overlay each keep
// one and decide themselves when to upload and when to draw. Game thread.
#pragma once

#include <SDL3/SDL.h>

/// One overlay's GPU objects. Zero-initialise; the overlay owns it.
struct LumoOverlayQuad {
    SDL_GPUGraphicsPipeline *pipeline;
    SDL_GPUSampler *sampler;
    SDL_GPUBuffer *vertices;
    SDL_GPUTexture *texture;
    int texture_width, texture_height;
    int textures_made; // textures created so far, kept across releases (tests)
};

/// Makes whichever of the pipeline (for swapchain `format`), the sampler and
/// the vertex buffer is missing. 1 when all three exist; 0 when one could not
/// be made (SDL_GetError says why), with every object released.
int Lumo_OverlayQuadCreate(LumoOverlayQuad *quad, SDL_GPUDevice *device,
                           SDL_GPUTextureFormat format);

/// Uploads a w x h picture of premultiplied RGBA8 pixels (rows packed) whose
/// last row is spare, its first pixel the backdrop colour, together with the
/// vertices that draw the backdrop over the whole window at alpha `dim` and
/// the picture without its spare row at (x, y), in a window of
/// window_w x window_h pixels. Remakes the texture when the size changed.
/// 1 when the copy was submitted, 0 otherwise. Needs Lumo_OverlayQuadCreate's 1.
int Lumo_OverlayQuadUpload(LumoOverlayQuad *quad, SDL_GPUDevice *device, const void *pixels, int w,
                           int h, int x, int y, int window_w, int window_h, float dim);

/// Draws the last upload inside the render hook's `pass` over a window of
/// window_w x window_h pixels; nothing while an object is missing.
void Lumo_OverlayQuadDraw(const LumoOverlayQuad *quad, SDL_GPUCommandBuffer *cmd,
                          SDL_GPURenderPass *pass, int window_w, int window_h);

/// Releases every object through `device` (null: only forgets them) and
/// clears the texture size; textures_made is kept.
void Lumo_OverlayQuadRelease(LumoOverlayQuad *quad, SDL_GPUDevice *device);
