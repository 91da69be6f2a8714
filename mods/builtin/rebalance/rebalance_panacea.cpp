// The Panacea: the game's item 25 becomes usable, restores 400 HP (it acts
// as Medicine 4) and cures every status ailment; it shows its own name,
// description and Medicine 4's icon while the switch is on.
#include <string.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"

// Keeps two bytes of item 25's base record patched while the switch is on, and steers two game
// events. The tick writes the bytes and remembers the originals in s_patch; unpatch gives them
// back when the switch goes off or at shutdown. The use hook cures and then hands the game
// Medicine 4 in place of item 25, and the text hook answers name and description lookups from
// buffers filled at registration.
enum { PANACEA = 25, MEDICINE_4 = 9, FLAG_BYTE = 5, ICON_BYTE = 0, USABLE = 3 };

static const char s_name[] = "Panacea";
static const char s_desc[] = "Restores 400 HP and Cures All Status";
static uint8_t s_name_text[16], s_desc_text[64];

// Item 25's base record as patched: where it is, its own bytes and ours.
static struct {
    uint8_t *record;
    uint8_t flag, icon, flag_written, icon_written;
} s_patch;

// Letters and digits by the game's font, anything else a blank.
static void plain_letters(uint8_t *out, size_t size, const char *text)
{
    size_t n = 0;
    for (; text[n] && n + 1 < size; n++) {
        const char c = text[n];
        out[n] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? uint8_t(c - 49)
                 : c >= '0' && c <= '9'                           ? uint8_t(c - 48)
                                                                  : 15;
    }
    out[n] = 0xFF;
}

// A byte goes back only if it still holds what the tick wrote, so a value written by something
// else since then is kept.
static void unpatch(void)
{
    if (s_patch.record) {
        if (s_patch.record[FLAG_BYTE] == s_patch.flag_written)
            s_patch.record[FLAG_BYTE] = s_patch.flag;
        if (s_patch.record[ICON_BYTE] == s_patch.icon_written)
            s_patch.record[ICON_BYTE] = s_patch.icon;
    }
    memset(&s_patch, 0, sizeof s_patch);
}

static void vq_panacea_tick(void)
{
    if (!g_vq_panacea) {
        unpatch();
        return;
    }
    if (!vq_game_loaded()) return;
    uint8_t *rec = const_cast<uint8_t *>(vq_base_item(PANACEA));
    if (!rec) return;
    // Originals are read once for a record address. Reading them again on a later tick would save
    // the patched bytes as the originals.
    if (rec != s_patch.record) {
        s_patch.record = rec;
        s_patch.flag = rec[FLAG_BYTE];
        s_patch.icon = rec[ICON_BYTE];
    }
    rec[FLAG_BYTE] = s_patch.flag_written = uint8_t(s_patch.flag | USABLE);
    const uint8_t *medicine = vq_base_item(MEDICINE_4);
    rec[ICON_BYTE] = s_patch.icon_written = medicine ? medicine[ICON_BYTE] : s_patch.icon;
}

static int vq_panacea_use(void *payload, void *)
{
    int *item = static_cast<int *>(payload);
    CombatRecord *r = static_cast<CombatRecord *>(vq_ezu_core());
    if (!item || *item != PANACEA || !g_vq_panacea || !vq_game_loaded() || !r) return 0;
    // Each of these three 2-bit fields is cleared unless it holds 3, which is kept. The field at
    // 0xC0 below follows the same rule, while 0x1000 is cleared in both cases.
    for (int shift = 0; shift <= 4; shift += 2)
        if (((r->status >> shift) & 3) != 3) r->status &= ~(3u << shift);
    if ((r->status & 0xC0) != 0xC0)
        r->status &= ~(0xC0u | 0x1000u);
    else
        r->status &= ~0x1000u;
    g_FieldMoveLock &= ~0x10u;
    *item = MEDICINE_4;
    return 0;
}

static int vq_panacea_text(void *payload, void *)
{
    struct Lookup {
        uint32_t kind, index;
        const uint8_t **text;
    } *q = static_cast<Lookup *>(payload);
    // index counts from zero, so item 25 is asked for as 24.
    if (!q || !q->text || !g_vq_panacea || !vq_game_loaded() || q->index != PANACEA - 1) return 0;
    if (q->kind == 8) *q->text = vq_tr_ascii(s_name_text, sizeof s_name_text, s_name);
    if (q->kind == 12) *q->text = vq_tr_ascii(s_desc_text, sizeof s_desc_text, s_desc);
    return 0;
}

void vq_panacea_register(const char *owner)
{
    // Filled before the text hook is added, so a lookup cannot find the buffers empty.
    plain_letters(s_name_text, sizeof s_name_text, s_name);
    plain_letters(s_desc_text, sizeof s_desc_text, s_desc);
    vq_menu_register_tick(vq_panacea_tick);
    vq_hook_add(VQ_HOOK_BATTLE_ITEM_USE, vq_panacea_use, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_TEXT_LOOKUP, vq_panacea_text, nullptr, 100, owner);
}

void vq_panacea_shutdown(void)
{
    unpatch();
}
