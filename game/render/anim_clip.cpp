// Animation clips: channel decoding, bone rotations and the two bone overrides.
#include "game/render/anim_clip.h"

#include "game/render/pgxp_cache.h"
#include "game/render/render_object.h"

#include <vq/bytes_le.h>

// Turns one frame of a clip into bone rotations, then lets two overrides adjust single bones.
// Anim_BuildRotationMatrices copies the header values, picks the 16-bit or 8-bit decoder and
// applies the overrides last, because they work on the angles that decoding leaves in the shared
// g_AnimBoneAngles. Channels have no index and are found only by walking them in order, so
// Anim_ClipBytes and ChannelReader must agree on their sizes.
SVector g_AnimBoneAngles[256];

namespace
{

// One channel read at one frame; `at` moves past the channel.
struct ChannelReader {
    const uint8_t *at;
    int frame;

    // A nonzero first u16 marks a constant channel of 4 bytes; otherwise one value per frame
    // follows, padded to a multiple of 4. Five frames take 4 + 2 * 4 = 12 bytes.
    int32_t Short()
    {
        const bool constant = vq::ReadU16(at) != 0;
        const int32_t value = vq::ReadS16(at + 2 + (constant ? 0 : 2 * frame));
        at += constant ? 4 : 4 + 2 * (frame_count & ~1);
        return value;
    }
    // Multiplying by 16 brings a byte to the 4096-per-turn scale, so 64 becomes 1024, a quarter
    // turn. Five varying frames take 4 + 4 = 8 bytes with padding.
    int32_t Byte()
    {
        const bool constant = at[0] != 0;
        const int32_t value = at[1 + (constant ? 0 : frame)];
        at += constant ? 4 : 4 + (frame_count & ~3);
        return value * 16;
    }
    // Filled by position in Decode's initialiser; swapping it with frame would still compile but
    // read wrong data.
    int frame_count;
};

// Bones the render object holds a matrix for: one per model group, at most 256.
int BoneCount(const RenderObject *ro)
{
    if (!ro->model || !ro->bones) return 0;
    return ro->model[MODEL_GROUP_COUNT];
}

// The fixed-point matrix and its precise counterpart are written from the same angles, so they
// stay in step. Only the rotation changes, which keeps the root translation Decode stored earlier.
void SetBoneRotation(RenderObject *ro, int bone)
{
    const SVector &a = g_AnimBoneAngles[bone];
    RotMatrixYXZ(&a, &ro->bones[bone]);
    Pgxp_StoreBoneRotYXZ(&ro->bones[bone], a.vx, a.vy, a.vz);
}

template <bool kShort> void Decode(RenderObject *ro, const uint8_t *clip, int frame)
{
    const int bones = BoneCount(ro);
    ro->pose = ro->bones;
    if (bones == 0) return;
    const int frames = clip[CLIP_FRAMES];
    // A frame past the end reads the last one instead of bytes behind the channel.
    if (frame >= frames) frame = frames - 1;
    // A clip with 0 frames arrives here as -1; index 0 still lies inside a channel's minimum of 4
    // bytes.
    if (frame < 0) frame = 0;
    ChannelReader reader{clip + CLIP_CHANNELS, frame, frames};
    for (int i = 0; i < 3; ++i)
        ro->bones[0].t[i] = reader.Short();
    const int last = clip[CLIP_LAST_BONE];
    for (int b = 0; b <= last && b < bones; ++b) {
        SVector &a = g_AnimBoneAngles[b];
        a.vx = int16_t(kShort ? reader.Short() : reader.Byte());
        a.vy = int16_t(kShort ? reader.Short() : reader.Byte());
        a.vz = int16_t(kShort ? reader.Short() : reader.Byte());
        SetBoneRotation(ro, b);
    }
}

// Mode bits 0-2 add to x, y, z and bits 3-5 replace them, with replacing taking precedence: 0x11
// adds to x and replaces y. Bone 0 means no override.
void ApplyOverride(RenderObject *ro, const BoneOverride &o, int bones)
{
    if (o.bone == 0 || o.bone >= bones) return;
    int16_t *angle = &g_AnimBoneAngles[o.bone].vx;
    for (int axis = 0; axis < 3; ++axis) {
        if (o.mode & (0x8 << axis))
            angle[axis] = o.angle[axis];
        else if (o.mode & (0x1 << axis))
            angle[axis] = int16_t(uint16_t(angle[axis]) + uint16_t(o.angle[axis]));
    }
    SetBoneRotation(ro, o.bone);
}

} // namespace

uint32_t Anim_ClipBytes(const uint8_t *clip, uint32_t size)
{
    if (!clip || size < CLIP_CHANNELS) return 0;
    const bool shorts = (clip[CLIP_FORMAT] & 3) == 2;
    const uint32_t frames = clip[CLIP_FRAMES];
    // The three root translations are always 16-bit; then x, y, z per bone.
    const uint32_t channels = 3 + 3 * (uint32_t(clip[CLIP_LAST_BONE]) + 1);
    uint64_t at = CLIP_CHANNELS;
    for (uint32_t c = 0; c < channels; ++c) {
        // A channel takes at least 4 bytes, so this check covers its marker; an overrun by the
        // last channel is caught after the loop.
        if (at + 4 > size) return 0;
        if (c < 3 || shorts)
            at += vq::ReadU16(clip + at) != 0 ? 4 : 4 + 2 * (frames & ~1u);
        else
            at += clip[at] != 0 ? 4 : 4 + (frames & ~3u);
    }
    return at <= size ? uint32_t(at) : 0;
}

void Anim_DecodeBoneRotationsShort(RenderObject *ro, const uint8_t *clip, int frame)
{
    Decode<true>(ro, clip, frame);
}

void Anim_DecodeBoneRotationsByte(RenderObject *ro, const uint8_t *clip, int frame)
{
    Decode<false>(ro, clip, frame);
}

void Anim_BuildRotationMatrices(RenderObject *ro, const uint8_t *clip, int frame)
{
    if (!clip) return;
    for (int i = 0; i < 3; ++i)
        ro->clip_point[i] = vq::ReadS16(clip + CLIP_POINT + 2 * i);
    ro->clip_value = vq::ReadS16(clip + CLIP_VALUE);
    if ((clip[CLIP_FORMAT] & 3) == 2)
        Anim_DecodeBoneRotationsShort(ro, clip, frame);
    else
        Anim_DecodeBoneRotationsByte(ro, clip, frame);
    const int bones = BoneCount(ro);
    // Both may name the same bone: the second then starts from the angles the first wrote back.
    ApplyOverride(ro, ro->override_a, bones);
    ApplyOverride(ro, ro->override_b, bones);
}
