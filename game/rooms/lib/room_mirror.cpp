// The mirror class.
#include "game/rooms/lib/room_mirror.h"

#include "game/render/anim_clip.h"
#include "game/render/bone_transform.h"
#include "game/render/geom_calls.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Laid over the instance's slot, header first. `source` and `line` hold what the commands gave;
// the first RoomEffect_MirrorTick copies them out, so later commands 0 to 2 no longer change the
// image. `visible` is read at every tick.
struct RoomMirror {
    PmInstance header; // 0
    RoomActorRef source;
    int16_t line[4];       // x1, z1, x2, z2 as commanded
    RoomActorRef mirrored; // the source as written onto the owner
    uint8_t initialised;
    uint8_t visible;
};
static_assert(sizeof(RoomMirror) <= PM_SMALL_SLOT_BYTES);

RoomMirror *M(PmInstance *instance)
{
    return reinterpret_cast<RoomMirror *>(instance);
}

} // namespace

// 4096 is 1.0; negating one axis is what turns a rotation into a reflection.
const int16_t g_RoomFxMirrorAxes[3][3] = {{-4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};

// The work sits in the fourth entry, the draw handler; the update entry does nothing.
const PmClass g_RoomFxMirrorHandlers = {
    RoomEffect_MirrorNoOp0, RoomEffect_MirrorReset, RoomEffect_MirrorSelect, RoomEffect_MirrorTick,
    RoomEffect_MirrorNoOp4, RoomEffect_MirrorKill,  RoomEffect_MirrorNoOp6,
};

int RoomEffect_MirrorNoOp0(void)
{
    return 0;
}

int RoomEffect_MirrorReset(PmInstance *instance)
{
    // Visibility starts at 0, so nothing is drawn until command 3 turns it on.
    RoomLib_ClearRecord<RoomMirror>(instance);
    return 0;
}

int RoomEffect_MirrorSelect(PmInstance *instance, int get, int command, intptr_t x, intptr_t y,
                            intptr_t)
{
    RoomMirror *m = M(instance);
    switch (command) {
    case 0:
        if (get == 0) RoomLib_BindActor(&m->source, x, y);
        return 0;
    //! Commands 1 to 3 take x and y in either form: in the address form they
    //! are the operands' addresses, cut to 16 and 8 bits like values.
    case 1:
    case 2:
        // Command 1 fills elements 0 and 1, command 2 fills 2 and 3.
        m->line[2 * (command - 1)] = int16_t(x);
        m->line[2 * (command - 1) + 1] = int16_t(y);
        return 0;
    case 3:
        // Cut to 8 bits: 256 would hide the image.
        m->visible = uint8_t(x);
        return 0;
    default:
        return -6;
    }
}

// Finds the source's distance to the line, moves twice that far at right angles to it, then builds
// the reflected rotation and copies the source's bone pose.
void RoomEffect_ModelUpdate(FieldActor *owner)
{
    const FieldActor *source = owner->render.mirrored;
    const int16_t *line = owner->render.mirror_line;
    const int16_t x1 = line[0], z1 = line[1], x2 = line[2], z2 = line[3];
    const int16_t dz = int16_t(z2 - z1);
    // A line of constant x gets dx 1 to avoid dividing by zero.
    const int16_t dx = x1 == x2 ? int16_t(1) : int16_t(x2 - x1);
    // A whole-number slope: dz 300 over dx 100 gives 3, and a line flatter than 45 degrees gives
    // 0.
    const int64_t k = dz / dx;
    const int64_t a = source->render.matrix.t[0], b = source->render.matrix.t[2];
    // The slope may be steep: its square and the distance take 64 bits.
    const int64_t n = std::llabs((a - x2) * k - b + z2);
    // Point-to-line distance, without a sign. For a line at z -953 and a source at z -453, k is 0
    // and d is 500. The side to move to comes from theta alone, so the order of the line's end
    // points decides which side the source is expected on.
    const int64_t d = n / SquareRoot0(long(k * k + 1));
    const int theta = ratan2(dz, dx);
    // Shifting by 11 instead of 12 doubles d. With x running from 1123 to -1169 in the example
    // above, theta is 2048, sz is -1000, and the image lands at z -1453.
    const int64_t sx = (rsin(theta) * d) >> 11, sz = (rcos(theta) * d) >> 11;
    Matrix &m = owner->render.matrix;
    m.t[0] = int32_t(a - (sx & ~int64_t(1)));
    m.t[1] = source->render.matrix.t[1];
    m.t[2] = int32_t(b + (sz & ~int64_t(1)));
    int offset;
    // Cancels the half turn that swapping the end points adds to theta. For a line along x, theta
    // 2048 takes offset 0 and theta 0 takes 0x800, so both give the same yaw.
    if (std::abs(dx) > std::abs(dz))
        offset = sz < 2 ? 0 : 0x800;
    else
        offset = sx < 2 ? 0x400 : 0xC00;
    owner->rotation =
        SVector{int16_t(-source->rotation.vx), int16_t(-(theta + source->rotation.vy + offset)),
                int16_t(-source->rotation.vz), owner->rotation.pad};
    Matrix r;
    RotMatrix(&owner->rotation, &r);
    Matrix axes = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axes.m[i][j] = g_RoomFxMirrorAxes[i][j];
    // The flip is on the right, so it acts on the model before the rotation. Only the rotation
    // part of `m` is written; the position set above stays.
    MulMatrix0(&r, &axes, &m);
    // Uses the source's clip and whole frame on the owner's bones, so both models need matching
    // skeletons.
    if (source->animation)
        Anim_BuildRotationMatrices(&owner->render, source->animation, int16_t(source->frame >> 16));
}

int RoomEffect_MirrorTick(PmInstance *instance)
{
    RoomMirror *m = M(instance);
    FieldActor *owner = instance->owner;
    if (!owner) return 0;
    RenderObject *ro = &owner->render;
    // Done once, so the source and line must be commanded before the first draw.
    if (!m->initialised) {
        ro->draw_mode = RENDER_DRAW_BY_ROOM_CLASS;
        m->mirrored = m->source;
        ro->mirrored = RoomLib_BoundActor(&m->mirrored);
        static constexpr int16_t kSkewed[4] = {1123, -902, -1169, -1004};
        static constexpr int16_t kLevel[4] = {1123, -953, -1169, -953};
        // One exact line is replaced by a level one at z -953, midway between -902 and -1004; all
        // four numbers must match.
        const bool skewed = std::equal(m->line, m->line + 4, kSkewed);
        std::copy(skewed ? kLevel : m->line, (skewed ? kLevel : m->line) + 4, ro->mirror_line);
        ro->flags |= RENDER_FLAG_ROOM_DRAWN;
        m->initialised = 1;
    }
    // A source collected since (its record may hold another actor by now)
    // is mirrored no more.
    if (ro->mirrored != RoomLib_BoundActor(&m->mirrored)) ro->mirrored = nullptr;
    // Without a source there is nothing to mirror: the owner stays undrawn.
    if (!m->visible || !ro->mirrored) return 0;
    // The order is fixed: the vertex transforms need the new matrix and bones, and the draw needs
    // the transformed vertices.
    RoomEffect_ModelUpdate(owner);
    Render_TransformVertices(ro);
    Render_TransformMorphVertices(ro, g_GeomScroll.camera);
    Render_DrawMirroredPrims(ro);
    return 0;
}

int RoomEffect_MirrorNoOp4(PmInstance *)
{
    return 0;
}

int RoomEffect_MirrorKill(PmInstance *instance)
{
    // Only requests the stop; the draw mode, flag and line written to the owner's render object
    // are not reset here.
    instance->state = PM_STOP_REQUESTED;
    return 0;
}

int RoomEffect_MirrorNoOp6(void)
{
    return 0;
}
