// Render objects: the field-only calls that rate a fade and attach or detach
// an object from a parent's bone.
#include "game/render/render_object.h"

#include <vq/bytes_le.h>

namespace
{

// A two-group model carries its own matrix in bone 0 and the parent's in bone 1.
bool HasTwoGroups(const RenderObject *ro)
{
    return ro->model && ro->model[MODEL_GROUP_COUNT] == 2;
}

} // namespace

// The step is an integer quotient held in a byte: n = 50 gives 2, n = 3 gives 42, and a length
// above 128 gives 0.
void Anim_SetInterpRate(RenderObject *ro, int n)
{
    const int length = n == 0 ? 1 : n;
    ro->fade_length = uint8_t(length);
    const uint8_t step = uint8_t(128 / length);
    ro->fade_step[0] = ro->fade_step[1] = ro->fade_step_b = step;
}

void Render_SetObjectAnim(RenderObject *ro, RenderObject *parent, int bone)
{
    ro->parent = parent;
    ro->parent_bone = int16_t(bone);
    // The mode is chosen from the model bound at this moment, so the model must be set before
    // attaching. An object without a model counts as not two-group and gets mode 1.
    ro->transform_mode = HasTwoGroups(ro) ? 3 : 1;
}

void Render_ClearObjectAnim(RenderObject *ro)
{
    // parent_bone keeps its old value; the cleared parent is what marks the object as detached.
    ro->parent = nullptr;
    ro->transform_mode = HasTwoGroups(ro) ? 2 : 0;
}

void Render_InitObjectFromTable(RenderObject *ro, RenderObject *parent, int bone)
{
    ro->attach_bone = int16_t(bone);
    ro->model = nullptr;
    ro->parent = parent;
    // The zeros stand when the parent lacks a model or spheres, or the bone is out of range; the
    // object then sits at the origin with radius 0.
    int16_t sphere[4] = {0, 0, 0, 0};
    if (parent && parent->spheres && parent->model && bone >= 0 &&
        bone < parent->model[MODEL_GROUP_COUNT]) {
        const uint8_t *s = parent->spheres + MODEL_SPHERE_BYTES * bone;
        for (int i = 0; i < 4; ++i)
            sphere[i] = int16_t(vq::ReadU16(s + 2 * i));
    }
    ro->radius = sphere[3];
    ro->point[0] = sphere[0];
    ro->point[1] = sphere[1];
    // A sphere with z 100 and radius 40 puts the point at z 140.
    ro->point[2] = int16_t(sphere[2] + sphere[3]);
}

uint32_t Render_ModelBytes(const uint8_t *model, uint32_t size)
{
    // This test comes before any header field is read, since the counts below lie inside the
    // header.
    if (size < MODEL_HEADER_BYTES) return 0;
    // The counts are widened to 64 bits so that the sum cannot wrap and pass the size test.
    const uint64_t groups = model[MODEL_GROUP_COUNT];
    const uint64_t vertices = vq::ReadU16(model + MODEL_VERTEX_COUNT);
    const uint64_t quads = vq::ReadU16(model + MODEL_TEXTURED_QUADS);
    const uint64_t tris = vq::ReadU16(model + MODEL_TEXTURED_TRIS);
    const uint64_t prims = quads + tris + vq::ReadU16(model + MODEL_GOURAUD_QUADS) +
                           vq::ReadU16(model + MODEL_GOURAUD_TRIS);
    // The program section is padded to a multiple of four bytes, so 5 counts as 8.
    // Render_SetupEntityPrims rounds the same way to find the UV data behind it.
    const uint64_t program = (vq::ReadU16(model + MODEL_PROGRAM_BYTES) + 3u) & ~3u;
    const uint64_t total = MODEL_HEADER_BYTES + MODEL_GROUP_BYTES * groups +
                           (MODEL_VERTEX_BYTES + MODEL_COLOUR_BYTES) * vertices +
                           MODEL_DESCRIPTOR_BYTES * prims + MODEL_BOUNDS_BYTES +
                           MODEL_SPHERE_BYTES * groups + MODEL_SHADOW_BYTES + program + 16 * quads +
                           12 * tris;
    // The group and sphere records are read only after this test has shown that they lie within
    // size.
    if (total > size) return 0;
    // The actor's block holds as many attachment records as the header
    // counts; its groups must not ask for more.
    const uint8_t *spheres = model + MODEL_HEADER_BYTES + MODEL_GROUP_BYTES * groups +
                             (MODEL_VERTEX_BYTES + MODEL_COLOUR_BYTES) * vertices +
                             MODEL_DESCRIPTOR_BYTES * prims + MODEL_BOUNDS_BYTES;
    // The conditions in this loop mirror those under which Render_SetupEntityPrims writes a
    // record. Change both together, or the bone matrices placed after the records can run past the
    // space reserved for them.
    uint32_t records = 0;
    for (uint32_t g = 0; g < groups; ++g)
        if (model[MODEL_HEADER_BYTES + MODEL_GROUP_BYTES * g + 4] == 1 &&
            vq::ReadS16(spheres + MODEL_SPHERE_BYTES * g + 14) >= 0)
            ++records;
    return records <= model[MODEL_ATTACHMENTS] ? uint32_t(total) : 0;
}

// The result covers packets only, not the attachment records or bone matrices that follow them in
// the same buffer. Ten textured quads and four gouraud triangles need 2 * (640 + 160) = 1600
// bytes.
uint32_t Render_PrimitiveBytes(const uint8_t *model)
{
    // Two copies of every primitive, one per draw slot.
    return 2 * (64u * vq::ReadU16(model + MODEL_TEXTURED_QUADS) +
                56u * vq::ReadU16(model + MODEL_TEXTURED_TRIS) +
                48u * vq::ReadU16(model + MODEL_GOURAUD_QUADS) +
                40u * vq::ReadU16(model + MODEL_GOURAUD_TRIS));
}
