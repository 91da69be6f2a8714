// Animation clips as the player's model data and the room packs hold them:
// posing a model of a few bones with any frame of any clip, with both bone
// overrides, must write bone matrices only inside the model's own array.
// A clip carries no size of its own, so it is given its widest extent (every
// channel animated over 255 frames, 256 bones) with the input at its start.
#include "game/render/anim_clip.h"
#include "game/render/bone_transform.h"
#include "game/render/render_object.h"

#include "lumo/libgte.h"

#include <cstdint>
#include <cstring>
#include <vector>
#include <vq/bytes_le.h>

namespace
{

constexpr size_t kClipExtent = CLIP_CHANNELS + (3 + 3 * 256) * (4 + 2 * 254);

// A model of `groups` one-vertex groups walked in turn, without primitives.
std::vector<uint8_t> Model(uint32_t groups)
{
    const uint32_t program = (groups + 3) & ~3u;
    std::vector<uint8_t> m(MODEL_HEADER_BYTES +
                           groups * (MODEL_GROUP_BYTES + MODEL_VERTEX_BYTES + MODEL_COLOUR_BYTES +
                                     MODEL_SPHERE_BYTES) +
                           MODEL_BOUNDS_BYTES + MODEL_SHADOW_BYTES + program);
    m[MODEL_GROUP_COUNT] = uint8_t(groups);
    vq::WriteU16(m.data() + MODEL_VERTEX_COUNT, uint16_t(groups));
    vq::WriteU16(m.data() + MODEL_PROGRAM_BYTES, uint16_t(groups));
    uint8_t *at = m.data() + MODEL_HEADER_BYTES;
    for (uint32_t g = 0; g < groups; ++g, at += MODEL_GROUP_BYTES) {
        vq::WriteU16(at, uint16_t(g));
        vq::WriteU16(at + 2, 1);
        at[4] = 1;
    }
    at += groups * (MODEL_VERTEX_BYTES + MODEL_COLOUR_BYTES) + MODEL_BOUNDS_BYTES;
    for (uint32_t g = 0; g < groups; ++g, at += MODEL_SPHERE_BYTES)
        vq::WriteU16(at + 14, 0xFFFF); // no attachment record
    at += MODEL_SHADOW_BYTES;
    for (uint32_t g = 0; g < groups; ++g)
        at[g] = uint8_t(g);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < CLIP_CHANNELS || size > kClipExtent) return 0;
    std::vector<uint8_t> clip(kClipExtent);
    std::memcpy(clip.data(), data, size);
    std::vector<uint8_t> model = Model(1 + size % 8);
    if (Render_ModelBytes(model.data(), uint32_t(model.size())) == 0) return 0;
    std::vector<uint8_t> block(MODEL_ATTACHMENT_BYTES * model[MODEL_ATTACHMENTS] +
                               sizeof(Matrix) * model[MODEL_GROUP_COUNT]);
    RenderObject ro{};
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 0);
    // The overrides take their bones and modes from the clip's last bytes.
    const uint8_t *tail = data + size - 4;
    ro.override_a = BoneOverride{{256, -512, 1024}, tail[0], tail[1]};
    ro.override_b = BoneOverride{{-4096, 16, 4095}, tail[2], tail[3]};
    for (int frame : {0, 1, int(data[CLIP_FRAMES]) - 1, int(data[CLIP_FRAMES]), 255, 1000}) {
        Anim_BuildRotationMatrices(&ro, clip.data(), frame);
        Render_TransformVertices(&ro);
    }
    return 0;
}
