/*
 * Builds binary model, clip and image packs in memory for tests. Block builders such as
 * model_block and clip16 produce plain bytes; a Pack stores such blobs and keeps lists of entries
 * that refer to them by index. Offsets are unknown until everything has been added, so only build
 * works them out and writes them into the entries. An entry's blob index therefore has a meaning
 * only in the Pack that gave it out.
 */
#include "model_pack.h"

#include <stddef.h>

#include <algorithm>

namespace modelpack
{

// Stores the low 16 bits, low byte first. The buffer grows when needed, so writing at its current
// end appends.
void put16(Bytes &b, uint32_t at, uint32_t v)
{
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

void put32(Bytes &b, uint32_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

int Pack::add_blob(const Bytes &blob)
{
    blobs.push_back(blob);
    return int(blobs.size()) - 1;
}

Entry Pack::pointer(const Bytes &blob, uint8_t index, uint32_t key)
{
    // Bytes 4 to 6 stay zero until build puts the blob's offset there; byte 7, the top of the same
    // word, holds the index.
    Entry e;
    e.bytes.assign(12, 0);
    put32(e.bytes, 0, uint32_t(blob.size()));
    e.bytes[7] = index;
    put32(e.bytes, 8, key);
    e.blob = add_blob(blob);
    return e;
}

Bytes Pack::build() const
{
    // The header is 60 bytes: two words, then 13 list words from offset 8. A list's number must
    // therefore be 0 to 12.
    Bytes out(8 + 4 * 13, 0);
    put32(out, 4, 8);
    uint32_t tables = uint32_t(out.size()), size = 0;
    for (const auto &[word, entries] : lists)
        for (const Entry &e : entries)
            size += uint32_t(e.bytes.size());
    // Blobs start on a multiple of 8. Two 12-byte entries end at 60 + 24 = 84, so the first blob
    // goes to 88.
    uint32_t data = (tables + size + 7) & ~7u;
    std::vector<uint32_t> at;
    for (const Bytes &b : blobs) {
        at.push_back(data);
        data += (uint32_t(b.size()) + 7) & ~7u;
    }
    out.resize(data, 0);
    uint32_t cursor = tables;
    for (const auto &[word, entries] : lists) {
        // The count sits above bit 22 and the offset below it: one entry at offset 60 gives
        // 0x40003C.
        put32(out, 8 + 4 * uint32_t(word), uint32_t(entries.size()) << 22 | cursor);
        for (const Entry &e : entries) {
            Bytes bytes = e.bytes;
            if (e.blob >= 0) {
                // The offset has only the low 24 bits, so the index in the top byte is read first
                // and put back with it.
                const uint32_t top = uint32_t(bytes[7]) << 24;
                put32(bytes, 4, top | at[size_t(e.blob)]);
            }
            std::copy(bytes.begin(), bytes.end(), out.begin() + cursor);
            cursor += uint32_t(bytes.size());
        }
    }
    for (size_t i = 0; i < blobs.size(); i++)
        std::copy(blobs[i].begin(), blobs[i].end(), out.begin() + at[i]);
    return out;
}

// The sections follow each other without stored offsets, so their order and sizes are the format.
// For cube this gives 28 header bytes, 12 for the group, 64 for vertices, 32 for colours and 72
// for faces, 208 in all. Another 40 zero bytes and one program byte make 249, padded to 252.
Bytes model_block(const Model &m)
{
    Bytes out(28, 0);
    const uint32_t g = uint32_t(m.groups.size()), v = uint32_t(m.vertices.size());
    out[2] = uint8_t(g);
    put16(out, 6, v);
    uint32_t faces = 0;
    for (int k = 0; k < 4; k++) {
        put16(out, 8 + 2 * uint32_t(k), uint32_t(m.faces[k].size()));
        faces += uint32_t(m.faces[k].size());
    }
    put16(out, 24, uint32_t(m.program.size()));
    for (const Group &gr : m.groups) {
        Bytes e(12, 0);
        put16(e, 0, gr.first), put16(e, 2, gr.count);
        e[4] = gr.kind;
        put32(e, 8, uint32_t(gr.length));
        out.insert(out.end(), e.begin(), e.end());
    }
    for (const auto &p : m.vertices) {
        Bytes e(8, 0);
        for (int c = 0; c < 3; c++)
            put16(e, 2 * uint32_t(c), uint16_t(p[size_t(c)]));
        out.insert(out.end(), e.begin(), e.end());
    }
    out.resize(out.size() + 4 * v, 0x80); // vertex colours
    for (int k = 0; k < 4; k++)
        for (const auto &f : m.faces[k]) {
            Bytes e(12, 0);
            for (size_t c = 0; c < f.size(); c++)
                put16(e, 4 + 2 * uint32_t(c), f[c]);
            out.insert(out.end(), e.begin(), e.end());
        }
    out.resize(out.size() + 16 + 16 * g + 8, 0); // bounds, spheres, shadow
    for (int8_t s : m.program)
        out.push_back(uint8_t(s));
    out.resize((out.size() + 3) & ~size_t(3), 0);
    // Runs on across both face lists, so the entries for list 1 follow those for list 0. When the
    // model has fewer entries than faces, writing stops early.
    size_t uv = 0;
    for (int k = 0; k < 2; k++)
        for (size_t i = 0; i < m.faces[k].size() && uv < m.uv.size(); i++, uv++) {
            const Uv &t = m.uv[uv];
            Bytes e(k == 0 ? 16 : 12, 0);
            for (uint32_t c = 0; c < (k == 0 ? 4u : 3u); c++)
                e[4 * c] = t.u[c], e[4 * c + 1] = t.v[c];
            put16(e, 2, t.clut), put16(e, 6, t.page);
            out.insert(out.end(), e.begin(), e.end());
        }
    (void)faces;
    return out;
}

Bytes clip16(uint8_t frames, const std::vector<std::vector<int16_t>> &channels)
{
    // The second byte is the number of channel triples less two, so 9 channels give 1; fewer than
    // 6 would wrap.
    Bytes out = {2, uint8_t(channels.size() / 3 - 2), frames, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto &c : channels) {
        const uint32_t at = uint32_t(out.size());
        // A constant channel takes 4 bytes: the word 1, then its value. Otherwise the first word
        // stays 0 and the samples follow it.
        if (c.size() == 1) {
            put16(out, at, 1), put16(out, at + 2, uint16_t(c[0]));
            continue;
        }
        // Keeps the length a multiple of 4: 5 frames need 2 + 10 = 12 bytes, and 4 frames get 12
        // as well, with 2 unused.
        out.resize(at + 4 + 2 * (frames & ~1u), 0);
        for (size_t i = 0; i < c.size(); i++)
            put16(out, at + 2 + 2 * uint32_t(i), uint16_t(c[i]));
    }
    return out;
}

Bytes image_pack(uint32_t x, uint32_t y, uint32_t w, const std::vector<uint16_t> &words)
{
    Pack p;
    Bytes data;
    for (uint16_t word : words)
        data.push_back(uint8_t(word)), data.push_back(uint8_t(word >> 8));
    Entry e;
    e.bytes.assign(20, 0);
    e.bytes[7] = uint8_t(words.size() / w); // rows
    // Width takes the low 10 bits, x starts at bit 10 and y at bit 21: width 16, x 64 and y 2 give
    // 0x410010.
    put32(e.bytes, 8, w | x << 10 | y << 21);
    e.blob = p.add_blob(data);
    p.lists.push_back({10, {e}});
    return p.build();
}

Bytes model_pack(const std::vector<ModelEntry> &models, const std::vector<ClipEntry> &clips)
{
    Pack p;
    std::vector<Entry> m, c;
    for (const ModelEntry &e : models)
        m.push_back(p.pointer(e.block, e.bank, e.attribute));
    // A clip has its kind in the index byte, so its bank goes into the top byte of the key, unlike
    // a model's.
    for (const ClipEntry &e : clips)
        c.push_back(p.pointer(e.clip, e.kind, uint32_t(e.bank) << 24));
    if (!m.empty()) p.lists.push_back({3, m});
    if (!c.empty()) p.lists.push_back({4, c});
    return p.build();
}

Model cube(int16_t size)
{
    Model m;
    m.groups = {{0, 8, 1, 0}};
    // The nesting makes x bit 2 of a vertex number, y bit 1 and z bit 0, so face 4, 5, 6, 7 is the
    // side at +size in x.
    for (int16_t x : {int16_t(-size), size})
        for (int16_t y : {int16_t(-size), size})
            for (int16_t z : {int16_t(-size), size})
                m.vertices.push_back({x, y, z});
    m.faces[2] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                  {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    m.program = {0};
    return m;
}

} // namespace modelpack
