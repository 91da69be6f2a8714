// The overlays' textured quad over the SDL3 GPU calls: one pipeline with
// premultiplied blending, a nearest sampler, twelve vertices (the backdrop
// and the picture, two triangles each) and the picture's texture.
#include "platform/lumo_overlay_quad.h"

#include "platform/overlay_shaders.h"

#include <cstdint>
#include <cstring>

namespace
{

// Vertices 0 to 5 are the backdrop and 6 to 11 the picture; one draw call takes them in that
// order, so the picture lands on top.
constexpr int kVertexCount = 12;
// 12 * 32 = 384 bytes: the size of the GPU vertex buffer and of the tail that each upload adds
// behind the pixels.
constexpr Uint32 kVertexBytes = kVertexCount * 32;

struct QuadVertex {
    float x, y;       // 0: clip space
    float r, g, b, a; // 8
    float u, v;       // 24
};
// The literal 32 also stands in kVertexBytes and in MakePipeline's buffer pitch, and the attribute
// offsets 0, 8 and 24 there follow this layout; change them together.
static_assert(sizeof(QuadVertex) == 32, "32-byte vertices");

#ifdef VQ_HAVE_MSL_SHADERS
// Expands to two arguments, the code and its length. The null form below makes MakeShader pass
// over its Metal branch.
#define VQ_MSL(name) name##_msl, name##_msl_len
#else
#define VQ_MSL(name) nullptr, 0
#endif

// The first form the device accepts: GLSL (the layer's own), then Metal.
SDL_GPUShader *MakeShader(SDL_GPUDevice *device, const unsigned char *glsl, unsigned glsl_len,
                          const unsigned char *msl, unsigned msl_len, SDL_GPUShaderStage stage,
                          Uint32 samplers)
{
    const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(device);
    SDL_GPUShaderCreateInfo info = {};
    info.stage = stage;
    info.num_samplers = samplers;
    // Lumo_OverlayQuadDraw pushes one uniform block to slot 0 of each stage, so both shaders
    // declare one.
    info.num_uniform_buffers = 1;
    if (formats & SDL_GPU_SHADERFORMAT_GLSL330) {
        info.code = glsl;
        info.code_size = glsl_len;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_GLSL330;
    } else if (msl && (formats & SDL_GPU_SHADERFORMAT_MSL)) {
        info.code = msl;
        info.code_size = msl_len;
        // Metal does not accept `main` as the name of an entry function.
        info.entrypoint = "main0";
        info.format = SDL_GPU_SHADERFORMAT_MSL;
    } else {
        return nullptr;
    }
    return SDL_CreateGPUShader(device, &info);
}

// `format` must be that of the target the quad is later drawn into. Both shaders live just for
// this call, and the result is null when either of them or the pipeline cannot be made.
SDL_GPUGraphicsPipeline *MakePipeline(SDL_GPUDevice *device, SDL_GPUTextureFormat format)
{
    SDL_GPUShader *vertex = MakeShader(device, tri_texture_vert_glsl, tri_texture_vert_glsl_len,
                                       VQ_MSL(tri_texture_vert), SDL_GPU_SHADERSTAGE_VERTEX, 0);
    SDL_GPUShader *fragment =
        MakeShader(device, texture_rgba_frag_glsl, texture_rgba_frag_glsl_len,
                   VQ_MSL(texture_rgba_frag), SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    SDL_GPUGraphicsPipeline *pipeline = nullptr;
    if (vertex && fragment) {
        static const SDL_GPUVertexBufferDescription kBuffer = {0, 32,
                                                               SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};
        static const SDL_GPUVertexAttribute kAttributes[3] = {
            {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
            {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 8},
            {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 24},
        };
        SDL_GPUColorTargetDescription target = {};
        target.format = format;
        // Premultiplied alpha: the picture's colours already carry their alpha.
        SDL_GPUColorTargetBlendState &b = target.blend_state;
        b.enable_blend = true;
        b.src_color_blendfactor = b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.dst_color_blendfactor = b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        b.color_blend_op = b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
        SDL_GPUGraphicsPipelineCreateInfo info = {};
        info.vertex_shader = vertex;
        info.fragment_shader = fragment;
        info.vertex_input_state = {&kBuffer, 1, kAttributes, 3};
        info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
        info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
        info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
        info.target_info.color_target_descriptions = &target;
        info.target_info.num_color_targets = 1;
        pipeline = SDL_CreateGPUGraphicsPipeline(device, &info);
    }
    // A finished pipeline no longer needs its shaders. These lines also run when one of the two
    // failed, so the other does not leak.
    if (vertex) SDL_ReleaseGPUShader(device, vertex);
    if (fragment) SDL_ReleaseGPUShader(device, fragment);
    return pipeline;
}

// The backdrop samples the first pixel of the spare row over the whole
// window; the picture covers its rows above the spare one.
void FillVertices(QuadVertex *v, int w, int h, int x, int y, int window_w, int window_h, float dim)
{
    // The centre of the first texel in the last row: w = 4 and h = 5 give bu = 0.125 and bv = 4.5
    // / 5 = 0.9. Aiming at the centre keeps the sample off the neighbouring texels.
    const float bu = 0.5f / float(w), bv = (float(h) - 0.5f) / float(h);
    // The whole window in clip space, as two triangles. All six corners get the same bu and bv, so
    // the backdrop is one flat colour, with `dim` passed as the vertex alpha.
    static const float kCorners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i)
        v[i] = {kCorners[i][0], kCorners[i][1], 1, 1, 1, dim, bu, bv};
    // Maps window pixels to clip space, where 0 becomes -1 and window_w becomes 1. In a window 800
    // wide, x = 200 and w = 400 give left = -0.5 and right = 0.5.
    const float left = 2.0f * float(x) / float(window_w) - 1.0f;
    const float right = 2.0f * float(x + w) / float(window_w) - 1.0f;
    // The sign is turned round because window rows count downwards and clip space points up: y = 0
    // gives 1.
    const float top = 1.0f - 2.0f * float(y) / float(window_h);
    // Uses h - 1 rows, as the spare one is not part of the picture. With window_h = 200, y = 50
    // and h = 101, top is 0.5 and bottom is -0.5.
    const float bottom = 1.0f - 2.0f * float(y + h - 1) / float(window_h);
    // Ends the texture range where the spare row starts, matching the h - 1 rows on screen, so one
    // texel falls on one window pixel. With h = 1 the picture has no height and just the backdrop
    // shows.
    const float vb = float(h - 1) / float(h);
    const QuadVertex tl = {left, top, 1, 1, 1, 1, 0, 0}, tr = {right, top, 1, 1, 1, 1, 1, 0},
                     bl = {left, bottom, 1, 1, 1, 1, 0, vb},
                     br = {right, bottom, 1, 1, 1, 1, 1, vb};
    v[6] = tl;
    v[7] = tr;
    v[8] = bl;
    v[9] = bl;
    v[10] = tr;
    v[11] = br;
}

// Keeps the texture while the size stays the same and replaces it otherwise. On failure the slot
// is null and the stored size zero, so the next upload tries again; textures_made counts
// successful creations.
bool EnsureTexture(LumoOverlayQuad *quad, SDL_GPUDevice *device, int w, int h)
{
    if (quad->texture && quad->texture_width == w && quad->texture_height == h) return true;
    // SDL puts off the actual freeing until the GPU has finished with the texture, so earlier
    // submitted draws may still use it.
    if (quad->texture) SDL_ReleaseGPUTexture(device, quad->texture);
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = Uint32(w);
    info.height = Uint32(h);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    quad->texture = SDL_CreateGPUTexture(device, &info);
    quad->texture_width = quad->texture ? w : 0;
    quad->texture_height = quad->texture ? h : 0;
    if (quad->texture) ++quad->textures_made;
    return quad->texture != nullptr;
}

} // namespace

// Makes whichever of the three objects are missing and returns 1 once all exist, so repeated calls
// cost little. `format` matters just when the pipeline is made: an existing pipeline keeps its old
// one until Lumo_OverlayQuadRelease.
int Lumo_OverlayQuadCreate(LumoOverlayQuad *quad, SDL_GPUDevice *device,
                           SDL_GPUTextureFormat format)
{
    if (quad->pipeline && quad->sampler && quad->vertices) return 1;
    if (!quad->pipeline) quad->pipeline = MakePipeline(device, format);
    if (quad->pipeline && !quad->sampler) {
        SDL_GPUSamplerCreateInfo info = {};
        info.min_filter = info.mag_filter = SDL_GPU_FILTER_NEAREST;
        info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        info.address_mode_u = info.address_mode_v = info.address_mode_w =
            SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        quad->sampler = SDL_CreateGPUSampler(device, &info);
    }
    if (quad->pipeline && !quad->vertices) {
        SDL_GPUBufferCreateInfo info = {};
        info.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
        info.size = kVertexBytes;
        quad->vertices = SDL_CreateGPUBuffer(device, &info);
    }
    if (quad->pipeline && quad->sampler && quad->vertices) return 1;
    // Drops the partial set, and the texture with it, so the next call starts from nothing.
    Lumo_OverlayQuadRelease(quad, device);
    return 0;
}

// Copies the picture and its vertices to the GPU through one transfer buffer and a command buffer
// of its own. `pixels` holds w * h RGBA texels without padding, the spare row last. Submit the
// command buffer that draws the quad after this call, or it will not see the new contents.
int Lumo_OverlayQuadUpload(LumoOverlayQuad *quad, SDL_GPUDevice *device, const void *pixels, int w,
                           int h, int x, int y, int window_w, int window_h, float dim)
{
    // FillVertices divides by all four sizes, so none may be zero.
    if (!quad->vertices || !pixels || w < 1 || h < 1 || window_w < 1 || window_h < 1) return 0;
    if (!EnsureTexture(quad, device, w, h)) return 0;

    // Also the offset of the vertices in the transfer buffer: a 640 by 481 picture takes 1,231,360
    // bytes and the 384 vertex bytes follow.
    const Uint32 pixel_bytes = Uint32(w) * Uint32(h) * 4;
    SDL_GPUTransferBufferCreateInfo tinfo = {};
    tinfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    tinfo.size = pixel_bytes + kVertexBytes;
    SDL_GPUTransferBuffer *transfer = SDL_CreateGPUTransferBuffer(device, &tinfo);
    if (!transfer) return 0;
    auto *mapped = static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(device, transfer, false));
    if (!mapped) {
        SDL_ReleaseGPUTransferBuffer(device, transfer);
        return 0;
    }
    std::memcpy(mapped, pixels, pixel_bytes);
    QuadVertex vertices[kVertexCount];
    FillVertices(vertices, w, h, x, y, window_w, window_h, dim);
    std::memcpy(mapped + pixel_bytes, vertices, kVertexBytes);
    SDL_UnmapGPUTransferBuffer(device, transfer);

    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (!copy) {
        // An acquired command buffer has to be either submitted or cancelled.
        if (cmd) SDL_CancelGPUCommandBuffer(cmd);
        SDL_ReleaseGPUTransferBuffer(device, transfer);
        return 0;
    }
    SDL_GPUTextureTransferInfo source = {};
    // The row pitch stays zero, which SDL takes as rows packed at the region's width.
    source.transfer_buffer = transfer;
    SDL_GPUTextureRegion region = {};
    region.texture = quad->texture;
    region.w = Uint32(w);
    region.h = Uint32(h);
    region.d = 1;
    SDL_UploadToGPUTexture(copy, &source, &region, false);
    const SDL_GPUTransferBufferLocation from = {transfer, pixel_bytes};
    const SDL_GPUBufferRegion to = {quad->vertices, 0, kVertexBytes};
    SDL_UploadToGPUBuffer(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    const bool submitted = SDL_SubmitGPUCommandBuffer(cmd);
    // The copy may still be pending here; SDL keeps the buffer's memory until the GPU is done with
    // it.
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    return submitted ? 1 : 0;
}

// Records the draw into the caller's open pass and submits nothing; `cmd` must be the command
// buffer that `pass` was begun on. Pass the window size given to the last upload, since the vertex
// positions were worked out from it.
void Lumo_OverlayQuadDraw(const LumoOverlayQuad *quad, SDL_GPUCommandBuffer *cmd,
                          SDL_GPURenderPass *pass, int window_w, int window_h)
{
    // The texture is null until the first upload, so drawing earlier does nothing.
    if (!quad->pipeline || !quad->texture || !quad->vertices || window_w < 1 || window_h < 1)
        return;
    const SDL_GPUViewport viewport = {0, 0, float(window_w), float(window_h), 0, 1};
    const SDL_Rect scissor = {0, 0, window_w, window_h};
    // The viewport and scissor stay set for whatever the caller draws next in this pass.
    SDL_SetGPUViewport(pass, &viewport);
    SDL_SetGPUScissor(pass, &scissor);
    SDL_BindGPUGraphicsPipeline(pass, quad->pipeline);
    const SDL_GPUTextureSamplerBinding binding = {quad->texture, quad->sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    const SDL_GPUBufferBinding buffer = {quad->vertices, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &buffer, 1);
    // The positions are already in clip space, so the matrix must leave them unchanged.
    static const float kIdentityMvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float kColorScale[4] = {1, 0, 0, 0};
    SDL_PushGPUVertexUniformData(cmd, 0, kIdentityMvp, sizeof kIdentityMvp);
    SDL_PushGPUFragmentUniformData(cmd, 0, kColorScale, sizeof kColorScale);
    SDL_DrawGPUPrimitives(pass, kVertexCount, 1, 0, 0);
}

// With a null device the handles are forgotten without being freed. Clearing them makes a repeated
// call harmless and lets Lumo_OverlayQuadCreate build everything anew; textures_made keeps its
// count.
void Lumo_OverlayQuadRelease(LumoOverlayQuad *quad, SDL_GPUDevice *device)
{
    if (device) {
        if (quad->texture) SDL_ReleaseGPUTexture(device, quad->texture);
        if (quad->vertices) SDL_ReleaseGPUBuffer(device, quad->vertices);
        if (quad->sampler) SDL_ReleaseGPUSampler(device, quad->sampler);
        if (quad->pipeline) SDL_ReleaseGPUGraphicsPipeline(device, quad->pipeline);
    }
    quad->texture = nullptr;
    quad->vertices = nullptr;
    quad->sampler = nullptr;
    quad->pipeline = nullptr;
    quad->texture_width = quad->texture_height = 0;
}
