// The GPU device, its fixed resources and the one open command buffer. The
// first GPU error stops all GPU work for the run (GpuFail). Game thread only.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

/// Start steps 4 to 12 of a GPU run (SDL video, device, window, swapchain,
/// resources, pipelines): true when everything exists.
bool Sdl3Gpu_Start(void);
/// Releases the fixed resources, the window's claim and the device (the
/// window stays); the caller has retired the GPU's work.
void Sdl3Gpu_Release(void);

/// The one failure path: keeps the first error ("operation: SDL error"),
/// stops GPU work, logs "GPU stopped; ..." and pushes a quit event. Later
/// calls change nothing.
void GpuFail(const char *operation);

/// The open command buffer, acquiring one when none is open; null when the
/// GPU has stopped or there is no device.
SDL_GPUCommandBuffer *AcquireCmd(void);
/// Submits the open buffer (pacing first when a present asked for it):
/// false when the GPU has stopped or the submission failed; true when
/// nothing was open.
bool SubmitCmd(void);
/// As SubmitCmd, then waits for the work to finish.
bool SubmitCmdAndWait(void);
/// Submits and waits until the device is idle; false when retirement is
/// uncertain or it failed.
bool RetireGpu(void);
/// Makes room for `n` draws in the open command buffer: with a budget set,
/// submits first when they would not fit (logging the first rollover).
void ReserveDrawDescriptors(uint32_t n);

/// One of the embedded programs as an SDL GPU shader; null (after GpuFail)
/// when it cannot be made.
SDL_GPUShader *CreateShader(const unsigned char *glsl, unsigned glsl_size, const unsigned char *msl,
                            unsigned msl_size, SDL_GPUShaderStage stage, uint32_t samplers,
                            uint32_t uniforms);
/// An R8G8B8A8_UNORM 2D texture; null on failure (SDL's error kept).
SDL_GPUTexture *NewGpuTexture(uint32_t width, uint32_t height, SDL_GPUTextureUsageFlags usage);
/// Releases and clears a texture slot.
void ReleaseGpuTexture(SDL_GPUTexture **texture);
/// A render pass drawing over what `texture` holds (loaded and stored);
/// null when it cannot begin (SDL's error kept).
SDL_GPURenderPass *BeginKeptPass(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *texture);
