// The drawing pipelines. All draw into one RGBA8 colour target without depth,
// stencil or culling, from one vertex buffer of GpuVertex records stepped per
// vertex; they differ in blending and in which channels they write.
#include "platform/sdl3_gpu_pipelines.h"
#include "platform/renderers/gpu/gpu_vertex.h"
#include "platform/sdl3_common.h"
#include "lumo/lumo_log.h"

#include <cstddef>

namespace
{

// The fourteen attributes of GpuVertex, in attribute order.
const SDL_GPUVertexAttribute kConsoleAttributes[] = {
    {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT2, offsetof(GpuVertex, x)},
    {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_USHORT4, offsetof(GpuVertex, u)},
    {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, offsetof(GpuVertex, r)},
    {3, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4, offsetof(GpuVertex, twin)},
    {4, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(GpuVertex, polygon_uv)},
    {5, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, offsetof(GpuVertex, polygon_rgb)},
    {6, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, offsetof(GpuVertex, pgxp)},
    {7, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(GpuVertex, atlas_bounds)},
    {8, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, offsetof(GpuVertex, hd)},
    {9, 0, SDL_GPU_VERTEXELEMENTFORMAT_UINT4, offsetof(GpuVertex, gradient_uv)},
    {10, 0, SDL_GPU_VERTEXELEMENTFORMAT_UINT4, offsetof(GpuVertex, gradient_rg)},
    {11, 0, SDL_GPU_VERTEXELEMENTFORMAT_UINT2, offsetof(GpuVertex, gradient_b)},
    {12, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT4, offsetof(GpuVertex, coverage_ab)},
    {13, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT4, offsetof(GpuVertex, coverage_c)},
};
// CreateConsolePipeline passes this count to Make as a plain 14, so a row added to or taken from
// the list breaks the build here until both numbers are changed.
static_assert(sizeof kConsoleAttributes / sizeof kConsoleAttributes[0] == 14,
              "fourteen attributes");

// The fill programs take position at location 0 and colour at location 1. The console list has
// colour at location 2, so the two lists cannot stand in for each other.
const SDL_GPUVertexAttribute kFillAttributes[] = {
    {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_SHORT2, offsetof(GpuVertex, x)},
    {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, offsetof(GpuVertex, r)},
};

// The pitch is the whole GpuVertex even for the fill pipeline, which reads two of its members:
// Make uses this one description for both attribute lists, so both kinds of draw can read the same
// vertex records.
const SDL_GPUVertexBufferDescription kVertexBuffer = {0, sizeof(GpuVertex),
                                                      SDL_GPU_VERTEXINPUTRATE_VERTEX, 0};

// Blending stays off because the zeroed state leaves enable_blend false: the fragment's value
// replaces the target's in the channels named by `writes`, and the other channels keep what they
// held.
SDL_GPUColorTargetBlendState Opaque(SDL_GPUColorComponentFlags writes)
{
    SDL_GPUColorTargetBlendState b = {};
    // SDL ignores color_write_mask unless this is set and then writes all four channels; the mask
    // pipeline would overwrite colour without it.
    b.enable_color_write_mask = true;
    b.color_write_mask = writes;
    return b;
}

constexpr SDL_GPUColorComponentFlags kAllChannels =
    SDL_GPU_COLORCOMPONENT_R | SDL_GPU_COLORCOMPONENT_G | SDL_GPU_COLORCOMPONENT_B |
    SDL_GPU_COLORCOMPONENT_A;

// The composite draw blends premultiplied: transparent texels output zero
// and leave the target as it was.
SDL_GPUColorTargetBlendState Premultiplied(void)
{
    // Opaque supplies the full write mask; the lines below turn blending on over it.
    SDL_GPUColorTargetBlendState b = Opaque(kAllChannels);
    b.enable_blend = true;
    b.src_color_blendfactor = b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    // The result is source + target * (1 - source alpha), for alpha as well as colour. A source of
    // (0.5, 0, 0, 0.5) over opaque white gives (1, 0.5, 0.5, 1), and a source of all zeros leaves
    // the target unchanged.
    b.dst_color_blendfactor = b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    b.color_blend_op = b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    return b;
}

// Builds one pipeline from the state shared by all of them plus the caller's shaders, attributes,
// primitive and blend. On failure it logs under the name in `function` and returns null without
// calling GpuFail, so the caller's slot simply ends up null. The shaders are borrowed: releasing
// them is left to the caller.
SDL_GPUGraphicsPipeline *Make(const char *function, SDL_GPUShader *vertex, SDL_GPUShader *fragment,
                              const SDL_GPUVertexAttribute *attributes, Uint32 attribute_count,
                              SDL_GPUPrimitiveType primitive, SDL_GPUColorTargetBlendState blend)
{
    const SDL_GPUColorTargetDescription target = {SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, blend};
    // Zeroing gives the rest of the state: no depth or stencil target and one sample per pixel.
    SDL_GPUGraphicsPipelineCreateInfo info = {};
    info.vertex_shader = vertex;
    info.fragment_shader = fragment;
    info.vertex_input_state = {&kVertexBuffer, 1, attributes, attribute_count};
    info.primitive_type = primitive;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.target_info.color_target_descriptions = &target;
    info.target_info.num_color_targets = 1;
    SDL_GPUGraphicsPipeline *pipeline = SDL_CreateGPUGraphicsPipeline(g_Platform.device, &info);
    if (!pipeline)
        lumo_log(LUMO_LOG_E, __FILE__, __LINE__, function, "SDL_CreateGPUGraphicsPipeline: %s",
                 SDL_GetError());
    return pipeline;
}

// Takes the slot's address so that it can clear it, which makes a second release of the same slot
// do nothing. A filled slot needs g_Platform.device to be still alive.
void Release(SDL_GPUGraphicsPipeline **pipeline)
{
    if (*pipeline) SDL_ReleaseGPUGraphicsPipeline(g_Platform.device, *pipeline);
    *pipeline = nullptr;
}

} // namespace

// Fills nine slots, all with the same vertex shader and attribute list. Each slot is assigned on
// its own, so one failure does not keep the others from being made. The old slot values are
// overwritten without a release, so call ReleasePipelines before building again.
void CreateConsolePipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment,
                           SDL_GPUShader *const plain[6])
{
    // Composite, mask (the mask bit into alpha only), shader blend (the
    // program blends against the snapshot itself).
    const SDL_GPUColorTargetBlendState blend[3] = {
        Premultiplied(), Opaque(SDL_GPU_COLORCOMPONENT_A), Opaque(kAllChannels)};
    GpuResources &r = g_Platform.gpu;
    // Same order as `blend`: the loop pairs the two arrays by index.
    SDL_GPUGraphicsPipeline **slots[3] = {&r.composite, &r.mask, &r.shader_blend};
    for (int i = 0; i < 3; ++i)
        *slots[i] = Make("CreateConsolePipeline", vertex, fragment, kConsoleAttributes, 14,
                         SDL_GPU_PRIMITIVETYPE_TRIANGLELIST, blend[i]);
    // The plain composite writes colour and mask bit at once, over whatever
    // was there: no blending.
    SDL_GPUGraphicsPipeline **plain_slots[6] = {&r.plain_composite,  &r.plain_blend,
                                                &r.scaled_composite, &r.scaled_blend,
                                                &r.sprite_composite, &r.sprite_blend};
    // Even entries are composites and odd ones shader blends, in the order of `plain`; for example
    // i = 3 puts plain[3] into scaled_blend with blend[2]. Both kinds end up with the same
    // unblended state, so the members of a pair differ in their fragment program alone.
    for (int i = 0; i < 6; ++i)
        *plain_slots[i] =
            Make("CreateConsolePipeline", vertex, plain[i], kConsoleAttributes, 14,
                 SDL_GPU_PRIMITIVETYPE_TRIANGLELIST, i % 2 == 0 ? Opaque(kAllChannels) : blend[2]);
}

void CreateClearPipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment)
{
    // A strip draws a rectangle from four vertices, where the triangle lists above need six.
    g_Platform.gpu.fill = Make("CreateClearPipeline", vertex, fragment, kFillAttributes, 2,
                               SDL_GPU_PRIMITIVETYPE_TRIANGLESTRIP, Opaque(kAllChannels));
}

// Slots that are null, because creation failed or was not reached, are skipped, so this also
// clears up after a partial start. A pipeline added to the create functions needs its own line
// here.
void ReleasePipelines(void)
{
    Release(&g_Platform.gpu.composite);
    Release(&g_Platform.gpu.mask);
    Release(&g_Platform.gpu.shader_blend);
    Release(&g_Platform.gpu.plain_composite);
    Release(&g_Platform.gpu.plain_blend);
    Release(&g_Platform.gpu.scaled_composite);
    Release(&g_Platform.gpu.scaled_blend);
    Release(&g_Platform.gpu.sprite_composite);
    Release(&g_Platform.gpu.sprite_blend);
    Release(&g_Platform.gpu.fill);
}
