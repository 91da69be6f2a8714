/*
 * Serialises a field background into one byte block, installs it for the renderer and reads back
 * the packets that were drawn. Build() fixes every offset before it writes a record, because the
 * records refer to data placed after them. A Scene owns the block, the packet area and both
 * ordering tables, and the game's globals point into it while it lives, so only one Scene can be
 * in use at a time. Linked() follows a single table entry's chain, and CountSprites() applies it
 * to a whole table.
 */
#include "bg_fixture.h"

#include "game/render/view_state.h"
#include "game/runtime/game_state.h"

#include <cstring>

namespace bgtest
{

namespace
{

// Stores the low byte first; negative values keep their two's complement bits, so -32768 becomes
// 00 80. The vector must already reach `at` + 1.
void Put16(std::vector<uint8_t> &b, size_t at, int v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> Build(const std::vector<Entry> &entries, const std::vector<Camera> &cameras,
                           const std::vector<Group> &groups, int base_depth)
{
    // The order is header, entries, cameras, groups, frame lists, sprite data. One entry and one
    // camera without groups put the entry at 64, the camera at 128 and the sprite data at 180.
    const size_t header = 64;
    const size_t entry_at = header, camera_at = entry_at + 64 * entries.size();
    const size_t group_at = camera_at + 52 * cameras.size();
    size_t at = group_at + 16 * groups.size();
    std::vector<size_t> frame_at, sprite_at;
    for (const Group &g : groups) {
        frame_at.push_back(at);
        // Each frame takes an entry byte and a hold byte. The two extra bytes stay zero after the
        // last pair, so three frames occupy 8 bytes.
        at += 2 * g.frames.size() + 2;
    }
    for (const Entry &e : entries) {
        sprite_at.push_back(at);
        at += 12 * e.sprites.size();
    }
    // The vector starts zeroed, so a field that is not written below reads as 0.
    std::vector<uint8_t> b(at);
    Put32(b, 0, uint32_t(at));
    Put16(b, 4, int(groups.size()));
    Put16(b, 6, int(entries.size()));
    Put16(b, 10, int(cameras.size()));
    Put32(b, 16, uint32_t(group_at));
    Put32(b, 20, uint32_t(entry_at));
    Put32(b, 28, uint32_t(camera_at));
    Put16(b, 36, base_depth);
    Put16(b, 38, base_depth);
    Put16(b, 48, -32768);
    Put16(b, 50, 32767);
    Put16(b, 52, -32768);
    Put16(b, 54, 32767);
    for (size_t n = 0; n < entries.size(); ++n) {
        const Entry &e = entries[n];
        const size_t s = entry_at + 64 * n;
        // The depth goes into two 12-bit fields, at bits 8-19 and 20-31. Depth -1 with flags 0x02
        // gives 0xFFFFFF02.
        Put32(b, s,
              (e.flags & 0xFF) | uint32_t(e.depth & 0xFFF) << 8 | uint32_t(e.depth & 0xFFF) << 20);
        Put16(b, s + 4, e.wrap_w);
        Put16(b, s + 6, e.wrap_h);
        Put16(b, s + 8, e.base_x);
        Put16(b, s + 10, e.base_y);
        Put16(b, s + 12, e.base_x);
        Put16(b, s + 14, e.base_y);
        b[s + 36] = uint8_t(e.camera);
        Put16(b, s + 38, int(e.sprites.size()));
        const size_t pos = sprite_at[n], tex = pos + 4 * e.sprites.size();
        // Both offsets count from the entry's own record, not from the block. All position words
        // come first, then all texture pairs, so the second offset is 4 bytes per sprite further
        // on.
        Put32(b, s + 40, uint32_t(pos - s));
        Put32(b, s + 44, uint32_t(tex - s));
        for (size_t i = 0; i < e.sprites.size(); ++i) {
            const Sprite &sp = e.sprites[i];
            // x fills the top ten bits and needs no mask, since the shift drops its higher bits; y
            // and depth are masked so that a negative value can't spill into its neighbour.
            Put32(b, pos + 4 * i,
                  uint32_t(sp.x) << 22 | uint32_t(sp.y & 0x3FF) << 12 | uint32_t(sp.depth & 0xFFF));
            Put32(b, tex + 8 * i, sp.tex0);
            Put32(b, tex + 8 * i + 4, sp.tex1);
        }
    }
    for (size_t c = 0; c < cameras.size(); ++c) {
        const Camera &cam = cameras[c];
        const size_t s = camera_at + 52 * c;
        Put16(b, s, cam.projection);
        for (int i = 0; i < 9; ++i)
            Put16(b, s + 2 + 2 * i, cam.rotation[i]);
        for (int i = 0; i < 3; ++i)
            Put32(b, s + 20 + 4 * i, uint32_t(cam.translation[i]));
        Put16(b, s + 40, cam.width);
        Put16(b, s + 42, cam.height);
        for (int i = 0; i < 4; ++i)
            Put16(b, s + 44 + 2 * i, cam.bounds[i]);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t s = group_at + 16 * g;
        Put32(b, s, (groups[g].flags & 0xFF) | uint32_t(groups[g].frames.size()) << 8);
        Put32(b, s + 4, uint32_t(groups[g].camera));
        Put16(b, s + 8, 256);
        Put32(b, s + 12, uint32_t(frame_at[g] - s));
        for (size_t k = 0; k < groups[g].frames.size(); ++k) {
            b[frame_at[g] + 2 * k] = uint8_t(groups[g].frames[k].first);
            b[frame_at[g] + 2 * k + 1] = uint8_t(groups[g].frames[k].second);
        }
    }
    return b;
}

// The globals take raw pointers into these vectors, so none of them may be resized or replaced
// while the scene is installed. The packet area is 8 MiB.
Scene::Scene(std::vector<uint8_t> bytes) : block(std::move(bytes)), packets(8u << 20)
{
    // The GPU library's queue, which the renderer waits on before freeing packets.
    static const int started = ResetGraph(5);
    (void)started;
    GameState &g = g_GameState;
    g.field_background = block.data();
    g.work_areas.room_background = packets.data();
    for (int s = 0; s < 2; ++s) {
        tables[s].assign(4096, PrimTag{});
        g.work_areas.ordering_tables[s] = tables[s].data();
    }
    g_ActiveDrawSlot = 0;
    g_GameStateBlock = 0;
}

// This body runs before the members are destroyed, so the globals are cleared while the buffers
// still exist.
Scene::~Scene()
{
    GameState &g = g_GameState;
    g.field_background = nullptr;
    g.work_areas.room_background = nullptr;
    g.work_areas.ordering_tables[0] = g.work_areas.ordering_tables[1] = nullptr;
}

void Scene::ClearTables()
{
    for (auto &t : tables)
        std::fill(t.begin(), t.end(), PrimTag{});
}

std::vector<const PrimTag *> Scene::Linked(int slot, int index) const
{
    std::vector<const PrimTag *> out;
    // A zero link ends the chain, which is why the tables are zero-filled rather than having their
    // entries linked to one another.
    for (uint64_t p = tables[slot][index].next; p; p = reinterpret_cast<const PrimTag *>(p)->next)
        out.push_back(reinterpret_cast<const PrimTag *>(p));
    return out;
}

int Scene::CountSprites(int slot) const
{
    int n = 0;
    for (int i = 0; i < 4096; ++i)
        for (const PrimTag *p : Linked(slot, i))
            if (p->length == 7) ++n;
    return n;
}

uint32_t Tex0(int clut_x, int clut_y, int page_x, int page_y, int v)
{
    // Each coordinate is masked to its grid, so CLUT x loses its low four bits and page x its low
    // six. Tex0(16, 1, 64, 256, 5) gives 0x05018201.
    return uint32_t(clut_y & 0x1FF) | uint32_t(clut_x & 0x3F0) << 5 |
           uint32_t(page_y & 0x100) << 7 | uint32_t(page_x & 0x3C0) << 10 |
           uint32_t(v & 0xFF) << 24;
}

uint64_t Fnv(uint64_t h, const std::vector<uint8_t> &bytes)
{
    // Passing an earlier result as `h` continues that hash; an empty vector returns `h` unchanged.
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

} // namespace bgtest
