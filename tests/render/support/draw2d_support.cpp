/*
 * Prepares the 2D drawing code with known glyph data and decodes the packets it links. LoadPack()
 * fills the resident pack, SelectArena() resets the drawing state, and Walk() then reads the chain
 * of entry 1 in slot 0's ordering table. DrawnPackets() wraps a draw callback in those last two
 * steps and restores the caller's state. A Packet points into the arena instead of copying it, so
 * it must be read before that memory is drawn over.
 */
#include "draw2d_support.h"

#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "lumo/libgpu.h"
#include "resident_pack_bytes.h"

#include <cstring>
#include <string>

namespace d2dtest
{
namespace
{

int S16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// Text section: four tables; table 1 holds 113 one-code texts, entry 112 the
// minus sign, the others code 0x20; tables 2-4 one text each.
std::vector<uint8_t> TextSection()
{
    std::vector<std::string> menu(kMinusText + 1, std::string(1, char(0x20)));
    menu[kMinusText] = std::string(1, char(kMinusCode));
    const std::vector<std::string> one = {std::string(1, char(0x20))};
    return vqtest::ResidentTextSection({menu, one, one, one});
}

} // namespace

Descriptor DescriptorOf(int n)
{
    return {n & 0xFF, (2 * n) & 0xFF, 1000 + n, 8 + n % 5, 6 + n % 3, n % 4};
}

void LoadPack(int count, bool with_metrics)
{
    vqtest::ResidentPackBytes pack;
    auto section = [&](int k, const std::vector<uint8_t> &bytes) { pack.Section(k, bytes); };
    section(1, TextSection());
    // Sections 3-11 are empty except the metrics, so the pack ends 441 bytes
    // after the descriptors: from descriptor 215 on a record lies past its end.
    section(2, vqtest::ResidentGlyphSection(count));
    for (int k = 3; k <= 9; ++k)
        section(k, {});
    section(10, with_metrics ? vqtest::ResidentMetricsSection() : std::vector<uint8_t>());
    section(11, {});
    const std::vector<uint8_t> &b = pack.bytes();
    // The pack is copied into the global buffer, so the local one can go once this returns; it has
    // to fit that buffer.
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    Resident_Validate(b.size());
}

void SelectArena(int used)
{
    static const int s_library = ResetGraph(0); // the ordering-table clear needs the library
    (void)s_library;
    // The work areas come first because the table pointer cleared on the next line is read from
    // them.
    Boot_SetWorkAreas();
    ClearOTagR(g_GameState.work_areas.ordering_tables[0], WORK_OT_ENTRIES);
    g_ActiveDrawSlot = 0;
    Draw_SetPresentEnabled(0);
    Draw_InitBuffers();
    Draw_SelectBuffer();
    Draw_SetTextDimmed(0);
    Draw_BlendColor(0);
    // Starts the drawing further into the arena; ArenaUsed() counts these bytes too.
    g_DrawPacketCursor += used;
}

int ArenaUsed()
{
    return int(g_DrawPacketCursor - g_DrawPacketArenaBase);
}

int Packet::x(int i) const
{
    // The 16-byte tag and the first GPU word come before the vertices. With stride 8, vertex 2 has
    // its x at byte 36.
    return S16(bytes + 20 + stride * i);
}
int Packet::y(int i) const
{
    return S16(bytes + 22 + stride * i);
}
uint32_t Packet::rgb(int at) const
{
    return word(at) & 0xFFFFFF;
}
uint32_t Packet::word(int at) const
{
    // The top byte is widened to unsigned before the shift, so a value of 0x80 or more doesn't
    // reach the sign bit of an int.
    return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) | uint32_t(bytes[at + 3])
                                                                                << 24;
}
int Packet::u(int i) const
{
    return bytes[24 + 8 * i];
}
int Packet::v(int i) const
{
    return bytes[25 + 8 * i];
}
int Packet::clut() const
{
    return bytes[26] | bytes[27] << 8;
}
int Packet::tpage() const
{
    // The page word shares vertex 1's texture word, just as the CLUT shares vertex 0's.
    return bytes[34] | bytes[35] << 8;
}

std::vector<Packet> Walk()
{
    std::vector<Packet> out;
    const PrimTag *table = g_GameState.work_areas.ordering_tables[0];
    uint64_t next = table[1].next;
    // The cleared table links each entry to the one below it, so reaching entry 0 means entry 1 is
    // finished. The 4096 limit stops a chain that loops back on itself.
    while (next != reinterpret_cast<uintptr_t>(&table[0]) && next != LUMO_GPU_CHAIN_END &&
           out.size() < 4096) {
        const auto *p = reinterpret_cast<const uint8_t *>(uintptr_t(next));
        Packet packet{p[19], p};
        // The mask drops the two low option bits, so 0x2E still counts as a textured quad (0x2C).
        // These quads and Gouraud quads have a texture or colour word between vertices, hence
        // stride 8.
        if ((packet.code & 0xFC) == 0x2C || (packet.code & 0xFC) == 0x38) packet.stride = 8;
        out.push_back(packet);
        next = reinterpret_cast<const PrimTag *>(p)->next;
    }
    return out;
}

std::vector<int> Codes()
{
    std::vector<int> codes;
    for (const Packet &p : Walk())
        codes.push_back(p.code);
    return codes;
}

std::vector<Packet> DrawnPackets(const std::function<void()> &draw)
{
    uint8_t *const base = g_DrawPacketArenaBase, *const cursor = g_DrawPacketCursor;
    PrimTag *const entry = g_DrawOrderingTableEntry;
    const int32_t x = g_TextCursorX, y = g_TextCursorY, dimmed = g_DrawTextDimmed;
    SelectArena();
    Draw_SetCursor(0, 0);
    draw();
    // The chain is decoded before the saved pointers go back; restoring them leaves the packet
    // bytes in place.
    std::vector<Packet> packets = Walk();
    g_DrawPacketArenaBase = base, g_DrawPacketCursor = cursor;
    g_DrawOrderingTableEntry = entry;
    g_TextCursorX = x, g_TextCursorY = y, g_DrawTextDimmed = dimmed;
    return packets;
}

} // namespace d2dtest
