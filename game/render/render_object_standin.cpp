// STAND-IN for the primitive buffers of the render objects: an object is
// bound to its model's sections and gets its attachment records, bone
// matrices and drawing state, but no primitive packet is built, no texture
// placed and no colour copied yet.
#include "game/render/render_object.h"

#include "game/runtime/game_state.h"

#include <cstring>
#include <vq/bytes_le.h>

namespace
{

// Each primitive has one descriptor whatever its kind, so this sum gives the length of the
// descriptor section.
uint32_t Prims(const uint8_t *model)
{
    return uint32_t(vq::ReadU16(model + MODEL_TEXTURED_QUADS)) +
           vq::ReadU16(model + MODEL_TEXTURED_TRIS) + vq::ReadU16(model + MODEL_GOURAUD_QUADS) +
           vq::ReadU16(model + MODEL_GOURAUD_TRIS);
}

} // namespace

// Nothing here checks sizes: the model must already have passed Render_ModelBytes, and the buffer
// must hold the packets when full is set, then the attachment records, then one matrix per group.
int Render_SetupEntityPrims(RenderObject *ro, uint8_t *model, uint8_t *buffer, int32_t, int32_t,
                            int32_t, int32_t, int32_t, void **uv_out, int32_t full)
{
    const uint32_t groups = model[MODEL_GROUP_COUNT];
    const uint32_t vertices = vq::ReadU16(model + MODEL_VERTEX_COUNT);
    ro->model = model;
    // The sections lie back to back, so each pointer is the previous one plus that section's
    // length. The order must match the sum in Render_ModelBytes.
    ro->groups = model + MODEL_HEADER_BYTES;
    ro->vertices = ro->groups + MODEL_GROUP_BYTES * groups;
    ro->vertex_colours = ro->vertices + MODEL_VERTEX_BYTES * vertices;
    ro->descriptors = ro->vertex_colours + MODEL_COLOUR_BYTES * vertices;
    ro->bounds = ro->descriptors + MODEL_DESCRIPTOR_BYTES * Prims(model);
    ro->spheres = ro->bounds + MODEL_BOUNDS_BYTES;
    ro->shadow_record = ro->spheres + MODEL_SPHERE_BYTES * groups;
    ro->program = ro->shadow_record + MODEL_SHADOW_BYTES;
    ro->primitives = buffer;
    ro->has_primitives = int16_t(full);
    if (uv_out) *uv_out = ro->program + ((vq::ReadU16(model + MODEL_PROGRAM_BYTES) + 3u) & ~3u);
    ro->radius = vq::ReadS16(ro->bounds + 6);
    ro->shadow_radius = vq::ReadS16(ro->shadow_record + 6);

    // With full at 0 no packet space is reserved and the attachment records start at the buffer
    // itself.
    uint8_t *record = buffer + (full ? Render_PrimitiveBytes(model) : 0);
    ro->attachments = record;
    uint32_t unprojected = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * g;
        const uint8_t *sphere = ro->spheres + MODEL_SPHERE_BYTES * g;
        if (group[4] != 1) {
            ++unprojected;
            continue;
        }
        const int16_t link = vq::ReadS16(sphere + 14);
        // A negative link means the group has no attachment, and it takes up no record.
        if (link < 0) continue;
        std::memset(record, 0, MODEL_ATTACHMENT_BYTES);
        // Records are packed without gaps, so each carries its group number at byte 6, followed by
        // the sphere's radius and the link.
        vq::WriteU16(record + 6, uint16_t(g));
        vq::WriteU16(record + 8, uint16_t(vq::ReadS16(sphere + 6)));
        vq::WriteU16(record + 10, uint16_t(link));
        record += MODEL_ATTACHMENT_BYTES;
    }
    // The bones start right behind the last record written, so their place depends on how many
    // groups had one.
    ro->bones = reinterpret_cast<Matrix *>(record);
    for (uint32_t g = 0; g < groups; ++g) {
        Matrix identity = {};
        identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 4096;
        std::memcpy(record + sizeof(Matrix) * g, &identity, sizeof identity);
    }
    ro->pose = nullptr;

    // This writes into the model data itself, as does the projected vertex count below, so the
    // model must be writable and other objects bound to the same data see the change.
    vq::WriteU16(model + MODEL_CONTACT_DIAMETER, 0);
    ro->point[0] = ro->point[1] = ro->point[2] = 0;
    ro->attach_bone = 1;
    const SVector zero = {0, 0, 0, 0};
    RotMatrix(&zero, &ro->matrix);
    ro->fade_counter = 255;
    ro->fade_length = 50;
    // The same step that Anim_SetInterpRate would give for a length of 50: 128 / 50 = 2.
    ro->fade_step[0] = ro->fade_step[1] = ro->fade_step_b = 2;
    ro->brightness[0] = ro->brightness[1] = ro->brightness[2] = 128;
    ro->flags = 0;
    ro->drawn = 1;
    ro->pending_slot = uint8_t(g_ActiveDrawSlot);
    ro->transform_mode = 0;
    ro->parent_bone = 0;
    ro->parent = nullptr;
    // One vertex is taken off for each group whose byte 4 is not 1: 100 vertices with three such
    // groups leave 97.
    vq::WriteU16(model + MODEL_PROJECTED_VERTICES, uint16_t(vertices - unprojected));
    // The size is the value at byte 2 plus a sixteenth of the shadow radius: 100 and 320 give 120.
    ro->shadow_size =
        int16_t(vq::ReadS16(ro->shadow_record + 2) + (vq::ReadS16(ro->shadow_record + 6) >> 4));
    ro->override_a = BoneOverride{};
    ro->override_b = BoneOverride{};
    ro->rebuild_clip = nullptr;
    return 1;
}

void Render_UpdateClutTable(RenderObject *, int, int) {}
