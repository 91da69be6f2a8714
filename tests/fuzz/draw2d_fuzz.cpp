// The 2D drawing fed with hostile input: game text for the menu-font
// printer, a window shape with its edge lists, and numbers, descriptor
// indexes and arena fill levels taken from the input. Every packet linked
// into the 2D entry must lie inside the packet arena, and the arena cursor
// must never pass its end.
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "lumo/libgpu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// A resident pack of 120 glyph descriptors and the menu-font metrics, so
// descriptor indexes from the input reach both real records and the pack's end.
void LoadPack()
{
    std::vector<uint8_t> b(48, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // Text section: four tables of one text each ({0x20, 0xFF}).
    put32(4, uint32_t(b.size()));
    const size_t text = b.size();
    b.resize(text + 20);
    for (int t = 1; t <= 4; ++t) {
        const size_t at = b.size() - text;
        put32(text + 4 * size_t(t), uint32_t(at));
        const uint8_t table[] = {1, 0, 4, 0, 0x20, 0xFF};
        b.insert(b.end(), table, table + sizeof table);
    }
    b.resize((b.size() + 3) & ~size_t(3));
    put32(8, uint32_t(b.size()));
    for (int n = 0; n < 120; ++n) {
        const uint8_t d[8] = {uint8_t(n),      uint8_t(2 * n),  uint8_t(n),     0x39,
                              uint8_t(n % 16), uint8_t(n % 13), uint8_t(n & 3), 0};
        b.insert(b.end(), d, d + 8);
    }
    for (int k = 3; k <= 9; ++k)
        put32(4 * size_t(k), uint32_t(b.size()));
    put32(40, uint32_t(b.size()));
    for (int c = 0; c < 441; ++c)
        b.push_back(uint8_t(c * 37));
    put32(44, uint32_t(b.size()));
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    if (Resident_Validate(b.size()) != 0) std::abort();
}

int Take(const uint8_t *&p, const uint8_t *end, int bytes)
{
    int v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | (p < end ? *p++ : 0);
    return v;
}

void CheckChain(const PrimTag *table)
{
    const uint8_t *base = g_DrawPacketArenaBase, *end = base + DRAW_ARENA_BYTES;
    if (g_DrawPacketCursor < base || g_DrawPacketCursor > end) std::abort();
    uint64_t next = table[1].next;
    for (int n = 0; next != reinterpret_cast<uintptr_t>(&table[0]); ++n) {
        const auto *p = reinterpret_cast<const uint8_t *>(uintptr_t(next));
        if (n > 4096 || p < base || p + sizeof(PrimTag) + 8 > end) std::abort();
        next = reinterpret_cast<const PrimTag *>(p)->next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool loaded = (LoadPack(), true);
    (void)loaded;
    static std::vector<PrimTag> table(WORK_OT_ENTRIES);
    for (size_t i = 1; i < table.size(); ++i)
        table[i].next = reinterpret_cast<uintptr_t>(&table[i - 1]);
    Boot_SetWorkAreas();
    g_GameState.work_areas.ordering_tables[0] = table.data();
    g_ActiveDrawSlot = 0;
    Draw_SetPresentEnabled(0);
    Draw_InitBuffers();
    Draw_SelectBuffer();

    const uint8_t *p = data, *end = data + size;
    // Every packet takes a multiple of 8 bytes, so the cursor stays aligned.
    g_DrawPacketCursor += (Take(p, end, 2) % (DRAW_ARENA_BYTES + 1)) & ~7;
    Draw_SetCursor(int16_t(Take(p, end, 2)), int16_t(Take(p, end, 2)));
    Draw_SetTextDimmed(Take(p, end, 1) & 1);
    Draw_BlendColor(uint32_t(Take(p, end, 3)));
    const int a = Take(p, end, 4), b = Take(p, end, 4), n = Take(p, end, 2);
    // The rest is the text and the window shape; both read to their ends.
    std::vector<uint8_t> rest(p, end);
    rest.insert(rest.end(), {0xFF, 0xFF, 0xFF, 0xFF});

    Draw_AllocSprite(n);
    Draw_EmitGlyph(n, a & 3);
    Draw_PrintRawText(rest.data());
    Draw_PrintCenteredTextInWidth(rest.data(), int16_t(b));
    Draw_AllocTexturedRect(a, b % 12);
    Draw_PrintNumberWidth6(b);
    Draw_PrintSignedNumberWidth4(a);
    Draw_PrintTimeValue(a, b & 1);
    Draw_AllocColorGradient(a % 400, b % 300, (n & 1) ? rest.data() : nullptr, n & 2);
    Draw_AllocColorRect(a & 0xFF, b & 0xFF, int8_t(n), n >> 8);
    Draw_AllocTexturedRectAlt(a, b % 64 - 8);
    Draw_AllocTexturedRectAlt(b, a);
    CheckChain(table.data());
    return 0;
}
