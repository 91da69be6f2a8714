// Synthetic packs for preview-model tests, written from the byte layouts of
// packs, model blocks, clips and image descriptors alone.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

namespace modelpack
{

using Bytes = std::vector<uint8_t>;

void put16(Bytes &b, uint32_t at, uint32_t v);
void put32(Bytes &b, uint32_t at, uint32_t v);

/// One directory entry: its own bytes, and optionally a data blob whose pack
/// offset goes into the low 24 bits of the u32 at entry byte 4.
struct Entry {
    Bytes bytes;
    int blob = -1;
};

/// A pack: u32 0, u32 8 (header at 8), 13 directory words, the lists, then
/// the blobs (8-byte aligned).
struct Pack {
    std::vector<std::pair<int, std::vector<Entry>>> lists; // directory word, entries
    std::vector<Bytes> blobs;
    int add_blob(const Bytes &blob);
    /// A 12-byte entry naming blob: byte 7 = index, bytes 8-11 = key.
    Entry pointer(const Bytes &blob, uint8_t index, uint32_t key = 0);
    Bytes build() const;
};

/// A model block of G groups (first, count, kind, bone length each), the
/// vertices, faces per kind (textured quads, textured triangles, Gouraud
/// quads, Gouraud triangles, as vertex indices), the program and, per
/// textured face, {u, v} of each corner plus CLUT and page words.
struct Group {
    uint16_t first, count;
    uint8_t kind;
    int32_t length;
};
struct Uv {
    uint8_t u[4], v[4];
    uint16_t clut, page;
};
struct Model {
    std::vector<Group> groups;
    std::vector<std::array<int16_t, 3>> vertices;
    std::vector<std::vector<uint16_t>> faces[4];
    std::vector<int8_t> program;
    std::vector<Uv> uv; // textured faces in order
};
Bytes model_block(const Model &m);

/// A 16-bit clip: per channel the values (one value = constant), root
/// translation first, then x, y, z of each bone.
Bytes clip16(uint8_t frames, const std::vector<std::vector<int16_t>> &channels);

/// An image pack (directory word 10, 20-byte descriptors) of one rectangle of
/// 16-bit words at (x, y), w words wide.
Bytes image_pack(uint32_t x, uint32_t y, uint32_t w, const std::vector<uint16_t> &words);

/// A model pack: list 4 the models {bank byte, block, attribute}, list 5 the
/// clips {kind, bank byte, clip}.
struct ModelEntry {
    uint8_t bank;
    Bytes block;
    uint32_t attribute = 0;
};
struct ClipEntry {
    uint8_t kind, bank;
    Bytes clip;
};
Bytes model_pack(const std::vector<ModelEntry> &models, const std::vector<ClipEntry> &clips);

/// A cube of half size `size` as one group of 8 vertices and 6 Gouraud quads.
Model cube(int16_t size);

} // namespace modelpack
