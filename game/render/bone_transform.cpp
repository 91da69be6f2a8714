// Bone hierarchy walk, vertex projection and marker points, each in the
// GTE's fixed point and, beside it, in double precision for geometry
// correction.
#include "game/render/bone_transform.h"

#include "game/render/pgxp_cache.h"
#include "game/render/render_object.h"
#include "game/render/vertex_scratch.h"

#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"

#include <algorithm>
#include <vq/bytes_le.h>

// Places a render object's bones in the world and projects its vertices and marker points to the
// screen. Render_TransformVertices comes first, since the other entry points read the bone
// matrices it leaves behind. Fixed-point results come from integer maths or the GTE, while a
// double-precision twin of each placed matrix is loaded and stored through the Pgxp calls under
// the matrix's address. A parent has to be placed before the objects attached to it.
Matrix g_EntityRenderScratch;
// Packed screen x and y from Render_TransformMorphVertices; vertex v is stored at word v + 3.
uint32_t g_RenderClutLookupTable[RENDER_SCRATCH_WORDS];
// Screen depth of the same vertices, under the same v + 3 index.
uint32_t g_RenderVertexWorkWords[RENDER_SCRATCH_WORDS];

namespace
{

struct StackLevel {
    Matrix fixed;
    PgxpMatrix precise;
};

// Shared by all walks; a walk starts at depth 0 and ignores what an earlier one left here.
StackLevel s_stack[RENDER_TRANSFORM_DEPTH];

int16_t Sat16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// a x b as the GTE's MVMVA computes it column by column: shift 12, saturated.
void MulRotation(const Matrix &a, const Matrix &b, Matrix *out)
{
    // Collected in a temporary because ApplyParentBone passes the same matrix as b and out. The
    // translation of out is not touched, so callers set it themselves.
    int16_t r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = Sat16((int64_t(a.m[i][0]) * b.m[0][j] + int64_t(a.m[i][1]) * b.m[1][j] +
                             int64_t(a.m[i][2]) * b.m[2][j]) >>
                            12);
    std::copy(&r[0][0], &r[0][0] + 9, &out->m[0][0]);
}

// m's rotation x v >> 12, one 64-bit sum per row.
int64_t RotateRow(const Matrix &m, int i, const int64_t v[3])
{
    // The three products are summed before the single shift, so fractions carry between them;
    // shifting each product separately would give different low bits. The matrix's translation is
    // left for the caller to add.
    return (m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2]) >> 12;
}

// The world point of v through m, saturated to 16 bits as the GTE's IR registers hold it.
void TransformPoint(const Matrix &m, const int64_t v[3], int16_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = Sat16(m.t[i] + RotateRow(m, i, v));
}

void ReadPoint(const uint8_t *at, int64_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = vq::ReadS16(at + 2 * i);
}

// Both rotations use 4096 for 1.0, so one division by 4096 keeps the product on that scale. The
// offset v is a separate argument because Walk does not always use f's own translation.
void MulPrecise(const PgxpMatrix &q, const PgxpMatrix &f, const double v[3], PgxpMatrix *w)
{
    PgxpMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.r[3 * i + j] =
                (q.r[3 * i] * f.r[j] + q.r[3 * i + 1] * f.r[3 + j] + q.r[3 * i + 2] * f.r[6 + j]) /
                4096.0;
        r.t[i] =
            q.t[i] + (q.r[3 * i] * v[0] + q.r[3 * i + 1] * v[1] + q.r[3 * i + 2] * v[2]) / 4096.0;
    }
    *w = r;
}

// A missing model counts as 0 groups, which makes ValidBone refuse any index and Walk return at
// once.
uint32_t GroupCount(const RenderObject *ro)
{
    return ro->model ? ro->model[MODEL_GROUP_COUNT] : 0;
}

const uint8_t *Group(const RenderObject *ro, uint32_t g)
{
    return ro->groups + MODEL_GROUP_BYTES * g;
}

// Mode 4: the object's matrix becomes relative to its parent's bone.
void ApplyParentBone(RenderObject *ro)
{
    RenderObject *parent = ro->parent;
    const int bone = ro->parent_bone;
    if (!parent || !parent->bones || bone < 0 || uint32_t(bone) >= GroupCount(parent)) return;
    // This has to be the parent's placed matrix already, so the parent's own walk comes first. The
    // result overwrites ro->matrix, which must be set relative to the parent again before the next
    // call, or the parent's transform is applied twice.
    const Matrix &p = parent->bones[bone];
    PgxpMatrix dp, dm, w;
    Pgxp_LoadBoneMatrix(&p, &dp);
    Pgxp_LoadBoneMatrix(&ro->matrix, &dm);
    MulPrecise(dp, dm, dm.t, &w);
    Matrix m = ro->matrix;
    MulRotation(p, m, &m);
    const int64_t v[3] = {int16_t(ro->matrix.t[0]), int16_t(ro->matrix.t[1]),
                          int16_t(ro->matrix.t[2])};
    // v was cut to 16 bits and the sum is saturated to 16 bits, unlike Walk, which keeps 32-bit
    // translations.
    for (int i = 0; i < 3; ++i)
        m.t[i] = Sat16(p.t[i] + RotateRow(p, i, v));
    ro->matrix = m;
    Pgxp_StoreMatrix(&ro->matrix, w);
}

// Runs the model's program of bytes: -1 saves the current matrix, -2 restores the last saved one,
// and other values place that group relative to the current matrix and make it current. The
// program 0, -1, 1, -2, 2 therefore hangs groups 1 and 2 both on group 0. Pose, group and sphere
// data are indexed by group number g, but bones are written in placement order k.
void Walk(RenderObject *ro)
{
    const uint32_t groups = GroupCount(ro);
    if (groups == 0 || !ro->bones || !ro->program) return;
    Matrix current = ro->matrix;
    PgxpMatrix q;
    Pgxp_LoadBoneMatrix(&ro->matrix, &q);
    SetRotMatrix(&current);
    SetTransMatrix(&current);
    uint32_t k = 0, r = 0, depth = 0;
    const uint32_t records = ro->model[MODEL_ATTACHMENTS];
    const uint32_t steps = vq::ReadU16(ro->model + MODEL_PROGRAM_BYTES);
    for (uint32_t s = 0; s < steps; ++s) {
        const int8_t b = int8_t(ro->program[s]);
        if (b == -1) {
            // A push past the depth is dropped rather than written past the stack.
            if (depth < RENDER_TRANSFORM_DEPTH) s_stack[depth++] = {current, q};
            continue;
        }
        if (b == -2) {
            // A restore with nothing saved keeps the current matrix.
            if (depth > 0) {
                --depth;
                current = s_stack[depth].fixed;
                q = s_stack[depth].precise;
            }
            continue;
        }
        // Group numbers 128 to 253 are negative as int8_t and are recovered here; only 0xFF and
        // 0xFE act as commands.
        const uint32_t g = uint8_t(b);
        // Groups the model lacks and placements past the bone array are skipped.
        if (g >= groups || k >= groups) continue;
        const uint8_t *group = Group(ro, g);
        Matrix local = {};
        local.m[0][0] = local.m[1][1] = local.m[2][2] = 4096;
        PgxpMatrix f = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
        // The pose may be the same array as bones, as Decode sets it, so the local matrix is
        // copied out before bones[k] is overwritten. Such a pose is used up by the walk and has to
        // be decoded again before the next one. Without a pose the group gets an identity
        // rotation.
        if (ro->pose) {
            local = ro->pose[g];
            Pgxp_LoadBoneMatrix(&ro->pose[g], &f);
        }
        const int32_t length = vq::ReadS32(group + 8);
        // Group 0 is offset by its pose translation; any other group sits its own record's length
        // along the z axis of the current matrix. With an unrotated parent at (0, 0, 50) and
        // length 100 it lands at (0, 0, 150).
        const int64_t v[3] = {g == 0 ? local.t[0] : 0, g == 0 ? local.t[1] : 0,
                              g == 0 ? int64_t(local.t[2]) : int64_t(length)};
        const double dv[3] = {g == 0 ? f.t[0] : 0.0, g == 0 ? f.t[1] : 0.0,
                              g == 0 ? f.t[2] : double(length)};
        PgxpMatrix w;
        MulPrecise(q, f, dv, &w);
        Matrix placed;
        MulRotation(current, local, &placed);
        // Added as unsigned so that an overflow wraps instead of being undefined.
        for (int i = 0; i < 3; ++i)
            placed.t[i] = int32_t(uint32_t(current.t[i]) + uint32_t(RotateRow(current, i, v)));
        ro->bones[k] = placed;
        Pgxp_StoreMatrix(&ro->bones[k], w);
        current = placed;
        q = w;
        const uint8_t *sphere = ro->spheres + MODEL_SPHERE_BYTES * g;
        // r advances only for groups that pass this test, so the attachment records are filled
        // without gaps, and the walk stops writing them at the model's count. Only the first 6
        // bytes of a record change.
        if (group[4] == 1 && vq::ReadS16(sphere + 14) >= 0 && r < records) {
            int64_t centre[3];
            ReadPoint(sphere, centre);
            int16_t world[3];
            TransformPoint(placed, centre, world);
            uint8_t *record = ro->attachments + MODEL_ATTACHMENT_BYTES * r;
            for (int i = 0; i < 3; ++i)
                vq::WriteU16(record + 2 * i, uint16_t(world[i]));
            ++r;
        }
        ++k;
    }
    SetRotMatrix(&current);
    SetTransMatrix(&current);
}

// camera x bone: what the GTE holds while a group's vertices are projected.
Matrix ViewOf(const Matrix &camera, const Matrix &bone)
{
    Matrix out;
    MulRotation(camera, bone, &out);
    // The bone's translation goes in at full 32 bits; only the rotated sum is shifted.
    const int64_t t[3] = {bone.t[0], bone.t[1], bone.t[2]};
    for (int i = 0; i < 3; ++i)
        out.t[i] = int32_t(uint32_t(RotateRow(camera, i, t)) + uint32_t(camera.t[i]));
    return out;
}

// Projects one point and returns screen x in the low half and y in the high half. The view stays
// loaded in the GTE afterwards.
uint32_t Project(const Matrix &view, const int64_t p[3])
{
    SetRotMatrix(&view);
    SetTransMatrix(&view);
    // The mask keeps the sign bits of a negative x out of y: (-1, 2) packs to 0x0002FFFF.
    Lumo_GteDataWrite(0, int32_t((uint32_t(p[0]) & 0xFFFFu) | (uint32_t(p[1]) << 16)));
    Lumo_GteDataWrite(1, int32_t(p[2]));
    // The newest result of a single projection is in data register 14, the last of the three
    // screen registers.
    Lumo_GteRtps();
    return uint32_t(Lumo_GteDataRead(14));
}

// Camera and bone rotation each carry a factor of 4096, so their product is divided by 4096 * 4096
// = 16777216 to reach a scale of 1.0. The bone's translation has no such factor and is divided
// only once.
void SetPreciseView(const Matrix &camera, const PgxpMatrix &bone)
{
    double m[9], t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[3 * i + j] = (camera.m[i][0] * bone.r[j] + camera.m[i][1] * bone.r[3 + j] +
                            camera.m[i][2] * bone.r[6 + j]) /
                           16777216.0;
        t[i] =
            (camera.m[i][0] * bone.t[0] + camera.m[i][1] * bone.t[1] + camera.m[i][2] * bone.t[2]) /
                4096.0 +
            camera.t[i];
    }
    Lumo_GteSetPgxpMatrix(m, t);
}

bool ValidBone(const RenderObject *ro, int bone)
{
    return bone >= 0 && uint32_t(bone) < GroupCount(ro);
}

} // namespace

// Modes 4 and 1 first take data from the parent and then walk the program; mode 3 returns without
// walking, and other modes walk from ro->matrix as it stands.
void Render_TransformVertices(RenderObject *ro)
{
    switch (ro->transform_mode) {
    case 4:
        ApplyParentBone(ro);
        break;
    case 3:
        if (ro->flags & 0x400) {
            if (ro->bones && GroupCount(ro) >= 2) {
                // Assigning the matrix copies only the fixed-point values, so the precise twin is
                // loaded from the old address and stored under the new one.
                PgxpMatrix d;
                Pgxp_LoadBoneMatrix(&ro->matrix, &d);
                ro->bones[1] = ro->matrix;
                Pgxp_StoreMatrix(&ro->bones[1], d);
            }
        } else {
            Render_CopyFrameDataDouble(ro, ro->parent, ro->parent_bone);
        }
        return;
    case 1:
        Render_CopyFrameData(ro, ro->parent, ro->parent_bone);
        break;
    default:
        break;
    }
    Walk(ro);
}

// Projects the vertices of groups whose type byte is 1, three at a time, through camera x bone.
// The bones must already be placed in the world.
void Render_TransformMorphVertices(RenderObject *ro, Matrix *camera)
{
    const uint32_t groups = GroupCount(ro);
    if (groups == 0 || !ro->bones) return;
    const uint32_t vertices = vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
    for (uint32_t i = 0; i < groups; ++i) {
        const uint8_t *group = Group(ro, i);
        if (group[4] != 1) continue;
        const uint32_t first = vq::ReadU16(group), count = vq::ReadU16(group + 2);
        // A group whose vertex range runs past the model's total is skipped whole, so reads stay
        // within the vertex table.
        if (first + count > vertices) continue;
        const Matrix view = ViewOf(*camera, ro->bones[i]);
        SetRotMatrix(&view);
        SetTransMatrix(&view);
        PgxpMatrix bone;
        Pgxp_LoadBoneMatrix(&ro->bones[i], &bone);
        // Has to be set before the first Lumo_GteRtpt of the group, alongside the fixed-point view
        // of the same bone.
        SetPreciseView(*camera, bone);
        for (uint32_t v = first; v < first + count; v += 3) {
            for (uint32_t j = 0; j < 3; ++j) {
                // A short last triple reads whatever vertex exists; the words it
                // writes past the group belong to the next group's pass.
                const uint8_t *at =
                    ro->vertices + MODEL_VERTEX_BYTES * std::min(v + j, vertices - 1);
                // x and y go packed into an even data register and z into the odd one after it, so
                // the triple fills registers 0 to 5.
                Lumo_GteDataWrite(int(2 * j), int32_t(vq::ReadU32(at)));
                Lumo_GteDataWrite(int(2 * j + 1), vq::ReadS16(at + 4));
            }
            Lumo_GteRtpt();
            for (uint32_t j = 0; j < 3; ++j) {
                // Registers 12 to 14 hold the three screen positions and 17 to 19 their depths, in
                // input order.
                Lumo_GteStoreSxyTo(int(12 + j), &g_RenderClutLookupTable[v + 3 + j]);
                g_RenderVertexWorkWords[v + 3 + j] = uint32_t(Lumo_GteDataRead(int(17 + j)));
            }
        }
        // The precise view is global state; clearing it keeps this bone's matrix from applying to
        // later projections.
        Lumo_GteClearPgxpMatrix();
    }
}

// Fills the object's world and screen marker points from its placed bones. An object without a
// model takes them from its parent's bone instead.
void Render_TransformSkinnedVertices(RenderObject *ro, Matrix *camera)
{
    if (!ro->model) {
        Render_SetupBoneTransforms(ro, camera);
        return;
    }
    if (!ro->bones || GroupCount(ro) == 0) return;
    const uint8_t *model = ro->model;
    const int top_bone = vq::ReadU16(model + 18);
    if (ValidBone(ro, top_bone)) {
        const int64_t top[3] = {0, vq::ReadS16(model + 16), 0};
        TransformPoint(ro->bones[top_bone], top, ro->top_point);
    }
    int64_t body[3];
    for (int i = 0; i < 3; ++i)
        body[i] = int16_t(ro->clip_point[i] + vq::ReadS16(ro->bounds + 2 * i));
    // clip_point goes in as an offset in bone 0's space and comes out as a world point in the same
    // field. Anim_BuildRotationMatrices has to reload it before the next call, or the transform is
    // applied to a world point.
    TransformPoint(ro->bones[0], body, ro->clip_point);
    int64_t base[3];
    ReadPoint(ro->shadow_record, base);
    ro->base_screen = Project(ViewOf(*camera, ro->bones[0]), base);
    // With an invalid attach bone, attach_point and marker_screen keep their previous values.
    if (ValidBone(ro, ro->attach_bone)) {
        const Matrix &bone = ro->bones[ro->attach_bone];
        int64_t centre[3];
        ReadPoint(ro->spheres + MODEL_SPHERE_BYTES * ro->attach_bone, centre);
        TransformPoint(bone, centre, ro->attach_point);
        ro->marker_screen = Project(ViewOf(*camera, bone), centre);
    }
}

// Serves objects without a model: attach_bone indexes the parent's bones here, not the object's
// own. If the parent or that bone is missing, nothing is written.
void Render_SetupBoneTransforms(RenderObject *ro, Matrix *camera)
{
    RenderObject *parent = ro->parent;
    const int bone = ro->attach_bone;
    if (!parent || !parent->bones || !ValidBone(parent, bone)) return;
    const Matrix &b = parent->bones[bone];
    int64_t centre[3];
    ReadPoint(parent->spheres + MODEL_SPHERE_BYTES * bone, centre);
    int16_t world[3];
    TransformPoint(b, centre, world);
    // For such an object override_a.angle carries a world position rather than angles.
    for (int i = 0; i < 3; ++i)
        ro->override_a.angle[i] = ro->top_point[i] = ro->attach_point[i] = world[i];
    const Matrix view = ViewOf(*camera, b);
    int64_t point[3] = {ro->point[0], ro->point[1], ro->point[2]};
    ro->marker_screen = Project(view, point);
    ro->clip_value = parent->clip_value;
    // Moves the point one radius along the bone's x axis, so marker_screen and base_screen are the
    // projections of two points a radius apart.
    point[0] += ro->radius;
    ro->base_screen = Project(view, point);
    // Copied as it stands, so the parent's own pass must already have turned its clip_point into a
    // world point.
    for (int i = 0; i < 3; ++i)
        ro->clip_point[i] = parent->clip_point[i];
}
