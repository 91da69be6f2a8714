/*
 * Declares a GPU interface in SDL3's shape: opaque handles, plain description structs and the
 * calls that use them. A program makes a device, claims a window for it, and creates shaders,
 * pipelines, textures and buffers. For each frame it acquires a command buffer, fills textures and
 * buffers from transfer buffers in a copy pass, draws in a render pass, and submits, which also
 * presents the acquired window image. Passes are opened on a command buffer and must be ended
 * before the next one or the submission. Reading results back needs a fence or an idle wait first.
 */
#pragma once

// The subset of SDL3's GPU API the program uses, over OpenGL 3.3 core. As in
// SDL3, the origin is the top-left corner everywhere: texture rows, uploads,
// downloads, copies, blits, viewports, scissors and gl_FragCoord. Shaders are
// GLSL 330 texts (SDL_GPU_SHADERFORMAT_GLSL330): vertex inputs and fragment
// outputs carry `layout(location = N)`; a stage's `uniform` blocks (std140)
// take uniform slots 0, 1, ... and its sampler uniforms take sampler slots 0,
// 1, ... in the order the source declares them; the entry point is `main`.
// Work is carried out as it is recorded; a submission flushes it, and a
// fence or SDL_WaitForGPUIdle waits for it.

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_video.h>

// This handle and the ten after it are incomplete types here, so a caller can hold pointers to
// them but cannot copy, measure or allocate one. They come from the create, acquire, begin and
// submit calls below, and go back through the matching release, submit, cancel or end call.
typedef struct SDL3L_GPUDevice SDL3L_GPUDevice;
typedef struct SDL3L_GPUBuffer SDL3L_GPUBuffer;
// Memory that the CPU can map. Textures and buffers are not mapped directly; their bytes pass
// through one of these in a copy pass.
typedef struct SDL3L_GPUTransferBuffer SDL3L_GPUTransferBuffer;
typedef struct SDL3L_GPUTexture SDL3L_GPUTexture;
typedef struct SDL3L_GPUSampler SDL3L_GPUSampler;
typedef struct SDL3L_GPUShader SDL3L_GPUShader;
typedef struct SDL3L_GPUGraphicsPipeline SDL3L_GPUGraphicsPipeline;
// Good for one round of recording: once it is submitted or cancelled the pointer must not be used
// again, and the next frame acquires a new one.
typedef struct SDL3L_GPUCommandBuffer SDL3L_GPUCommandBuffer;
// Valid between its begin and end calls. The pipeline, buffers and samplers bound on it have to be
// bound again in the next pass.
typedef struct SDL3L_GPURenderPass SDL3L_GPURenderPass;
typedef struct SDL3L_GPUCopyPass SDL3L_GPUCopyPass;
typedef struct SDL3L_GPUFence SDL3L_GPUFence;

// Decides how vertices are grouped. Twelve vertices make 4 triangles as a list but 10 as a strip,
// 6 lines as a list but 11 as a strip, and 12 points.
typedef enum SDL3L_GPUPrimitiveType {
    SDL3L_GPU_PRIMITIVETYPE_TRIANGLELIST,
    SDL3L_GPU_PRIMITIVETYPE_TRIANGLESTRIP,
    SDL3L_GPU_PRIMITIVETYPE_LINELIST,
    SDL3L_GPU_PRIMITIVETYPE_LINESTRIP,
    SDL3L_GPU_PRIMITIVETYPE_POINTLIST
} SDL3L_GPUPrimitiveType;

// What happens to a target's old contents when a pass begins. LOAD is zero, so a zeroed
// description keeps them; DONT_CARE leaves them undefined, which suits a pass that covers every
// pixel.
typedef enum SDL3L_GPULoadOp {
    SDL3L_GPU_LOADOP_LOAD,
    SDL3L_GPU_LOADOP_CLEAR,
    SDL3L_GPU_LOADOP_DONT_CARE
} SDL3L_GPULoadOp;

// What happens to the target's contents when the pass ends. STORE is zero and keeps them. The two
// resolve values concern multisampled targets and have no SDL_ alias below.
typedef enum SDL3L_GPUStoreOp {
    SDL3L_GPU_STOREOP_STORE,
    SDL3L_GPU_STOREOP_DONT_CARE,
    SDL3L_GPU_STOREOP_RESOLVE,
    SDL3L_GPU_STOREOP_RESOLVE_AND_STORE
} SDL3L_GPUStoreOp;

// The width of one index in bytes follows from this: 36 indices take 72 bytes at 16 bits and 144
// at 32. Sixteen bits reach vertex 65535 at most, before any vertex offset is added.
typedef enum SDL3L_GPUIndexElementSize {
    SDL3L_GPU_INDEXELEMENTSIZE_16BIT,
    SDL3L_GPU_INDEXELEMENTSIZE_32BIT
} SDL3L_GPUIndexElementSize;

// Only the colour formats the layer can make are listed.
typedef enum SDL3L_GPUTextureFormat {
    // Zero, so a format field left unset is recognisable as invalid.
    SDL3L_GPU_TEXTUREFORMAT_INVALID,
    // The explicit 4 keeps SDL3's number although the formats between are not listed. A pixel
    // takes four bytes, in the order red, green, blue, alpha.
    SDL3L_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM = 4
} SDL3L_GPUTextureFormat;

// Bits that may be combined: a texture that is drawn into and later sampled needs both the sampler
// and the colour target bits, 1 + 2 = 3.
typedef Uint32 SDL3L_GPUTextureUsageFlags;
#define SDL3L_GPU_TEXTUREUSAGE_SAMPLER (1u << 0)
#define SDL3L_GPU_TEXTUREUSAGE_COLOR_TARGET (1u << 1)
#define SDL3L_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET (1u << 2)

// The 2D kind is zero and is the one with an SDL_ alias below, so it is what program code can name
// and what a zeroed description gets.
typedef enum SDL3L_GPUTextureType {
    SDL3L_GPU_TEXTURETYPE_2D,
    SDL3L_GPU_TEXTURETYPE_2D_ARRAY,
    SDL3L_GPU_TEXTURETYPE_3D,
    SDL3L_GPU_TEXTURETYPE_CUBE,
    SDL3L_GPU_TEXTURETYPE_CUBE_ARRAY
} SDL3L_GPUTextureType;

// These are positions in a list, not counts: the number of samples is 1 shifted left by the value,
// so SAMPLECOUNT_8 is 3 and 1 << 3 is 8.
typedef enum SDL3L_GPUSampleCount {
    SDL3L_GPU_SAMPLECOUNT_1,
    SDL3L_GPU_SAMPLECOUNT_2,
    SDL3L_GPU_SAMPLECOUNT_4,
    SDL3L_GPU_SAMPLECOUNT_8
} SDL3L_GPUSampleCount;

// Combinable bits that state what the buffer will be bound as. No draw call in this header takes
// its arguments from a buffer, so the indirect bit has nothing here to serve.
typedef Uint32 SDL3L_GPUBufferUsageFlags;
#define SDL3L_GPU_BUFFERUSAGE_VERTEX (1u << 0)
#define SDL3L_GPU_BUFFERUSAGE_INDEX (1u << 1)
#define SDL3L_GPU_BUFFERUSAGE_INDIRECT (1u << 2)

// The direction of travel: upload buffers are written by the CPU and read by copy passes, download
// buffers the reverse. Choose the one that matches the copy call.
typedef enum SDL3L_GPUTransferBufferUsage {
    SDL3L_GPU_TRANSFERBUFFERUSAGE_UPLOAD,
    SDL3L_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD
} SDL3L_GPUTransferBufferUsage;

typedef enum SDL3L_GPUShaderStage {
    SDL3L_GPU_SHADERSTAGE_VERTEX,
    SDL3L_GPU_SHADERSTAGE_FRAGMENT
} SDL3L_GPUShaderStage;

// A set of bits, since a caller may offer several formats when it asks for a device; a shader
// description names a single one.
typedef Uint32 SDL3L_GPUShaderFormat;
#define SDL3L_GPU_SHADERFORMAT_INVALID 0u
// Bits 0 to 5 follow SDL3's numbering so that shared code compiles. The layer's own format sits at
// bit 16 (65536), clear of them.
#define SDL3L_GPU_SHADERFORMAT_PRIVATE (1u << 0)
#define SDL3L_GPU_SHADERFORMAT_SPIRV (1u << 1)
#define SDL3L_GPU_SHADERFORMAT_DXBC (1u << 2)
#define SDL3L_GPU_SHADERFORMAT_DXIL (1u << 3)
#define SDL3L_GPU_SHADERFORMAT_MSL (1u << 4)
#define SDL3L_GPU_SHADERFORMAT_METALLIB (1u << 5)
// The layer's own format: GLSL 330 source text (see the top of this header).
#define SDL3L_GPU_SHADERFORMAT_GLSL330 (1u << 16)

// The base name gives the component type and the digit the number of components: FLOAT3 takes 12
// bytes, UBYTE4 takes 4 and SHORT2 takes 4. These sizes determine the offsets and the pitch of a
// vertex layout.
typedef enum SDL3L_GPUVertexElementFormat {
    SDL3L_GPU_VERTEXELEMENTFORMAT_INVALID,
    SDL3L_GPU_VERTEXELEMENTFORMAT_INT,
    SDL3L_GPU_VERTEXELEMENTFORMAT_INT2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_INT3,
    SDL3L_GPU_VERTEXELEMENTFORMAT_INT4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UINT,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UINT2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UINT3,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UINT4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT,
    SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT3,
    SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4,
    // The _NORM forms reach the shader as fractions: an unsigned byte of 255 becomes 1.0 and 51
    // becomes 0.2, while signed values map to -1.0 to 1.0. Colours packed in bytes need this form.
    SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE2_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_BYTE4_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE2_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT2,
    SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT4,
    SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT2_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT4_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT2_NORM,
    SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT4_NORM
} SDL3L_GPUVertexElementFormat;

// Whether the buffer moves on to its next element for each vertex or for each instance. The second
// suits data shared by a whole instance, such as a position or a colour.
typedef enum SDL3L_GPUVertexInputRate {
    SDL3L_GPU_VERTEXINPUTRATE_VERTEX,
    SDL3L_GPU_VERTEXINPUTRATE_INSTANCE
} SDL3L_GPUVertexInputRate;

// FILL is zero and so the default of a zeroed state; LINE draws just the edges of each triangle.
typedef enum SDL3L_GPUFillMode {
    SDL3L_GPU_FILLMODE_FILL,
    SDL3L_GPU_FILLMODE_LINE
} SDL3L_GPUFillMode;

// Names the side that is thrown away, not the side that is kept. NONE is zero, so a zeroed state
// draws both sides.
typedef enum SDL3L_GPUCullMode {
    SDL3L_GPU_CULLMODE_NONE,
    SDL3L_GPU_CULLMODE_FRONT,
    SDL3L_GPU_CULLMODE_BACK
} SDL3L_GPUCullMode;

// Which winding counts as the front. It matters when culling is on, where the wrong choice makes
// the geometry vanish.
typedef enum SDL3L_GPUFrontFace {
    SDL3L_GPU_FRONTFACE_COUNTER_CLOCKWISE,
    SDL3L_GPU_FRONTFACE_CLOCKWISE
} SDL3L_GPUFrontFace;

// The test passes when the new value stands in the named relation to the stored one: with LESS,
// 0.3 against a stored 0.5 passes. Zero is INVALID, not NEVER, so set a real value wherever a
// comparison is enabled.
typedef enum SDL3L_GPUCompareOp {
    SDL3L_GPU_COMPAREOP_INVALID,
    SDL3L_GPU_COMPAREOP_NEVER,
    SDL3L_GPU_COMPAREOP_LESS,
    SDL3L_GPU_COMPAREOP_EQUAL,
    SDL3L_GPU_COMPAREOP_LESS_OR_EQUAL,
    SDL3L_GPU_COMPAREOP_GREATER,
    SDL3L_GPU_COMPAREOP_NOT_EQUAL,
    SDL3L_GPU_COMPAREOP_GREATER_OR_EQUAL,
    SDL3L_GPU_COMPAREOP_ALWAYS
} SDL3L_GPUCompareOp;

// How the weighted source and destination are joined. SUBTRACT takes the destination from the
// source and REVERSE_SUBTRACT the source from the destination; MIN and MAX ignore the factors, as
// in OpenGL.
typedef enum SDL3L_GPUBlendOp {
    SDL3L_GPU_BLENDOP_INVALID,
    SDL3L_GPU_BLENDOP_ADD,
    SDL3L_GPU_BLENDOP_SUBTRACT,
    SDL3L_GPU_BLENDOP_REVERSE_SUBTRACT,
    SDL3L_GPU_BLENDOP_MIN,
    SDL3L_GPU_BLENDOP_MAX
} SDL3L_GPUBlendOp;

// The weights of source and destination. Usual transparency uses SRC_ALPHA and
// ONE_MINUS_SRC_ALPHA: a source of 0.8 with alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 =
// 0.5. With premultiplied colours the source factor is ONE instead.
typedef enum SDL3L_GPUBlendFactor {
    SDL3L_GPU_BLENDFACTOR_INVALID,
    SDL3L_GPU_BLENDFACTOR_ZERO,
    SDL3L_GPU_BLENDFACTOR_ONE,
    SDL3L_GPU_BLENDFACTOR_SRC_COLOR,
    SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
    SDL3L_GPU_BLENDFACTOR_DST_COLOR,
    SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_COLOR,
    SDL3L_GPU_BLENDFACTOR_SRC_ALPHA,
    SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
    SDL3L_GPU_BLENDFACTOR_DST_ALPHA,
    SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA,
    // This and the next factor read a blend constant, and the header declares no call that sets
    // one.
    SDL3L_GPU_BLENDFACTOR_CONSTANT_COLOR,
    SDL3L_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR,
    // For colour this is the smaller of the source alpha and one minus the destination alpha: 0.7
    // and 0.5 give 0.5. For alpha the factor is 1.
    SDL3L_GPU_BLENDFACTOR_SRC_ALPHA_SATURATE
} SDL3L_GPUBlendFactor;

// One bit per channel, so all four together are 15; a zero mask lets no channel through when
// masking is enabled.
typedef Uint8 SDL3L_GPUColorComponentFlags;
#define SDL3L_GPU_COLORCOMPONENT_R (1u << 0)
#define SDL3L_GPU_COLORCOMPONENT_G (1u << 1)
#define SDL3L_GPU_COLORCOMPONENT_B (1u << 2)
#define SDL3L_GPU_COLORCOMPONENT_A (1u << 3)

// NEAREST takes the closest texel and keeps hard edges, LINEAR mixes the neighbours. Both samplers
// and blits use this type.
typedef enum SDL3L_GPUFilter { SDL3L_GPU_FILTER_NEAREST, SDL3L_GPU_FILTER_LINEAR } SDL3L_GPUFilter;

// How two mip levels are combined, apart from the filter within a level: NEAREST picks one level,
// LINEAR blends the two around the wanted one.
typedef enum SDL3L_GPUSamplerMipmapMode {
    SDL3L_GPU_SAMPLERMIPMAPMODE_NEAREST,
    SDL3L_GPU_SAMPLERMIPMAPMODE_LINEAR
} SDL3L_GPUSamplerMipmapMode;

typedef enum SDL3L_GPUSamplerAddressMode {
    SDL3L_GPU_SAMPLERADDRESSMODE_REPEAT,
    SDL3L_GPU_SAMPLERADDRESSMODE_MIRRORED_REPEAT,
    SDL3L_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE
} SDL3L_GPUSamplerAddressMode;

// VSYNC is zero. IMMEDIATE shows an image at once and can tear; MAILBOX in SDL3 keeps just the
// newest waiting image. Ask whether the window supports a mode before setting it.
typedef enum SDL3L_GPUPresentMode {
    SDL3L_GPU_PRESENTMODE_VSYNC,
    SDL3L_GPU_PRESENTMODE_IMMEDIATE,
    SDL3L_GPU_PRESENTMODE_MAILBOX
} SDL3L_GPUPresentMode;

// The colour range and encoding of the window's images. SDR is zero; the two HDR values have no
// SDL_ alias below.
typedef enum SDL3L_GPUSwapchainComposition {
    SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR,
    SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR_LINEAR,
    SDL3L_GPU_SWAPCHAINCOMPOSITION_HDR_EXTENDED_LINEAR,
    SDL3L_GPU_SWAPCHAINCOMPOSITION_HDR10_ST2084
} SDL3L_GPUSwapchainComposition;

// Values 0, 1 and 2, used by blits. There is no enumerator here for turning over both ways at
// once.
typedef enum SDL3L_FlipMode {
    SDL3L_FLIP_NONE,
    SDL3L_FLIP_HORIZONTAL,
    SDL3L_FLIP_VERTICAL
} SDL3L_FlipMode;

// The area, in target pixels, that the clip space square is stretched over. With the origin at the
// top, y 10 and h 100 cover rows 10 to 109. The depth pair usually runs from 0 to 1.
typedef struct SDL3L_GPUViewport {
    float x, y, w, h;
    float min_depth, max_depth;
} SDL3L_GPUViewport;

// Describes how an image lies in a transfer buffer; the offset is in bytes but the row length is
// in pixels. A 64 by 32 RGBA image packed tightly has 64 * 4 = 256 bytes a row and 8192 in all.
// With 80 pixels per row, each row starts 320 bytes after the last, and the data ends at 31 * 320
// + 256 = 10176.
typedef struct SDL3L_GPUTextureTransferInfo {
    SDL3L_GPUTransferBuffer *transfer_buffer;
    Uint32 offset;
    Uint32 pixels_per_row; // 0: the region's width
    Uint32 rows_per_layer; // 0: the region's height
} SDL3L_GPUTextureTransferInfo;

typedef struct SDL3L_GPUTransferBufferLocation {
    SDL3L_GPUTransferBuffer *transfer_buffer;
    Uint32 offset;
} SDL3L_GPUTransferBufferLocation;

// A corner without a size, since the copy between textures takes one size that applies to both
// sides.
typedef struct SDL3L_GPUTextureLocation {
    SDL3L_GPUTexture *texture;
    Uint32 mip_level;
    Uint32 layer;
    Uint32 x, y, z;
} SDL3L_GPUTextureLocation;

// A box of texels in one mip level and layer. For a plain 2D texture the depth d must be 1,
// because a zero depth describes an empty box.
typedef struct SDL3L_GPUTextureRegion {
    SDL3L_GPUTexture *texture;
    Uint32 mip_level;
    Uint32 layer;
    Uint32 x, y, z;
    Uint32 w, h, d;
} SDL3L_GPUTextureRegion;

// Unlike the copy region this has no depth, and one field picks the array layer or the slice of a
// 3D texture.
typedef struct SDL3L_GPUBlitRegion {
    SDL3L_GPUTexture *texture;
    Uint32 mip_level;
    Uint32 layer_or_depth_plane;
    Uint32 x, y, w, h;
} SDL3L_GPUBlitRegion;

typedef struct SDL3L_GPUBufferLocation {
    SDL3L_GPUBuffer *buffer;
    Uint32 offset;
} SDL3L_GPUBufferLocation;

// Offset and size are in bytes. The size given here also sets how much an upload copies, as the
// source side carries just an offset.
typedef struct SDL3L_GPUBufferRegion {
    SDL3L_GPUBuffer *buffer;
    Uint32 offset;
    Uint32 size;
} SDL3L_GPUBufferRegion;

// The pitch is the distance in bytes from one element to the next, including any fields the shader
// does not read. The slot is the number the buffer is later bound at.
typedef struct SDL3L_GPUVertexBufferDescription {
    Uint32 slot;
    Uint32 pitch;
    SDL3L_GPUVertexInputRate input_rate;
    Uint32 instance_step_rate;
} SDL3L_GPUVertexBufferDescription;

// Joins a shader input to bytes in a buffer. For a vertex of position FLOAT2, texture coordinate
// FLOAT2 and colour UBYTE4_NORM, the offsets are 0, 8 and 16 and the pitch is 20. The location
// must equal the one in the vertex shader's layout qualifier.
typedef struct SDL3L_GPUVertexAttribute {
    Uint32 location;
    Uint32 buffer_slot;
    SDL3L_GPUVertexElementFormat format;
    Uint32 offset;
} SDL3L_GPUVertexAttribute;

// Two arrays with their lengths. Each attribute's buffer_slot has to match the slot of one of the
// buffer descriptions. A shader that computes its vertices from gl_VertexID can leave both counts
// at zero.
typedef struct SDL3L_GPUVertexInputState {
    const SDL3L_GPUVertexBufferDescription *vertex_buffer_descriptions;
    Uint32 num_vertex_buffers;
    const SDL3L_GPUVertexAttribute *vertex_attributes;
    Uint32 num_vertex_attributes;
} SDL3L_GPUVertexInputState;

typedef struct SDL3L_GPUStencilOpState {
    // Plain integers, as the header declares no enumeration for stencil operations.
    int fail_op, pass_op, depth_fail_op;
    SDL3L_GPUCompareOp compare_op;
} SDL3L_GPUStencilOpState;

// Colour and alpha are blended by separate formulas, so both sets must be filled in when blending
// is enabled; a zeroed factor or operation is INVALID, not a neutral choice.
typedef struct SDL3L_GPUColorTargetBlendState {
    SDL3L_GPUBlendFactor src_color_blendfactor;
    SDL3L_GPUBlendFactor dst_color_blendfactor;
    SDL3L_GPUBlendOp color_blend_op;
    SDL3L_GPUBlendFactor src_alpha_blendfactor;
    SDL3L_GPUBlendFactor dst_alpha_blendfactor;
    SDL3L_GPUBlendOp alpha_blend_op;
    SDL3L_GPUColorComponentFlags color_write_mask;
    bool enable_blend;
    // The write mask counts only when this is set. Left false, all channels are written, so a
    // zeroed state does not block drawing.
    bool enable_color_write_mask;
    Uint8 padding1, padding2;
} SDL3L_GPUColorTargetBlendState;

// Describes one stage. The code is GLSL source given as bytes, and code_size is its length in
// bytes.
typedef struct SDL3L_GPUShaderCreateInfo {
    size_t code_size;
    const Uint8 *code;
    const char *entrypoint;
    SDL3L_GPUShaderFormat format;
    SDL3L_GPUShaderStage stage;
    // The counts state what the stage uses, with slots numbered from 0: a shader with two samplers
    // declares 2 and is bound at slots 0 and 1. The header declares no calls for binding storage
    // textures or buffers.
    Uint32 num_samplers;
    Uint32 num_storage_textures;
    Uint32 num_storage_buffers;
    Uint32 num_uniform_buffers;
    SDL3L_PropertiesID props;
} SDL3L_GPUShaderCreateInfo;

// The size, format and uses are fixed at creation, so a change of size means making a new texture
// and releasing the old one.
typedef struct SDL3L_GPUTextureCreateInfo {
    SDL3L_GPUTextureType type;
    SDL3L_GPUTextureFormat format;
    SDL3L_GPUTextureUsageFlags usage;
    Uint32 width;
    Uint32 height;
    // For a plain 2D texture this is 1, not 0; likewise num_levels is 1 when there are no smaller
    // mip levels. A full chain for 256 by 256 has 9 levels, from 256 down to 1.
    Uint32 layer_count_or_depth;
    Uint32 num_levels;
    SDL3L_GPUSampleCount sample_count;
    SDL3L_PropertiesID props;
} SDL3L_GPUTextureCreateInfo;

// The size is in bytes and fixed; data that outgrows it needs a new buffer.
typedef struct SDL3L_GPUBufferCreateInfo {
    SDL3L_GPUBufferUsageFlags usage;
    Uint32 size;
    SDL3L_PropertiesID props;
} SDL3L_GPUBufferCreateInfo;

// The size must cover the padded rows and the offset of the transfer, not just the pixels
// themselves.
typedef struct SDL3L_GPUTransferBufferCreateInfo {
    SDL3L_GPUTransferBufferUsage usage;
    Uint32 size;
    SDL3L_PropertiesID props;
} SDL3L_GPUTransferBufferCreateInfo;

// Zeroed, this gives nearest filtering and repeat on all axes. Samplers are separate from
// textures, so one can serve many textures.
typedef struct SDL3L_GPUSamplerCreateInfo {
    SDL3L_GPUFilter min_filter;
    SDL3L_GPUFilter mag_filter;
    SDL3L_GPUSamplerMipmapMode mipmap_mode;
    SDL3L_GPUSamplerAddressMode address_mode_u;
    SDL3L_GPUSamplerAddressMode address_mode_v;
    SDL3L_GPUSamplerAddressMode address_mode_w;
    float mip_lod_bias;
    // Has effect only with enable_anisotropy, just as compare_op has only with enable_compare.
    float max_anisotropy;
    SDL3L_GPUCompareOp compare_op;
    float min_lod;
    // Caps the mip level that may be read. At 0 the smaller levels are not used, so raise it for a
    // texture with a mip chain.
    float max_lod;
    bool enable_anisotropy;
    bool enable_compare;
    Uint8 padding1, padding2;
    SDL3L_PropertiesID props;
} SDL3L_GPUSamplerCreateInfo;

// The zeroed state fills triangles, culls nothing and takes counter-clockwise as the front, which
// suits flat 2D drawing.
typedef struct SDL3L_GPURasterizerState {
    SDL3L_GPUFillMode fill_mode;
    SDL3L_GPUCullMode cull_mode;
    SDL3L_GPUFrontFace front_face;
    // The bias fields shift depth values before the depth test, so they have no visible use while
    // render passes have colour targets only.
    float depth_bias_constant_factor;
    float depth_bias_clamp;
    float depth_bias_slope_factor;
    bool enable_depth_bias;
    bool enable_depth_clip;
    Uint8 padding1, padding2;
} SDL3L_GPURasterizerState;

// The sample count has to agree with that of the textures drawn into; the zero value means one
// sample.
typedef struct SDL3L_GPUMultisampleState {
    SDL3L_GPUSampleCount sample_count;
    Uint32 sample_mask;
    bool enable_mask;
    Uint8 padding1, padding2, padding3;
} SDL3L_GPUMultisampleState;

// Depth and stencil targets are not offered: leave this zeroed.
typedef struct SDL3L_GPUDepthStencilState {
    SDL3L_GPUCompareOp compare_op;
    SDL3L_GPUStencilOpState back_stencil_state;
    SDL3L_GPUStencilOpState front_stencil_state;
    Uint8 compare_mask;
    Uint8 write_mask;
    bool enable_depth_test;
    bool enable_depth_write;
    bool enable_stencil_test;
    Uint8 padding1, padding2, padding3;
} SDL3L_GPUDepthStencilState;

// One entry for each colour target, in the order of the fragment shader's output locations. Format
// and blending are part of the pipeline, so drawing the same shaders with another blend mode takes
// a second pipeline.
typedef struct SDL3L_GPUColorTargetDescription {
    SDL3L_GPUTextureFormat format;
    SDL3L_GPUColorTargetBlendState blend_state;
} SDL3L_GPUColorTargetDescription;

// The formats here must match the textures of the render pass. For drawing to a window, take the
// format from the swapchain format call rather than writing it down.
typedef struct SDL3L_GPUGraphicsPipelineTargetInfo {
    const SDL3L_GPUColorTargetDescription *color_target_descriptions;
    Uint32 num_color_targets;
    SDL3L_GPUTextureFormat depth_stencil_format;
    // Leave this false, which goes with the zeroed depth and stencil state.
    bool has_depth_stencil_target;
    Uint8 padding1, padding2, padding3;
} SDL3L_GPUGraphicsPipelineTargetInfo;

// Gathers the state that a draw needs apart from the bound resources, viewport and scissor. Zero
// it first and then set the fields in use, so the depth part and the padding stay zero.
typedef struct SDL3L_GPUGraphicsPipelineCreateInfo {
    SDL3L_GPUShader *vertex_shader;
    SDL3L_GPUShader *fragment_shader;
    SDL3L_GPUVertexInputState vertex_input_state;
    SDL3L_GPUPrimitiveType primitive_type;
    SDL3L_GPURasterizerState rasterizer_state;
    SDL3L_GPUMultisampleState multisample_state;
    SDL3L_GPUDepthStencilState depth_stencil_state;
    SDL3L_GPUGraphicsPipelineTargetInfo target_info;
    SDL3L_PropertiesID props;
} SDL3L_GPUGraphicsPipelineCreateInfo;

// One target of a render pass and what becomes of its contents. The clear colour is read only when
// load_op is CLEAR; its four floats normally run from 0 to 1.
typedef struct SDL3L_GPUColorTargetInfo {
    SDL3L_GPUTexture *texture;
    Uint32 mip_level;
    Uint32 layer_or_depth_plane;
    SDL3L_FColor clear_color;
    SDL3L_GPULoadOp load_op;
    SDL3L_GPUStoreOp store_op;
    // The single-sample texture that receives the averaged samples, used with the two resolve
    // store operations; otherwise null.
    SDL3L_GPUTexture *resolve_texture;
    Uint32 resolve_mip_level;
    Uint32 resolve_layer;
    // In SDL3, cycling lets the driver switch to fresh storage when the texture is still in use,
    // so the old contents are lost. Do not combine it with LOAD.
    bool cycle;
    bool cycle_resolve_texture;
    Uint8 padding1, padding2;
} SDL3L_GPUColorTargetInfo;

// Copies one rectangle onto another and scales when the sizes differ: 100 by 50 onto 200 by 100
// doubles it, using the given filter. The load operation applies to the destination, so CLEAR also
// wipes what lies outside the rectangle.
typedef struct SDL3L_GPUBlitInfo {
    SDL3L_GPUBlitRegion source;
    SDL3L_GPUBlitRegion destination;
    SDL3L_GPULoadOp load_op;
    SDL3L_FColor clear_color;
    SDL3L_FlipMode flip_mode;
    SDL3L_GPUFilter filter;
    bool cycle;
    Uint8 padding1, padding2, padding3;
} SDL3L_GPUBlitInfo;

// The byte offset lets several meshes share one buffer, each bound where its own data begins.
typedef struct SDL3L_GPUBufferBinding {
    SDL3L_GPUBuffer *buffer;
    Uint32 offset;
} SDL3L_GPUBufferBinding;

// Both pointers are needed, since the shader reads the texture through the sampler's settings. The
// texture must have been created with the sampler usage bit.
typedef struct SDL3L_GPUTextureSamplerBinding {
    SDL3L_GPUTexture *texture;
    SDL3L_GPUSampler *sampler;
} SDL3L_GPUTextureSamplerBinding;

// Device.
/// True when a device accepting one of `format_flags` can be made.
SDL3L_EXTERN_C bool SDL3L_GPUSupportsShaderFormats(SDL3L_GPUShaderFormat format_flags,
                                                   const char *name);
/// A device with one OpenGL context of its own (on a hidden window of the running video
/// driver); `format_flags` must include SDL_GPU_SHADERFORMAT_GLSL330; `name` null or
/// "opengl". Null on failure (see SDL_GetError). Needs SDL_Init(SDL_INIT_VIDEO).
SDL3L_EXTERN_C SDL3L_GPUDevice *SDL3L_CreateGPUDevice(SDL3L_GPUShaderFormat format_flags,
                                                      bool debug_mode, const char *name);
// The last step of teardown: release the resources and the claimed windows first, because the
// handles made from the device mean nothing once it is gone.
SDL3L_EXTERN_C void SDL3L_DestroyGPUDevice(SDL3L_GPUDevice *device);
/// "opengl".
SDL3L_EXTERN_C const char *SDL3L_GetGPUDeviceDriver(SDL3L_GPUDevice *device);
// Returns bits, so test with an and against the wanted format instead of comparing for equality.
SDL3L_EXTERN_C SDL3L_GPUShaderFormat SDL3L_GetGPUShaderFormats(SDL3L_GPUDevice *device);

// Resources.
SDL3L_EXTERN_C SDL3L_GPUTexture *SDL3L_CreateGPUTexture(SDL3L_GPUDevice *device,
                                                        const SDL3L_GPUTextureCreateInfo *info);
// Release through the device that created the resource; the pointer must not be used afterwards,
// nor stay in a binding for a later draw.
SDL3L_EXTERN_C void SDL3L_ReleaseGPUTexture(SDL3L_GPUDevice *device, SDL3L_GPUTexture *texture);
// Depends on no texture, so samplers are usually made once at start and kept.
SDL3L_EXTERN_C SDL3L_GPUSampler *SDL3L_CreateGPUSampler(SDL3L_GPUDevice *device,
                                                        const SDL3L_GPUSamplerCreateInfo *info);
SDL3L_EXTERN_C void SDL3L_ReleaseGPUSampler(SDL3L_GPUDevice *device, SDL3L_GPUSampler *sampler);
// The new buffer holds no defined data; fill it with an upload in a copy pass before a draw reads
// it.
SDL3L_EXTERN_C SDL3L_GPUBuffer *SDL3L_CreateGPUBuffer(SDL3L_GPUDevice *device,
                                                      const SDL3L_GPUBufferCreateInfo *info);
SDL3L_EXTERN_C void SDL3L_ReleaseGPUBuffer(SDL3L_GPUDevice *device, SDL3L_GPUBuffer *buffer);
// One buffer can be reused for many transfers, as long as the earlier ones no longer need the
// bytes that are overwritten.
SDL3L_EXTERN_C SDL3L_GPUTransferBuffer *
SDL3L_CreateGPUTransferBuffer(SDL3L_GPUDevice *device,
                              const SDL3L_GPUTransferBufferCreateInfo *info);
SDL3L_EXTERN_C void SDL3L_ReleaseGPUTransferBuffer(SDL3L_GPUDevice *device,
                                                   SDL3L_GPUTransferBuffer *transfer_buffer);
/// The buffer's bytes for the CPU; null on failure.
SDL3L_EXTERN_C void *SDL3L_MapGPUTransferBuffer(SDL3L_GPUDevice *device,
                                                SDL3L_GPUTransferBuffer *transfer_buffer,
                                                bool cycle);
// Ends access through the mapped pointer. Unmap an upload buffer before recording the copy that
// reads it, or the copy may not see the new bytes.
SDL3L_EXTERN_C void SDL3L_UnmapGPUTransferBuffer(SDL3L_GPUDevice *device,
                                                 SDL3L_GPUTransferBuffer *transfer_buffer);
/// Compiles one stage (format GLSL330, entry point "main"); null on failure with the
/// compiler's log in SDL_GetError.
SDL3L_EXTERN_C SDL3L_GPUShader *SDL3L_CreateGPUShader(SDL3L_GPUDevice *device,
                                                      const SDL3L_GPUShaderCreateInfo *info);
SDL3L_EXTERN_C void SDL3L_ReleaseGPUShader(SDL3L_GPUDevice *device, SDL3L_GPUShader *shader);
/// Links the two stages; null on failure (see SDL_GetError).
SDL3L_EXTERN_C SDL3L_GPUGraphicsPipeline *
SDL3L_CreateGPUGraphicsPipeline(SDL3L_GPUDevice *device,
                                const SDL3L_GPUGraphicsPipelineCreateInfo *info);
// Draws take their shaders and fixed state from the bound pipeline, so keep it until the last pass
// that binds it has ended.
SDL3L_EXTERN_C void SDL3L_ReleaseGPUGraphicsPipeline(SDL3L_GPUDevice *device,
                                                     SDL3L_GPUGraphicsPipeline *pipeline);

// Command buffers.
SDL3L_EXTERN_C SDL3L_GPUCommandBuffer *SDL3L_AcquireGPUCommandBuffer(SDL3L_GPUDevice *device);
/// Flushes the recorded work and presents the swapchain images acquired on it.
SDL3L_EXTERN_C bool SDL3L_SubmitGPUCommandBuffer(SDL3L_GPUCommandBuffer *command_buffer);
// Submits like the plain call and returns a fence to wait on. The caller owns the fence and has to
// release it; use this form when results are read back.
SDL3L_EXTERN_C SDL3L_GPUFence *
SDL3L_SubmitGPUCommandBufferAndAcquireFence(SDL3L_GPUCommandBuffer *command_buffer);
/// Drops the command buffer; swapchain images acquired on it are not presented.
SDL3L_EXTERN_C bool SDL3L_CancelGPUCommandBuffer(SDL3L_GPUCommandBuffer *command_buffer);
// With wait_all true it returns when all the fences are done, with false as soon as one is. The
// array holds num_fences pointers.
SDL3L_EXTERN_C bool SDL3L_WaitForGPUFences(SDL3L_GPUDevice *device, bool wait_all,
                                           SDL3L_GPUFence *const *fences, Uint32 num_fences);
// Asks without waiting whether the work has finished, so a loop can go on drawing and collect a
// download later.
SDL3L_EXTERN_C bool SDL3L_QueryGPUFence(SDL3L_GPUDevice *device, SDL3L_GPUFence *fence);
SDL3L_EXTERN_C void SDL3L_ReleaseGPUFence(SDL3L_GPUDevice *device, SDL3L_GPUFence *fence);
// Waits for all of the device's submitted work, which is simpler than a fence but stalls the
// program; it suits teardown more than a frame loop.
SDL3L_EXTERN_C bool SDL3L_WaitForGPUIdle(SDL3L_GPUDevice *device);
// The slot is the position of the uniform block in the shader source and the length is in bytes.
// The bytes must follow std140: a float followed by a vec3 puts the vec3 at offset 16, not 4, so
// the matching C struct needs 12 bytes of padding. Push before the draw that reads the data.
SDL3L_EXTERN_C void SDL3L_PushGPUVertexUniformData(SDL3L_GPUCommandBuffer *command_buffer,
                                                   Uint32 slot_index, const void *data,
                                                   Uint32 length);
// The fragment stage counts its slots separately, so slot 0 here and slot 0 of the vertex stage
// are different blocks.
SDL3L_EXTERN_C void SDL3L_PushGPUFragmentUniformData(SDL3L_GPUCommandBuffer *command_buffer,
                                                     Uint32 slot_index, const void *data,
                                                     Uint32 length);

// Copy passes.
SDL3L_EXTERN_C SDL3L_GPUCopyPass *SDL3L_BeginGPUCopyPass(SDL3L_GPUCommandBuffer *command_buffer);
// Reads from the transfer buffer at the given offset and row length and writes the region. The top
// row of the image comes first in memory. Upload only part of a texture with cycle false, as
// cycling gives up the rest of its contents.
SDL3L_EXTERN_C void SDL3L_UploadToGPUTexture(SDL3L_GPUCopyPass *copy_pass,
                                             const SDL3L_GPUTextureTransferInfo *source,
                                             const SDL3L_GPUTextureRegion *destination, bool cycle);
// Copies destination->size bytes. Vertex and index data go through here before the render pass
// that draws them, since a copy can't be recorded inside a render pass.
SDL3L_EXTERN_C void SDL3L_UploadToGPUBuffer(SDL3L_GPUCopyPass *copy_pass,
                                            const SDL3L_GPUTransferBufferLocation *source,
                                            const SDL3L_GPUBufferRegion *destination, bool cycle);
// Copies texels unscaled, so the size applies to both sides; use a blit to scale, flip or filter.
// For 2D textures d is 1.
SDL3L_EXTERN_C void SDL3L_CopyGPUTextureToTexture(SDL3L_GPUCopyPass *copy_pass,
                                                  const SDL3L_GPUTextureLocation *source,
                                                  const SDL3L_GPUTextureLocation *destination,
                                                  Uint32 w, Uint32 h, Uint32 d, bool cycle);
// The bytes are ready only once the GPU has finished. The order is: download, end the pass, submit
// with a fence, wait for it, then map the transfer buffer and read.
SDL3L_EXTERN_C void SDL3L_DownloadFromGPUTexture(SDL3L_GPUCopyPass *copy_pass,
                                                 const SDL3L_GPUTextureRegion *source,
                                                 const SDL3L_GPUTextureTransferInfo *destination);
// Must come before a render pass or a blit on the same command buffer, and before its submission.
SDL3L_EXTERN_C void SDL3L_EndGPUCopyPass(SDL3L_GPUCopyPass *copy_pass);

// Render passes (colour targets only).
SDL3L_EXTERN_C SDL3L_GPURenderPass *
SDL3L_BeginGPURenderPass(SDL3L_GPUCommandBuffer *command_buffer,
                         const SDL3L_GPUColorTargetInfo *color_target_infos,
                         Uint32 num_color_targets, const void *depth_stencil_target_info);
// Comes before the draws, as the pipeline gives the layout by which the bound vertex buffers are
// read. It can be changed within a pass.
SDL3L_EXTERN_C void SDL3L_BindGPUGraphicsPipeline(SDL3L_GPURenderPass *render_pass,
                                                  SDL3L_GPUGraphicsPipeline *graphics_pipeline);
// Scales and places the drawing but does not by itself cut off every pixel outside; the scissor
// does that.
SDL3L_EXTERN_C void SDL3L_SetGPUViewport(SDL3L_GPURenderPass *render_pass,
                                         const SDL3L_GPUViewport *viewport);
// Pixels outside this rectangle are left untouched. It takes whole pixels, where the viewport
// takes floats.
SDL3L_EXTERN_C void SDL3L_SetGPUScissor(SDL3L_GPURenderPass *render_pass,
                                        const SDL3L_Rect *scissor);
// Binding i goes to slot first_slot + i: two bindings from slot 1 fill slots 1 and 2. These are
// the slots named in the pipeline's buffer descriptions.
SDL3L_EXTERN_C void SDL3L_BindGPUVertexBuffers(SDL3L_GPURenderPass *render_pass, Uint32 first_slot,
                                               const SDL3L_GPUBufferBinding *bindings,
                                               Uint32 num_bindings);
// The element size must match how the indices were written; reading 16-bit indices as 32-bit joins
// two into one wrong number. Needed for indexed draws only.
SDL3L_EXTERN_C void SDL3L_BindGPUIndexBuffer(SDL3L_GPURenderPass *render_pass,
                                             const SDL3L_GPUBufferBinding *binding,
                                             SDL3L_GPUIndexElementSize index_element_size);
// Slot numbers follow the order in which the fragment shader declares its samplers. The header has
// no matching call for the vertex stage, so textures are read in fragment shaders.
SDL3L_EXTERN_C void
SDL3L_BindGPUFragmentSamplers(SDL3L_GPURenderPass *render_pass, Uint32 first_slot,
                              const SDL3L_GPUTextureSamplerBinding *texture_sampler_bindings,
                              Uint32 num_bindings);
// first_index counts indices, not bytes, and vertex_offset is added to each index read: index 3
// with offset 100 fetches vertex 103. This lets meshes with indices from 0 share one vertex
// buffer. Use 1 instance for a plain draw, as 0 draws nothing.
SDL3L_EXTERN_C void SDL3L_DrawGPUIndexedPrimitives(SDL3L_GPURenderPass *render_pass,
                                                   Uint32 num_indices, Uint32 num_instances,
                                                   Uint32 first_index, Sint32 vertex_offset,
                                                   Uint32 first_instance);
// Reads the vertices in order, without an index buffer: first_vertex 6 with 3 vertices uses 6, 7
// and 8.
SDL3L_EXTERN_C void SDL3L_DrawGPUPrimitives(SDL3L_GPURenderPass *render_pass, Uint32 num_vertices,
                                            Uint32 num_instances, Uint32 first_vertex,
                                            Uint32 first_instance);
// Closes the pass, after which its pointer is dead. The store operations take effect here, and
// blits or copies may follow.
SDL3L_EXTERN_C void SDL3L_EndGPURenderPass(SDL3L_GPURenderPass *render_pass);
/// Outside any pass.
SDL3L_EXTERN_C void SDL3L_BlitGPUTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                         const SDL3L_GPUBlitInfo *info);

// Windows.
/// Presents the window through the device from now on: true, or false when the
/// window has no OpenGL surface. One device per window.
SDL3L_EXTERN_C bool SDL3L_ClaimWindowForGPUDevice(SDL3L_GPUDevice *device,
                                                  struct SDL_Window *window);
// Undoes the claim. Do it before the window or the device is destroyed, because the device
// presents into that window.
SDL3L_EXTERN_C void SDL3L_ReleaseWindowFromGPUDevice(SDL3L_GPUDevice *device,
                                                     struct SDL_Window *window);
// Call after claiming the window and before setting a mode, so that the program can fall back to
// VSYNC.
SDL3L_EXTERN_C bool SDL3L_WindowSupportsGPUPresentMode(SDL3L_GPUDevice *device,
                                                       struct SDL_Window *window,
                                                       SDL3L_GPUPresentMode present_mode);
// Like the present mode test; SDR is the choice to fall back to.
SDL3L_EXTERN_C bool
SDL3L_WindowSupportsGPUSwapchainComposition(SDL3L_GPUDevice *device, struct SDL_Window *window,
                                            SDL3L_GPUSwapchainComposition swapchain_composition);
/// VSYNC waits for the display's refresh at each present: through the driver's
/// swap control, or, where the driver refuses it, by the layer itself (60 Hz when
/// the display does not say its rate).
SDL3L_EXTERN_C bool SDL3L_SetGPUSwapchainParameters(SDL3L_GPUDevice *device,
                                                    struct SDL_Window *window,
                                                    SDL3L_GPUSwapchainComposition composition,
                                                    SDL3L_GPUPresentMode present_mode);
// Use the result as the colour target format of pipelines that draw to the window, so the two
// cannot disagree.
SDL3L_EXTERN_C SDL3L_GPUTextureFormat SDL3L_GetGPUSwapchainTextureFormat(SDL3L_GPUDevice *device,
                                                                         struct SDL_Window *window);
/// The image the command buffer's submission will show in the window, sized to the
/// window's pixels (w and h may be null).
SDL3L_EXTERN_C bool SDL3L_WaitAndAcquireGPUSwapchainTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                                            struct SDL_Window *window,
                                                            SDL3L_GPUTexture **swapchain_texture,
                                                            Uint32 *w, Uint32 *h);
// In SDL3 this form does not wait for a free image, and success may come with a null texture, for
// example for a minimized window. Check the pointer as well as the result, and skip drawing but
// still submit. The texture belongs to the window and must not be released.
SDL3L_EXTERN_C bool SDL3L_AcquireGPUSwapchainTexture(SDL3L_GPUCommandBuffer *command_buffer,
                                                     struct SDL_Window *window,
                                                     SDL3L_GPUTexture **swapchain_texture,
                                                     Uint32 *w, Uint32 *h);

#ifndef SDL3LAYER_IMPL
// Gives program sources the SDL_ names; sources that define SDL3LAYER_IMPL see the SDL3L_ names
// alone. A type added above needs its line here too before the program can use it by its SDL3
// name.
typedef SDL3L_GPUDevice SDL_GPUDevice;
typedef SDL3L_GPUBuffer SDL_GPUBuffer;
typedef SDL3L_GPUTransferBuffer SDL_GPUTransferBuffer;
typedef SDL3L_GPUTexture SDL_GPUTexture;
typedef SDL3L_GPUSampler SDL_GPUSampler;
typedef SDL3L_GPUShader SDL_GPUShader;
typedef SDL3L_GPUGraphicsPipeline SDL_GPUGraphicsPipeline;
typedef SDL3L_GPUCommandBuffer SDL_GPUCommandBuffer;
typedef SDL3L_GPURenderPass SDL_GPURenderPass;
typedef SDL3L_GPUCopyPass SDL_GPUCopyPass;
typedef SDL3L_GPUFence SDL_GPUFence;
typedef SDL3L_GPUPrimitiveType SDL_GPUPrimitiveType;
typedef SDL3L_GPULoadOp SDL_GPULoadOp;
typedef SDL3L_GPUStoreOp SDL_GPUStoreOp;
typedef SDL3L_GPUIndexElementSize SDL_GPUIndexElementSize;
typedef SDL3L_GPUTextureFormat SDL_GPUTextureFormat;
typedef SDL3L_GPUTextureUsageFlags SDL_GPUTextureUsageFlags;
typedef SDL3L_GPUTextureType SDL_GPUTextureType;
typedef SDL3L_GPUSampleCount SDL_GPUSampleCount;
typedef SDL3L_GPUBufferUsageFlags SDL_GPUBufferUsageFlags;
typedef SDL3L_GPUTransferBufferUsage SDL_GPUTransferBufferUsage;
typedef SDL3L_GPUShaderStage SDL_GPUShaderStage;
typedef SDL3L_GPUShaderFormat SDL_GPUShaderFormat;
typedef SDL3L_GPUVertexElementFormat SDL_GPUVertexElementFormat;
typedef SDL3L_GPUVertexInputRate SDL_GPUVertexInputRate;
typedef SDL3L_GPUFillMode SDL_GPUFillMode;
typedef SDL3L_GPUCullMode SDL_GPUCullMode;
typedef SDL3L_GPUFrontFace SDL_GPUFrontFace;
typedef SDL3L_GPUCompareOp SDL_GPUCompareOp;
typedef SDL3L_GPUBlendOp SDL_GPUBlendOp;
typedef SDL3L_GPUBlendFactor SDL_GPUBlendFactor;
typedef SDL3L_GPUColorComponentFlags SDL_GPUColorComponentFlags;
typedef SDL3L_GPUFilter SDL_GPUFilter;
typedef SDL3L_GPUSamplerMipmapMode SDL_GPUSamplerMipmapMode;
typedef SDL3L_GPUSamplerAddressMode SDL_GPUSamplerAddressMode;
typedef SDL3L_GPUPresentMode SDL_GPUPresentMode;
typedef SDL3L_GPUSwapchainComposition SDL_GPUSwapchainComposition;
typedef SDL3L_FlipMode SDL_FlipMode;
typedef SDL3L_GPUViewport SDL_GPUViewport;
typedef SDL3L_GPUTextureTransferInfo SDL_GPUTextureTransferInfo;
typedef SDL3L_GPUTransferBufferLocation SDL_GPUTransferBufferLocation;
typedef SDL3L_GPUTextureLocation SDL_GPUTextureLocation;
typedef SDL3L_GPUTextureRegion SDL_GPUTextureRegion;
typedef SDL3L_GPUBlitRegion SDL_GPUBlitRegion;
typedef SDL3L_GPUBufferLocation SDL_GPUBufferLocation;
typedef SDL3L_GPUBufferRegion SDL_GPUBufferRegion;
typedef SDL3L_GPUVertexBufferDescription SDL_GPUVertexBufferDescription;
typedef SDL3L_GPUVertexAttribute SDL_GPUVertexAttribute;
typedef SDL3L_GPUVertexInputState SDL_GPUVertexInputState;
typedef SDL3L_GPUStencilOpState SDL_GPUStencilOpState;
typedef SDL3L_GPUColorTargetBlendState SDL_GPUColorTargetBlendState;
typedef SDL3L_GPUShaderCreateInfo SDL_GPUShaderCreateInfo;
typedef SDL3L_GPUTextureCreateInfo SDL_GPUTextureCreateInfo;
typedef SDL3L_GPUBufferCreateInfo SDL_GPUBufferCreateInfo;
typedef SDL3L_GPUTransferBufferCreateInfo SDL_GPUTransferBufferCreateInfo;
typedef SDL3L_GPUSamplerCreateInfo SDL_GPUSamplerCreateInfo;
typedef SDL3L_GPURasterizerState SDL_GPURasterizerState;
typedef SDL3L_GPUMultisampleState SDL_GPUMultisampleState;
typedef SDL3L_GPUDepthStencilState SDL_GPUDepthStencilState;
typedef SDL3L_GPUColorTargetDescription SDL_GPUColorTargetDescription;
typedef SDL3L_GPUGraphicsPipelineTargetInfo SDL_GPUGraphicsPipelineTargetInfo;
typedef SDL3L_GPUGraphicsPipelineCreateInfo SDL_GPUGraphicsPipelineCreateInfo;
typedef SDL3L_GPUColorTargetInfo SDL_GPUColorTargetInfo;
typedef SDL3L_GPUBlitInfo SDL_GPUBlitInfo;
typedef SDL3L_GPUBufferBinding SDL_GPUBufferBinding;
typedef SDL3L_GPUTextureSamplerBinding SDL_GPUTextureSamplerBinding;
// The constants are mapped one by one, and just those listed can be written with the SDL_ prefix.
// Using another, such as a resolve store operation, fails at compile time instead of asking at run
// time for something the list leaves out.
#define SDL_GPU_PRIMITIVETYPE_TRIANGLELIST SDL3L_GPU_PRIMITIVETYPE_TRIANGLELIST
#define SDL_GPU_PRIMITIVETYPE_TRIANGLESTRIP SDL3L_GPU_PRIMITIVETYPE_TRIANGLESTRIP
#define SDL_GPU_PRIMITIVETYPE_LINELIST SDL3L_GPU_PRIMITIVETYPE_LINELIST
#define SDL_GPU_PRIMITIVETYPE_LINESTRIP SDL3L_GPU_PRIMITIVETYPE_LINESTRIP
#define SDL_GPU_PRIMITIVETYPE_POINTLIST SDL3L_GPU_PRIMITIVETYPE_POINTLIST
#define SDL_GPU_LOADOP_LOAD SDL3L_GPU_LOADOP_LOAD
#define SDL_GPU_LOADOP_CLEAR SDL3L_GPU_LOADOP_CLEAR
#define SDL_GPU_LOADOP_DONT_CARE SDL3L_GPU_LOADOP_DONT_CARE
#define SDL_GPU_STOREOP_STORE SDL3L_GPU_STOREOP_STORE
#define SDL_GPU_STOREOP_DONT_CARE SDL3L_GPU_STOREOP_DONT_CARE
#define SDL_GPU_INDEXELEMENTSIZE_16BIT SDL3L_GPU_INDEXELEMENTSIZE_16BIT
#define SDL_GPU_INDEXELEMENTSIZE_32BIT SDL3L_GPU_INDEXELEMENTSIZE_32BIT
#define SDL_GPU_TEXTUREFORMAT_INVALID SDL3L_GPU_TEXTUREFORMAT_INVALID
#define SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM SDL3L_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM
#define SDL_GPU_TEXTUREUSAGE_SAMPLER SDL3L_GPU_TEXTUREUSAGE_SAMPLER
#define SDL_GPU_TEXTUREUSAGE_COLOR_TARGET SDL3L_GPU_TEXTUREUSAGE_COLOR_TARGET
#define SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET SDL3L_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET
#define SDL_GPU_TEXTURETYPE_2D SDL3L_GPU_TEXTURETYPE_2D
#define SDL_GPU_SAMPLECOUNT_1 SDL3L_GPU_SAMPLECOUNT_1
#define SDL_GPU_BUFFERUSAGE_VERTEX SDL3L_GPU_BUFFERUSAGE_VERTEX
#define SDL_GPU_BUFFERUSAGE_INDEX SDL3L_GPU_BUFFERUSAGE_INDEX
#define SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD SDL3L_GPU_TRANSFERBUFFERUSAGE_UPLOAD
#define SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD SDL3L_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD
#define SDL_GPU_SHADERSTAGE_VERTEX SDL3L_GPU_SHADERSTAGE_VERTEX
#define SDL_GPU_SHADERSTAGE_FRAGMENT SDL3L_GPU_SHADERSTAGE_FRAGMENT
#define SDL_GPU_SHADERFORMAT_INVALID SDL3L_GPU_SHADERFORMAT_INVALID
#define SDL_GPU_SHADERFORMAT_PRIVATE SDL3L_GPU_SHADERFORMAT_PRIVATE
#define SDL_GPU_SHADERFORMAT_SPIRV SDL3L_GPU_SHADERFORMAT_SPIRV
#define SDL_GPU_SHADERFORMAT_DXBC SDL3L_GPU_SHADERFORMAT_DXBC
#define SDL_GPU_SHADERFORMAT_DXIL SDL3L_GPU_SHADERFORMAT_DXIL
#define SDL_GPU_SHADERFORMAT_MSL SDL3L_GPU_SHADERFORMAT_MSL
#define SDL_GPU_SHADERFORMAT_METALLIB SDL3L_GPU_SHADERFORMAT_METALLIB
#define SDL_GPU_SHADERFORMAT_GLSL330 SDL3L_GPU_SHADERFORMAT_GLSL330
#define SDL_GPU_VERTEXELEMENTFORMAT_INT SDL3L_GPU_VERTEXELEMENTFORMAT_INT
#define SDL_GPU_VERTEXELEMENTFORMAT_INT2 SDL3L_GPU_VERTEXELEMENTFORMAT_INT2
#define SDL_GPU_VERTEXELEMENTFORMAT_INT3 SDL3L_GPU_VERTEXELEMENTFORMAT_INT3
#define SDL_GPU_VERTEXELEMENTFORMAT_INT4 SDL3L_GPU_VERTEXELEMENTFORMAT_INT4
#define SDL_GPU_VERTEXELEMENTFORMAT_UINT SDL3L_GPU_VERTEXELEMENTFORMAT_UINT
#define SDL_GPU_VERTEXELEMENTFORMAT_UINT2 SDL3L_GPU_VERTEXELEMENTFORMAT_UINT2
#define SDL_GPU_VERTEXELEMENTFORMAT_UINT3 SDL3L_GPU_VERTEXELEMENTFORMAT_UINT3
#define SDL_GPU_VERTEXELEMENTFORMAT_UINT4 SDL3L_GPU_VERTEXELEMENTFORMAT_UINT4
#define SDL_GPU_VERTEXELEMENTFORMAT_FLOAT SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT
#define SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2 SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT2
#define SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3 SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT3
#define SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4 SDL3L_GPU_VERTEXELEMENTFORMAT_FLOAT4
#define SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4 SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4
#define SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM SDL3L_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM
#define SDL_GPU_VERTEXELEMENTFORMAT_SHORT2 SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT2
#define SDL_GPU_VERTEXELEMENTFORMAT_SHORT4 SDL3L_GPU_VERTEXELEMENTFORMAT_SHORT4
#define SDL_GPU_VERTEXELEMENTFORMAT_USHORT2 SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT2
#define SDL_GPU_VERTEXELEMENTFORMAT_USHORT4 SDL3L_GPU_VERTEXELEMENTFORMAT_USHORT4
#define SDL_GPU_VERTEXINPUTRATE_VERTEX SDL3L_GPU_VERTEXINPUTRATE_VERTEX
#define SDL_GPU_VERTEXINPUTRATE_INSTANCE SDL3L_GPU_VERTEXINPUTRATE_INSTANCE
#define SDL_GPU_FILLMODE_FILL SDL3L_GPU_FILLMODE_FILL
#define SDL_GPU_FILLMODE_LINE SDL3L_GPU_FILLMODE_LINE
#define SDL_GPU_CULLMODE_NONE SDL3L_GPU_CULLMODE_NONE
#define SDL_GPU_CULLMODE_FRONT SDL3L_GPU_CULLMODE_FRONT
#define SDL_GPU_CULLMODE_BACK SDL3L_GPU_CULLMODE_BACK
#define SDL_GPU_FRONTFACE_COUNTER_CLOCKWISE SDL3L_GPU_FRONTFACE_COUNTER_CLOCKWISE
#define SDL_GPU_FRONTFACE_CLOCKWISE SDL3L_GPU_FRONTFACE_CLOCKWISE
// Of the comparisons only INVALID, NEVER and ALWAYS are mapped; LESS and the others exist above
// under their SDL3L_ names.
#define SDL_GPU_COMPAREOP_INVALID SDL3L_GPU_COMPAREOP_INVALID
#define SDL_GPU_COMPAREOP_NEVER SDL3L_GPU_COMPAREOP_NEVER
#define SDL_GPU_COMPAREOP_ALWAYS SDL3L_GPU_COMPAREOP_ALWAYS
#define SDL_GPU_BLENDOP_INVALID SDL3L_GPU_BLENDOP_INVALID
#define SDL_GPU_BLENDOP_ADD SDL3L_GPU_BLENDOP_ADD
#define SDL_GPU_BLENDOP_SUBTRACT SDL3L_GPU_BLENDOP_SUBTRACT
#define SDL_GPU_BLENDOP_REVERSE_SUBTRACT SDL3L_GPU_BLENDOP_REVERSE_SUBTRACT
#define SDL_GPU_BLENDOP_MIN SDL3L_GPU_BLENDOP_MIN
#define SDL_GPU_BLENDOP_MAX SDL3L_GPU_BLENDOP_MAX
#define SDL_GPU_BLENDFACTOR_INVALID SDL3L_GPU_BLENDFACTOR_INVALID
#define SDL_GPU_BLENDFACTOR_ZERO SDL3L_GPU_BLENDFACTOR_ZERO
#define SDL_GPU_BLENDFACTOR_ONE SDL3L_GPU_BLENDFACTOR_ONE
#define SDL_GPU_BLENDFACTOR_SRC_COLOR SDL3L_GPU_BLENDFACTOR_SRC_COLOR
#define SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR
#define SDL_GPU_BLENDFACTOR_DST_COLOR SDL3L_GPU_BLENDFACTOR_DST_COLOR
#define SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_COLOR SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_COLOR
#define SDL_GPU_BLENDFACTOR_SRC_ALPHA SDL3L_GPU_BLENDFACTOR_SRC_ALPHA
#define SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA SDL3L_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA
#define SDL_GPU_BLENDFACTOR_DST_ALPHA SDL3L_GPU_BLENDFACTOR_DST_ALPHA
#define SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA SDL3L_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA
#define SDL_GPU_BLENDFACTOR_CONSTANT_COLOR SDL3L_GPU_BLENDFACTOR_CONSTANT_COLOR
#define SDL_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR SDL3L_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR
#define SDL_GPU_BLENDFACTOR_SRC_ALPHA_SATURATE SDL3L_GPU_BLENDFACTOR_SRC_ALPHA_SATURATE
#define SDL_GPU_COLORCOMPONENT_R SDL3L_GPU_COLORCOMPONENT_R
#define SDL_GPU_COLORCOMPONENT_G SDL3L_GPU_COLORCOMPONENT_G
#define SDL_GPU_COLORCOMPONENT_B SDL3L_GPU_COLORCOMPONENT_B
#define SDL_GPU_COLORCOMPONENT_A SDL3L_GPU_COLORCOMPONENT_A
#define SDL_GPU_FILTER_NEAREST SDL3L_GPU_FILTER_NEAREST
#define SDL_GPU_FILTER_LINEAR SDL3L_GPU_FILTER_LINEAR
#define SDL_GPU_SAMPLERMIPMAPMODE_NEAREST SDL3L_GPU_SAMPLERMIPMAPMODE_NEAREST
#define SDL_GPU_SAMPLERMIPMAPMODE_LINEAR SDL3L_GPU_SAMPLERMIPMAPMODE_LINEAR
#define SDL_GPU_SAMPLERADDRESSMODE_REPEAT SDL3L_GPU_SAMPLERADDRESSMODE_REPEAT
#define SDL_GPU_SAMPLERADDRESSMODE_MIRRORED_REPEAT SDL3L_GPU_SAMPLERADDRESSMODE_MIRRORED_REPEAT
#define SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE SDL3L_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE
#define SDL_GPU_PRESENTMODE_VSYNC SDL3L_GPU_PRESENTMODE_VSYNC
#define SDL_GPU_PRESENTMODE_IMMEDIATE SDL3L_GPU_PRESENTMODE_IMMEDIATE
#define SDL_GPU_PRESENTMODE_MAILBOX SDL3L_GPU_PRESENTMODE_MAILBOX
#define SDL_GPU_SWAPCHAINCOMPOSITION_SDR SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR
#define SDL_GPU_SWAPCHAINCOMPOSITION_SDR_LINEAR SDL3L_GPU_SWAPCHAINCOMPOSITION_SDR_LINEAR
#define SDL_FLIP_NONE SDL3L_FLIP_NONE
#define SDL_FLIP_HORIZONTAL SDL3L_FLIP_HORIZONTAL
#define SDL_FLIP_VERTICAL SDL3L_FLIP_VERTICAL
// The functions are macros too, so a call or an address taken by the SDL_ name links to the SDL3L_
// symbol and does not clash with an SDL library in the same program.
#define SDL_GPUSupportsShaderFormats SDL3L_GPUSupportsShaderFormats
#define SDL_CreateGPUDevice SDL3L_CreateGPUDevice
#define SDL_DestroyGPUDevice SDL3L_DestroyGPUDevice
#define SDL_GetGPUDeviceDriver SDL3L_GetGPUDeviceDriver
#define SDL_GetGPUShaderFormats SDL3L_GetGPUShaderFormats
#define SDL_CreateGPUTexture SDL3L_CreateGPUTexture
#define SDL_ReleaseGPUTexture SDL3L_ReleaseGPUTexture
#define SDL_CreateGPUSampler SDL3L_CreateGPUSampler
#define SDL_ReleaseGPUSampler SDL3L_ReleaseGPUSampler
#define SDL_CreateGPUBuffer SDL3L_CreateGPUBuffer
#define SDL_ReleaseGPUBuffer SDL3L_ReleaseGPUBuffer
#define SDL_CreateGPUTransferBuffer SDL3L_CreateGPUTransferBuffer
#define SDL_ReleaseGPUTransferBuffer SDL3L_ReleaseGPUTransferBuffer
#define SDL_MapGPUTransferBuffer SDL3L_MapGPUTransferBuffer
#define SDL_UnmapGPUTransferBuffer SDL3L_UnmapGPUTransferBuffer
#define SDL_CreateGPUShader SDL3L_CreateGPUShader
#define SDL_ReleaseGPUShader SDL3L_ReleaseGPUShader
#define SDL_CreateGPUGraphicsPipeline SDL3L_CreateGPUGraphicsPipeline
#define SDL_ReleaseGPUGraphicsPipeline SDL3L_ReleaseGPUGraphicsPipeline
#define SDL_AcquireGPUCommandBuffer SDL3L_AcquireGPUCommandBuffer
#define SDL_SubmitGPUCommandBuffer SDL3L_SubmitGPUCommandBuffer
#define SDL_SubmitGPUCommandBufferAndAcquireFence SDL3L_SubmitGPUCommandBufferAndAcquireFence
#define SDL_CancelGPUCommandBuffer SDL3L_CancelGPUCommandBuffer
#define SDL_WaitForGPUFences SDL3L_WaitForGPUFences
#define SDL_QueryGPUFence SDL3L_QueryGPUFence
#define SDL_ReleaseGPUFence SDL3L_ReleaseGPUFence
#define SDL_WaitForGPUIdle SDL3L_WaitForGPUIdle
#define SDL_PushGPUVertexUniformData SDL3L_PushGPUVertexUniformData
#define SDL_PushGPUFragmentUniformData SDL3L_PushGPUFragmentUniformData
#define SDL_BeginGPUCopyPass SDL3L_BeginGPUCopyPass
#define SDL_UploadToGPUTexture SDL3L_UploadToGPUTexture
#define SDL_UploadToGPUBuffer SDL3L_UploadToGPUBuffer
#define SDL_CopyGPUTextureToTexture SDL3L_CopyGPUTextureToTexture
#define SDL_DownloadFromGPUTexture SDL3L_DownloadFromGPUTexture
#define SDL_EndGPUCopyPass SDL3L_EndGPUCopyPass
#define SDL_BeginGPURenderPass SDL3L_BeginGPURenderPass
#define SDL_BindGPUGraphicsPipeline SDL3L_BindGPUGraphicsPipeline
#define SDL_SetGPUViewport SDL3L_SetGPUViewport
#define SDL_SetGPUScissor SDL3L_SetGPUScissor
#define SDL_BindGPUVertexBuffers SDL3L_BindGPUVertexBuffers
#define SDL_BindGPUIndexBuffer SDL3L_BindGPUIndexBuffer
#define SDL_BindGPUFragmentSamplers SDL3L_BindGPUFragmentSamplers
#define SDL_DrawGPUIndexedPrimitives SDL3L_DrawGPUIndexedPrimitives
#define SDL_DrawGPUPrimitives SDL3L_DrawGPUPrimitives
#define SDL_EndGPURenderPass SDL3L_EndGPURenderPass
#define SDL_BlitGPUTexture SDL3L_BlitGPUTexture
#define SDL_ClaimWindowForGPUDevice SDL3L_ClaimWindowForGPUDevice
#define SDL_ReleaseWindowFromGPUDevice SDL3L_ReleaseWindowFromGPUDevice
#define SDL_WindowSupportsGPUPresentMode SDL3L_WindowSupportsGPUPresentMode
#define SDL_WindowSupportsGPUSwapchainComposition SDL3L_WindowSupportsGPUSwapchainComposition
#define SDL_SetGPUSwapchainParameters SDL3L_SetGPUSwapchainParameters
#define SDL_GetGPUSwapchainTextureFormat SDL3L_GetGPUSwapchainTextureFormat
#define SDL_WaitAndAcquireGPUSwapchainTexture SDL3L_WaitAndAcquireGPUSwapchainTexture
#define SDL_AcquireGPUSwapchainTexture SDL3L_AcquireGPUSwapchainTexture
#endif
