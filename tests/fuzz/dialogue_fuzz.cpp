// The dialogue boxes on hostile message pages: a message block of any bytes
// at the very end of the room pack (so a scan or a walk past it leaves the
// pack), boxes opened on pages and in styles the input names, the player's
// name of any length, and eight frames of buttons. Nothing may be read past
// the pack, and the ordering-table entries the boxes link into must stay
// finite chains.
//
// Input: flags byte, box count byte, two bytes a box (page, style), eight
// button bytes, eighteen name bytes, then the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/render/dialogue.h"
#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "lumo/libgpu.h"
#include "fuzz_host.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

bool s_right_to_left;

int OnScript(void *payload, void *)
{
    auto *h = static_cast<VqTextScriptHook *>(payload);
    h->right_to_left = s_right_to_left;
    if (h->code != -1) h->code_point = uint32_t(0x0600 + h->code);
    return 1;
}

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    ResetGraph(0);
    FuzzStartHost("dialogue");
    vq_hook_add(VQ_HOOK_TEXT_SCRIPT, OnScript, nullptr, 0, nullptr);
    Render_SetDialogueFontImage(320, 0, 320, 252);
}

// Walks entry `e` of the table down to entry e - 1; the chain must end.
void CheckEntry(const PrimTag *table, int e)
{
    uint64_t next = table[e].next;
    for (int n = 0; next != reinterpret_cast<uintptr_t>(&table[e - 1]); ++n) {
        if (n > 4 * TEXTBOX_LETTER_POOL) std::abort();
        next = reinterpret_cast<const PrimTag *>(uintptr_t(next))->next;
    }
}

uint8_t Take(const uint8_t *&p, const uint8_t *end)
{
    return p < end ? *p++ : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOnce();
    Boot_SetWorkAreas();
    const uint8_t *p = data, *end = data + size;
    const uint8_t flags = Take(p, end);
    s_right_to_left = flags & 1;
    Menu_SetEquipSlotIndex((flags >> 1) & 1);
    g_ActiveDrawSlot = (flags >> 6) & 1;
    if (flags & 32) {
        Draw_SetPresentEnabled(0);
        Draw_InitBuffers();
        Draw_SelectBuffer();
    }
    const int boxes = Take(p, end) % 6;
    uint8_t pages[5][2] = {};
    for (int i = 0; i < boxes; ++i) {
        pages[i][0] = Take(p, end);
        pages[i][1] = Take(p, end);
    }
    uint8_t buttons[8];
    for (uint8_t &b : buttons)
        b = Take(p, end);
    for (uint8_t &g : g_TextboxNameGlyphs)
        g = Take(p, end);

    // The block ends where the room pack ends.
    uint8_t *pack = g_GameState.work_areas.room_pack;
    const size_t n = std::min<size_t>(size_t(end - p), WORK_ROOM_PACK);
    std::memset(pack, 0, WORK_ROOM_PACK - n);
    std::memcpy(pack + WORK_ROOM_PACK - n, p, n);
    Render_SetupFogLayer(pack + WORK_ROOM_PACK - n);
    Script_SetCollisionFlag(flags & 8);
    if (flags & 4) Script_EnableMovement();
    Menu_SetTextCursorRect(pages[0][0], pages[0][1], 300, 80);
    const int16_t numbers[] = {int16_t(-32768), 1234, 5, 0, int16_t(flags * 129), -1};
    for (int i = 0; i < boxes; ++i)
        Render_SetupColorTable(pages[i][0], pages[i][1] & 3, numbers);
    if (flags & 16) g_TextboxEntries[0].flags |= TEXTBOX_STAY_OPEN;

    PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot];
    for (uint8_t b : buttons) {
        ClearOTagR(table, WORK_OT_ENTRIES);
        g_FieldPadPressed = (b & 1 ? 0x100u : 0) | (b & 2 ? uint32_t(GAME_BUTTON_UP) : 0u) |
                            (b & 4 ? uint32_t(GAME_BUTTON_DOWN) : 0u);
        Menu_DrawTextboxEntries();
        CheckEntry(table, 1);
        CheckEntry(table, 2);
        for (const TextboxEntry &box : g_TextboxEntries)
            if (box.state > TEXTBOX_SHOWN) std::abort();
        if (Menu_GetEquipSlotIndex() != 255 && Menu_GetEquipSlotIndex() > 6) std::abort();
    }
    g_FieldPadPressed = 0;
    Render_SetupFogLayer(nullptr);
    return 0;
}
