// A field background built in memory, laid out as the room loader leaves it
// (64-byte entry slots, camera records, animation groups with frame lists),
// with the work areas the renderer draws into.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>
#include <vector>

namespace bgtest
{

struct Sprite {
    int x, y, depth;     // position word fields
    uint32_t tex0, tex1; // texture words
};

struct Entry {
    uint32_t flags = 0x02; // visible
    int camera = 0;
    int base_x = 0, base_y = 0;
    int depth = 0; // base and current depth offset
    int wrap_w = 0, wrap_h = 0;
    std::vector<Sprite> sprites;
};

struct Group {
    uint32_t flags;
    int camera;
    std::vector<std::pair<int, int>> frames; // entry, hold
};

struct Camera {
    int width = 320, height = 224;
    int bounds[4] = {160, 160, 112, 112}; // scroll min x, max x, min y, max y
    int projection = 256;
    int16_t rotation[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    int32_t translation[3] = {0, 0, 0};
};

/// The background block bytes.
std::vector<uint8_t> Build(const std::vector<Entry> &entries,
                           const std::vector<Camera> &cameras = {Camera{}},
                           const std::vector<Group> &groups = {}, int base_depth = 0);

/// Installs `block` as the game's background with fresh work areas (packet
/// area, two zeroed ordering tables); draw slot 0 active.
struct Scene {
    std::vector<uint8_t> block;
    std::vector<uint8_t> packets;
    std::vector<PrimTag> tables[2];
    explicit Scene(std::vector<uint8_t> bytes);
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
    /// Clears both ordering tables.
    void ClearTables();
    /// Every packet linked into entry `index` of slot `slot`'s table, in chain order.
    std::vector<const PrimTag *> Linked(int slot, int index) const;
    /// All linked packets with command word `code` in their fifth payload word.
    int CountSprites(int slot) const;
};

/// A sprite texture word 0 for CLUT (x, y), page (x, y) and texel v.
uint32_t Tex0(int clut_x, int clut_y, int page_x, int page_y, int v);

/// FNV-1a 64 over bytes, from `h`.
uint64_t Fnv(uint64_t h, const std::vector<uint8_t> &bytes);

} // namespace bgtest
