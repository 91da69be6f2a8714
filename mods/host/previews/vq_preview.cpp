// Preview models: decoding a model, its images and its clip from pack bytes.
#include "mods/host/previews/vq_preview.h"

#include <stdlib.h>
#include <string.h>

#include <vq/bytes_le.h>

#include "mods/host/previews/vq_disc_model.h"

namespace
{

using vq::ReadU16;
using vq::ReadU32;

// A pack's bytes with checked reads.
struct Bytes {
    const uint8_t *data;
    uint32_t size;

    bool has(uint64_t at, uint64_t length) const
    {
        // Subtracting after the first test avoids an overflowing sum: has(10, 3) on 12 bytes
        // compares 3 with 2 and fails. NULL data fails even for length 0.
        return data && at <= size && length <= size - at;
    }
};

// Directory list `word` (header word index) of a pack: its 12-byte (or
// `entry`-byte) entries, or false when the pack is too short for it.
bool directory_list(const Bytes &pack, uint32_t word, uint32_t entry, uint32_t *at, uint32_t *count)
{
    if (!pack.has(4, 4)) return false;
    // The word at byte 4 is the offset of the header, and each header word describes one list.
    const uint32_t header = ReadU32(pack.data + 4);
    if (!pack.has(uint64_t(header) + 4 * word, 4)) return false;
    // The top 10 bits are the count and the low 22 the offset, with a count of 0 taken as 1.
    // 0x00C00100 means 3 entries at 0x100.
    const uint32_t value = ReadU32(pack.data + header + 4 * word);
    *count = value >> 22 <= 1 ? 1 : value >> 22;
    *at = value & 0x3FFFFF;
    // This covers all entries, so callers may read any of them without further checks.
    return pack.has(*at, uint64_t(*count) * entry);
}

// Bytes a clip takes (header and the channels up to its last bone), or 0
// when that runs past `size`.
uint32_t clip_bytes(const uint8_t *clip, uint32_t size)
{
    if (size < 12) return 0;
    const bool shorts = (clip[0] & 3) == 2;
    const uint32_t frames = clip[2];
    // Three root channels and three angles per bone; a last bone of 4 gives 18 channels.
    const uint32_t channels = 3 + 3 * (uint32_t(clip[1]) + 1);
    uint64_t at = 12;
    for (uint32_t c = 0; c < channels; c++) {
        if (at + 4 > size) return 0;
        // These steps must match next16 and next8 in the pose code, or a copied clip would end
        // before the channels that are read from it.
        if (c < 3 || shorts)
            at += ReadU16(clip + at) != 0 ? 4 : 4 + 2 * (frames & ~1u);
        else
            at += clip[at] != 0 ? 4 : 4 + (frames & ~3u);
    }
    return at <= size ? uint32_t(at) : 0;
}

// The clip entry of the fifth list: the first of the target kind, else the
// smallest kind (the first among equals); -1 without a candidate.
int64_t find_clip(const Bytes &pack, uint32_t bank, int heroine)
{
    uint32_t at = 0, count = 0;
    if (!directory_list(pack, 4, 12, &at, &count)) return -1;
    const uint32_t target = heroine ? 21 : 2;
    int64_t best = -1;
    uint32_t best_kind = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = pack.data + at + 12 * i;
        // A room's list serves several banks, told apart by byte 11; for the heroine every entry
        // is a candidate.
        if (!heroine && e[11] != bank) continue;
        if (e[7] == target) return ReadU32(e + 4) & 0xFFFFFF;
        // The test for best < 0 lets the first candidate in whatever its kind, as best_kind starts
        // at 0. Kinds 9, 4, 4 without the target give the first 4.
        if (best < 0 || e[7] < best_kind) {
            best = ReadU32(e + 4) & 0xFFFFFF;
            best_kind = e[7];
        }
    }
    return best;
}

void copy_clip(const Bytes &pack, uint32_t bank, int heroine, VqPreviewModel *out)
{
    const int64_t offset = find_clip(pack, bank, heroine);
    // Keeps the clip pointer inside the pack and the remaining size below from wrapping.
    if (offset < 0 || uint64_t(offset) >= pack.size) return;
    const uint32_t length = clip_bytes(pack.data + offset, pack.size - uint32_t(offset));
    // A clip too long for the preview (or cut short) is dropped; the model still shows.
    if (length == 0 || length > VQ_PREVIEW_CLIP_MAX) return;
    out->clip = static_cast<uint8_t *>(malloc(length));
    if (out->clip == nullptr) return;
    memcpy(out->clip, pack.data + offset, length);
    out->clip_size = int32_t(length);
}

// The texture placement of a room model's attribute word over its faces.
void place_textures(VqPreviewModel *m, uint32_t attribute)
{
    // With bits 8-11 all zero the faces keep their stored placement. The test for no faces also
    // protects the read of face[0] below.
    if (((attribute >> 8) & 0xF) == 0 || m->faces == 0) return;
    const uint32_t page_x = (attribute >> 12) & 0xF;
    if (page_x == 0xF && m->face[0].textured && m->face[0].page == 31) return;
    // Page numbers move by this amount: a field of 10 gives 2, or 18 when bit 17 is set.
    const int32_t k = int32_t(page_x + 16 * ((attribute >> 17) & 1)) - 8;
    // A CLUT id counts 64 to a VRAM row, so a field of 3 gives 64, one row down.
    const int32_t l = int32_t((attribute >> 18) & 0xFF) * 64 - 128;
    const bool page_y_128 = ((attribute >> 16) & 3) == 1;
    for (int32_t i = 0; i < m->faces; i++) {
        VqModelFace &f = m->face[i];
        if (!f.textured) continue;
        if (page_y_128) {
            // Read before the flip, because it decides the page. Moving by 128 rows turns v 40
            // into 168 on the same page, while 200 becomes 72 and needs the next page. The first
            // corner decides for the whole face.
            const bool upper = f.v[0] >= 128;
            for (uint8_t &v : f.v)
                v ^= 0x80;
            f.page = uint16_t(f.page + k + (upper ? 1 : 0));
        } else {
            f.page = uint16_t(f.page + k);
            f.clut = uint16_t(f.clut + l);
        }
    }
}

// The model block at `at`: groups, vertices, faces, program and UV data.
bool decode_block(const Bytes &pack, uint32_t at, VqPreviewModel *m)
{
    if (!pack.has(at, 28)) return false;
    const uint8_t *h = pack.data + at;
    const uint32_t groups = h[2], vertices = ReadU16(h + 6), program = ReadU16(h + 24);
    const uint32_t kinds[4] = {ReadU16(h + 8), ReadU16(h + 10), ReadU16(h + 12), ReadU16(h + 14)};
    if (groups < 1 || groups > 128 || vertices < 1) return false;
    const uint32_t faces = kinds[0] + kinds[1] + kinds[2] + kinds[3];
    // The sections lie back to back. With 2 groups, 10 vertices and 5 faces in a block at 0,
    // groups start at 28, vertices at 52, faces at 172 and the program at 288.
    const uint64_t group_at = uint64_t(at) + 28, vertex_at = group_at + 12 * groups;
    const uint64_t prim_at = vertex_at + 12 * uint64_t(vertices);
    const uint64_t program_at = prim_at + 12 * uint64_t(faces) + 16 + 16 * groups + 8;
    // One check covers everything up to the program's end, so the loops below read without their
    // own. The UV data lies behind it and is checked per face.
    if (!pack.has(group_at, program_at + program - group_at)) return false;

    m->parts = int32_t(groups);
    m->vertices = int32_t(vertices);
    m->faces = int32_t(faces);
    m->program_length = int32_t(program);
    m->part = static_cast<VqModelPart *>(calloc(groups, sizeof(VqModelPart)));
    m->vertex = static_cast<int16_t(*)[3]>(calloc(vertices, sizeof *m->vertex));
    // At least one element is allocated, so that NULL means a failed allocation and not an empty
    // list.
    m->face = static_cast<VqModelFace *>(calloc(faces ? faces : 1, sizeof(VqModelFace)));
    m->program = static_cast<int8_t *>(malloc(program ? program : 1));
    // Arrays already allocated stay in m on failure; vq_decode frees them.
    if (!m->part || !m->vertex || !m->face || !m->program) return false;

    for (uint32_t g = 0; g < groups; g++) {
        const uint8_t *e = pack.data + group_at + 12 * g;
        m->part[g] = {int16_t(ReadU16(e)), int16_t(ReadU16(e + 2)), uint8_t(e[4] == 1),
                      int32_t(ReadU32(e + 8))};
    }
    for (uint32_t v = 0; v < vertices; v++) {
        // Positions use 8 bytes each, although the section has 12 per vertex; the rest is stepped
        // over.
        const uint8_t *e = pack.data + vertex_at + 8 * v;
        for (int c = 0; c < 3; c++)
            m->vertex[v][c] = int16_t(ReadU16(e + 2 * c));
    }
    memcpy(m->program, pack.data + program_at, program);

    // Faces in the order textured quads, textured triangles, Gouraud quads,
    // Gouraud triangles; UV data behind the program covers the textured ones.
    uint64_t uv = program_at + ((uint64_t(program) + 3) & ~3ull);
    uint32_t n = 0;
    for (int kind = 0; kind < 4; kind++) {
        const bool quad = kind == 0 || kind == 2, textured = kind < 2;
        for (uint32_t i = 0; i < kinds[kind]; i++, n++) {
            const uint8_t *e = pack.data + prim_at + 12 * n;
            VqModelFace &f = m->face[n];
            f.quad = quad;
            f.textured = textured;
            for (int c = 0; c < (quad ? 4 : 3); c++) {
                f.index[c] = uint16_t(ReadU16(e + 4 + 2 * c));
                // One bad index rejects the whole model, so faces of a decoded model can index the
                // vertices directly.
                if (f.index[c] >= vertices) return false;
            }
            if (!textured) continue;
            const uint32_t length = quad ? 16 : 12;
            if (!pack.has(uv, length)) continue; // UV data ends quietly with the part
            const uint8_t *p = pack.data + uv;
            uv += length;
            // Each corner has 4 bytes: u, v and a halfword. The first corner's halfword is the
            // CLUT and the second's the page.
            for (int c = 0; c < (quad ? 4 : 3); c++) {
                f.u[c] = p[4 * c];
                f.v[c] = p[4 * c + 1];
            }
            f.clut = uint16_t(ReadU16(p + 2));
            f.page = uint16_t(ReadU16(p + 6));
        }
    }
    return true;
}

} // namespace

void vq_model_free(VqPreviewModel *model)
{
    if (model == nullptr) return;
    free(model->part);
    free(model->vertex);
    free(model->face);
    free(model->program);
    free(model->vram);
    free(model->clip);
    *model = VqPreviewModel{};
}

void vq_upload_tims(uint16_t *vram, const uint8_t *part, uint32_t size)
{
    const Bytes pack{part, size};
    uint32_t at = 0, count = 0;
    if (vram == nullptr || !directory_list(pack, 10, 20, &at, &count)) return;
    // One rectangle of 16-bit words from data at `data` into VRAM.
    auto copy = [&](uint64_t data, uint32_t rows, uint32_t packed) {
        // The width has the low 10 bits, x the next 11 and y the top 11: 0x10050040 is 64 words
        // wide at x 320, y 128.
        const uint32_t w = packed & 0x3FF, x = (packed >> 10) & 0x7FF, y = packed >> 21;
        for (uint32_t r = 0; r < rows; r++) {
            for (uint32_t c = 0; c < w; c++) {
                const uint64_t word = data + 2 * (uint64_t(r) * w + c);
                // Words outside the 1024 x 512 area or past the end of the part are skipped one by
                // one; the rest of the image still lands.
                if (y + r >= 512 || x + c >= 1024 || !pack.has(word, 2)) continue;
                vram[(y + r) * 1024 + x + c] = uint16_t(ReadU16(part + word));
            }
        }
    };
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = part + at + 20 * i;
        const uint32_t data = ReadU32(e + 4) & 0xFFFFFF, rect = ReadU32(e + 8);
        if ((rect & 0x3FF) == 0) continue; // an image of width 0 is skipped whole
        // A row count of 0 stands for 256, which does not fit in the byte.
        copy(data, e[7] ? e[7] : 256, rect);
        const uint32_t clut = ReadU32(e + 12) & 0xFFFFFF, clut_rows = e[15];
        const uint32_t clut_rect = ReadU32(e + 16);
        // The palette's offset counts from the image data, not from the start of the part; 0 means
        // there is none.
        if (clut != 0 && clut_rows != 0 && (clut_rect & 0x3FF) != 0)
            copy(uint64_t(data) + clut, clut_rows, clut_rect);
    }
}

int vq_decode(const VqDiscParts *parts, uint32_t bank, int32_t heroine, VqPreviewModel *out)
{
    if (out == nullptr) return 0;
    *out = VqPreviewModel{};
    if (parts == nullptr) return 0;
    const Bytes pack{static_cast<const uint8_t *>(parts->c), parts->size_c};
    uint32_t at = 0, count = 0;
    if (!directory_list(pack, 3, 12, &at, &count)) return 0;
    int64_t found = -1;
    for (uint32_t i = 0; i < count; i++)
        if (pack.data[at + 12 * i + 7] == bank) found = i; // the later entry wins
    if (found < 0) return 0;
    const uint8_t *entry = pack.data + at + 12 * found;
    const uint32_t attribute = ReadU32(entry + 8) & ~0xFFu;
    if (!decode_block(pack, ReadU32(entry + 4) & 0xFFFFFF, out)) {
        vq_model_free(out);
        return 0;
    }
    place_textures(out, attribute);
    // Zeroed memory gives places that no image covers a defined value.
    out->vram = static_cast<uint16_t *>(calloc(VQ_PREVIEW_VRAM_WORDS, sizeof(uint16_t)));
    if (out->vram == nullptr) {
        vq_model_free(out);
        return 0;
    }
    // a goes first, so b's images replace a's where both write the same words.
    vq_upload_tims(out->vram, static_cast<const uint8_t *>(parts->a), parts->size_a);
    vq_upload_tims(out->vram, static_cast<const uint8_t *>(parts->b), parts->size_b);
    // The result is not checked because a model without a clip is still valid; vq_model_frames
    // then reports one frame.
    copy_clip(pack, bank, heroine, out);
    return 1;
}

int vq_model_decode_player(const VqDiscParts *parts, VqPreviewModel *out)
{
    // The heroine's model is looked up as bank 0; the bank passed to vq_disc_player only selects
    // archive entries.
    return vq_decode(parts, 0, 1, out);
}
