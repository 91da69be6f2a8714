// The ordering-table walk and the "ot-dump" writer.
#include "game/runtime/automation/ot_dump.h"

#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgpu.h"
#include "platform/lumo_replace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Turns the last drawn frame's ordering table into text. Boot_NoteFrameDrawn records which slot
// was drawn and its effect bytes; Boot_DumpOrderingTable later reads both, walks that slot's table
// with DumpPacket as visitor, and replaces the target file only when the whole text has been built
// in memory. Until a frame has been noted, the dump fails.
int s_drawn_slot = -1;
uint32_t s_drawn_effect_bytes = 0;

struct DumpContext {
    std::FILE *file;
    const uint8_t *effects;
};

void DumpPacket(void *context, int entry, const PrimTag *tag)
{
    const auto *c = static_cast<const DumpContext *>(context);
    const auto *bytes = reinterpret_cast<const uint8_t *>(tag);
    // Compares addresses against the drawn slot's effect buffer, end excluded; without a buffer
    // the flag is 0.
    const bool effect =
        c->effects && bytes >= c->effects && bytes < c->effects + WORK_EFFECT_PACKETS;
    // The packet's words follow its tag directly. The first exists because the walk stops at an
    // empty packet, and its top byte is the code: 0x2C808080 prints 2c.
    const auto *w = reinterpret_cast<const uint32_t *>(tag + 1);
    std::fprintf(c->file, "ot %d %02x %d", entry, unsigned(w[0] >> 24), effect ? 1 : 0);
    for (uint64_t i = 0; i < tag->length; ++i)
        std::fprintf(c->file, " %08x", unsigned(w[i]));
    std::fputc('\n', c->file);
}

} // namespace

void OrderingTable_ForEachPacket(const PrimTag *ot, int entries,
                                 void (*visit)(void *context, int entry, const PrimTag *tag),
                                 void *context)
{
    int entry = entries - 1;
    uint64_t at = reinterpret_cast<uint64_t>(&ot[entries - 1]);
    // The step limit ends the walk even if the links form a loop.
    for (int guard = 0; guard < 1 << 20 && at != LUMO_GPU_CHAIN_END && at != 0; ++guard) {
        const auto *tag = reinterpret_cast<const PrimTag *>(at);
        // A link back into the table is an entry, not a packet: it only sets the number reported
        // for the packets after it.
        if (tag >= ot && tag < ot + entries) {
            entry = int(tag - ot);
        } else if (tag->length == 0) {
            break; // the terminator
        } else {
            visit(context, entry, tag);
        }
        // The link is read after the visit, so a visitor must leave the packet and its `next`
        // intact.
        at = tag->next;
    }
}

void Boot_NoteFrameDrawn(int slot, uint32_t effect_bytes)
{
    // Slots wrap to 0 or 1, so 3 becomes 1.
    s_drawn_slot = slot < 0 ? -1 : slot & 1;
    s_drawn_effect_bytes = effect_bytes;
}

int Boot_DumpOrderingTable(const char *path)
{
    const GameWorkAreas &w = g_GameState.work_areas;
    if (s_drawn_slot < 0 || !w.ordering_tables[s_drawn_slot]) return -1;
    // Written aside, then replaced whole (see lumo_replace_open_reusing).
    char *text = nullptr;
    size_t length = 0;
    std::FILE *f = open_memstream(&text, &length);
    if (!f) return -1;
    for (int slot = 0; slot < PM_SLOTS; ++slot) {
        const PmInstance *p = Pm_Slot(slot);
        if (!p) break;
        std::fprintf(f, "pm %d %u %u %u %u %u\n", slot, p->state, p->type, p->arg_a, p->arg_b,
                     unsigned(p->age));
    }
    // Table and effect buffer must come from the same slot, or the effect flag would be wrong.
    DumpContext context = {f, w.effect_packets[s_drawn_slot]};
    OrderingTable_ForEachPacket(w.ordering_tables[s_drawn_slot], WORK_OT_ENTRIES, DumpPacket,
                                &context);
    std::fprintf(f, "offset %u\n", unsigned(s_drawn_effect_bytes));
    const bool made = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    const std::string temporary = std::string(path) + ".tmp";
    LumoReplace r;
    const bool written = made && closed &&
                         lumo_replace_open_reusing(&r, path, temporary.c_str()) == 0 &&
                         lumo_replace_write(&r, text, length) == 0 && lumo_replace_commit(&r) == 0;
    std::free(text);
    return written ? 0 : -1;
}
