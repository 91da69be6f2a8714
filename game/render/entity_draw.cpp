// Entity drawing: the per-frame step of an actor's render object, its fades
// and clip plane, and the vertex lighting (GTE path, or floating point when
// dynamic lighting is on) with the rule that decides when colours are redone.
#include "game/render/entity_draw.h"

#include "game/render/anim_clip.h"
#include "game/render/bone_transform.h"
#include "game/render/pgxp_cache.h"
#include "game/render/render_object.h"
#include "game/render/vertex_scratch.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"

#include "lumo/lumo_gte.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_video.h"

#include <algorithm>
#include <cmath>
#include <vq/bytes_le.h>

// Filled by the constructor of s_normal_fill during static initialisation, so it is ready before
// main runs, but static constructors in other source files cannot count on it. 4096 stands for
// 1.0.
SVector g_RenderNormalTable[RENDER_NORMAL_COUNT];
// Base colour of every lighting pass into g_RenderClutLookupTable. It is shared by all objects, so
// whoever changes it must put the neutral colour back, as FadeLight does.
uint32_t g_RenderFadeColour = RENDER_NEUTRAL_COLOUR;
// Not a true identity: x is negated, while y and z pass unchanged. It replaces an object's matrix
// while a pose is built for lighting.
const Matrix g_IdentityMatrixSource = {{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, 0}};
RenderLightingState g_RenderLightingState = {-1, 1};

namespace
{

// The normals are not part of the game data we have, so they are made by one
// fixed rule: a spherical spiral spreads 240 points evenly over the sphere.
struct NormalTableFill {
    NormalTableFill()
    {
        const double golden = M_PI * (3.0 - std::sqrt(5.0));
        for (uint32_t i = 0; i < RENDER_NORMAL_COUNT; ++i) {
            // The half step keeps the points off both poles. For i = 0 of 240, y is 1 - 1/240, so
            // r is about 0.0912 and the entry becomes {374, 4079, 0}.
            const double y = 1.0 - (2.0 * i + 1.0) / double(RENDER_NORMAL_COUNT);
            const double r = std::sqrt(1.0 - y * y), a = golden * i;
            g_RenderNormalTable[i] = {int16_t(std::lround(4096.0 * r * std::cos(a))),
                                      int16_t(std::lround(4096.0 * y)),
                                      int16_t(std::lround(4096.0 * r * std::sin(a))), 0};
        }
    }
} s_normal_fill;

// A power of two, so the slot sequence stays unbroken when the 32-bit insert counter wraps.
constexpr uint32_t kRingSize = 64;
struct RingEntry {
    const RenderObject *object;
    uint32_t generation;
};
// Remembers, by object address, the lighting generation each recent object was last seen under.
// When it is full, the next new object replaces the oldest insertion.
RingEntry s_ring[kRingSize];
uint32_t s_ring_insert;

constexpr uint32_t kNcct = 0x0118043F;

bool Drawable(const RenderObject *ro)
{
    return ro->model && ro->has_primitives && ro->primitives;
}

uint32_t VertexCount(const RenderObject *ro)
{
    return vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
}

// A normal index past the table has no entry; it is lit as straight up.
SVector NormalOf(const RenderObject *ro, uint32_t v)
{
    // The index follows the three position shorts of the vertex record. It is read signed, so
    // 0xFFFF becomes -1 and takes the fallback instead of reading far past the table.
    const int index = vq::ReadS16(ro->vertices + MODEL_VERTEX_BYTES * v + 6);
    if (index < 0 || uint32_t(index) >= RENDER_NORMAL_COUNT) return {0, -4096, 0, 0};
    return g_RenderNormalTable[index];
}

uint32_t Pack(const uint8_t rgb[3])
{
    return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16;
}

int16_t Sat16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// Whether the object's colours must be redone this frame because the
// dynamic-lighting setting changed since it was last seen.
bool SeenUnderOlderGeneration(const RenderObject *ro)
{
    // The setting is polled here instead of being announced by a callback. The first object asked
    // about after a change advances the generation; the others then find their ring entries
    // outdated.
    const int dynamic = Lumo_VideoGetDynamicLighting();
    RenderLightingState &state = g_RenderLightingState;
    if (dynamic != state.last_dynamic) {
        state.last_dynamic = dynamic;
        // Zero is skipped on wrap-around, because it is what unused ring entries hold.
        state.generation = state.generation + 1 == 0 ? 1 : state.generation + 1;
    }
    for (RingEntry &e : s_ring) {
        if (e.object != ro) continue;
        if (e.generation == state.generation) return false;
        // Bringing the entry up to date makes the answer true once per object and change. The
        // caller has to act on it in that same frame.
        e.generation = state.generation;
        return true;
    }
    // An object not in the ring is recorded under the current generation and reported as
    // unchanged.
    s_ring[s_ring_insert++ % kRingSize] = {ro, state.generation};
    return false;
}

// Tells whether an object may be relit from the neutral colour. A brightness other than 128 or a
// finished fade-out would be lost by such a pass, and with all levels at zero there is no light to
// apply.
bool Qualifies(const RenderObject *ro)
{
    return (ro->ambient | ro->light1_level | ro->light2_level) != 0 &&
           !(ro->flags & RENDER_FLAG_FADED_OUT) && ro->brightness[0] == 128 &&
           ro->brightness[1] == 128 && ro->brightness[2] == 128;
}

// The floating-point path's light levels, from the object and the room colour.
struct DynamicLights {
    double ambient;
    double light1[3], light2[3];
};

DynamicLights LightsOf(const RenderObject *ro)
{
    double a = std::min(ro->ambient + ro->light1_level, 255);
    double b = std::min(ro->ambient + ro->light2_level, 255);
    // Equal levels are spread apart so that the two lights stay distinguishable: 128 and 128
    // become 138 and 115. The upper clamp matters from 237 on, where 1.08 times the level rounds
    // past 255.
    if (a == b) {
        a = std::clamp(std::nearbyint(a * 1.08), 0.0, 255.0);
        b = std::clamp(std::nearbyint(b * 0.9), 0.0, 255.0);
    }
    DynamicLights out;
    out.ambient = ro->ambient;
    for (int i = 0; i < 3; ++i) {
        out.light1[i] = g_GeomScroll.light_colour[i] / 256.0 * a;
        out.light2[i] = g_GeomScroll.light_colour[i] / 256.0 * b;
    }
    return out;
}

// The base colour of a Gouraud triple: the first vertex colour with its flag
// byte set; false when none has one.
bool GouraudBase(const RenderObject *ro, uint32_t v, uint32_t *colour)
{
    const uint32_t vertices = VertexCount(ro);
    // The bound stops a short last triple from reading colours past the model. The word found
    // serves all three corners; on false, *colour is left unset and must not be used.
    for (uint32_t j = 0; j < 3 && v + j < vertices; ++j) {
        const uint32_t word = vq::ReadU32(ro->vertex_colours + MODEL_COLOUR_BYTES * (v + j));
        if (word >> 24) {
            *colour = word;
            return true;
        }
    }
    return false;
}

// GTE NCCT of three normals in one colour; `load` false keeps the normals
// already in the registers.
void NcctInto(const SVector normals[3], bool load, uint32_t colour, uint32_t *out)
{
    // Registers 0 to 5 take the normals, x and y packed into one word and z in the next. A call
    // with `load` false depends on the call just before it having loaded the same three normals.
    for (int j = 0; load && j < 3; ++j) {
        Lumo_GteDataWrite(2 * j, int32_t(uint32_t(uint16_t(normals[j].vx)) |
                                         uint32_t(uint16_t(normals[j].vy)) << 16));
        Lumo_GteDataWrite(2 * j + 1, normals[j].vz);
    }
    Lumo_GteDataWrite(6, int32_t(colour));
    Lumo_GteCommand(kNcct);
    // The three results wait in the colour FIFO, registers 20 to 22, first vertex first.
    for (int j = 0; j < 3; ++j)
        out[j] = uint32_t(Lumo_GteDataRead(20 + j));
}

// The GTE light matrix of one bone: the lighting block's directions turned
// by the bone's rotation, as MVMVA computes it (shift 12, saturated).
void LoadBoneLight(const RenderLightingBlock *lighting, const Matrix &bone)
{
    Matrix m = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Multiplying the directions by the bone matrix brings the lights into the bone's own
            // space, so the model's normals need no turning. A direction of (0, 4096, 0) simply
            // yields row 1 of the bone.
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += int64_t(lighting->direction[i][k]) * bone.m[k][j];
            m.m[i][j] = Sat16(sum >> 12);
        }
    SetLightMatrix(&m);
}

// World y of vertex v through bone b, as the GTE's IR2 holds it.
int32_t WorldY(const RenderObject *ro, const Matrix &b, uint32_t v)
{
    // y grows downwards, so "below the plane" means a larger value. With an unrotated bone at t[1]
    // = 100, a vertex at y = 50 gives 150.
    const uint8_t *at = ro->vertices + MODEL_VERTEX_BYTES * v;
    const int64_t y =
        (int64_t(b.m[1][0]) * vq::ReadS16(at) + int64_t(b.m[1][1]) * vq::ReadS16(at + 2) +
         int64_t(b.m[1][2]) * vq::ReadS16(at + 4)) >>
        12;
    return Sat16(b.t[1] + y);
}

// Calls f(group, bone, first, count) for each projected group whose sphere
// reaches below the plane.
template <typename F> void ForEachGroupBelow(const RenderObject *ro, int plane, F f)
{
    if (!ro->bones) return;
    const uint32_t groups = ro->model[MODEL_GROUP_COUNT], vertices = VertexCount(ro);
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * g;
        const uint32_t first = vq::ReadU16(group), count = vq::ReadU16(group + 2);
        // The range test also protects the callbacks, which index the vertex data and work tables
        // with first and count without further checks.
        if (group[4] != 1 || first + count > vertices) continue;
        const Matrix &b = ro->bones[g];
        const uint8_t *sphere = ro->spheres + MODEL_SPHERE_BYTES * g;
        int32_t centre[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t row = (int64_t(b.m[i][0]) * vq::ReadS16(sphere) +
                                 int64_t(b.m[i][1]) * vq::ReadS16(sphere + 2) +
                                 int64_t(b.m[i][2]) * vq::ReadS16(sphere + 4)) >>
                                12;
            centre[i] = Sat16(b.t[i] + row);
        }
        const int32_t r = vq::ReadS16(sphere + 6);
        // The radius is signed, so both ends are tried and the lowest point decides. With centre y
        // 100 and radius 50, a plane at 150 skips the group and one at 149 does not.
        if (plane >= std::max({centre[1], centre[1] - r, centre[1] + r})) continue;
        f(b, first, count, centre);
    }
}

void EnsurePairs(RenderObject *ro)
{
    if (Lumo_GpuGetFrameInterpolation()) Render_RegisterInterpolationPackets(ro, 0);
}

// Semi-transparent and additive in this slot's copies, as a fade runs.
void MakeAdditive(RenderObject *ro)
{
    Render_SetEntityBlendMode(ro, 1);
    Render_ShiftEntityBlend(ro, g_ActiveDrawSlot, 1);
}

// One lit frame of a fade in the fade colour.
void FadeLight(RenderObject *ro)
{
    g_RenderFadeColour = Pack(ro->fade_colour);
    Render_DrawObject(ro, &g_RenderLightingBlock);
    // With a tint pending the table update is left to Render_DrawObjectAlt, which first overwrites
    // the colours below the plane and then updates once for both.
    if (!(ro->flags & RENDER_FLAG_TINT_BELOW)) Render_UpdateClutTable(ro, 0, g_ActiveDrawSlot);
    g_RenderFadeColour = RENDER_NEUTRAL_COLOUR;
    --ro->fade_counter;
}

FieldActor *ActorOf(RenderObject *ro)
{
    // Matches by address, so it finds only render objects embedded in the pool's actors; others
    // give null.
    for (FieldActor &actor : g_EntityPool)
        if (&actor.render == ro) return &actor;
    return nullptr;
}

} // namespace

void Render_Noop(void) {}

int Render_ReturnTrue(void)
{
    return 1;
}

// Prepares the light for one object in the shared block and the GTE colour matrix. The GTE path of
// Render_DrawObject loads the back colour and light matrix itself but not the colour matrix, so
// this has to run first, and again after another object has used it.
void Render_InitRoomPrimState(RenderObject *ro)
{
    RenderLightingBlock &block = g_RenderLightingBlock;
    const uint8_t *room = g_GeomScroll.light_colour;
    // Times 16 takes a level to the GTE scale, where 4096 is 1.0. Ambient 64 plus light 64 gives
    // 2048, and a room colour of 128 halves that to 1024.
    const int32_t l1 = std::min(ro->ambient + ro->light1_level, 255) * 16;
    const int32_t l2 = std::min(ro->ambient + ro->light2_level, 255) * 16;
    for (int i = 0; i < 3; ++i) {
        block.colour[i][0] = int16_t((l1 * room[i]) >> 8);
        block.colour[i][1] = int16_t((l2 * room[i]) >> 8);
        block.colour[i][2] = 0;
        for (int j = 0; j < 3; ++j)
            block.direction[i][j] = 0;
    }
    // The two lights point in opposite directions along y, so a normal facing one is turned away
    // from the other. The third row stays zero and adds no light.
    block.direction[0][1] = 4096;
    block.direction[1][1] = -4096;
    Matrix colour = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            colour.m[i][j] = block.colour[i][j];
    SetColorMatrix(&colour);
}

namespace
{

// The light a vertex receives on the floating-point path, before the colour.
struct LitTerms {
    // Weights for light 1, light 2 and the ambient level, in the order first, second, wrap. They
    // do not depend on the base colour, so one set can serve several colours.
    double first, second, wrap;
};

LitTerms TermsOf(const double matrix[12], const Matrix *view, const SVector *normal)
{
    const double n[3] = {double(normal->vx), double(normal->vy), double(normal->vz)};
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = matrix[3 * i] * n[0] + matrix[3 * i + 1] * n[1] + matrix[3 * i + 2] * n[2];
    double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // A normal that the matrix reduces to nothing has no direction; a fixed one avoids dividing by
    // zero.
    if (length <= 1e-6) {
        w[0] = 0.0, w[1] = 1.0, w[2] = 0.0;
    } else {
        for (double &c : w)
            c /= length;
    }
    // Taken before the camera turn: the vertical terms follow the world, while the main light and
    // highlight below follow the view.
    const double y = w[1];
    // A matrix whose diagonal is all zero is treated as not set, and the normal stays in world
    // space.
    if (view && (view->m[0][0] | view->m[1][1] | view->m[2][2]) != 0) {
        double t[3];
        for (int i = 0; i < 3; ++i)
            t[i] = (view->m[i][0] * w[0] + view->m[i][1] * w[1] + view->m[i][2] * w[2]) / 4096.0;
        length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (int i = 0; i < 3; ++i)
            w[i] = length > 1e-6 ? t[i] / length : t[i];
    }
    // Both coefficient sets are nearly unit vectors, so k and s act as cosines. A view-space
    // normal of (0, 0, -1) with world y = 0 gives k = 0.77 and s = 0.927, hence first about 0.62,
    // second 0 and wrap about 1.04.
    const double k = -0.48 * w[0] - 0.42 * w[1] - 0.77 * w[2];
    const double fill = std::max(-k, 0.0);
    const double s = -0.28 * w[0] - 0.25 * w[1] - 0.927 * w[2];
    const double highlight = k > 0 && s > 0 ? 0.22 * std::pow(s, 8) : 0.0;
    const double diffuse = k > 0 ? 0.65 * k : 0.0;
    return {diffuse + 0.4 * std::max(y, 0.0) + highlight, 0.25 * fill + 0.4 * std::max(-y, 0.0),
            0.92 + 0.16 * k};
}

uint32_t ColourOf(const LitTerms &l, uint32_t colour, double ambient, const double light1[3],
                  const double light2[3])
{
    uint32_t out = colour & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const double base = double((colour >> (8 * c)) & 0xFF);
        // The upper limit is 32767 / 16, the largest 16-bit value with four fraction bits.
        const double intensity = std::clamp(
            l.first * light1[c] + l.wrap * ambient + l.second * light2[c], 0.0, 2047.9375);
        // Division by 256 makes base 128 a factor of one half: intensity 300 gives 150, and from
        // about 510 the channel stays at 255.
        const double value = std::clamp(std::nearbyint(base / 256.0 * intensity), 0.0, 255.0);
        out |= uint32_t(value) << (8 * c);
    }
    return out;
}

} // namespace

uint32_t Render_EvalDynamicVertexColor(const double matrix[12], const Matrix *view,
                                       const SVector *normal, uint32_t colour, double ambient,
                                       const double light1[3], const double light2[3])
{
    return ColourOf(TermsOf(matrix, view, normal), colour, ambient, light1, light2);
}

// Computes colours only; no packet is drawn here. Each triple's fade-coloured light goes to
// g_RenderClutLookupTable and, where the model has a vertex colour, a second version goes to
// g_RenderVertexWorkWords. A table update must follow before another object's pass reuses these
// tables.
void Render_DrawObject(RenderObject *ro, RenderLightingBlock *lighting)
{
    if (!Drawable(ro) || !ro->bones) return;
    EnsurePairs(ro);
    SetBackColor(ro->ambient, ro->ambient, ro->ambient);
    // Compared by address: a caller passing its own lighting block gets the GTE path even with
    // dynamic lighting on.
    const bool dynamic = lighting == &g_RenderLightingBlock && Lumo_VideoGetDynamicLighting();
    const DynamicLights lights = dynamic ? LightsOf(ro) : DynamicLights{};
    const Matrix *view = g_GeomScroll.camera;
    const uint32_t groups = ro->model[MODEL_GROUP_COUNT], vertices = VertexCount(ro);
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * g;
        const uint32_t first = vq::ReadU16(group), count = vq::ReadU16(group + 2);
        if (group[4] != 1 || first + count > vertices) continue;
        PgxpMatrix precise;
        if (dynamic)
            Pgxp_LoadBoneMatrix(&ro->bones[g], &precise);
        else
            LoadBoneLight(lighting, ro->bones[g]);
        // Results are written in whole triples, so a count that is not a multiple of 3 can write
        // up to two words past the model's last vertex; the tables need that room.
        for (uint32_t v = first; v < first + count; v += 3) {
            // A short last triple reaches into the next group, whose pass
            // rewrites those words; past the model the last normal repeats.
            SVector normals[3];
            for (uint32_t j = 0; j < 3; ++j)
                normals[j] = NormalOf(ro, std::min(v + j, vertices - 1));
            uint32_t base;
            const bool gouraud = GouraudBase(ro, v, &base);
            if (!dynamic) {
                NcctInto(normals, true, g_RenderFadeColour, &g_RenderClutLookupTable[v]);
                // Must directly follow the call above, whose normals are still in the registers.
                // Without a vertex colour the triple's work words keep their former contents.
                if (gouraud) NcctInto(normals, false, base, &g_RenderVertexWorkWords[v]);
                continue;
            }
            // One evaluation of the light per vertex serves both colours.
            for (uint32_t j = 0; j < 3; ++j) {
                const LitTerms terms = TermsOf(precise.r, view, &normals[j]);
                g_RenderClutLookupTable[v + j] = ColourOf(terms, g_RenderFadeColour, lights.ambient,
                                                          lights.light1, lights.light2);
                if (gouraud)
                    g_RenderVertexWorkWords[v + j] =
                        ColourOf(terms, base, lights.ambient, lights.light1, lights.light2);
            }
        }
    }
}

// Flattens what lies below the plane: each such vertex takes the screen point of its group's
// sphere centre, moved vertically onto the plane.
void Render_DrawObjectVariant(RenderObject *ro, int plane, Matrix *camera)
{
    if (!Drawable(ro)) return;
    EnsurePairs(ro);
    uint32_t collapsed = 0;
    ForEachGroupBelow(
        ro, plane, [&](const Matrix &b, uint32_t first, uint32_t count, const int32_t centre[3]) {
            // The centre has already been through the bone, so only the camera transform is
            // loaded.
            SetRotMatrix(camera);
            SetTransMatrix(camera);
            const SVector point = {Sat16(centre[0]), Sat16(plane), Sat16(centre[2]), 0};
            int32_t sxy = 0, p = 0, flag = 0;
            RotTransPers(&point, &sxy, &p, &flag);
            for (uint32_t v = first; v < first + count; ++v) {
                if (WorldY(ro, b, v) <= plane) continue;
                // Screen points share this table with the light colours, so the quads must be
                // drawn before a lighting pass overwrites them.
                g_RenderClutLookupTable[v + 3] = uint32_t(sxy);
                ++collapsed;
            }
        });
    // If every projected vertex was collapsed, nothing is left above the plane and the object is
    // hidden. The faded-out flag is tested as well, since this assignment would otherwise show a
    // finished fade-out again.
    const bool all = collapsed == vq::ReadU16(ro->model + MODEL_PROJECTED_VERTICES);
    ro->drawn = uint8_t(!all && !(ro->flags & RENDER_FLAG_FADED_OUT));
}

// Replaces the lit colour below the plane rather than blending with it, keeping each word's top
// byte. It has to run after the lighting pass and does the table update for both.
void Render_DrawObjectAlt(RenderObject *ro, int plane, int r, int g, int b)
{
    if (!Drawable(ro)) return;
    EnsurePairs(ro);
    const uint32_t tint = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
    ForEachGroupBelow(ro, plane,
                      [&](const Matrix &bone, uint32_t first, uint32_t count, const int32_t *) {
                          for (uint32_t v = first; v < first + count; ++v) {
                              if (WorldY(ro, bone, v) <= plane) continue;
                              uint32_t &word = g_RenderClutLookupTable[v];
                              word = (word & 0xFF000000u) | tint;
                          }
                      });
    Render_UpdateClutTable(ro, 0, g_ActiveDrawSlot);
}

// One frame of a fade-out; returns 1 on the call after the last lit frame. A counter of 128 or
// more means "start", so the length has to lie in 1 to 128. Length 4 from brightness 128 has step
// 32 and lights at 128, 128, 96 and 96 before the fifth call returns 1.
int Render_ColorEntity(RenderObject *ro, Matrix *)
{
    const uint8_t c = ro->fade_counter;
    if (c == 0) {
        ro->fade_counter = 255;
        g_RenderFadeColour = RENDER_NEUTRAL_COLOUR;
        return 1;
    }
    if (c == 1) {
        ro->drawn = 0;
    } else if (c >= 128) {
        ro->fade_counter = ro->fade_length;
        MakeAdditive(ro);
        const uint8_t length = ro->fade_length;
        uint8_t *steps[3] = {&ro->fade_step[0], &ro->fade_step[1], &ro->fade_step_b};
        for (int i = 0; i < 3; ++i) {
            // The cap at 128 is what lets the wrap test further down take any byte above 128 as an
            // underflow.
            ro->brightness[i] = std::min<uint8_t>(ro->brightness[i], 128);
            *steps[i] = length ? uint8_t(ro->brightness[i] / length) : 0;
            ro->fade_colour[i] = ro->brightness[i];
        }
    } else if (c == uint8_t(ro->fade_length - 1)) {
        // The first step changed only the slot active then; with alternating slots, this second
        // step reaches the other one. The colour is not lowered in this frame.
        MakeAdditive(ro);
    } else {
        const uint8_t steps[3] = {ro->fade_step[0], ro->fade_step[1], ro->fade_step_b};
        for (int i = 0; i < 3; ++i) {
            const uint8_t next = uint8_t(ro->fade_colour[i] - steps[i]);
            //! A channel that wraps below zero reads above 128 as a byte and stops at 0.
            ro->fade_colour[i] = next > 128 ? 0 : next;
        }
    }
    FadeLight(ro);
    return 0;
}

// The fade-in counterpart, with the same counter rules, but it computes no steps and uses those
// already in the object. With step 32 and length 4 it lights at 0, 32, 64 and 96; the fifth call
// restores normal blending and requests a relight.
int Render_TickObject(RenderObject *ro, Matrix *)
{
    const uint8_t c = ro->fade_counter;
    if (c == 0) {
        ro->fade_counter = 255;
        Render_ShiftEntityBlend(ro, g_ActiveDrawSlot, 0);
        Render_InitRoomPrimState(ro);
        Render_SetEntityBlendMode(ro, 0);
        // The other slot's blend state and both slots' lighting follow.
        ro->flags |= RENDER_FLAG_RESTORE_BLEND | RENDER_FLAG_REBUILD_THIS;
        return 1;
    }
    if (c >= 128) {
        ro->drawn = 1;
        ro->flags &= uint16_t(~RENDER_FLAG_FADED_OUT);
        MakeAdditive(ro);
        ro->fade_colour[0] = ro->fade_colour[1] = ro->fade_colour[2] = 0;
        // Brightness is saved around the call so that the object keeps its own value whatever the
        // call stores there.
        const uint8_t kept[3] = {ro->brightness[0], ro->brightness[1], ro->brightness[2]};
        Render_FadeEntityColor(ro, 0, 0, 0);
        for (int i = 0; i < 3; ++i)
            ro->brightness[i] = kept[i];
        ro->fade_counter = ro->fade_length;
    } else if (c == uint8_t(ro->fade_length - 1)) {
        MakeAdditive(ro);
    }
    const uint8_t steps[3] = {ro->fade_step[0], ro->fade_step[1], ro->fade_step_b};
    const uint8_t colour[3] = {ro->fade_colour[0], ro->fade_colour[1], ro->fade_colour[2]};
    FadeLight(ro);
    // Stepping after the light pass makes the first frame black.
    for (int i = 0; i < 3; ++i)
        ro->fade_colour[i] = uint8_t(colour[i] + steps[i]);
    return 0;
}

// Redoes one slot's colours from frame 0 of rebuild_clip with the object's own matrix taken out,
// so its placement does not enter the light. The real matrix and pose are then put back.
void Render_BuildEntityMatrix(RenderObject *ro, int slot)
{
    if (!Drawable(ro) || !ro->bones) return;
    if (ro == &g_GameState.player_overlay) {
        ro->bones[0] = g_IdentityMatrixSource;
        Render_InitRoomPrimState(ro);
        Render_DrawObject(ro, &g_RenderLightingBlock);
        Render_UpdateClutTable(ro, 1, slot);
        return;
    }
    const Matrix saved = ro->matrix;
    PgxpMatrix precise;
    // The precise matrix is saved separately because assigning ro->matrix restores just the
    // integer values.
    Pgxp_LoadBoneMatrix(&ro->matrix, &precise);
    ro->matrix = g_IdentityMatrixSource;
    Anim_BuildRotationMatrices(ro, ro->rebuild_clip, 0);
    Render_TransformVertices(ro);
    Render_InitRoomPrimState(ro);
    Render_DrawObject(ro, &g_RenderLightingBlock);
    Render_UpdateClutTable(ro, 1, slot);
    ro->matrix = saved;
    Pgxp_StoreMatrix(&ro->matrix, precise);
    // The frame number sits in the upper 16 bits: 0x00030000 is frame 3.
    if (const FieldActor *actor = ActorOf(ro); actor && actor->animation)
        Anim_BuildRotationMatrices(ro, actor->animation, actor->frame >> 16);
    // The lighting pose went through the same transform step, so it is repeated for the restored
    // bones.
    Render_TransformVertices(ro);
}

void Render_DrawWithAnim(RenderObject *ro, const uint8_t *clip, int frame,
                         RenderLightingBlock *lighting)
{
    if (clip) {
        // Remembered for Render_BuildEntityMatrix, which poses this clip at frame 0 whatever
        // `frame` was here. A null clip leaves the earlier one in place and lights the bones as
        // they stand.
        ro->rebuild_clip = clip;
        const Matrix saved = ro->matrix;
        ro->matrix = g_IdentityMatrixSource;
        Anim_BuildRotationMatrices(ro, clip, frame);
        Render_TransformVertices(ro);
        ro->matrix = saved;
    } else {
        Render_TransformVertices(ro);
    }
    Render_DrawObject(ro, lighting);
    Render_UpdateClutTable(ro, 1, 0);
    Render_UpdateClutTable(ro, 1, 1);
}

void Render_DrawEntity(RenderObject *ro, Matrix *camera)
{
    if (!Drawable(ro)) return;
    // Asked before any branch can return, so the object's ring entry is kept current in every
    // frame it is drawable.
    const bool changed = SeenUnderOlderGeneration(ro);
    const bool qualifies = Qualifies(ro);
    const int plane = ro->plane;
    if (ro->flags & RENDER_FLAG_RESTORE_BLEND) {
        Render_ShiftEntityBlend(ro, g_ActiveDrawSlot, 0);
        Render_SetEntityBlendMode(ro, 0);
        ro->flags &= uint16_t(~RENDER_FLAG_RESTORE_BLEND);
    }
    if (ro->flags & RENDER_FLAG_COLLAPSE_BELOW) Render_DrawObjectVariant(ro, plane, camera);
    // Drawn before the rebuild and lighting steps, which reuse the shared vertex tables.
    if (ro->drawn == 1) Render_DrawTexturedQuads(ro, camera);
    if (ro->flags & RENDER_FLAG_REBUILD_THIS) {
        Render_BuildEntityMatrix(ro, g_ActiveDrawSlot);
        // A rebuild takes two frames, the active slot now and the other one next time: with slot 0
        // active, slot 1 is left pending. A new request in between starts the pair again.
        ro->pending_slot = uint8_t(1 - (g_ActiveDrawSlot & 1));
        ro->flags = uint16_t((ro->flags & ~0x60u) | RENDER_FLAG_REBUILD_PENDING);
    } else if (ro->flags & RENDER_FLAG_REBUILD_PENDING) {
        Render_BuildEntityMatrix(ro, ro->pending_slot);
        ro->flags &= uint16_t(~RENDER_FLAG_REBUILD_PENDING);
    }
    const bool tint = ro->flags & RENDER_FLAG_TINT_BELOW;
    if (ro->flags & RENDER_FLAG_FADE_OUT) {
        if (Render_ColorEntity(ro, camera))
            ro->flags = uint16_t((ro->flags & ~RENDER_FLAG_FADE_OUT) | RENDER_FLAG_FADED_OUT);
    } else if (ro->flags & RENDER_FLAG_FADE_IN) {
        if (Render_TickObject(ro, camera)) ro->flags &= uint16_t(~RENDER_FLAG_FADE_IN);
    } else if (tint) {
        // Relit every frame, because the tint pass below overwrites part of the colours it works
        // on.
        Render_DrawObject(ro, &g_RenderLightingBlock);
    } else {
        const bool relight_always = ro->flags & RENDER_FLAG_RELIGHT;
        // Ordinary objects keep the colours already in their packets; without a forced relight, a
        // changed setting or dynamic lighting there is nothing more to do.
        if (!relight_always && !(qualifies && (changed || Lumo_VideoGetDynamicLighting()))) return;
        if (!relight_always) Render_InitRoomPrimState(ro);
        Render_DrawObject(ro, &g_RenderLightingBlock);
        // The change is reported just once, so both slots are updated now. In the other cases the
        // active slot is enough.
        if (changed && qualifies) {
            Render_UpdateClutTable(ro, 1, 0);
            Render_UpdateClutTable(ro, 1, 1);
        } else {
            Render_UpdateClutTable(ro, 0, g_ActiveDrawSlot);
        }
        return;
    }
    if (tint) Render_DrawObjectAlt(ro, plane, ro->tint[0], ro->tint[1], ro->tint[2]);
}
