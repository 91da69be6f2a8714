// The GPU backend's entry: its sixteen operations and its start. Drawing
// happens in the batch flush; VRAM lives in the native target, which every
// transfer and flush keeps in step with the scaled and in-between targets.
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "lumo/lumo_log.h"

namespace
{

// VRAM starts black with every mask bit clear, as on the console after reset.
void ClearTarget(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *texture)
{
    SDL_GPUColorTargetInfo target = {};
    target.texture = texture;
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &target, 1, nullptr);
    if (pass) SDL_EndGPURenderPass(pass);
}

int Start(void)
{
    GpuState_Reset();
    GpuTransfer_ForgetMirror();
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return 0;
    ClearTarget(cmd, g_Platform.gpu.native_vram);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureLocation from = {g_Platform.gpu.native_vram, 0, 0, 0, 0, 0};
    const SDL_GPUTextureLocation to = {g_Platform.gpu.texture_copy, 0, 0, 0, 0, 0};
    SDL_CopyGPUTextureToTexture(copy, &from, &to, 1024, 512, 1, false);
    SDL_EndGPUCopyPass(copy);
    return 1;
}

// The targets are kept in step by every flush and transfer, except for
// uploads nothing shows, which the whole-VRAM view needs.
void Present(void)
{
    if (g_Platform.vram_view) GpuTransfer_SyncHidden();
}

int HasVram(void)
{
    return g_Platform.device && g_Platform.gpu.native_vram ? 1 : 0;
}

void Draw_ResetOp(void) {} // the drawing state lives for the whole run

int Draw_SetHorizontalGrid(uint32_t, uint32_t)
{
    static bool logged;
    if (!logged) LUMO_LOGW("SetHorizontalGrid is not supported by the GPU renderer");
    logged = true;
    return -1;
}

int Draw_ExequeSync(void)
{
    return 0; // nothing to wait for
}

#define Draw_Reset Draw_ResetOp
const RendererOps gpu_ops = RENDERER_OPS_TABLE(Draw_);
#undef Draw_Reset

} // namespace

const RendererBackend gpu_backend = {"gpu",    Start,   Present,
                                     &gpu_ops, HasVram, GpuTransfer_DownloadRgba};
