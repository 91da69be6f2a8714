// GPU resources: textures, samplers, buffers, transfer buffers (plain memory
// on the CPU side), shaders and graphics pipelines.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include "sdl3layer_gpu_internal.h"

#include <cctype>
#include <new>

namespace
{

// Null check and context switch in one step for the GL entry points, which return at once when it
// fails. SDL_InvalidParamError sets the error text and returns -1, so comparing it with 0 yields
// the false that SDL3-style callers expect. The same idiom turns SDL2 results into bool throughout
// this layer.
bool Use(SDL3L_GPUDevice *device)
{
    if (!device) return SDL_InvalidParamError("device") == 0;
    return Sdl3Layer_UseDevice(device);
}

// Any value other than LINEAR falls back to nearest filtering.
GLint Filter(SDL3L_GPUFilter f)
{
    return f == SDL3L_GPU_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST;
}

// REPEAT has no case of its own: it and any unknown value reach the default.
GLint Wrap(SDL3L_GPUSamplerAddressMode m)
{
    switch (m) {
    case SDL3L_GPU_SAMPLERADDRESSMODE_MIRRORED_REPEAT:
        return GL_MIRRORED_REPEAT;
    case SDL3L_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// The names a stage declares with `uniform`, in source order: blocks
// ("uniform Name {") and samplers ("uniform sampler2D name;").
void ScanUniforms(const std::string &source, SDL3L_GPUShader *shader)
{
    // The first pass cuts the text into words and single punctuation characters and drops
    // comments, so a commented-out uniform is not counted. "uniform sampler2D tex;" becomes
    // uniform, sampler2D, tex and ";".
    std::vector<std::string> tokens;
    for (size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the source, which ends the loop
            // instead of running past the end.
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (c == '#') { // preprocessor lines declare nothing
            while (i < source.size() && source[i] != '\n')
                ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_'))
                ++j;
            tokens.push_back(source.substr(i, j - i));
            i = j;
        } else {
            // Each other visible character is a token of its own, so "{" can be compared directly
            // in the second pass even when no space separates it from the block name.
            if (!std::isspace(static_cast<unsigned char>(c))) tokens.push_back(std::string(1, c));
            ++i;
        }
    }
    // The second pass looks at what follows each "uniform". The bound i + 2 leaves room for the
    // two tokens that a declaration needs at least. A layout(...) prefix does no harm, since
    // matching starts at the word uniform itself.
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens[i] != "uniform") continue;
        size_t k = i + 1;
        // A precision word may stand between uniform and the type: in "uniform highp sampler2D
        // tex" k moves on to sampler2D, so tokens[k + 1] is still the name.
        while (k < tokens.size() &&
               (tokens[k] == "lowp" || tokens[k] == "mediump" || tokens[k] == "highp"))
            ++k;
        if (k + 1 >= tokens.size()) break;
        if (tokens[k + 1] == "{") {
            // The position in this list is the slot number: pipeline creation derives the binding
            // from it, so source order has to be kept.
            shader->blocks.push_back(tokens[k]);
        } else if (tokens[k].find("sampler") != std::string::npos) {
            // Matching on a part of the word also accepts types such as usampler2D or samplerCube.
            // Plain uniforms such as "uniform float x" match neither branch and are not recorded.
            shader->samplers.push_back(tokens[k + 1]);
        }
    }
}

// Vertex programs end with their clip y negated, so clip-space +1 lands on
// the first (top) row of the viewport as in SDL3.
std::string WrapVertexMain(const std::string &source)
{
    // GLSL wants #version ahead of everything but comments and blank space, so the added lines go
    // after that line. Without a #version at the very start they go to the front.
    size_t after_version = 0;
    if (source.compare(0, 8, "#version") == 0) {
        after_version = source.find('\n');
        after_version = after_version == std::string::npos ? source.size() : after_version + 1;
    }
    return source.substr(0, after_version) + "#define main sdl3l_vertex_main\n#line 2\n" +
           source.substr(after_version) +
           "\n#undef main\nvoid main()\n{\n    sdl3l_vertex_main();\n"
           "    gl_Position.y = -gl_Position.y;\n}\n";
}

// Returns a shader object owned by the caller, or 0 with the SDL error set and nothing left to
// delete. The context must already be current. A log longer than the 1024-byte array is cut off by
// the driver, terminator included.
GLuint Compile(const Sdl3LayerGl *gl, GLenum stage, const std::string &source)
{
    const GLuint id = gl->CreateShader(stage);
    // ShaderSource wants the address of a pointer. The null length array says that the string ends
    // at its zero byte, and GL copies the text, so source need not outlive the call.
    const GLchar *text = source.c_str();
    gl->ShaderSource(id, 1, &text, nullptr);
    gl->CompileShader(id);
    GLint ok = 0;
    gl->GetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        gl->GetShaderInfoLog(id, sizeof log, nullptr, log);
        gl->DeleteShader(id);
        SDL_SetError("GLSL compile failed: %s", log);
        return 0;
    }
    return id;
}

} // namespace

// Shared by the public texture call and by the swapchain, which needs images without the public
// checks and counting. It does not make a context current itself, so the caller must have one. The
// new texture stays bound to GL_TEXTURE_2D, and its pixels are undefined until something writes
// them.
SDL3L_GPUTexture *Sdl3Layer_NewTexture(SDL3L_GPUDevice *device, Uint32 width, Uint32 height,
                                       SDL3L_GPUTextureUsageFlags usage)
{
    const Sdl3LayerGl *gl = device->gl;
    GLint max_size = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // Zero is refused along with sizes above the driver limit. With a limit of 16384, a side of
    // 16384 passes and one of 16385 fails.
    if (width == 0 || height == 0 || width > Uint32(max_size) || height > Uint32(max_size)) {
        SDL_SetError("texture size %ux%u is outside 1..%d", width, height, max_size);
        return nullptr;
    }
    SDL3L_GPUTexture *texture = new (std::nothrow) SDL3L_GPUTexture();
    if (!texture) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // GL keeps errors until they are read. Old ones are drained here so that the check after
    // TexImage2D reports on this texture alone.
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->GenTextures(1, &texture->id);
    gl->BindTexture(GL_TEXTURE_2D, texture->id);
    // There is just one level. With the default maximum level and a mipmapping minification filter
    // the texture would count as incomplete and could not be sampled properly, so both are set.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    const GLenum error = gl->GetError();
    if (error != GL_NO_ERROR) {
        gl->DeleteTextures(1, &texture->id);
        delete texture;
        // Both messages take the same two numbers, so one argument list serves either choice.
        SDL_SetError(error == GL_OUT_OF_MEMORY ? "out of GPU memory for a %ux%u texture"
                                               : "cannot make a %ux%u texture",
                     width, height);
        return nullptr;
    }
    texture->width = width;
    texture->height = height;
    texture->usage = usage;
    return texture;
}

// Null is accepted, which lets the swapchain pass an image it has not made yet. The context must
// be current, because the texture name belongs to it.
void Sdl3Layer_DeleteTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture)
{
    if (!texture) return;
    device->gl->DeleteTextures(1, &texture->id);
    delete texture;
}

extern "C" SDL3L_GPUTexture *SDL3L_CreateGPUTexture(SDL3L_GPUDevice *device,
                                                    const SDL3L_GPUTextureCreateInfo *info)
{
    if (!info) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    if (!Use(device)) return nullptr;
    // Layer and level counts of 0 are let through like 1. Sizes are not checked here, since
    // Sdl3Layer_NewTexture does that against the driver limit.
    if (info->type != SDL3L_GPU_TEXTURETYPE_2D ||
        info->format != SDL3L_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM || info->layer_count_or_depth > 1 ||
        info->num_levels > 1 || info->sample_count != SDL3L_GPU_SAMPLECOUNT_1 ||
        (info->usage & SDL3L_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET)) {
        SDL_SetError("only single-level 2D R8G8B8A8_UNORM colour textures are offered");
        return nullptr;
    }
    SDL3L_GPUTexture *texture =
        Sdl3Layer_NewTexture(device, info->width, info->height, info->usage);
    // Swapchain images bypass this function, so they are not part of the count.
    if (texture) ++g_Sdl3LayerStatistics.textures_created;
    return texture;
}

extern "C" void SDL3L_ReleaseGPUTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture)
{
    // A texture with a swapchain set belongs to that swapchain, which deletes it on a resize or
    // when the window is released. Releasing it here is therefore ignored. The null test has to
    // come before the field is read.
    if (!texture || texture->swapchain || !Use(device)) return;
    Sdl3Layer_DeleteTexture(device, texture);
}

extern "C" SDL3L_GPUSampler *SDL3L_CreateGPUSampler(SDL3L_GPUDevice *device,
                                                    const SDL3L_GPUSamplerCreateInfo *info)
{
    if (!info) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    if (!Use(device)) return nullptr;
    SDL3L_GPUSampler *sampler = new (std::nothrow) SDL3L_GPUSampler();
    if (!sampler) {
        SDL_OutOfMemory();
        return nullptr;
    }
    const Sdl3LayerGl *gl = device->gl;
    // A sampler object overrides the filter and wrap settings of the texture on the same unit, so
    // the nearest filters set at texture creation do not limit what is chosen here. The R
    // direction has no effect on 2D textures.
    gl->GenSamplers(1, &sampler->id);
    gl->SamplerParameteri(sampler->id, GL_TEXTURE_MIN_FILTER, Filter(info->min_filter));
    gl->SamplerParameteri(sampler->id, GL_TEXTURE_MAG_FILTER, Filter(info->mag_filter));
    gl->SamplerParameteri(sampler->id, GL_TEXTURE_WRAP_S, Wrap(info->address_mode_u));
    gl->SamplerParameteri(sampler->id, GL_TEXTURE_WRAP_T, Wrap(info->address_mode_v));
    gl->SamplerParameteri(sampler->id, GL_TEXTURE_WRAP_R, Wrap(info->address_mode_w));
    return sampler;
}

extern "C" void SDL3L_ReleaseGPUSampler(SDL3L_GPUDevice *device, SDL3L_GPUSampler *sampler)
{
    if (!sampler || !Use(device)) return;
    device->gl->DeleteSamplers(1, &sampler->id);
    delete sampler;
}

extern "C" SDL3L_GPUBuffer *SDL3L_CreateGPUBuffer(SDL3L_GPUDevice *device,
                                                  const SDL3L_GPUBufferCreateInfo *info)
{
    // Size is tested right after the pointer, so an empty buffer is reported as a bad info.
    if (!info || info->size == 0) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    if (!Use(device)) return nullptr;
    SDL3L_GPUBuffer *buffer = new (std::nothrow) SDL3L_GPUBuffer();
    if (!buffer) {
        SDL_OutOfMemory();
        return nullptr;
    }
    const Sdl3LayerGl *gl = device->gl;
    gl->GenBuffers(1, &buffer->id);
    // The copy target is used because binding there leaves the vertex and index bindings alone; an
    // index binding would be stored in the current vertex array object. The null data pointer
    // reserves the storage without filling it.
    gl->BindBuffer(GL_COPY_WRITE_BUFFER, buffer->id);
    gl->BufferData(GL_COPY_WRITE_BUFFER, info->size, nullptr, GL_DYNAMIC_DRAW);
    buffer->size = info->size;
    return buffer;
}

extern "C" void SDL3L_ReleaseGPUBuffer(SDL3L_GPUDevice *device, SDL3L_GPUBuffer *buffer)
{
    if (!buffer || !Use(device)) return;
    device->gl->DeleteBuffers(1, &buffer->id);
    delete buffer;
}

extern "C" SDL3L_GPUTransferBuffer *
SDL3L_CreateGPUTransferBuffer(SDL3L_GPUDevice *device,
                              const SDL3L_GPUTransferBufferCreateInfo *info)
{
    // This memory lives on the CPU, so a non-null device is enough and no context is made current.
    if (!device || !info || info->size == 0) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    SDL3L_GPUTransferBuffer *buffer = new (std::nothrow) SDL3L_GPUTransferBuffer();
    if (!buffer) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The bytes start out as zero, so a part that is not written before an upload holds zeros and
    // no stray heap contents. They come from SDL's allocator and must go back through SDL_free.
    buffer->bytes = static_cast<Uint8 *>(SDL_calloc(1, info->size));
    if (!buffer->bytes) {
        delete buffer;
        SDL_OutOfMemory();
        return nullptr;
    }
    buffer->size = info->size;
    buffer->usage = info->usage;
    return buffer;
}

extern "C" void SDL3L_ReleaseGPUTransferBuffer(SDL3L_GPUDevice *,
                                               SDL3L_GPUTransferBuffer *transfer_buffer)
{
    if (!transfer_buffer) return;
    SDL_free(transfer_buffer->bytes);
    delete transfer_buffer;
}

// Each call returns the same pointer, and unmapping merely clears the flag. The memory itself
// stays in place until the transfer buffer is released.
extern "C" void *SDL3L_MapGPUTransferBuffer(SDL3L_GPUDevice *device,
                                            SDL3L_GPUTransferBuffer *transfer_buffer, bool)
{
    // Uploads copy the bytes as they are recorded, so a mapped buffer is free
    // to be rewritten at once ("cycling" needs no second copy).
    if (!device || !transfer_buffer) {
        SDL_InvalidParamError("transfer_buffer");
        return nullptr;
    }
    transfer_buffer->mapped = true;
    return transfer_buffer->bytes;
}

extern "C" void SDL3L_UnmapGPUTransferBuffer(SDL3L_GPUDevice *,
                                             SDL3L_GPUTransferBuffer *transfer_buffer)
{
    if (transfer_buffer) transfer_buffer->mapped = false;
}

extern "C" SDL3L_GPUShader *SDL3L_CreateGPUShader(SDL3L_GPUDevice *device,
                                                  const SDL3L_GPUShaderCreateInfo *info)
{
    if (!info || !info->code) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    if (info->format != SDL3L_GPU_SHADERFORMAT_GLSL330) {
        SDL_SetError("the OpenGL device takes GLSL 330 shaders only");
        return nullptr;
    }
    // A null entry point is taken as main. Other names cannot work, because GLSL fixes the name
    // and the vertex wrapper relies on it.
    if (info->entrypoint && SDL_strcmp(info->entrypoint, "main") != 0) {
        SDL_SetError("GLSL shaders start at main, not %s", info->entrypoint);
        return nullptr;
    }
    if (!Use(device)) return nullptr;
    SDL3L_GPUShader *shader = new (std::nothrow) SDL3L_GPUShader();
    if (!shader) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The length comes from code_size, so the code needs no zero byte at its end.
    const std::string text(reinterpret_cast<const char *>(info->code), info->code_size);
    shader->stage = info->stage;
    shader->source = info->stage == SDL3L_GPU_SHADERSTAGE_VERTEX ? WrapVertexMain(text) : text;
    // The text is scanned as passed in; the vertex wrapper adds no uniforms, so the result holds
    // for the stored source too.
    ScanUniforms(text, shader);
    // Slots are handed out from the scanned lists, so a count that differs from the caller's would
    // leave slot numbers pointing at the wrong thing. A shader with 2 blocks and 1 sampler must be
    // announced with exactly those numbers.
    if (shader->blocks.size() != info->num_uniform_buffers ||
        shader->samplers.size() != info->num_samplers) {
        SDL_SetError("the shader declares %zu uniform blocks and %zu samplers, not %u and %u",
                     shader->blocks.size(), shader->samplers.size(), info->num_uniform_buffers,
                     info->num_samplers);
        delete shader;
        return nullptr;
    }
    // Compiled here as well, so a broken text fails where it is created.
    const GLuint id =
        Compile(device->gl,
                info->stage == SDL3L_GPU_SHADERSTAGE_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                shader->source);
    if (!id) {
        delete shader;
        return nullptr;
    }
    // The GL object served just as a test. The shader keeps its source, and each pipeline compiles
    // its own copy from it.
    device->gl->DeleteShader(id);
    return shader;
}

extern "C" void SDL3L_ReleaseGPUShader(SDL3L_GPUDevice *, SDL3L_GPUShader *shader)
{
    // Needs no context, as the shader holds text and names but no GL object. Pipelines keep no
    // pointer to it, so it may go as soon as they are created.
    delete shader;
}

extern "C" SDL3L_GPUGraphicsPipeline *
SDL3L_CreateGPUGraphicsPipeline(SDL3L_GPUDevice *device,
                                const SDL3L_GPUGraphicsPipelineCreateInfo *info)
{
    if (!info || !info->vertex_shader || !info->fragment_shader ||
        info->target_info.num_color_targets > kSdl3LayerMaxTargets ||
        info->target_info.has_depth_stencil_target) {
        SDL_InvalidParamError("info");
        return nullptr;
    }
    if (!Use(device)) return nullptr;
    const Sdl3LayerGl *gl = device->gl;
    const GLuint vs = Compile(gl, GL_VERTEX_SHADER, info->vertex_shader->source);
    // The fragment stage is skipped when the vertex stage failed, so fs is 0 in both cases and one
    // test covers them. The error text of the stage that failed is kept.
    const GLuint fs = vs ? Compile(gl, GL_FRAGMENT_SHADER, info->fragment_shader->source) : 0;
    if (!fs) {
        if (vs) gl->DeleteShader(vs);
        return nullptr;
    }
    const GLuint program = gl->CreateProgram();
    gl->AttachShader(program, vs);
    gl->AttachShader(program, fs);
    gl->LinkProgram(program);
    // A shader attached to a program is merely marked for deletion and goes away with the program,
    // so this holds on the failed link path as well.
    gl->DeleteShader(vs);
    gl->DeleteShader(fs);
    GLint ok = 0;
    gl->GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        gl->GetProgramInfoLog(program, sizeof log, nullptr, log);
        gl->DeleteProgram(program);
        SDL_SetError("GLSL link failed: %s", log);
        return nullptr;
    }
    // Uniform slots: vertex blocks at bindings 0.., fragment blocks after them;
    // sampler slot n reads texture unit n.
    const SDL3L_GPUShader *stages[2] = {info->vertex_shader, info->fragment_shader};
    for (int stage = 0; stage < 2; ++stage)
        for (size_t slot = 0; slot < stages[stage]->blocks.size(); ++slot) {
            // Binding is stage * kSdl3LayerUniformSlots + slot: vertex block 1 gets 1, fragment
            // block 1 gets kSdl3LayerUniformSlots + 1. The linker may drop a block that is not
            // used; its index is then invalid and it is skipped, while later blocks keep their
            // slot numbers.
            const GLuint index =
                gl->GetUniformBlockIndex(program, stages[stage]->blocks[slot].c_str());
            if (index != GL_INVALID_INDEX)
                gl->UniformBlockBinding(program, index,
                                        GLuint(stage * kSdl3LayerUniformSlots + slot));
        }
    // Uniform1i writes to the program in use, so this one has to be current first. It stays in use
    // afterwards.
    gl->UseProgram(program);
    for (size_t slot = 0; slot < info->fragment_shader->samplers.size(); ++slot) {
        const GLint location =
            gl->GetUniformLocation(program, info->fragment_shader->samplers[slot].c_str());
        // A location of -1 means the linker removed the sampler as unused. The unit numbers are
        // stored in the program, so they need setting just once.
        if (location >= 0) gl->Uniform1i(location, GLint(slot));
    }
    SDL3L_GPUGraphicsPipeline *pipeline = new (std::nothrow) SDL3L_GPUGraphicsPipeline();
    if (!pipeline) {
        gl->DeleteProgram(program);
        SDL_OutOfMemory();
        return nullptr;
    }
    pipeline->program = program;
    pipeline->primitive = info->primitive_type;
    pipeline->raster = info->rasterizer_state;
    // The blend state of the first target is the one kept. Without colour targets it keeps its
    // initial value.
    if (info->target_info.num_color_targets > 0)
        pipeline->blend = info->target_info.color_target_descriptions[0].blend_state;
    const SDL3L_GPUVertexInputState &input = info->vertex_input_state;
    // The descriptions are copied, so the caller's arrays may go once this returns. A count of
    // zero gives an empty list.
    pipeline->attributes.assign(input.vertex_attributes,
                                input.vertex_attributes + input.num_vertex_attributes);
    pipeline->buffers.assign(input.vertex_buffer_descriptions,
                             input.vertex_buffer_descriptions + input.num_vertex_buffers);
    return pipeline;
}

extern "C" void SDL3L_ReleaseGPUGraphicsPipeline(SDL3L_GPUDevice *device,
                                                 SDL3L_GPUGraphicsPipeline *pipeline)
{
    if (!pipeline || !Use(device)) return;
    // GL puts off deleting a program that is still in use until another one replaces it.
    device->gl->DeleteProgram(pipeline->program);
    delete pipeline;
}
