// The GPU backend's FlushBuffer: uploads the batch once and draws it in index
// order into the native target, the scaled target and the in-between target.
// Opaque triangles go in runs with fixed-function blending; semi-transparent
// primitives go in groups that blend in the program against a snapshot of
// the target, so the console's equations come out exactly.
#include "platform/frame_interp_internal.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sprite_atlas_internal.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Draws one queued batch up to three times, once for each target that exists. Draw_FlushBuffer
// uploads vertices and indices, refreshes the stale part of the texture copy, then fills a Pass
// for each target and hands it to DrawPass, which walks the triangles and reads their marks.
// Opaque stretches go to DrawOpaque; a semi-transparent start goes to DrawSemiGroup, which gathers
// primitives found not to overlap, copies the target beneath them and blends against that copy.
// The upload buffer, the batch arrays and the group's static arrays are shared, so the uploads
// must precede the walk and the batch is emptied last.
constexpr uint32_t kIndexOffset = GPU_BATCH_VERTICES * sizeof(GpuVertex);
// Bounds the pairwise work in DrawSemiGroup, where a new triangle is tested against every recorded
// one, and sizes its array of recorded triangles.
constexpr int kGroupTriangles = 256;

// Edges are 64-bit so that areas of scaled boxes cannot overflow. Clamping to a scissor may leave
// the edges crossed; such a rectangle counts as empty and has area 0.
struct IntRect {
    int64_t x0, y0, x1, y1; // x1, y1 exclusive
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
};

// Takes no account of emptiness: an empty {0, 0, 0, 0} would drag the result to the origin, so a
// caller that starts from one must test for it first.
IntRect Union(const IntRect &a, const IntRect &b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Half-open edges mean that rectangles which only touch, such as x 0..8 and x 8..16, do not
// overlap.
bool Overlap(const IntRect &a, const IntRect &b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Everything that differs between targets. DrawSemiGroup changes the snapshot and its origin on a
// copy, so the values set by Draw_FlushBuffer stay valid for the rest of the pass.
struct Pass {
    SDL_GPUTexture *target;
    SDL_GPUTexture *snapshot;
    uint32_t s;
    bool native, in_between;
    bool plain; // no HD cell and no model filtering: the plain program's pipelines
    const GpuVertex *vertices;
    GpuVertexUniforms ubo;
    GpuPassMode mode;
    IntRect scissor; // target pixels, clamped to the target
    float k, c, dx, dy;
};

struct Triangle {
    double x[3], y[3];
    IntRect box;
};

// Empties the batch.
void Empty(void)
{
    Draw_ResetBuffer();
}

// The data comes from the batch upload buffer, not from `bytes`: MapBatch must already have placed
// it at `offset`. It lands at the start of the destination buffer.
bool UploadBytes(const void *bytes, uint32_t size, uint32_t offset, SDL_GPUBuffer *buffer,
                 SDL_GPUCopyPass *copy)
{
    const SDL_GPUTransferBufferLocation src = {g_Platform.gpu.batch_upload, offset};
    const SDL_GPUBufferRegion dst = {buffer, 0, size};
    (void)bytes;
    // The last argument lets SDL cycle the buffer, so draws already recorded keep the contents
    // they were given. The in-between upload relies on this when it replaces the vertices.
    SDL_UploadToGPUBuffer(copy, &src, &dst, true);
    ++g_GpuWork.uploads;
    return true;
}

// Maps the upload buffer and writes the vertices (and the indices).
bool MapBatch(const GpuVertex *vertices, bool with_indices)
{
    auto *map = static_cast<uint8_t *>(
        SDL_MapGPUTransferBuffer(g_Platform.device, g_Platform.gpu.batch_upload, true));
    if (!map) {
        LUMO_LOGE("SDL_MapGPUTransferBuffer: %s", SDL_GetError());
        return false;
    }
    // Vertices start at 0 and indices at kIndexOffset, the end of a full vertex array, so the
    // place of the indices does not depend on how many vertices are queued.
    std::memcpy(map, vertices, size_t(g_GpuState.vertex_count) * sizeof(GpuVertex));
    if (with_indices)
        std::memcpy(map + kIndexOffset, g_GpuIndices, size_t(g_GpuState.index_count) * 2);
    SDL_UnmapGPUTransferBuffer(g_Platform.device, g_Platform.gpu.batch_upload);
    return true;
}

void BeginDraw(const Pass &pass, SDL_GPUCommandBuffer *cmd, SDL_GPURenderPass **out)
{
    const GpuResources &r = g_Platform.gpu;
    SDL_GPURenderPass *rp = BeginKeptPass(cmd, pass.target);
    *out = rp;
    if (!rp) return;
    const SDL_GPUViewport viewport = {0, 0, 1024.0f * pass.s, 512.0f * pass.s, 0, 1};
    SDL_SetGPUViewport(rp, &viewport);
    // A clip that lies outside the target leaves x1 below x0 after clamping; the width and height
    // are held at 0 so that SDL never gets a negative size.
    const SDL_Rect scissor = {int(pass.scissor.x0), int(pass.scissor.y0),
                              int(std::max<int64_t>(pass.scissor.x1 - pass.scissor.x0, 0)),
                              int(std::max<int64_t>(pass.scissor.y1 - pass.scissor.y0, 0))};
    SDL_SetGPUScissor(rp, &scissor);
    const SDL_GPUBufferBinding vb = {r.vertex_buffer, 0}, ib = {r.index_buffer, 0};
    SDL_BindGPUVertexBuffers(rp, 0, &vb, 1);
    SDL_BindGPUIndexBuffer(rp, &ib, SDL_GPU_INDEXELEMENTSIZE_16BIT);
    SDL_GPUTexture *hd = SpriteAtlas_Texture();
    SDL_GPUSampler *hd_sampler = SpriteAtlas_Sampler();
    // All three sampler slots need a binding even when no atlas is loaded, so the texture copy
    // fills the third one.
    const SDL_GPUTextureSamplerBinding samplers[3] = {
        {r.texture_copy, r.vram_sampler},
        {pass.snapshot, r.vram_sampler},
        hd && hd_sampler ? SDL_GPUTextureSamplerBinding{hd, hd_sampler}
                         : SDL_GPUTextureSamplerBinding{r.texture_copy, r.vram_sampler}};
    SDL_BindGPUFragmentSamplers(rp, 0, samplers, 3);
    SDL_PushGPUVertexUniformData(cmd, 0, &pass.ubo, sizeof pass.ubo);
}

void DrawIndices(SDL_GPURenderPass *rp, SDL_GPUCommandBuffer *cmd, SDL_GPUGraphicsPipeline *pipe,
                 GpuPassMode mode, uint32_t kind, int first, int count)
{
    // `mode` is passed by value, so setting the kind here does not leak into the next draw. The
    // kinds in use are 0 for the composite, 1 for the mask bits and 2 for blending.
    mode.kind = kind;
    SDL_BindGPUGraphicsPipeline(rp, pipe);
    SDL_PushGPUFragmentUniformData(cmd, 0, &mode, sizeof mode);
    SDL_DrawGPUIndexedPrimitives(rp, Uint32(count), 1, Uint32(first), 0, 0);
    ++g_GpuWork.draws;
}

// Whether every primitive of a plain pass's run (or group span) is a sprite
// from a 4- or 8-bit page without the dither flag, with dithering on: a
// sprite program then draws it with the plain program's result in a shorter
// program.
bool SpriteRun(const Pass &pass, int first, int count)
{
    if (!pass.plain || (pass.mode.flags & 2) != 0) return false;
    constexpr uint16_t kNot = GPU_TEXWORD_POLYGON | GPU_TEXWORD_DITHER | GPU_TEXWORD_UNTEXTURED;
    for (int i = first; i < first + count; ++i) {
        // Bits 7 and 8 hold the page's colour depth: 0x080 gives 1, an 8-bit page, which
        // qualifies, while 0x100 gives 2 and rules the whole run out.
        const uint16_t word = pass.vertices[g_GpuIndices[i]].texword;
        if ((word & kNot) != 0 || ((word >> 7) & 3) >= 2) return false;
    }
    return true;
}

// An opaque run: the composite draw, then the mask bits; the plain program
// writes both in one draw.
void DrawOpaque(const Pass &pass, int first, int count)
{
    ReserveDrawDescriptors(6);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    SDL_GPURenderPass *rp;
    BeginDraw(pass, cmd, &rp);
    if (!rp) return;
    const GpuResources &r = g_Platform.gpu;
    if (SpriteRun(pass, first, count)) {
        DrawIndices(rp, cmd, r.sprite_composite, pass.mode, 0, first, count);
        ++g_GpuWork.sprite_draws;
    } else if (pass.plain) {
        // The sprite test comes first because a sprite run is also a plain one. Only the plain
        // pipelines come in separate native and scaled forms.
        DrawIndices(rp, cmd, pass.s > 1 ? r.scaled_composite : r.plain_composite, pass.mode, 0,
                    first, count);
    } else {
        DrawIndices(rp, cmd, r.composite, pass.mode, 0, first, count);
        DrawIndices(rp, cmd, r.mask, pass.mode, 1, first, count);
    }
    SDL_EndGPURenderPass(rp);
}

// --- Semi-transparent groups ---

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Whether the edge A-B of `p` (third vertex V) keeps every vertex of `q`
// strictly on the far side.
bool Separates(const Triangle &p, int a, const Triangle &q)
{
    const int b = (a + 1) % 3, v = (a + 2) % 3;
    const double ex = p.x[b] - p.x[a], ey = p.y[b] - p.y[a];
    // The sign of `o` tells on which side of the edge V lies, and the edge is flipped so that V's
    // side is positive. A degenerate triangle gives 0, has no sides and proves nothing.
    const double o = (p.y[v] - p.y[a]) * ex - (p.x[v] - p.x[a]) * ey;
    if (o == 0) return false;
    const double sx = o > 0 ? ex : -ex, sy = o > 0 ? ey : -ey;
    // Demands a gap of at least one pixel. For the edge (0,0)-(10,0) with V at (0,10) the limit is
    // -10: a vertex at y = -1 scores -10 and passes, one at y = -0.5 scores -5 and fails.
    const double limit = -(std::fabs(ex) + std::fabs(ey));
    for (int i = 0; i < 3; ++i)
        if ((q.y[i] - p.y[a]) * sx - (q.x[i] - p.x[a]) * sy > limit) return false;
    return true;
}

// Two triangles that meet along an edge, such as the halves of a quad or neighbours in a mesh,
// have overlapping boxes and no gap, yet the fill rule gives each pixel on the edge to one of
// them. Corners must match exactly, and a zero cross product counts as not proven.
bool SharedEdgeOppositeSides(const Triangle &t, const Triangle &r)
{
    int shared_t[3], shared_r[3], n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (t.x[i] == r.x[j] && t.y[i] == r.y[j] && n < 3) shared_t[n] = i, shared_r[n++] = j;
    if (n != 2) return false;
    // Corner indices 0, 1 and 2 add up to 3, so the corner off the shared edge is what remains:
    // with 0 and 2 shared it is 1.
    const int ti = 3 - shared_t[0] - shared_t[1], ri = 3 - shared_r[0] - shared_r[1];
    const double ax = t.x[shared_t[0]], ay = t.y[shared_t[0]];
    const double ex = t.x[shared_t[1]] - ax, ey = t.y[shared_t[1]] - ay;
    const double st = Cross(ex, ey, t.x[ti] - ax, t.y[ti] - ay);
    const double sr = Cross(ex, ey, r.x[ri] - ax, r.y[ri] - ay);
    return (st > 0 && sr < 0) || (st < 0 && sr > 0);
}

// Errs towards true: triangles conflict unless the boxes, a shared edge or a separating edge of
// either one proves them apart. A false conflict costs one more group, while a missed one would
// blend against stale pixels. The cheap box test goes first.
bool Conflicts(const Triangle &t, const Triangle &r)
{
    if (!Overlap(t.box, r.box)) return false;
    if (SharedEdgeOppositeSides(t, r)) return false;
    for (int a = 0; a < 3; ++a)
        if (Separates(t, a, r)) return false;
    for (int a = 0; a < 3; ++a)
        if (Separates(r, a, t)) return false;
    return true;
}

bool IsPolygon(const GpuVertex &v)
{
    return v.texword & GPU_TEXWORD_POLYGON;
}

// The triangle starting at index `i` in target pixels.
Triangle Place(const Pass &pass, int i)
{
    Triangle t;
    const bool corrected = g_Video.geometry_applied || g_Video.effect_applied;
    double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
    for (int k = 0; k < 3; ++k) {
        const GpuVertex &v = pass.vertices[g_GpuIndices[i + k]];
        // The in-between pass takes every position with a positive third value; a scaled pass
        // takes them for polygons only, and only while a correction is applied; the native pass
        // keeps the integer positions.
        const bool precise = pass.in_between
                                 ? v.pgxp[2] > 0.0f
                                 : (!pass.native && corrected && IsPolygon(v) && v.pgxp[2] > 0.0f);
        const double x = precise ? v.pgxp[0] : v.x, y = precise ? v.pgxp[1] : v.y;
        const double b = IsPolygon(v) && pass.s == 1 ? 0.5 : 0.0;
        // Only x is squeezed by k about the centre c, and the scale comes last. With k 0.75, c
        // 160, scale 2 and no offsets or shift, x = 320 lands at (160 + 0.75 * 160) * 2 = 560.
        t.x[k] = (pass.c + pass.k * (g_GpuState.offset_x + b + pass.dx + x - pass.c)) * pass.s;
        t.y[k] = (b + pass.dy + y + g_GpuState.offset_y) * pass.s;
        lo_x = std::min(lo_x, t.x[k]), hi_x = std::max(hi_x, t.x[k]);
        lo_y = std::min(lo_y, t.y[k]), hi_y = std::max(hi_y, t.y[k]);
    }
    // Rounded outwards, so that the box covers every pixel the triangle can reach.
    t.box = {int64_t(std::floor(lo_x)), int64_t(std::floor(lo_y)), int64_t(std::ceil(hi_x)),
             int64_t(std::ceil(hi_y))};
    return t;
}

// Triangles of the semi primitive starting at triangle `t`.
int PrimitiveTriangles(const Pass &pass, int t, int triangles)
{
    // The second triangle of a quad carries GPU_MARK_SEMI_NEXT on the vertex its first index
    // names, so the count runs on while that mark follows.
    int n = 1;
    while (t + n < triangles && pass.vertices[g_GpuIndices[3 * (t + n)]].mark == GPU_MARK_SEMI_NEXT)
        ++n;
    return n;
}

// Reads only the vertex named by the triangle's first index. Translation must therefore put the
// mark on that vertex, whichever corner of the quad it is.
uint8_t MarkerOf(const Pass &pass, int t)
{
    return pass.vertices[g_GpuIndices[3 * t]].mark;
}

// Keeps the rectangles of the list free of overlap, so no pixel is copied twice for a group.
void AddToCopyList(std::vector<IntRect> *list, IntRect box, uint32_t s)
{
    // Worth 1024 native pixels at any scale. At scale 1, two 16x16 boxes at x 0 and 32 join, as
    // 768 <= 1024 + 512; at x 0 and 200 the union is 3456 and they stay apart.
    const int64_t slack = int64_t(s) * s * 1024;
    // A box that has grown may now reach rectangles already looked at, so the scan starts again
    // after each merge.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list->size(); ++i) {
            const IntRect &r = (*list)[i];
            if (Overlap(r, box) || Union(r, box).Area() <= slack + box.Area() + r.Area()) {
                box = Union(r, box);
                list->erase(list->begin() + long(i));
                merged = true;
                break;
            }
        }
    }
    list->push_back(box);
}

// A run of triangles [first, end) of the index buffer.
struct Span {
    int first, end;
};

// Appends triangles [first, end) to a list of spans, joining it to the last
// span when they meet.
void AddSpan(Span *spans, int *count, int first, int end)
{
    if (*count > 0 && spans[*count - 1].end == first)
        spans[*count - 1].end = end;
    else
        spans[(*count)++] = {first, end};
}

// Boxes of the opaque triangles a group reaches past, each grown by a pixel
// (the exact grid widens triangles a little).
struct PassedRuns {
    IntRect boxes[GPU_BATCH_INDICES / 3];
    int box_count;
    Span runs[GPU_BATCH_INDICES / 3];
    int run_count;
};

// `box` must already include the margin the caller wants; the stored boxes carry their own.
bool TouchesPassed(const PassedRuns &passed, int boxes, const IntRect &box)
{
    for (int i = 0; i < boxes; ++i)
        if (Overlap(passed.boxes[i], box)) return true;
    return false;
}

// `runs` may be smaller than the number recorded: runs that no taken primitive follows are left
// for DrawPass, which would otherwise draw them twice.
void DrawPassedRuns(const Pass &pass, const PassedRuns &passed, int runs)
{
    for (int i = 0; i < runs && !g_Platform.gpu_stopped; ++i)
        DrawOpaque(pass, 3 * passed.runs[i].first, 3 * (passed.runs[i].end - passed.runs[i].first));
}

// Takes primitives from triangle `t` on into one group and draws it; the
// first triangle after what was drawn. The group may reach past an opaque
// run to the semi-transparent primitives after it when none of them touches
// a pixel of the run: work on separate pixels comes out the same in either
// order, and the group's blend snapshot then serves them all. The runs
// passed are drawn after the group, in their own order.
int DrawSemiGroup(const Pass &pass, int t, int triangles)
{
    // Static because of their size. They hold nothing between calls, since the counts start again
    // at 0, but they make the function unfit for re-entry.
    static Triangle recorded[kGroupTriangles];
    static Span taken[GPU_BATCH_INDICES / 3];
    static PassedRuns passed;
    int recorded_count = 0, taken_count = 0;
    passed.box_count = passed.run_count = 0;
    int committed_runs = 0; // the passed runs a taken primitive follows
    std::vector<IntRect> copies;
    const int first = t;
    int next = t; // the first triangle not drawn by this group or its passed runs
    // With S for semi-transparent and O for opaque, take S S O O S S where the last S overlaps the
    // first. Triangles 0 and 1 are taken, run [2, 4) is passed, 4 is taken and 5 ends the group.
    // Spans [0, 2) and [4, 5) are drawn, then the run, and 5 is returned.
    while (t < triangles) {
        if (MarkerOf(pass, t) == GPU_MARK_OPAQUE) {
            int end = t;
            while (end < triangles && MarkerOf(pass, end) == GPU_MARK_OPAQUE) {
                const IntRect b = Place(pass, 3 * end).box;
                passed.boxes[passed.box_count++] = {b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1};
                ++end;
            }
            // Only a candidate so far. The run becomes this group's duty when a later primitive is
            // taken and committed_runs catches up.
            passed.runs[passed.run_count++] = {t, end};
            t = end;
            continue;
        }
        const int n = PrimitiveTriangles(pass, t, triangles);
        Triangle placed[2];
        IntRect box = {0, 0, 0, 0};
        const int used = std::min(n, 2);
        for (int i = 0; i < n; ++i) {
            const Triangle p = Place(pass, 3 * (t + i));
            if (i < 2) placed[i] = p;
            box = i == 0 ? p.box : Union(box, p.box);
        }
        // The first primitive skips these limits, and no run has been passed yet, so a group takes
        // at least one primitive and DrawPass always moves on.
        if (t != first) {
            if (3 * n > 8 || recorded_count + n > kGroupTriangles) break;
            bool conflict = false;
            for (int i = 0; i < used && !conflict; ++i)
                for (int j = 0; j < recorded_count && !conflict; ++j)
                    conflict = Conflicts(placed[i], recorded[j]);
            // The snapshot predates the whole group, so a primitive that overlaps an earlier one
            // has to wait for the next group to see its result.
            if (conflict) break;
        }
        // One pixel of margin for the wider coverage of the exact grid, cut to the scissor because
        // nothing outside it is drawn.
        box = {std::max(box.x0 - 1, pass.scissor.x0), std::max(box.y0 - 1, pass.scissor.y0),
               std::min(box.x1 + 1, pass.scissor.x1), std::min(box.y1 + 1, pass.scissor.y1)};
        const IntRect reach = {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
        if (passed.box_count > 0 && TouchesPassed(passed, passed.box_count, reach)) break;
        // A primitive clipped away entirely needs neither a snapshot nor a conflict record, but it
        // still joins the span, which keeps the spans few.
        if (!box.Empty()) {
            for (int i = 0; i < used && recorded_count < kGroupTriangles; ++i)
                recorded[recorded_count++] = placed[i];
            AddToCopyList(&copies, box, pass.s);
        }
        AddSpan(taken, &taken_count, t, t + n);
        committed_runs = passed.run_count;
        t += n;
        next = t;
    }
    ++g_GpuWork.groups;
    ReserveDrawDescriptors(6);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    // Returning the triangle count ends the walk of DrawPass for this target.
    if (!cmd) return triangles;
    // The scaled passes' snapshot holds the copies' bounding box only.
    Pass group = pass;
    IntRect bounds = {0, 0, 0, 0};
    for (const IntRect &r : copies)
        bounds = bounds.Empty() ? r : Union(bounds, r);
    if (!pass.native && !bounds.Empty()) {
        group.snapshot = Display_ScaledSnapshot(uint32_t(bounds.x1 - bounds.x0),
                                                uint32_t(bounds.y1 - bounds.y0));
        // Without a snapshot the group is left out, but the opaque runs it reached past must still
        // be drawn, because the walk resumes after them.
        if (!group.snapshot) {
            LUMO_LOGE("SDL_CreateGPUTexture: %s", SDL_GetError());
            DrawPassedRuns(pass, passed, committed_runs);
            return next;
        }
        // Tells the program which target pixel the snapshot's corner stands for. With bounds
        // starting at x 200, a copy from x 240 goes to x 40. The native snapshot keeps origin 0.
        group.mode.snapshot_origin[0] = uint32_t(bounds.x0);
        group.mode.snapshot_origin[1] = uint32_t(bounds.y0);
    }
    const uint32_t ox = group.mode.snapshot_origin[0], oy = group.mode.snapshot_origin[1];
    // SDL does not allow a copy inside a render pass, so the snapshot has to be complete before
    // BeginDraw.
    if (!copies.empty()) {
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        for (const IntRect &r : copies) {
            const SDL_GPUTextureLocation from = {pass.target, 0, 0, Uint32(r.x0), Uint32(r.y0), 0};
            const SDL_GPUTextureLocation to = {group.snapshot,    0, 0, Uint32(r.x0) - ox,
                                               Uint32(r.y0) - oy, 0};
            // No cycling here: it could swap the texture and lose the rectangles copied just
            // before.
            SDL_CopyGPUTextureToTexture(copy, &from, &to, Uint32(r.x1 - r.x0), Uint32(r.y1 - r.y0),
                                        1, false);
            ++g_GpuWork.copies;
        }
        SDL_EndGPUCopyPass(copy);
    }
    SDL_GPURenderPass *rp;
    BeginDraw(group, cmd, &rp);
    if (!rp) return triangles;
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUGraphicsPipeline *blend =
        !pass.plain ? r.shader_blend : (pass.s > 1 ? r.scaled_blend : r.plain_blend);
    for (int i = 0; i < taken_count; ++i) {
        const int first = 3 * taken[i].first, count = 3 * (taken[i].end - taken[i].first);
        const bool sprites = SpriteRun(pass, first, count);
        DrawIndices(rp, cmd, sprites ? r.sprite_blend : blend, group.mode, 2, first, count);
        if (sprites) ++g_GpuWork.sprite_draws;
    }
    SDL_EndGPURenderPass(rp);
    // After the group's own pass has ended, since DrawOpaque opens a new one for each run.
    DrawPassedRuns(pass, passed, committed_runs);
    return next;
}

// Each step consumes at least one triangle. The stop flag is tested between steps because a draw
// may bring the GPU to a halt.
void DrawPass(const Pass &pass)
{
    const int triangles = g_GpuState.index_count / 3;
    for (int t = 0; t < triangles && !g_Platform.gpu_stopped;) {
        if (MarkerOf(pass, t) == GPU_MARK_OPAQUE) {
            int end = t;
            while (end < triangles && MarkerOf(pass, end) == GPU_MARK_OPAQUE)
                ++end;
            DrawOpaque(pass, 3 * t, 3 * (end - t));
            t = end;
        } else {
            t = DrawSemiGroup(pass, t, triangles);
        }
    }
}

// Uploads the in-between copies in place of the batch's vertices: false when
// the in-between pass cannot run.
bool UploadInBetween(void)
{
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) {
        FrameInterp_DropFrame();
        return false;
    }
    // Only the vertices are replaced: the in-between copies share the batch's indices, which stay
    // in the index buffer. This suits the last pass only, as the original vertices are gone from
    // the GPU afterwards.
    if (!MapBatch(g_GpuInterpolated, false)) {
        FrameInterp_DropFrame();
        GpuFail("interpolation transfer map");
        return false;
    }
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    if (!copy) {
        FrameInterp_DropFrame();
        GpuFail("interpolation copy pass");
        return false;
    }
    UploadBytes(g_GpuInterpolated, uint32_t(g_GpuState.vertex_count) * sizeof(GpuVertex), 0,
                g_Platform.gpu.vertex_buffer, copy);
    SDL_EndGPUCopyPass(copy);
    return true;
}

} // namespace

void GpuFlush_PassShift(GpuPassKind kind, uint32_t s, float *c, float *dx, float *dy)
{
    const bool area = GpuState_WidescreenArea();
    const int slot = GpuState_PictureSlot();
    const bool in_between = kind == GPU_PASS_IN_BETWEEN;
    // The in-between frame shows the picture half-way between the two game
    // frames, so its view centre and field shift are the slot's midpoints.
    const float offset = slot < 0     ? 0.0f
                         : in_between ? g_Video.midpoints[slot].offset
                                      : float(g_Video.pictures[slot].offset);
    *c = float(g_Display.x) + float(g_Display.width) / 2.0f;
    // Moving the centre by three offsets equals taking the offset off every x before the 0.75
    // squeeze: for an offset of 10, a quarter of 30 is 7.5, and so is 0.75 * 10.
    if (!g_Video.widescreen_centred && slot >= 0) *c -= 3.0f * offset;
    *dx = *dy = 0.0f;
    const int field_slot = g_Video.widescreen_field && area ? slot : -1;
    // The native target keeps unshifted pixels while a scaled target exists to show the shift.
    if (field_slot < 0 || kind == GPU_PASS_NATIVE_BESIDE_SCALED) return;
    if (in_between) {
        *dx = g_Video.midpoints[field_slot].snapped_x;
        *dy = g_Video.midpoints[field_slot].snapped_y;
        return;
    }
    WidescreenFieldStep(field_slot, s, dx, dy);
}

void Draw_FlushBuffer(void)
{
    GpuBackendState &s = g_GpuState;
    if (s.vertex_count == 0 && s.index_count == 0) return;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    // On failure the batch is dropped rather than kept, so that the arrays have room for the next
    // primitives.
    if (!cmd || !MapBatch(g_GpuVertices, true)) return Empty();
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    UploadBytes(g_GpuVertices, uint32_t(s.vertex_count) * sizeof(GpuVertex), 0, r.vertex_buffer,
                copy);
    UploadBytes(g_GpuIndices, uint32_t(s.index_count) * 2, kIndexOffset, r.index_buffer, copy);
    // Textures are sampled from a copy of VRAM, never from the target being drawn. The dirty area
    // is kept until a textured batch needs it, so untextured batches cost no copy.
    if (s.textured && s.dirty_w > 0 && s.dirty_h > 0) {
        const SDL_GPUTextureLocation from = {r.native_vram,     0, 0, Uint32(s.dirty_x),
                                             Uint32(s.dirty_y), 0};
        const SDL_GPUTextureLocation to = {r.texture_copy,    0, 0, Uint32(s.dirty_x),
                                           Uint32(s.dirty_y), 0};
        SDL_CopyGPUTextureToTexture(copy, &from, &to, Uint32(s.dirty_w), Uint32(s.dirty_h), 1,
                                    false);
        ++g_GpuWork.copies;
        s.dirty_w = s.dirty_h = 0;
    }
    SDL_EndGPUCopyPass(copy);

    // Widescreen parameters shared by every pass.
    const float k = GpuState_WidescreenArea() ? 0.75f : 1.0f;
    float c, unused_x, unused_y;
    // Only the centre is wanted here, for the clip; each pass asks for its own shifts below.
    GpuFlush_PassShift(GPU_PASS_SCALED, 1, &c, &unused_x, &unused_y);
    double sx0 = s.clip_x, sx1 = double(s.clip_x) + s.clip_w;
    // A clip narrower than the display is squeezed like the picture, rounded outwards: with c 160,
    // x 40..280 becomes 70..250. A full-width clip stays as it is, so the widened sides remain
    // visible.
    if (k == 0.75f && s.clip_w < g_Display.width) {
        sx0 = std::floor(c + k * (s.clip_x - c));
        sx1 = std::ceil(c + k * (s.clip_x + s.clip_w - c));
    }

    SDL_GPUTexture *scaled = Display_ScaledTarget();
    SDL_GPUTexture *in_between = FrameInterp_Target();
    const bool corrected = g_Video.geometry_applied || g_Video.effect_applied;
    for (int p = 0; p < 3 && !g_Platform.gpu_stopped; ++p) {
        Pass pass = {};
        pass.native = p == 0;
        pass.in_between = p == 2;
        pass.s = pass.native ? 1 : g_Video.physical_scale;
        pass.target = p == 0 ? r.native_vram : (p == 1 ? scaled : in_between);
        if (!pass.target) continue;
        // The scaled passes' snapshot is chosen per group (DrawSemiGroup).
        pass.snapshot = r.native_snapshot;
        pass.vertices = pass.in_between ? g_GpuInterpolated : g_GpuVertices;
        // Runs after the other two passes have recorded their draws, because it overwrites the
        // vertex buffer. A failure ends the loop, and the batch is still marked and emptied below.
        if (pass.in_between && !UploadInBetween()) break;
        pass.k = k;
        const GpuPassKind kind =
            pass.in_between
                ? GPU_PASS_IN_BETWEEN
                : (pass.native && scaled ? GPU_PASS_NATIVE_BESIDE_SCALED : GPU_PASS_SCALED);
        GpuFlush_PassShift(kind, pass.s, &pass.c, &pass.dx, &pass.dy);
        float flags = 0;
        if (!pass.native && corrected) flags += 1;
        if (pass.in_between) flags += 2;
        pass.ubo = {{float(s.offset_x), float(s.offset_y), flags, pass.s >= 2 ? 1.0f : 0.0f},
                    {k, c, pass.dx, pass.dy}};
        uint32_t mode_flags = 0;
        if (!pass.native && g_Video.filtering_applied) mode_flags |= 1;
        if (g_Video.dithering_mode == 1) mode_flags |= 2;
        pass.mode = {0, pass.s, 1, mode_flags, {0, 0, 0, 0}};
        // An HD cell anywhere in the batch takes every pass off the plain pipelines; filtering
        // does so for the scaled and in-between passes only.
        pass.plain = !s.hd_cells && (mode_flags & 1) == 0;
        const int64_t top = s.clip_y, bottom = int64_t(s.clip_y) + s.clip_h;
        pass.scissor = {int64_t(sx0) * pass.s, top * pass.s, int64_t(sx1) * pass.s,
                        bottom * pass.s};
        pass.scissor = {std::max<int64_t>(pass.scissor.x0, 0),
                        std::max<int64_t>(pass.scissor.y0, 0),
                        std::min<int64_t>(pass.scissor.x1, 1024 * pass.s),
                        std::min<int64_t>(pass.scissor.y1, 512 * pass.s)};
        DrawPass(pass);
    }
    // This batch has changed VRAM inside the clip, so the texture copy is stale there until a
    // later textured batch refreshes it.
    MarkVramDirty(s.clip_x, s.clip_y, s.clip_w, s.clip_h);
    Empty();
}
