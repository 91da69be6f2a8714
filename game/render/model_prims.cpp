// Primitive buffers of the render objects: building both draw slots' copies
// from the model, placing the textures, culling and linking by depth,
// copying lit colours and announcing the pairs to frame interpolation.
#include "game/render/render_object.h"

#include "game/render/vertex_scratch.h"
#include "game/runtime/game_state.h"

#include "lumo/libgpu.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"
#include "platform/lumo_frame_interp.h"

#include <cstring>
#include <vq/bytes_le.h>

namespace
{

// One primitive kind: its copy in the buffer and where its GP0 words sit.
struct PrimKind {
    uint32_t count_at; // header offset of the count
    // copy_bytes is the 16-byte tag plus tag_length words, rounded up to 8. A textured triangle
    // has 9 words: 16 + 36 = 52, stored as 56.
    uint32_t copy_bytes, tag_length;
    // A primitive whose descriptor byte 3 equals semi_type is semi-transparent by its own data.
    uint8_t command, semi_type;
    uint8_t vertices;
    bool textured;
    // Word numbers by vertex, counted from the first word behind the tag. Triangles leave the
    // fourth entry unused.
    uint8_t colour_words[4], xy_words[4], uv_words[4];
    uint32_t uv_bytes;
};

// The order of the kinds is the order of the descriptors in the model and of the copies in the
// buffer. Moving an entry here would pair descriptors with the wrong packets.
constexpr PrimKind kKinds[4] = {
    {MODEL_TEXTURED_QUADS,
     64,
     12,
     0x3C,
     11,
     4,
     true,
     {0, 3, 6, 9},
     {1, 4, 7, 10},
     {2, 5, 8, 11},
     16},
    {MODEL_TEXTURED_TRIS, 56, 9, 0x34, 16, 3, true, {0, 3, 6, 0}, {1, 4, 7, 0}, {2, 5, 8, 0}, 12},
    {MODEL_GOURAUD_QUADS, 48, 8, 0x38, 21, 4, false, {0, 2, 4, 6}, {1, 3, 5, 7}, {}, 0},
    {MODEL_GOURAUD_TRIS, 40, 6, 0x30, 26, 3, false, {0, 2, 4, 0}, {1, 3, 5, 0}, {}, 0},
};
constexpr uint32_t kTagBytes = sizeof(PrimTag);
constexpr uint32_t kTexturePage = 5, kClut = 2; // GP0 words holding them in the high half

// Walks every primitive of a model: f(kind, descriptor, copy 0).
template <typename F> void ForEachPrim(const RenderObject *ro, F f)
{
    const uint8_t *descriptor = ro->descriptors;
    uint8_t *copy = ro->primitives;
    for (const PrimKind &kind : kKinds) {
        const uint32_t count = vq::ReadU16(ro->model + kind.count_at);
        for (uint32_t i = 0; i < count; ++i) {
            f(kind, descriptor, copy);
            descriptor += MODEL_DESCRIPTOR_BYTES;
            // Both draw slots' copies of a primitive lie side by side, slot 0 first, so the step
            // is two copies while the descriptor advances by one.
            copy += 2 * kind.copy_bytes;
        }
    }
}

uint32_t *Words(uint8_t *copy)
{
    return reinterpret_cast<uint32_t *>(copy + kTagBytes);
}

PrimTag *Tag(uint8_t *copy)
{
    return reinterpret_cast<PrimTag *>(copy);
}

bool Drawable(const RenderObject *ro)
{
    // has_primitives is 0 for a model bound without packets and for one that failed ModelFits. The
    // passes over the packets test this first.
    return ro->model && ro->has_primitives && ro->primitives;
}

uint8_t *SlotCopy(const PrimKind &kind, uint8_t *copy, int slot)
{
    return copy + (slot & 1) * kind.copy_bytes;
}

uint32_t PrimCount(const uint8_t *model)
{
    uint32_t n = 0;
    for (const PrimKind &kind : kKinds)
        n += vq::ReadU16(model + kind.count_at);
    return n;
}

// The model against the sections set-up reads: groups and descriptors name
// only vertices the model has, and its groups ask for no more attachment
// records than the header counts.
bool ModelFits(const RenderObject *ro)
{
    const uint32_t vertices = vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
    const uint32_t groups = ro->model[MODEL_GROUP_COUNT];
    uint32_t records = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * g;
        // The sum is formed in 32 bits, so two large 16-bit values cannot wrap around and pass.
        if (uint32_t(vq::ReadU16(group)) + vq::ReadU16(group + 2) > vertices) return false;
        // This is the same condition under which Render_SetupEntityPrims makes an attachment
        // record, so the two must change together.
        if (group[4] == 1 && vq::ReadS16(ro->spheres + MODEL_SPHERE_BYTES * g + 14) >= 0) ++records;
    }
    if (records > ro->model[MODEL_ATTACHMENTS]) return false;
    const uint8_t *descriptor = ro->descriptors;
    for (const PrimKind &kind : kKinds)
        for (uint32_t i = vq::ReadU16(ro->model + kind.count_at); i > 0; --i) {
            // The drawing and colouring passes index the vertex tables with these numbers
            // unchecked, and this test is what keeps them within the model's vertex count.
            for (uint32_t k = 0; k < kind.vertices; ++k)
                if (vq::ReadU16(descriptor + 4 + 2 * k) >= vertices) return false;
            descriptor += MODEL_DESCRIPTOR_BYTES;
        }
    return true;
}

void BuildCopies(RenderObject *ro, const uint8_t *uv)
{
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *descriptor, uint8_t *copy) {
        const bool semi = descriptor[3] == kind.semi_type;
        for (int slot = 0; slot < 2; ++slot) {
            uint8_t *c = SlotCopy(kind, copy, slot);
            // Clearing also sets the tag's next to 0, the state that Render_UpdateClutTable takes
            // as not linked.
            std::memset(c, 0, kind.copy_bytes);
            Tag(c)->length = kind.tag_length;
            uint32_t *w = Words(c);
            // Bit 1 of the command byte is the semi-transparency flag: 0x3C becomes 0x3E.
            w[0] = uint32_t(kind.command | (semi ? 2 : 0)) << 24;
            if (!kind.textured) continue;
            // Vertices 0 and 1 bring a full word. For the others the upper two bytes of the data
            // are left out, so the high half of their packet word stays 0.
            for (uint32_t k = 0; k < kind.vertices; ++k) {
                // u, v and the CLUT (vertex 0) or texture page (vertex 1) above them.
                const uint32_t bytes = k < 2 ? vq::ReadU32(uv + 4 * k) : vq::ReadU16(uv + 4 * k);
                w[kind.uv_words[k]] = bytes;
            }
        }
        // Advances once per primitive, after both slots have read the same texture coordinates.
        if (kind.textured) uv += kind.uv_bytes;
    });
}

uint8_t *FirstTextured(const RenderObject *ro, int slot)
{
    // The textured kinds come first in the buffer, so the first textured primitive is at its start
    // whichever kind it is. 64 and 56 are the copy sizes from kKinds and must match them.
    if (vq::ReadU16(ro->model + MODEL_TEXTURED_QUADS)) return ro->primitives + 64 * (slot & 1);
    if (vq::ReadU16(ro->model + MODEL_TEXTURED_TRIS)) return ro->primitives + 56 * (slot & 1);
    return nullptr;
}

uint16_t High(uint32_t word)
{
    return uint16_t(word >> 16);
}

void SetHigh(uint32_t *word, uint32_t value)
{
    *word = (*word & 0xFFFFu) | (value & 0xFFFFu) << 16;
}

void SetScreen(uint32_t *word, const void *from, uint32_t sxy)
{
    *word = sxy;
    // Passes the precise position kept for the table entry on to the packet word, so that the
    // drawn vertex need not fall back on its rounded coordinates.
    Lumo_GteCopyPgxpSxy(from, word, int32_t(sxy));
}

} // namespace

// Binds the model and fills the buffer in the order primitives, attachment records, bone matrices.
// It returns 1 even when the model does not fit, so has_primitives is what tells whether it can be
// drawn. The model's header is written too and has to be in writable memory.
int Render_SetupEntityPrims(RenderObject *ro, uint8_t *model, uint8_t *buffer, int32_t page_x,
                            int32_t page_y, int32_t, int32_t clut_row, int32_t placement,
                            void **uv_out, int32_t full)
{
    const uint32_t groups = model[MODEL_GROUP_COUNT];
    const uint32_t vertices = vq::ReadU16(model + MODEL_VERTEX_COUNT);
    // The sections lie one behind the other, each start following from the size of the one before.
    // ModelFits reads these pointers and so has to run after they are set.
    ro->model = model;
    ro->groups = model + MODEL_HEADER_BYTES;
    ro->vertices = ro->groups + MODEL_GROUP_BYTES * groups;
    ro->vertex_colours = ro->vertices + MODEL_VERTEX_BYTES * vertices;
    ro->descriptors = ro->vertex_colours + MODEL_COLOUR_BYTES * vertices;
    ro->bounds = ro->descriptors + MODEL_DESCRIPTOR_BYTES * PrimCount(model);
    ro->spheres = ro->bounds + MODEL_BOUNDS_BYTES;
    ro->shadow_record = ro->spheres + MODEL_SPHERE_BYTES * groups;
    ro->program = ro->shadow_record + MODEL_SHADOW_BYTES;
    // The program's length is rounded up to a multiple of 4, so 5 bytes take 8 and the texture
    // coordinates start on a word relative to the program.
    uint8_t *uv = ro->program + ((vq::ReadU16(model + MODEL_PROGRAM_BYTES) + 3u) & ~3u);
    ro->primitives = buffer;
    // A model that names vertices or records it lacks is bound but never drawn.
    const bool fits = ModelFits(ro);
    ro->has_primitives = int16_t(full && fits);
    if (uv_out) *uv_out = uv;
    if (ro->has_primitives) {
        BuildCopies(ro, uv);
        Render_RegisterInterpolationPackets(ro, 1);
        // Placement adds to the page and CLUT values already in the packets, so BuildCopies has to
        // come first.
        if (placement > 0) Render_InitPrimBlock(ro, page_x, page_y, 0, clut_row);
    }
    ro->radius = vq::ReadS16(ro->bounds + 6);
    ro->shadow_radius = vq::ReadS16(ro->shadow_record + 6);

    // The room depends on full alone. A model that does not fit keeps the same buffer layout, with
    // its primitive part unused.
    uint8_t *record = buffer + (full ? Render_PrimitiveBytes(model) : 0);
    ro->attachments = record;
    const uint32_t records = model[MODEL_ATTACHMENTS];
    uint32_t unprojected = 0, made = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * g;
        const uint8_t *sphere = ro->spheres + MODEL_SPHERE_BYTES * g;
        if (group[4] != 1) {
            ++unprojected;
            continue;
        }
        const int16_t link = vq::ReadS16(sphere + 14);
        // The second test matters for a model that failed ModelFits: it may ask for more records
        // than the header counts, and the surplus would run into the bone matrices.
        if (link < 0 || made >= records) continue;
        // The first six bytes stay zero here; they are the three coordinates that
        // Render_FindAnimEntry returns.
        std::memset(record, 0, MODEL_ATTACHMENT_BYTES);
        vq::WriteU16(record + 6, uint16_t(g));
        vq::WriteU16(record + 8, uint16_t(vq::ReadS16(sphere + 6)));
        vq::WriteU16(record + 10, uint16_t(link));
        record += MODEL_ATTACHMENT_BYTES;
        ++made;
    }
    // The bone matrices sit behind all the records the header counts.
    record = ro->attachments + MODEL_ATTACHMENT_BYTES * records;
    ro->bones = reinterpret_cast<Matrix *>(record);
    for (uint32_t g = 0; g < groups; ++g) {
        Matrix identity = {};
        // 4096 is 1.0 in the matrix format, so each bone starts without rotation or translation.
        identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 4096;
        std::memcpy(record + sizeof(Matrix) * g, &identity, sizeof identity);
    }
    ro->pose = nullptr;

    vq::WriteU16(model + MODEL_CONTACT_DIAMETER, 0);
    ro->point[0] = ro->point[1] = ro->point[2] = 0;
    ro->attach_bone = 1;
    const SVector zero = {0, 0, 0, 0};
    RotMatrix(&zero, &ro->matrix);
    ro->fade_counter = 255;
    ro->fade_length = 50;
    ro->fade_step[0] = ro->fade_step[1] = ro->fade_step_b = 2;
    ro->brightness[0] = ro->brightness[1] = ro->brightness[2] = 128;
    ro->flags = 0;
    ro->drawn = 1;
    ro->pending_slot = uint8_t(g_ActiveDrawSlot);
    ro->transform_mode = 0;
    ro->parent_bone = 0;
    ro->parent = nullptr;
    // Takes one vertex off the total for each group whose byte 4 is not 1.
    vq::WriteU16(model + MODEL_PROJECTED_VERTICES, uint16_t(vertices - unprojected));
    ro->shadow_size =
        int16_t(vq::ReadS16(ro->shadow_record + 2) + (vq::ReadS16(ro->shadow_record + 6) >> 4));
    ro->override_a = BoneOverride{};
    ro->override_b = BoneOverride{};
    ro->rebuild_clip = nullptr;
    return 1;
}

void Render_InitPrimBlock(RenderObject *ro, int32_t page_x, int32_t page_y, int32_t,
                          int32_t clut_row)
{
    if (!Drawable(ro)) return;
    // A texture page number is x / 64 plus 16 for the lower row, and the model's pages count from
    // 8. For (960, 256) this is 15 + 16 - 8 = 23, so a stored page 8 becomes 31.
    const int32_t e = (page_x / 64 + 16 * (page_y / 256)) - 8;
    // One CLUT row is 64 in the packed CLUT value and the model's rows count from 450: row 452
    // adds 128.
    const int32_t f = (clut_row - 450) * 64;
    const uint8_t *first = FirstTextured(ro, 0);
    // A model without textured primitives has nothing to place.
    if (!first) return;
    //! Already placed at the player's page: a second placement would move it again.
    if (page_x == 960 && High(Words(const_cast<uint8_t *>(first))[kTexturePage]) == 31) return;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *, uint8_t *copy) {
        if (!kind.textured) return;
        for (int slot = 0; slot < 2; ++slot) {
            uint32_t *w = Words(SlotCopy(kind, copy, slot));
            SetHigh(&w[kClut], uint32_t(High(w[kClut]) + f));
            int32_t page = e;
            if (page_y == 128) {
                // The texture's lower half lies in the next page to the right.
                uint32_t &uv0 = w[kind.uv_words[0]];
                // Vertex 0 decides the page for the whole primitive, and bit 7 of v is flipped for
                // all its vertices. A v of 20 becomes 148 in the same page; a v of 200 becomes 72
                // in the next one.
                const uint32_t v0 = (uv0 >> 8) & 0xFF;
                if (v0 >= 128) ++page;
                uv0 = (uv0 & ~0xFF00u) | ((v0 ^ 0x80) << 8);
                for (uint32_t k = 1; k < kind.vertices; ++k)
                    w[kind.uv_words[k]] ^= 0x8000u;
            }
            SetHigh(&w[kTexturePage], uint32_t(High(w[kTexturePage]) + page));
        }
    });
}

RenderObject *Render_SetEntityBlendMode(RenderObject *ro, int mode)
{
    if (!Drawable(ro)) return ro;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *descriptor, uint8_t *copy) {
        // Changes just the copy of the active slot; the other keeps its setting until a call is
        // made while that slot is active.
        uint32_t &w0 = Words(SlotCopy(kind, copy, g_ActiveDrawSlot))[0];
        // A nonzero mode makes every primitive semi-transparent, while 0 goes back to what each
        // descriptor asks for. How the colours are blended is set by the page word, which
        // Render_ShiftEntityBlend changes.
        const bool semi = mode != 0 || descriptor[3] == kind.semi_type;
        w0 = semi ? w0 | 0x02000000u : w0 & ~0x02000000u;
    });
    return ro;
}

int Render_EntityBlendMode(const RenderObject *ro, int slot)
{
    if (!Drawable(ro)) return 0;
    const uint8_t *first = FirstTextured(ro, slot);
    // Bits 5 and 6 of the page value hold the blend mode. The first textured primitive speaks for
    // the whole model, and a model without one reports 0.
    return first ? (High(Words(const_cast<uint8_t *>(first))[kTexturePage]) >> 5) & 3 : 0;
}

void Render_ShiftEntityBlend(RenderObject *ro, int slot, int target)
{
    const int current = Render_EntityBlendMode(ro, slot);
    if (!Drawable(ro) || current == target) return;
    // Adding 32 x (target - current) rewrites the page word's blend bits.
    const int32_t delta = 32 * (target - current);
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *, uint8_t *copy) {
        if (!kind.textured) return;
        uint32_t *w = Words(SlotCopy(kind, copy, slot));
        SetHigh(&w[kTexturePage], uint32_t(High(w[kTexturePage]) + delta));
    });
}

namespace
{

// The model-block primitive pass: primitives whose normal-clip value has
// the sign `facing` (1 front faces, -1 the faces of a mirrored transform)
// are linked, the others unlinked.
void DrawPrims(RenderObject *ro, int facing)
{
    if (!Drawable(ro)) return;
    PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot & 1];
    if (!table) return;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *descriptor, uint8_t *copy) {
        uint8_t *c = SlotCopy(kind, copy, g_ActiveDrawSlot);
        uint32_t index[4] = {0, 0, 0, 0};
        uint32_t sxy[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < kind.vertices; ++k) {
            // Screen points and depths sit three entries above the vertex number.
            // Render_UpdateClutTable reads the same two tables as colours and without this offset,
            // so their contents have to be replaced between the two passes.
            index[k] = vq::ReadU16(descriptor + 4 + 2 * k) + 3;
            sxy[k] = g_RenderClutLookupTable[index[k]];
        }
        for (int k = 0; k < 3; ++k)
            Lumo_GteDataWrite(12 + k, int32_t(sxy[k]));
        // Computes the signed area of the three screen points in registers 12 to 14 and leaves it
        // in register 24.
        Lumo_GteCommand(0x1400006);
        int32_t nclip = Lumo_GteDataRead(24);
        const uint32_t *a = g_RenderClutLookupTable;
        // The precise test also receives the integer result. For a quad it gets all four corners,
        // where the command above saw three.
        if (kind.vertices == 4)
            nclip = Lumo_GtePgxpNclip4(&a[index[0]], int32_t(sxy[0]), &a[index[1]], int32_t(sxy[1]),
                                       &a[index[2]], int32_t(sxy[2]), &a[index[3]], int32_t(sxy[3]),
                                       nclip);
        else
            nclip = Lumo_GtePgxpNclip3(&a[index[0]], int32_t(sxy[0]), &a[index[1]], int32_t(sxy[1]),
                                       &a[index[2]], int32_t(sxy[2]), nclip);
        // Front faces need at least 1 and mirrored ones a negative value, so a primitive with zero
        // area is dropped in both cases.
        if (facing > 0 ? nclip < 1 : nclip >= 0) {
            // A zero next marks the copy as culled, and Render_UpdateClutTable then skips it.
            Tag(c)->next = 0;
            return;
        }
        const uint32_t *z = g_RenderVertexWorkWords;
        // Both forms give a quarter of the average depth, so quads and triangles sort on one
        // scale. With every vertex at 400, a quad gives 1600 >> 4 = 100 and a triangle 1200 / 3 >>
        // 2 = 100.
        const uint32_t depth = kind.vertices == 4
                                   ? (z[index[0]] + z[index[1]] + z[index[2]] + z[index[3]]) >> 4
                                   : ((z[index[0]] + z[index[1]] + z[index[2]]) / 3) >> 2;
        if (depth >= 4096) return;
        AddPrim(&table[depth], c);
        uint32_t *w = Words(c);
        for (uint32_t k = 0; k < kind.vertices; ++k)
            SetScreen(&w[kind.xy_words[k]], &a[index[k]], sxy[k]);
    });
}

} // namespace

void Render_DrawTexturedQuads(RenderObject *ro, Matrix *)
{
    DrawPrims(ro, 1);
}

void Render_DrawMirroredPrims(RenderObject *ro)
{
    DrawPrims(ro, -1);
}

void Render_UpdateClutTable(RenderObject *ro, int all, int slot)
{
    if (!Drawable(ro)) return;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *descriptor, uint8_t *copy) {
        uint8_t *c = SlotCopy(kind, copy, slot);
        // Without all, copies that DrawPrims culled are passed over, so this has to run after
        // drawing for the same slot.
        if (!all && Tag(c)->next == 0) return;
        // Textured primitives take their colours from one table and untextured ones from the
        // other, both indexed by the plain vertex number.
        const uint32_t *colours = kind.textured ? g_RenderClutLookupTable : g_RenderVertexWorkWords;
        uint32_t *w = Words(c);
        for (uint32_t k = 0; k < kind.vertices; ++k) {
            const uint32_t colour = colours[vq::ReadU16(descriptor + 4 + 2 * k)] & 0xFFFFFFu;
            uint32_t &word = w[kind.colour_words[k]];
            // The first colour word shares its top byte with the GP0 command, which has to
            // survive. The other colour words have no command, and their top byte is cleared.
            word = (k == 0 ? word & 0xFF000000u : 0) | colour;
        }
    });
}

void Render_FadeEntityColor(RenderObject *ro, int r, int g, int b)
{
    // The brightness is stored even for an object that cannot be drawn.
    ro->brightness[0] = uint8_t(r);
    ro->brightness[1] = uint8_t(g);
    ro->brightness[2] = uint8_t(b);
    if (!Drawable(ro)) return;
    const uint32_t colour = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *, uint8_t *copy) {
        // One flat colour replaces whatever vertex colours this slot's copy held. The other slot's
        // copy is not touched.
        uint32_t *w = Words(SlotCopy(kind, copy, g_ActiveDrawSlot));
        for (uint32_t k = 0; k < kind.vertices; ++k) {
            uint32_t &word = w[kind.colour_words[k]];
            word = (k == 0 ? word & 0xFF000000u : 0) | colour;
        }
    });
}

void Render_RegisterInterpolationPackets(RenderObject *ro, int register_pairs)
{
    if (!Drawable(ro)) return;
    ForEachPrim(ro, [&](const PrimKind &kind, const uint8_t *, uint8_t *copy) {
        // The pair is the same primitive in slot 0 and slot 1, named by the first GP0 word behind
        // each tag.
        const void *first = Words(copy), *second = Words(copy + kind.copy_bytes);
        if (register_pairs)
            Lumo_GpuRegisterInterpolationPair(first, second);
        else
            Lumo_GpuEnsureInterpolationPair(first, second);
    });
}

int Render_FindAnimEntry(const RenderObject *ro, int group, int32_t out[3])
{
    if (!ro->model || !ro->attachments) return 0;
    for (uint32_t r = 0; r < ro->model[MODEL_ATTACHMENTS]; ++r) {
        const uint8_t *record = ro->attachments + MODEL_ATTACHMENT_BYTES * r;
        // The first record of the group wins. When none matches, out is left as it was and the
        // result is 0.
        if (vq::ReadS16(record + 6) != group) continue;
        for (int i = 0; i < 3; ++i)
            out[i] = vq::ReadS16(record + 2 * i);
        return 1;
    }
    return 0;
}
