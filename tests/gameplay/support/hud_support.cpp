/*
 * Lets tests read back the packets a frame linked. Tables puts its own ordering tables into
 * g_GameState for as long as it lives; Entry then walks one entry of whichever table
 * g_ActiveDrawSlot selects, and Sprites decodes the sprites in that list. NewFrame empties both
 * tables, so packets from an earlier frame don't show up in the next read.
 */
#include "support/hud_support.h"

#include "game/gameplay/battle/battle_hud.h"
#include "game/runtime/game_state.h"

namespace hudtest
{

Tables::Tables()
    : saved_{g_GameState.work_areas.ordering_tables[0], g_GameState.work_areas.ordering_tables[1]},
      saved_slot_(g_ActiveDrawSlot)
{
    static const int s_library = ResetGraph(0); // the table clear needs the library
    (void)s_library;
    // Each vector is sized once, so the pointer given to the game state stays valid until the
    // destructor restores the old one.
    for (int s = 0; s < 2; ++s) {
        table_[s].resize(WORK_OT_ENTRIES);
        g_GameState.work_areas.ordering_tables[s] = table_[s].data();
    }
    NewFrame(0);
    Battle_DrawHPBar();
}

Tables::~Tables()
{
    g_GameState.work_areas.ordering_tables[0] = saved_[0];
    g_GameState.work_areas.ordering_tables[1] = saved_[1];
    g_ActiveDrawSlot = saved_slot_;
}

void Tables::NewFrame(int slot)
{
    for (std::vector<PrimTag> &t : table_)
        ClearOTagR(t.data(), WORK_OT_ENTRIES);
    g_ActiveDrawSlot = slot;
}

std::vector<d2dtest::Packet> Entry(int entry)
{
    std::vector<d2dtest::Packet> out;
    const PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot];
    uint64_t next = table[entry].next;
    // A cleared entry links to the one below it, so reaching that tag ends this entry's list;
    // entry 0 ends at the chain end marker. The 4096 cap stops a looped chain.
    while (next != reinterpret_cast<uintptr_t>(&table[entry - 1]) && next != LUMO_GPU_CHAIN_END &&
           out.size() < 4096) {
        const auto *p = reinterpret_cast<const uint8_t *>(uintptr_t(next));
        const PrimTag *tag = reinterpret_cast<const PrimTag *>(p);
        // A draw-mode packet merged with a primitive: the primitive follows
        // the 8-byte mode word.
        const uint8_t *prim = p[19] == 0xE1 && tag->length > 1 ? p + 24 : p;
        // The code byte is at offset 19 of a plain packet, and at 24 + 19 = 43 of a merged one.
        d2dtest::Packet packet{prim[19], prim};
        const int kind = packet.code & 0xFC;
        if (kind == 0x2C || kind == 0x38 || kind == 0x30) packet.stride = 8; // shaded or textured
        out.push_back(packet);
        next = tag->next;
    }
    return out;
}

std::vector<Sprite> Sprites(int entry)
{
    std::vector<Sprite> out;
    for (const d2dtest::Packet &p : Entry(entry)) {
        if ((p.code & 0xFC) != 0x64) continue;
        const uint8_t *b = p.bytes;
        out.push_back({p.x(0), p.y(0), b[24], b[25], int16_t(b[28] | b[29] << 8),
                       int16_t(b[30] | b[31] << 8), b[26] | b[27] << 8, p.rgb()});
    }
    return out;
}

} // namespace hudtest
