// Copy passes, render passes and blits, carried out as they are recorded.
// Rows are numbered from the top in every call (see the internal header), so
// rectangles pass to OpenGL unchanged.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include "sdl3layer_gpu_internal.h"

#include <utility>

namespace
{

// Turns SDL3-style GPU commands into immediate OpenGL calls. Copies and blits check their regions
// first, then bring a swapchain picture to where the work needs it before binding framebuffers. A
// render pass is a record inside its command buffer: beginning resets it, binds fill it in, the
// first command that needs the targets runs StartPass, and a draw turns pending vertex bindings
// into attribute pointers. OpenGL state outlives a pass, so scissor and colour mask are reset
// before clears and blits. A pipeline must be bound in each pass before its draws, since beginning
// and ending a pass both drop it.
struct AttributeFormat {
    GLint components;
    GLenum type;
    bool integer;    // read as int/uint vectors
    bool normalized; // read as floats scaled to 0..1 or -1..1
};

// Splits a vertex format into what the attribute pointer calls need. The plain integer formats
// reach the shader as integers, while the _NORM ones become floats: an unsigned byte of 255 reads
// as 1.0. A format without a case gives zero components, which SetupAttributes takes as the sign
// to skip the attribute.
AttributeFormat FormatOf(SDL3L_GPUVertexElementFormat f)
{
    switch (f) {
    case SDL3L_GPU_VERTEXELEMENTFORMAT_INT:
        return {1, GL_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_INT2:
        return {2, GL_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_INT3:
        return {3, GL_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_INT4:
        return {4, GL_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UINT:
        return {1, GL_UNSIGNED_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UINT2:
        return {2, GL_UNSIGNED_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UINT3:
        return {3, GL_UNSIGNED_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UINT4:
        return {4, GL_UNSIGNED_INT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT:
        return {1, GL_FLOAT, false, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT2:
        return {2, GL_FLOAT, false, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT3:
        return {3, GL_FLOAT, false, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT4:
        return {4, GL_FLOAT, false, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE2:
        return {2, GL_BYTE, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE4:
        return {4, GL_BYTE, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE2:
        return {2, GL_UNSIGNED_BYTE, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4:
        return {4, GL_UNSIGNED_BYTE, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE2_NORM:
        return {2, GL_BYTE, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE4_NORM:
        return {4, GL_BYTE, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE2_NORM:
        return {2, GL_UNSIGNED_BYTE, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM:
        return {4, GL_UNSIGNED_BYTE, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT2:
        return {2, GL_SHORT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT4:
        return {4, GL_SHORT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT2:
        return {2, GL_UNSIGNED_SHORT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT4:
        return {4, GL_UNSIGNED_SHORT, true, false};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT2_NORM:
        return {2, GL_SHORT, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT4_NORM:
        return {4, GL_SHORT, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT2_NORM:
        return {2, GL_UNSIGNED_SHORT, false, true};
    case SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT4_NORM:
        return {4, GL_UNSIGNED_SHORT, false, true};
    default:
        return {0, GL_NONE, false, false};
    }
}

// Any factor without a case, including a plain one, falls to GL_ONE. A newly added factor
// therefore needs its own case, or it silently blends at full weight.
GLenum BlendFactor(SDL3L_GPUBlendFactor f)
{
    switch (f) {
    case SDL3L_GPU_BLENDFACTOR_ZERO:
        return GL_ZERO;
    case SDL3L_GPU_BLENDFACTOR_SRC_COLOR:
        return GL_SRC_COLOR;
    case SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case SDL3L_GPU_BLENDFACTOR_DST_COLOR:
        return GL_DST_COLOR;
    case SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case SDL3L_GPU_BLENDFACTOR_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case SDL3L_GPU_BLENDFACTOR_DST_ALPHA:
        return GL_DST_ALPHA;
    case SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case SDL3L_GPU_BLENDFACTOR_CONSTANT_COLOR:
        return GL_CONSTANT_COLOR;
    case SDL3L_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    case SDL3L_GPU_BLENDFACTOR_SRC_ALPHA_SATURATE:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Addition is the default, so an unset or unknown operation blends as source plus destination,
// each times its factor. OpenGL ignores the factors for GL_MIN and GL_MAX.
GLenum BlendOp(SDL3L_GPUBlendOp op)
{
    switch (op) {
    case SDL3L_GPU_BLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case SDL3L_GPU_BLENDOP_REVERSE_SUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case SDL3L_GPU_BLENDOP_MIN:
        return GL_MIN;
    case SDL3L_GPU_BLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Triangle lists have no case of their own: they share the default with unknown values.
GLenum Mode(SDL3L_GPUPrimitiveType p)
{
    switch (p) {
    case SDL3L_GPU_PRIMITIVETYPE_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case SDL3L_GPU_PRIMITIVETYPE_LINELIST:
        return GL_LINES;
    case SDL3L_GPU_PRIMITIVETYPE_LINESTRIP:
        return GL_LINE_STRIP;
    case SDL3L_GPU_PRIMITIVETYPE_POINTLIST:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

// Blits and clears are not masked or scissored.
void PlainWrites(const Sdl3LayerGl *gl)
{
    gl->Disable(GL_SCISSOR_TEST);
    gl->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Checks that a rectangle lies within a texture, and rejects a null texture. The origin is
// compared first so that the subtractions cannot wrap below zero, and x + w is never formed
// because it could overflow. With a width of 256 and x = 200, w = 56 passes and w = 57 fails. An
// empty rectangle passes, even at the far edge.
bool InTexture(const SDL3L_GPUTexture *t, Uint32 x, Uint32 y, Uint32 w, Uint32 h)
{
    return t && x <= t->width && y <= t->height && w <= t->width - x && h <= t->height - y;
}

// Bytes a transfer of w x h pixels with `row` pixels per row needs from `offset`.
bool InTransfer(const SDL3L_GPUTransferBuffer *b, Uint32 offset, Uint32 row, Uint32 w, Uint32 h)
{
    // Empty transfers are refused here, which also keeps h - 1 below from wrapping at zero.
    if (!b || w == 0 || h == 0) return false;
    // The last row counts only its w pixels, not the padding up to `row`, at four bytes a pixel.
    // For offset 16, row 128, w 100 and h 3 the need is 16 + 2 * 128 * 4 + 100 * 4 = 1440 bytes.
    // The sum is done in 64 bits, as sizes that wrap in 32 could look small enough to fit.
    const Uint64 need = Uint64(offset) + (Uint64(h) - 1) * row * 4 + Uint64(w) * 4;
    return need <= b->size;
}

// Points the vertex attributes of the bound pipeline at the buffers bound in the pass. It needs
// both, and they may arrive in either order, so binds only mark the attributes dirty and the next
// draw calls this once.
void SetupAttributes(SDL3L_GPURenderPass *pass)
{
    SDL3L_GPUDevice *device = pass->cmd->device;
    const Sdl3LayerGl *gl = device->gl;
    Uint32 used = 0;
    for (const SDL3L_GPUVertexAttribute &a : pass->pipeline->attributes) {
        // A larger slot would read past the pass's vertex array, and a location of 32 or more has
        // no bit in the 32-bit mask of enabled attributes.
        if (a.buffer_slot >= kSdl3LayerMaxVertexBuffers || a.location >= 32) continue;
        const SDL3L_GPUBufferBinding &binding = pass->vertex[a.buffer_slot];
        // A slot with no buffer leaves its attribute out of `used`, so the array is disabled below
        // and the shader reads OpenGL's constant attribute value instead.
        if (!binding.buffer) continue;
        Uint32 pitch = 0, divisor = 0;
        for (const SDL3L_GPUVertexBufferDescription &d : pass->pipeline->buffers)
            if (d.slot == a.buffer_slot) {
                pitch = d.pitch;
                // OpenGL takes a divisor of 0 as per-vertex data, so an instance-rate buffer with
                // step rate 0 gets 1: the attribute advances once per instance.
                if (d.input_rate == SDL3L_GPU_VERTEXINPUTRATE_INSTANCE)
                    divisor = d.instance_step_rate ? d.instance_step_rate : 1;
            }
        const AttributeFormat f = FormatOf(a.format);
        if (f.components == 0) continue;
        // The pointer calls below capture whichever buffer is bound to GL_ARRAY_BUFFER at that
        // moment, so this bind has to come before them for each attribute.
        gl->BindBuffer(GL_ARRAY_BUFFER, binding.buffer->id);
        // With a buffer bound, OpenGL reads the pointer argument as a byte offset into it. A
        // binding offset of 256 and an attribute offset of 12 start the reads at byte 268.
        const void *at = reinterpret_cast<const void *>(uintptr_t(binding.offset) + a.offset);
        if (f.integer)
            gl->VertexAttribIPointer(a.location, f.components, f.type, GLsizei(pitch), at);
        else
            gl->VertexAttribPointer(a.location, f.components, f.type,
                                    f.normalized ? GL_TRUE : GL_FALSE, GLsizei(pitch), at);
        gl->VertexAttribDivisor(a.location, divisor);
        gl->EnableVertexAttribArray(a.location);
        used |= 1u << a.location;
    }
    // Turns off arrays that an earlier pipeline enabled and this one does not use, since they
    // would go on fetching from their old buffers. With locations 0 to 2 enabled before and only 0
    // and 1 used now, just location 2 is disabled.
    for (Uint32 location = 0; location < 32; ++location)
        if ((device->enabled_attributes & ~used) & (1u << location))
            gl->DisableVertexAttribArray(location);
    // The mask lives on the device, not the pass, because enabled arrays carry over from one pass
    // to the next.
    device->enabled_attributes = used;
    pass->attributes_dirty = false;
}

// Gate for both draw calls. It does not start the pass itself: binding a pipeline does that, so a
// pass without a pipeline draws nothing. Attribute setup waits until here, when the pipeline and
// the vertex buffers are both known.
bool ReadyToDraw(SDL3L_GPURenderPass *pass)
{
    if (!pass || !pass->started || pass->failed || !pass->pipeline) return false;
    if (pass->attributes_dirty) SetupAttributes(pass);
    return true;
}

} // namespace

// Hands out the copy pass stored inside the command buffer, so the pointer is good only as long as
// the command buffer is, and must not be freed by itself.
extern "C" SDL3L_GPUCopyPass *SDL3L_BeginGPUCopyPass(SDL3L_GPUCommandBuffer *command_buffer)
{
    if (!command_buffer) {
        SDL_InvalidParamError("command_buffer");
        return nullptr;
    }
    return &command_buffer->copy;
}

// Nothing to finish: each copy has already been issued to OpenGL when its call returns.
extern "C" void SDL3L_EndGPUCopyPass(SDL3L_GPUCopyPass *) {}

extern "C" void SDL3L_UploadToGPUTexture(SDL3L_GPUCopyPass *copy_pass,
                                         const SDL3L_GPUTextureTransferInfo *source,
                                         const SDL3L_GPUTextureRegion *destination, bool)
{
    if (!copy_pass || !source || !destination) return;
    // Zero pixels per row means tightly packed rows. The resolved value feeds both the bounds
    // check and OpenGL, so the two agree on the layout.
    const Uint32 row = source->pixels_per_row ? source->pixels_per_row : destination->w;
    // The texture is checked before the transfer buffer, and both checks reject null, so the
    // pointers can be used below without further tests.
    if (!InTexture(destination->texture, destination->x, destination->y, destination->w,
                   destination->h) ||
        !InTransfer(source->transfer_buffer, source->offset, row, destination->w, destination->h)) {
        SDL_SetError("SDL_UploadToGPUTexture: region outside the texture or the transfer buffer");
        return;
    }
    // The upload may cover only part of a swapchain image, so the rest of its picture has to be in
    // the texture first. It also must not stay marked as being in the back buffer, or the new
    // pixels would not be the ones shown.
    Sdl3Layer_PictureInTexture(copy_pass->cmd->device, destination->texture);
    const Sdl3LayerGl *gl = copy_pass->cmd->device->gl;
    gl->BindTexture(GL_TEXTURE_2D, destination->texture->id);
    gl->PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(row));
    // OpenGL reads the client memory before this returns, so the caller may refill the transfer
    // buffer straight away.
    gl->TexSubImage2D(GL_TEXTURE_2D, 0, GLint(destination->x), GLint(destination->y),
                      GLsizei(destination->w), GLsizei(destination->h), GL_RGBA, GL_UNSIGNED_BYTE,
                      source->transfer_buffer->bytes + source->offset);
    // Row length is context-wide state. Left set, it would skew any later upload that expects
    // tightly packed rows.
    gl->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

extern "C" void SDL3L_UploadToGPUBuffer(SDL3L_GPUCopyPass *copy_pass,
                                        const SDL3L_GPUTransferBufferLocation *source,
                                        const SDL3L_GPUBufferRegion *destination, bool)
{
    if (!copy_pass || !source || !destination || !source->transfer_buffer || !destination->buffer)
        return;
    // Offsets are widened to 64 bits before adding, so an offset near the 32-bit limit cannot wrap
    // round to a small sum and pass.
    if (Uint64(source->offset) + destination->size > source->transfer_buffer->size ||
        Uint64(destination->offset) + destination->size > destination->buffer->size) {
        SDL_SetError("SDL_UploadToGPUBuffer: region outside the buffers");
        return;
    }
    const Sdl3LayerGl *gl = copy_pass->cmd->device->gl;
    // The copy target is used because binding GL_ELEMENT_ARRAY_BUFFER would change the vertex
    // array object's index buffer, while this target leaves the draw bindings alone.
    gl->BindBuffer(GL_COPY_WRITE_BUFFER, destination->buffer->id);
    gl->BufferSubData(GL_COPY_WRITE_BUFFER, destination->offset, destination->size,
                      source->transfer_buffer->bytes + source->offset);
}

extern "C" void SDL3L_CopyGPUTextureToTexture(SDL3L_GPUCopyPass *copy_pass,
                                              const SDL3L_GPUTextureLocation *source,
                                              const SDL3L_GPUTextureLocation *destination, Uint32 w,
                                              Uint32 h, Uint32, bool)
{
    // An empty copy is a silent no-op, unlike a region outside a texture, which sets an error.
    if (!copy_pass || !source || !destination || w == 0 || h == 0) return;
    if (!InTexture(source->texture, source->x, source->y, w, h) ||
        !InTexture(destination->texture, destination->x, destination->y, w, h)) {
        SDL_SetError("SDL_CopyGPUTextureToTexture: region outside a texture");
        return;
    }
    SDL3L_GPUDevice *device = copy_pass->cmd->device;
    // Both pictures are settled before any framebuffer is attached, as bringing one back from a
    // window may rebind framebuffers.
    Sdl3Layer_PictureInTexture(device, source->texture);
    Sdl3Layer_PictureInTexture(device, destination->texture);
    const Sdl3LayerGl *gl = device->gl;
    Sdl3Layer_Attach(gl, GL_READ_FRAMEBUFFER, device->read_fbo, source->texture);
    Sdl3Layer_Attach(gl, GL_DRAW_FRAMEBUFFER, device->draw_fbo, destination->texture);
    // A blit obeys the scissor box of the draw framebuffer, so one left by a render pass would
    // clip the copy.
    PlainWrites(gl);
    // Blit corners are exclusive at the far end: a 30 x 40 copy from (10, 20) runs to (40, 60).
    // Both rectangles have the same size, so nothing is scaled and GL_NEAREST copies pixels as
    // they are.
    gl->BlitFramebuffer(GLint(source->x), GLint(source->y), GLint(source->x + w),
                        GLint(source->y + h), GLint(destination->x), GLint(destination->y),
                        GLint(destination->x + w), GLint(destination->y + h), GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
}

extern "C" void SDL3L_DownloadFromGPUTexture(SDL3L_GPUCopyPass *copy_pass,
                                             const SDL3L_GPUTextureRegion *source,
                                             const SDL3L_GPUTextureTransferInfo *destination)
{
    if (!copy_pass || !source || !destination) return;
    // Same rule as for uploads: zero means rows of exactly the region's width.
    const Uint32 row = destination->pixels_per_row ? destination->pixels_per_row : source->w;
    if (!InTexture(source->texture, source->x, source->y, source->w, source->h) ||
        !InTransfer(destination->transfer_buffer, destination->offset, row, source->w, source->h)) {
        SDL_SetError(
            "SDL_DownloadFromGPUTexture: region outside the texture or the transfer buffer");
        return;
    }
    SDL3L_GPUDevice *device = copy_pass->cmd->device;
    Sdl3Layer_PictureInTexture(device, source->texture);
    const Sdl3LayerGl *gl = device->gl;
    Sdl3Layer_Attach(gl, GL_READ_FRAMEBUFFER, device->read_fbo, source->texture);
    gl->PixelStorei(GL_PACK_ROW_LENGTH, GLint(row));
    // Reading into client memory makes OpenGL finish the work that drew the texture, so the bytes
    // are in the transfer buffer on return, at the price of stalling the caller.
    gl->ReadPixels(GLint(source->x), GLint(source->y), GLsizei(source->w), GLsizei(source->h),
                   GL_RGBA, GL_UNSIGNED_BYTE,
                   destination->transfer_buffer->bytes + destination->offset);
    // Back to the default, so that later reads do not inherit this row spacing.
    gl->PixelStorei(GL_PACK_ROW_LENGTH, 0);
}

namespace
{

// Binds and clears the targets the pass was begun with; false when they
// cannot be drawn into (error set, and the pass then does nothing).
bool StartPass(SDL3L_GPURenderPass *pass)
{
    // Runs once per pass. Later calls return the first outcome, so a failed start is neither
    // retried nor reported again.
    if (pass->started) return !pass->failed;
    pass->started = true;
    SDL3L_GPUDevice *device = pass->cmd->device;
    // Comes before the pass framebuffer is bound, because copying a picture back from a window may
    // leave another framebuffer bound.
    for (Uint32 i = 0; i < pass->num_targets; ++i)
        Sdl3Layer_PictureInTexture(device, pass->targets[i].texture);
    const Sdl3LayerGl *gl = device->gl;
    gl->BindFramebuffer(GL_FRAMEBUFFER, device->pass_fbo);
    GLenum buffers[kSdl3LayerMaxTargets];
    // Walks all the attachment points, not just those in use: the framebuffer is shared by every
    // pass, so a one-target pass after a three-target one must detach the second and third
    // textures.
    for (Uint32 i = 0; i < kSdl3LayerMaxTargets; ++i) {
        SDL3L_GPUTexture *t = i < pass->num_targets ? pass->targets[i].texture : nullptr;
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                 t ? t->id : 0, 0);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
    gl->DrawBuffers(GLsizei(pass->num_targets), buffers);
    if (gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        SDL_SetError("SDL_BeginGPURenderPass: the targets cannot be drawn into");
        pass->failed = true;
        return false;
    }
    // Counted only after the completeness check, so passes that fail to start, or never need to,
    // are left out.
    ++g_Sdl3LayerStatistics.render_passes_started;
    // Clears obey scissor and colour mask, and both may still be set from an earlier pass. This
    // also means a pass begins with no scissor.
    PlainWrites(gl);
    for (Uint32 i = 0; i < pass->num_targets; ++i) {
        if (pass->targets[i].load_op != SDL3L_GPU_LOADOP_CLEAR) continue;
        const SDL3L_FColor &c = pass->targets[i].clear_color;
        const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
        // The index names a draw buffer, which matches the target because entry i was mapped to
        // attachment i above. Each target can so have its own colour, and those not asking for a
        // clear keep their pixels.
        gl->ClearBufferfv(GL_COLOR, GLint(i), rgba);
    }
    // Viewport and depth range return to the full first target, so a pass that sets neither does
    // not inherit the last pass's values.
    gl->Viewport(0, 0, GLsizei(pass->width), GLsizei(pass->height));
    gl->DepthRange(0.0, 1.0);
    return true;
}

// The pass for a command: started on first use; null when it cannot draw.
SDL3L_GPURenderPass *Started(SDL3L_GPURenderPass *pass)
{
    return pass && StartPass(pass) ? pass : nullptr;
}

} // namespace

extern "C" SDL3L_GPURenderPass *
SDL3L_BeginGPURenderPass(SDL3L_GPUCommandBuffer *command_buffer,
                         const SDL3L_GPUColorTargetInfo *color_target_infos,
                         Uint32 num_color_targets, const void *depth)
{
    // Takes one to four colour targets. A depth target is refused outright rather than ignored.
    if (!command_buffer || !color_target_infos || num_color_targets == 0 ||
        num_color_targets > kSdl3LayerMaxTargets || depth) {
        SDL_InvalidParamError("color_target_infos");
        return nullptr;
    }
    // The first target gives the pass its size, so it cannot be null.
    if (!color_target_infos[0].texture) {
        SDL_SetError("SDL_BeginGPURenderPass: the targets cannot be drawn into");
        return nullptr;
    }
    // The pass lives in the command buffer, so beginning another overwrites it. The reset drops
    // the old pipeline, vertex and index bindings, and each pass has to bind its own.
    SDL3L_GPURenderPass *pass = &command_buffer->render;
    *pass = SDL3L_GPURenderPass{};
    pass->cmd = command_buffer;
    pass->num_targets = num_color_targets;
    bool clears = false;
    for (Uint32 i = 0; i < num_color_targets; ++i) {
        // The descriptions are copied since the pass may start long after this call, when the
        // caller's array is gone. The textures they point to must still exist then.
        pass->targets[i] = color_target_infos[i];
        clears = clears || color_target_infos[i].load_op == SDL3L_GPU_LOADOP_CLEAR;
    }
    pass->width = color_target_infos[0].texture->width;
    pass->height = color_target_infos[0].texture->height;
    pass->attributes_dirty = true;
    // A clear is work of its own: done now, as a begun pass promises.
    if (clears && !StartPass(pass)) return nullptr;
    return pass;
}

// Applies every piece of state the pipeline describes, including turning culling and blending off,
// so nothing of the previous pipeline shows through. It starts the pass if needed.
extern "C" void SDL3L_BindGPUGraphicsPipeline(SDL3L_GPURenderPass *render_pass,
                                              SDL3L_GPUGraphicsPipeline *pipeline)
{
    if (!pipeline || !Started(render_pass)) return;
    const Sdl3LayerGl *gl = render_pass->cmd->device->gl;
    render_pass->pipeline = pipeline;
    // Another pipeline can read the same buffers with a different layout, so the attribute
    // pointers have to be made again even when no buffer changes.
    render_pass->attributes_dirty = true;
    gl->UseProgram(pipeline->program);
    const SDL3L_GPURasterizerState &r = pipeline->raster;
    if (r.cull_mode == SDL3L_GPU_CULLMODE_NONE) {
        gl->Disable(GL_CULL_FACE);
    } else {
        gl->Enable(GL_CULL_FACE);
        gl->CullFace(r.cull_mode == SDL3L_GPU_CULLMODE_FRONT ? GL_FRONT : GL_BACK);
    }
    // The negated clip y mirrors the picture, which turns the winding round.
    gl->FrontFace(r.front_face == SDL3L_GPU_FRONTFACE_CLOCKWISE ? GL_CCW : GL_CW);
    gl->PolygonMode(GL_FRONT_AND_BACK, r.fill_mode == SDL3L_GPU_FILLMODE_LINE ? GL_LINE : GL_FILL);
    const SDL3L_GPUColorTargetBlendState &b = pipeline->blend;
    if (b.enable_blend) {
        gl->Enable(GL_BLEND);
        // Colour and alpha have separate factors and operations. With source alpha 0.25, SRC_ALPHA
        // and ONE_MINUS_SRC_ALPHA give a quarter of the new colour plus three quarters of the old.
        gl->BlendFuncSeparate(
            BlendFactor(b.src_color_blendfactor), BlendFactor(b.dst_color_blendfactor),
            BlendFactor(b.src_alpha_blendfactor), BlendFactor(b.dst_alpha_blendfactor));
        gl->BlendEquationSeparate(BlendOp(b.color_blend_op), BlendOp(b.alpha_blend_op));
    } else {
        gl->Disable(GL_BLEND);
    }
    // The stored mask counts only when its enable flag is set; otherwise all four channels are
    // written (0xF).
    const SDL3L_GPUColorComponentFlags mask =
        b.enable_color_write_mask ? b.color_write_mask : SDL3L_GPUColorComponentFlags(0xF);
    gl->ColorMask((mask & SDL3L_GPU_COLORCOMPONENT_R) ? GL_TRUE : GL_FALSE,
                  (mask & SDL3L_GPU_COLORCOMPONENT_G) ? GL_TRUE : GL_FALSE,
                  (mask & SDL3L_GPU_COLORCOMPONENT_B) ? GL_TRUE : GL_FALSE,
                  (mask & SDL3L_GPU_COLORCOMPONENT_A) ? GL_TRUE : GL_FALSE);
}

// Replaces the full-target viewport set at the start of the pass. No y flip is needed, as the
// vertex programs already put the top on row 0. The casts drop fractions, so an x of 10.75 becomes
// 10.
extern "C" void SDL3L_SetGPUViewport(SDL3L_GPURenderPass *render_pass,
                                     const SDL3L_GPUViewport *viewport)
{
    if (!viewport || !Started(render_pass)) return;
    const Sdl3LayerGl *gl = render_pass->cmd->device->gl;
    gl->Viewport(GLint(viewport->x), GLint(viewport->y), GLsizei(viewport->w),
                 GLsizei(viewport->h));
    gl->DepthRange(viewport->min_depth, viewport->max_depth);
}

// The scissor stays on for the following draws, across pipeline changes, until PlainWrites turns
// it off for a pass start, a blit or a texture copy.
extern "C" void SDL3L_SetGPUScissor(SDL3L_GPURenderPass *render_pass, const SDL3L_Rect *scissor)
{
    if (!scissor || !Started(render_pass)) return;
    const Sdl3LayerGl *gl = render_pass->cmd->device->gl;
    gl->Enable(GL_SCISSOR_TEST);
    // OpenGL rejects negative sizes with an error and would keep the old box, so they become zero,
    // which draws nothing.
    gl->Scissor(scissor->x, scissor->y, scissor->w < 0 ? 0 : scissor->w,
                scissor->h < 0 ? 0 : scissor->h);
}

// Only records the bindings, so it does not start the pass. Slots from 4 up are dropped:
// first_slot 3 with two bindings stores just the first.
extern "C" void SDL3L_BindGPUVertexBuffers(SDL3L_GPURenderPass *render_pass, Uint32 first_slot,
                                           const SDL3L_GPUBufferBinding *bindings,
                                           Uint32 num_bindings)
{
    if (!render_pass || !bindings) return;
    for (Uint32 i = 0; i < num_bindings && first_slot + i < kSdl3LayerMaxVertexBuffers; ++i)
        render_pass->vertex[first_slot + i] = bindings[i];
    render_pass->attributes_dirty = true;
}

extern "C" void SDL3L_BindGPUIndexBuffer(SDL3L_GPURenderPass *render_pass,
                                         const SDL3L_GPUBufferBinding *binding,
                                         SDL3L_GPUIndexElementSize index_element_size)
{
    // Unlike vertex buffers, the index buffer is bound in OpenGL at once, so the pass is started
    // here. A null buffer leaves the previous binding in place.
    if (!binding || !binding->buffer || !Started(render_pass)) return;
    render_pass->index_buffer = binding->buffer->id;
    // Binding to the element array target carries no offset, so it is kept for the indexed draw to
    // add.
    render_pass->index_offset = binding->offset;
    render_pass->index_size = index_element_size;
    render_pass->cmd->device->gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, binding->buffer->id);
}

extern "C" void SDL3L_BindGPUFragmentSamplers(SDL3L_GPURenderPass *render_pass, Uint32 first_slot,
                                              const SDL3L_GPUTextureSamplerBinding *bindings,
                                              Uint32 num_bindings)
{
    if (!bindings || !Started(render_pass)) return;
    const Sdl3LayerGl *gl = render_pass->cmd->device->gl;
    for (Uint32 i = 0; i < num_bindings; ++i) {
        // Sampler slots map directly to texture units, so slot 2 is GL_TEXTURE2.
        const GLuint unit = first_slot + i;
        if (bindings[i].texture && bindings[i].texture->in_back_buffer) {
            // A swapchain image read in a pass: the pass's framebuffer stays bound.
            Sdl3Layer_PictureInTexture(render_pass->cmd->device, bindings[i].texture);
            gl->BindFramebuffer(GL_FRAMEBUFFER, render_pass->cmd->device->pass_fbo);
        }
        gl->ActiveTexture(GL_TEXTURE0 + unit);
        // A null texture or sampler unbinds the unit, so it does not keep one from an earlier
        // pass.
        gl->BindTexture(GL_TEXTURE_2D, bindings[i].texture ? bindings[i].texture->id : 0);
        gl->BindSampler(unit, bindings[i].sampler ? bindings[i].sampler->id : 0);
    }
    // Uploads bind their texture on the active unit, so unit 0 is restored to keep them off the
    // higher slots.
    gl->ActiveTexture(GL_TEXTURE0);
}

extern "C" void SDL3L_DrawGPUIndexedPrimitives(SDL3L_GPURenderPass *render_pass, Uint32 num_indices,
                                               Uint32 num_instances, Uint32 first_index,
                                               Sint32 vertex_offset, Uint32)
{
    if (!ReadyToDraw(render_pass) || !render_pass->index_buffer || num_indices == 0) return;
    const bool wide = render_pass->index_size == SDL3L_GPU_INDEXELEMENTSIZE_32BIT;
    // Byte position of the first index: with a buffer offset of 64 and first_index 6, it is 64 + 6
    // * 2 = 76 for 16-bit indices and 64 + 6 * 4 = 88 for 32-bit ones. The vertex offset is
    // separate, added by OpenGL to each index after it is read.
    const uintptr_t at = render_pass->index_offset + uintptr_t(first_index) * (wide ? 4 : 2);
    render_pass->cmd->device->gl->DrawElementsInstancedBaseVertex(
        Mode(render_pass->pipeline->primitive), GLsizei(num_indices),
        wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void *>(at),
        GLsizei(num_instances ? num_instances : 1), vertex_offset);
}

// Uses the vertex buffers in order, so unlike the indexed draw it needs no index buffer.
extern "C" void SDL3L_DrawGPUPrimitives(SDL3L_GPURenderPass *render_pass, Uint32 num_vertices,
                                        Uint32 num_instances, Uint32 first_vertex, Uint32)
{
    if (!ReadyToDraw(render_pass) || num_vertices == 0) return;
    render_pass->cmd->device->gl->DrawArraysInstanced(Mode(render_pass->pipeline->primitive),
                                                      GLint(first_vertex), GLsizei(num_vertices),
                                                      GLsizei(num_instances ? num_instances : 1));
}

// Dropping the pipeline makes ReadyToDraw refuse draws through a stale pass pointer. A load-only
// pass that got no starting command ends without having touched OpenGL.
extern "C" void SDL3L_EndGPURenderPass(SDL3L_GPURenderPass *render_pass)
{
    if (render_pass) render_pass->pipeline = nullptr;
}

// Copies a rectangle between textures, with optional scaling, flipping and clearing. A swapchain
// destination is the special case: it is written in the window itself, which saves a copy at
// present.
extern "C" void SDL3L_BlitGPUTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                     const SDL3L_GPUBlitInfo *info)
{
    if (!command_buffer || !info) return;
    const SDL3L_GPUBlitRegion &src = info->source, &dst = info->destination;
    if (!InTexture(src.texture, src.x, src.y, src.w, src.h) ||
        !InTexture(dst.texture, dst.x, dst.y, dst.w, dst.h)) {
        SDL_SetError("SDL_BlitGPUTexture: region outside a texture");
        return;
    }
    SDL3L_GPUDevice *device = command_buffer->device;
    const Sdl3LayerGl *gl = device->gl;
    Sdl3Layer_PictureInTexture(device, src.texture);
    // Into a swapchain image: straight into the window's back buffer, whose
    // rows run from the bottom.
    GLint dy0 = GLint(dst.y), dy1 = GLint(dst.y + dst.h);
    if (dst.texture->swapchain) {
        // Loading means that pixels outside the rectangle must survive, so the old picture is put
        // in the back buffer first. Otherwise it is abandoned: the window is made current and the
        // flag says that the back buffer now holds the image.
        if (info->load_op == SDL3L_GPU_LOADOP_LOAD) {
            Sdl3Layer_PictureInBackBuffer(device, dst.texture);
        } else {
            SDL_GL_MakeCurrent(dst.texture->swapchain->window, device->context);
            dst.texture->in_back_buffer = true;
        }
        // Framebuffer 0 is the window the context is current on, so it is bound only after the
        // right window has been made current.
        gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Counts the rows from the bottom instead. In an image 720 high, y = 100 and h = 200 give
        // dy0 = 620 and dy1 = 420. The reversed order makes the blit turn the picture over, as the
        // window's rows require.
        dy0 = GLint(dst.texture->height) - dy0;
        dy1 = GLint(dst.texture->height) - dy1;
    } else {
        Sdl3Layer_Attach(gl, GL_DRAW_FRAMEBUFFER, device->draw_fbo, dst.texture);
    }
    PlainWrites(gl);
    // The clear covers the whole destination, not just the rectangle, because the scissor is off.
    // It has to come before the blit or it would wipe the result.
    if (info->load_op == SDL3L_GPU_LOADOP_CLEAR) {
        const GLfloat rgba[4] = {info->clear_color.r, info->clear_color.g, info->clear_color.b,
                                 info->clear_color.a};
        gl->ClearBufferfv(GL_COLOR, 0, rgba);
    }
    GLint sx0 = GLint(src.x), sx1 = GLint(src.x + src.w), sy0 = GLint(src.y),
          sy1 = GLint(src.y + src.h);
    // Swapping source corners mirrors the blit while the destination rectangle stays put. The
    // flags are tested as bits, so both flips can apply together, and a vertical one combines with
    // the reversed window rows.
    if (info->flip_mode & SDL3L_FLIP_HORIZONTAL) std::swap(sx0, sx1);
    if (info->flip_mode & SDL3L_FLIP_VERTICAL) std::swap(sy0, sy1);
    // Attached after the destination is settled, so the read side holds the source whatever the
    // back buffer step left bound.
    Sdl3Layer_Attach(gl, GL_READ_FRAMEBUFFER, device->read_fbo, src.texture);
    gl->BlitFramebuffer(sx0, sy0, sx1, sy1, GLint(dst.x), dy0, GLint(dst.x + dst.w), dy1,
                        GL_COLOR_BUFFER_BIT,
                        info->filter == SDL3L_GPU_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
}
