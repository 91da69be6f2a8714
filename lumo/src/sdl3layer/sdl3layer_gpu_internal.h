// The GPU layer's objects, shared by its device, resource, pass and
// swapchain sources.
//
// Storage: row 0 of every texture is the top row, as SDL3 sees it. OpenGL
// calls its first row the bottom, but uploads, downloads and blits name rows
// by number, so only rasterisation needs care: vertex programs get their clip
// y negated (the layer wraps `main`), which puts clip-space +1 on row 0 of the
// viewport, and gl_FragCoord.y then counts rows from the top. Swapchain images
// are textures too; the present turns them upside down into the window.
#pragma once

#include <SDL3/SDL_gpu.h>

#include "sdl3layer_gl.h"
#include "sdl3layer_statistics.h"

#include <string>
#include <vector>

struct Sdl3LayerSwapchain;

struct SDL3L_GPUTexture {
    GLuint id;
    Uint32 width, height;
    SDL3L_GPUTextureUsageFlags usage;
    // A swapchain image, owned by its window and never released by the caller.
    // Blits into it go straight to the window's back buffer (upside down);
    // anything else that touches it first brings the picture back into the
    // texture.
    Sdl3LayerSwapchain *swapchain;
    bool in_back_buffer; // the picture is in the back buffer, not the texture
};

struct SDL3L_GPUSampler {
    GLuint id;
};

struct SDL3L_GPUBuffer {
    GLuint id;
    Uint32 size;
};

struct SDL3L_GPUTransferBuffer {
    Uint8 *bytes; // SDL_malloc
    Uint32 size;
    SDL3L_GPUTransferBufferUsage usage;
    bool mapped;
};

struct SDL3L_GPUShader {
    SDL3L_GPUShaderStage stage;
    std::string source;                // as compiled (vertex programs wrapped)
    std::vector<std::string> blocks;   // uniform blocks, in uniform-slot order
    std::vector<std::string> samplers; // sampler uniforms, in sampler-slot order
};

struct SDL3L_GPUGraphicsPipeline {
    GLuint program;
    SDL3L_GPUPrimitiveType primitive;
    SDL3L_GPURasterizerState raster;
    SDL3L_GPUColorTargetBlendState blend;
    std::vector<SDL3L_GPUVertexAttribute> attributes;
    std::vector<SDL3L_GPUVertexBufferDescription> buffers;
};

struct SDL3L_GPUFence {
    GLsync sync;
};

/// A window the device presents into.
struct Sdl3LayerSwapchain {
    SDL_Window *window;
    SDL3L_GPUTexture *image; // sized to the window's drawable pixels
    SDL3L_GPUPresentMode mode;
    bool self_paced;  // VSYNC asked for but the driver's swap does not wait
    Uint64 last_swap; // performance counter at the end of the last present
};

enum { kSdl3LayerMaxTargets = 4, kSdl3LayerMaxVertexBuffers = 4, kSdl3LayerUniformSlots = 4 };

// A pass that only loads its targets starts at its first command: a pass
// nobody draws into (an overlay hook with nothing to show) then costs no
// copy of a swapchain picture out of the window and back.
struct SDL3L_GPURenderPass {
    SDL3L_GPUCommandBuffer *cmd;
    SDL3L_GPUColorTargetInfo targets[kSdl3LayerMaxTargets];
    Uint32 num_targets;
    bool started;         // the targets are bound and cleared
    bool failed;          // starting found the targets unusable: commands do nothing
    Uint32 width, height; // the first target's size
    SDL3L_GPUGraphicsPipeline *pipeline;
    SDL3L_GPUBufferBinding vertex[kSdl3LayerMaxVertexBuffers];
    bool attributes_dirty;
    GLuint index_buffer;
    Uint32 index_offset;
    SDL3L_GPUIndexElementSize index_size;
};

struct SDL3L_GPUCopyPass {
    SDL3L_GPUCommandBuffer *cmd;
};

struct SDL3L_GPUCommandBuffer {
    SDL3L_GPUDevice *device;
    std::vector<Sdl3LayerSwapchain *> presents; // images acquired on this buffer
    SDL3L_GPURenderPass render;
    SDL3L_GPUCopyPass copy;
};

struct SDL3L_GPUDevice {
    SDL_Window *hidden; // the context's own surface
    SDL_GLContext context;
    const Sdl3LayerGl *gl; // points at own_gl once loaded
    Sdl3LayerGl own_gl;
    GLuint vao;
    GLuint draw_fbo, read_fbo;                  // blits and copies, one attachment each
    GLuint pass_fbo;                            // render passes
    GLuint uniforms[2][kSdl3LayerUniformSlots]; // per stage and slot
    Uint32 enabled_attributes;                  // bit per attribute location
    std::vector<Sdl3LayerSwapchain *> swapchains;
};

/// The counters behind SDL3L_GetLayerStatistics.
extern Sdl3LayerStatistics g_Sdl3LayerStatistics;

/// Makes the device's context current (on a claimed window when there is one);
/// false (error set) when it cannot be.
bool Sdl3Layer_UseDevice(SDL3L_GPUDevice *device);
/// The swapchain of a claimed window, or null.
Sdl3LayerSwapchain *Sdl3Layer_FindSwapchain(SDL3L_GPUDevice *device, SDL_Window *window);
/// Shows the image acquired for the swapchain (upside down into the window) and waits
/// for the refresh when the layer paces VSYNC itself.
void Sdl3Layer_Present(SDL3L_GPUDevice *device, Sdl3LayerSwapchain *swapchain);
/// A texture owned by the layer (swapchain images); null on failure.
SDL3L_GPUTexture *Sdl3Layer_NewTexture(SDL3L_GPUDevice *device, Uint32 width, Uint32 height,
                                       SDL3L_GPUTextureUsageFlags usage);
void Sdl3Layer_DeleteTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture);
/// Attaches the texture to the framebuffer bound at `target`.
void Sdl3Layer_Attach(const Sdl3LayerGl *gl, GLenum target, GLuint fbo, SDL3L_GPUTexture *texture);
/// Makes the texture hold its picture (a swapchain image whose picture is in
/// the window's back buffer gets it copied back).
void Sdl3Layer_PictureInTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture);
/// Makes a swapchain image's picture sit in the window's back buffer, with
/// the device's context current on that window.
void Sdl3Layer_PictureInBackBuffer(SDL3L_GPUDevice *device, SDL3L_GPUTexture *image);
