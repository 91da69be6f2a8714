// GPU devices, command buffers and fences over one OpenGL 3.3 core context
// per device. Work runs as it is recorded; a submission flushes it and
// presents the swapchain images acquired on the buffer.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include "sdl3layer_gpu_internal.h"

#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

// Takes apart a finished device or one whose creation stopped halfway, so each handle is tested
// first. GL objects go while the context is current, then the context, then the window it was made
// on.
void DeleteDevice(SDL3L_GPUDevice *device)
{
    if (device->context) {
        // gl is set only once all calls are loaded, so it tells whether GL can be called here. If
        // the context can't be made current, the single deletes are skipped and the objects go
        // with the context.
        if (device->gl && SDL_GL_MakeCurrent(device->hidden, device->context) == 0) {
            const Sdl3LayerGl *gl = device->gl;
            gl->DeleteVertexArrays(1, &device->vao);
            gl->DeleteFramebuffers(1, &device->draw_fbo);
            gl->DeleteFramebuffers(1, &device->read_fbo);
            gl->DeleteFramebuffers(1, &device->pass_fbo);
            // The buffers of both stages lie in one two-dimensional array, so a single call covers
            // them from the first element on.
            gl->DeleteBuffers(2 * kSdl3LayerUniformSlots, &device->uniforms[0][0]);
        }
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(device->context);
    }
    if (device->hidden) SDL_DestroyWindow(device->hidden);
    delete device;
}

} // namespace

bool Sdl3Layer_LoadGl(Sdl3LayerGl *out)
{
// The stringized name gets its prefix here, so GetString is looked up as "glGetString". The return
// inside the macro leaves the whole function at the first missing call, with the later members not
// loaded.
#define SDL3L_GL_LOAD(type, name)                                                                  \
    out->name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                         \
    if (!out->name) return SDL_SetError("OpenGL call gl%s is missing", #name) == 0;
    SDL3L_GL_FUNCTIONS(SDL3L_GL_LOAD)
#undef SDL3L_GL_LOAD
    return true;
}

// Binds the context to the first claimed window, or to the hidden one while none is claimed.
// Functions that call GL go through this first, since another context or window may have become
// current in between.
bool Sdl3Layer_UseDevice(SDL3L_GPUDevice *device)
{
    SDL_Window *surface =
        device->swapchains.empty() ? device->hidden : device->swapchains[0]->window;
    // Both context and window must match, because the first swapchain can change while the context
    // stays the same. Skipping the switch matters as making a context current can be costly.
    if (SDL_GL_GetCurrentContext() == device->context && SDL_GL_GetCurrentWindow() == surface)
        return true;
    return SDL_GL_MakeCurrent(surface, device->context) == 0;
}

// Puts mip level 0 of the texture on the first colour attachment, or detaches what was there when
// texture is null. The framebuffer stays bound to target afterwards.
void Sdl3Layer_Attach(const Sdl3LayerGl *gl, GLenum target, GLuint fbo, SDL3L_GPUTexture *texture)
{
    gl->BindFramebuffer(target, fbo);
    gl->FramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->id : 0,
                             0);
}

extern "C" bool SDL3L_GPUSupportsShaderFormats(SDL3L_GPUShaderFormat format_flags, const char *name)
{
    if (name && SDL_strcmp(name, "opengl") != 0) return false;
    // Other format bits may be set as well; the GLSL 330 bit is the one that has to be there. A
    // null name accepts whichever driver there is. No error is set here, so the create call sets
    // its own.
    return (format_flags & SDL3L_GPU_SHADERFORMAT_GLSL330) != 0;
}

extern "C" SDL3L_GPUDevice *SDL3L_CreateGPUDevice(SDL3L_GPUShaderFormat format_flags, bool,
                                                  const char *name)
{
    if (!SDL3L_GPUSupportsShaderFormats(format_flags, name)) {
        SDL_SetError("No supported SDL_GPU backend found");
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetError("Video subsystem has not been initialized");
        return nullptr;
    }
    SDL3L_GPUDevice *device = new (std::nothrow) SDL3L_GPUDevice();
    if (!device) {
        SDL_OutOfMemory();
        return nullptr;
    }
#ifdef __GLIBC__
    // A software GL driver takes and frees its binning memory at every flush.
    // glibc would hand the heap's top back to the system each time, and every
    // shrink stops all the driver's threads to flush their page tables; keep
    // the top for the next frame instead.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    // The free top of the heap now has to pass 64 MiB before it is trimmed, and blocks under 16
    // MiB come from the heap rather than from mmap. Both settings hold for the whole process and
    // switch off glibc's own adjusting of these thresholds.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    // SDL reads these attributes when it creates a window and a context, so they must be set
    // before both. They are global to SDL and stay in force after this function, so OpenGL windows
    // created later pick them up too.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Windows show RGBA8 swapchain images: ask for 8 bits a channel.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // A context needs a window to be current on, and no window has been claimed yet.
    // Sdl3Layer_UseDevice falls back to this one whenever the swapchain list is empty.
    device->hidden = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // Each step needs the one before it, and the chain stops at the first failure. gl is still
    // null at that point, so the cleanup makes no GL calls through a half-filled table.
    if (!device->hidden || !(device->context = SDL_GL_CreateContext(device->hidden)) ||
        SDL_GL_MakeCurrent(device->hidden, device->context) != 0 ||
        !Sdl3Layer_LoadGl(&device->own_gl)) {
        // The text is copied because the cleanup calls SDL again and may overwrite its error. It
        // goes back through "%s" so that a percent sign in it isn't read as a format.
        const std::string why = SDL_GetError();
        DeleteDevice(device);
        SDL_SetError("%s", why.c_str());
        return nullptr;
    }
    // Points into the device itself, so the device must stay where it was allocated.
    device->gl = &device->own_gl;
    const Sdl3LayerGl *gl = device->gl;
    GLint major = 0, minor = 0;
    gl->GetIntegerv(GL_MAJOR_VERSION, &major);
    gl->GetIntegerv(GL_MINOR_VERSION, &minor);
    // Looked-up addresses don't prove support, as GLX may return one for a call the driver lacks.
    // 3.2 gives 32 and is refused, 4.1 gives 41 and passes. The message is set after the cleanup
    // so that it survives it.
    if (major * 10 + minor < 33) {
        DeleteDevice(device);
        SDL_SetError("OpenGL 3.3 is needed, the driver offers %d.%d", major, minor);
        return nullptr;
    }
    gl->GenVertexArrays(1, &device->vao);
    // The core profile refuses to draw or set vertex attributes with no vertex array bound, so
    // this one is bound from the start.
    gl->BindVertexArray(device->vao);
    gl->GenFramebuffers(1, &device->draw_fbo);
    gl->GenFramebuffers(1, &device->read_fbo);
    gl->GenFramebuffers(1, &device->pass_fbo);
    gl->GenBuffers(2 * kSdl3LayerUniformSlots, &device->uniforms[0][0]);
    // GL's default alignment of 4 would expect each row to start on a multiple of four bytes. With
    // 1, rows are tightly packed: three one-byte pixels take 3 bytes, not 4.
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    return device;
}

extern "C" void SDL3L_DestroyGPUDevice(SDL3L_GPUDevice *device)
{
    if (!device) return;
    // Windows are released while the context still exists. The loop ends only because releasing a
    // window takes its swapchain off the list, so that call must keep doing so.
    while (!device->swapchains.empty())
        SDL3L_ReleaseWindowFromGPUDevice(device, device->swapchains.back()->window);
    DeleteDevice(device);
}

extern "C" const char *SDL3L_GetGPUDeviceDriver(SDL3L_GPUDevice *device)
{
    return device ? "opengl" : nullptr;
}

extern "C" SDL3L_GPUShaderFormat SDL3L_GetGPUShaderFormats(SDL3L_GPUDevice *device)
{
    return device ? SDL3L_GPU_SHADERFORMAT_GLSL330 : SDL3L_GPU_SHADERFORMAT_INVALID;
}

extern "C" SDL3L_GPUCommandBuffer *SDL3L_AcquireGPUCommandBuffer(SDL3L_GPUDevice *device)
{
    if (!device) {
        SDL_InvalidParamError("device");
        return nullptr;
    }
    // Commands run as they are recorded, so the context has to be current from here on, not just
    // at submission.
    if (!Sdl3Layer_UseDevice(device)) return nullptr;
    SDL3L_GPUCommandBuffer *cmd = new (std::nothrow) SDL3L_GPUCommandBuffer();
    if (!cmd) {
        SDL_OutOfMemory();
        return nullptr;
    }
    cmd->device = device;
    // The render and copy passes are members of the buffer, and this link lets code holding a pass
    // reach the buffer and its device. They vanish with the buffer, so a pass pointer must not
    // outlive it.
    cmd->render.cmd = cmd;
    cmd->copy.cmd = cmd;
    return cmd;
}

// Flushes the recorded work before presenting each acquired swapchain image. The buffer is not
// freed here; both public submit calls do that, whatever the result.
static bool Submit(SDL3L_GPUCommandBuffer *cmd)
{
    SDL3L_GPUDevice *device = cmd->device;
    if (!Sdl3Layer_UseDevice(device)) return false;
    device->gl->Flush();
    for (Sdl3LayerSwapchain *swapchain : cmd->presents)
        Sdl3Layer_Present(device, swapchain);
    return true;
}

extern "C" bool SDL3L_SubmitGPUCommandBuffer(SDL3L_GPUCommandBuffer *command_buffer)
{
    if (!command_buffer) return SDL_InvalidParamError("command_buffer") == 0;
    const bool ok = Submit(command_buffer);
    delete command_buffer;
    return ok;
}

extern "C" SDL3L_GPUFence *
SDL3L_SubmitGPUCommandBufferAndAcquireFence(SDL3L_GPUCommandBuffer *command_buffer)
{
    if (!command_buffer) {
        SDL_InvalidParamError("command_buffer");
        return nullptr;
    }
    // The device is read out first, because the buffer is gone by the time the fence is made.
    SDL3L_GPUDevice *device = command_buffer->device;
    const bool ok = Submit(command_buffer);
    delete command_buffer;
    if (!ok) return nullptr;
    SDL3L_GPUFence *fence = new (std::nothrow) SDL3L_GPUFence();
    if (!fence) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The fence follows the buffer's work in GL's command stream, so it signals only after that
    // work is done. A null return from here on doesn't undo the submission.
    fence->sync = device->gl->FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The second flush sends the fence itself to the driver. SDL3L_QueryGPUFence only reads the
    // state and flushes nothing, so without this a polling caller might never see it signal.
    device->gl->Flush();
    return fence;
}

extern "C" bool SDL3L_CancelGPUCommandBuffer(SDL3L_GPUCommandBuffer *command_buffer)
{
    if (!command_buffer) return SDL_InvalidParamError("command_buffer") == 0;
    // Recorded commands have already gone to GL and are not undone; what is dropped is the flush
    // and the presenting of acquired images.
    delete command_buffer;
    return true;
}

extern "C" bool SDL3L_WaitForGPUFences(SDL3L_GPUDevice *device, bool, SDL3L_GPUFence *const *fences,
                                       Uint32 num_fences)
{
    if (!device || (num_fences && !fences)) return SDL_InvalidParamError("fences") == 0;
    if (!Sdl3Layer_UseDevice(device)) return false;
    for (Uint32 i = 0; i < num_fences; ++i) {
        // Null fences and those without a sync object count as finished.
        if (!fences[i] || !fences[i]->sync) continue;
        for (;;) {
            // Each wait lasts at most 1000000000 ns, one second. A timeout just goes round again,
            // while a failed wait must leave the loop or it would never end.
            const GLenum r = device->gl->ClientWaitSync(fences[i]->sync, GL_SYNC_FLUSH_COMMANDS_BIT,
                                                        1000000000ull);
            if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) break;
            if (r == GL_WAIT_FAILED) return SDL_SetError("glClientWaitSync failed") == 0;
        }
    }
    return true;
}

extern "C" bool SDL3L_QueryGPUFence(SDL3L_GPUDevice *device, SDL3L_GPUFence *fence)
{
    // With nothing to ask, the answer is true, so a caller polling until the fence is done doesn't
    // spin forever.
    if (!device || !fence || !fence->sync || !Sdl3Layer_UseDevice(device)) return true;
    GLint status = GL_UNSIGNALED;
    device->gl->GetSynciv(fence->sync, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

extern "C" void SDL3L_ReleaseGPUFence(SDL3L_GPUDevice *device, SDL3L_GPUFence *fence)
{
    if (!fence) return;
    // The sync object needs the context to be deleted, but the fence struct is freed even when the
    // context can't be used.
    if (device && fence->sync && Sdl3Layer_UseDevice(device)) device->gl->DeleteSync(fence->sync);
    delete fence;
}

extern "C" bool SDL3L_WaitForGPUIdle(SDL3L_GPUDevice *device)
{
    if (!device) return SDL_InvalidParamError("device") == 0;
    if (!Sdl3Layer_UseDevice(device)) return false;
    device->gl->Finish();
    return true;
}

// Uploads into the buffer kept for this stage and slot, where stage 0 is vertex and 1 is fragment.
// Bad arguments are ignored without an error. The context isn't made current here, so it must
// still be current from acquiring the command buffer.
static void PushUniforms(SDL3L_GPUCommandBuffer *cmd, int stage, Uint32 slot, const void *data,
                         Uint32 length)
{
    if (!cmd || slot >= kSdl3LayerUniformSlots || !data) return;
    SDL3L_GPUDevice *device = cmd->device;
    const Sdl3LayerGl *gl = device->gl;
    const GLuint buffer = device->uniforms[stage][slot];
    gl->BindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Replaces the whole storage instead of writing into it, so draws already issued keep the data
    // they were given while later ones read the new values.
    gl->BufferData(GL_UNIFORM_BUFFER, length, data, GL_STREAM_DRAW);
    // Binding points run through the vertex slots and then the fragment slots, so equal slot
    // numbers don't collide. With 4 slots a stage, for example, fragment slot 1 would be binding 1
    // * 4 + 1 = 5. Shader uniform blocks must be bound by the same formula.
    gl->BindBufferBase(GL_UNIFORM_BUFFER,
                       static_cast<GLuint>(stage * kSdl3LayerUniformSlots) + slot, buffer);
}

extern "C" void SDL3L_PushGPUVertexUniformData(SDL3L_GPUCommandBuffer *command_buffer,
                                               Uint32 slot_index, const void *data, Uint32 length)
{
    PushUniforms(command_buffer, 0, slot_index, data, length);
}

extern "C" void SDL3L_PushGPUFragmentUniformData(SDL3L_GPUCommandBuffer *command_buffer,
                                                 Uint32 slot_index, const void *data, Uint32 length)
{
    PushUniforms(command_buffer, 1, slot_index, data, length);
}
