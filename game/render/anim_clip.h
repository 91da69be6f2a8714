// Animation clips: one frame of a clip decoded into a render object's bone matrices.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;

/// Byte offsets in a clip's header.
enum : uint32_t {
    CLIP_FORMAT = 0,    // u8, bits 0-1: 2 = 16-bit angles, else 8-bit
    CLIP_LAST_BONE = 1, // u8
    CLIP_FRAMES = 2,    // u8
    CLIP_POINT = 4,     // s16 x 3
    CLIP_VALUE = 10,    // s16
    CLIP_CHANNELS = 12,
};

/// The decoded angles of bones 0..255 of the clip decoded last; the bone
/// overrides read and change them. Game thread.
extern SVector g_AnimBoneAngles[256];

/// Poses ro with frame `frame` of `clip`; a null clip does nothing. Bones at
/// or past the model's group count are not applied, and a frame at or past
/// the clip's frame count reads its last frame.
void Anim_BuildRotationMatrices(RenderObject *ro, const uint8_t *clip, int frame);
/// Bytes the clip takes (its header and the channels of every bone up to its
/// last one), or 0 when that runs past `size`: a clip that passes can be
/// decoded at any frame without reading past its data.
uint32_t Anim_ClipBytes(const uint8_t *clip, uint32_t size);
/// The decoders of 16-bit and 8-bit rotation channels, called by the former.
void Anim_DecodeBoneRotationsShort(RenderObject *ro, const uint8_t *clip, int frame);
void Anim_DecodeBoneRotationsByte(RenderObject *ro, const uint8_t *clip, int frame);
