// Smoke Grenades: item 24 renamed, sold for Junk in the mods panel, usable
// in battle to escape at once, and given back when the battle cannot be
// escaped.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Turns item 24 into a battle escape item and sells it. vq_smoke_register connects the parts: text
// lookups get the new name and description, the tick keeps two bits of the item's base record in
// step with the battle, the use hook either sets the escape state or returns the item, and the
// panel action asks for a second press before it spends Junk. The purchase steps share
// s_armed_slot, s_armed_price and s_result. vq_smoke_shutdown puts back the flag byte that the
// tick remembered.
enum { SMOKE = 24, SMOKE_BASE_PRICE = 15, ESCAPE_BLOCKED = 4 };

static uint8_t s_name[20], s_desc[40];
// Bag slot offered at the first Buy press; -1 means no purchase is waiting for confirmation.
static int s_armed_slot = -1;
static uint32_t s_armed_price;
static char s_result[80];
static uint8_t *s_record;    // item 24's base record as last seen
static uint8_t s_game_flags; // the game's own flag byte
static uint8_t s_written;    // the value the mod last wrote

// Letters, digits and blanks as fixed names use them.
static void plain(uint8_t *out, size_t size, const char *text, size_t max_letters)
{
    size_t n = 0;
    // The n + 1 < size test leaves room for the 0xFF end byte, so a 20-byte buffer takes at most
    // 19 letters.
    for (; text[n] != 0 && n < max_letters && n + 1 < size; n++) {
        const char c = text[n];
        // 'A' becomes 16, 'a' becomes 48 and '0' becomes 0; anything else is written as a blank,
        // 15.
        out[n] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? uint8_t(c - 49)
                 : c >= '0' && c <= '9'                           ? uint8_t(c - 48)
                                                                  : 15;
    }
    out[n] = 0xFF;
}

uint32_t vq_smoke_price(void)
{
    return vq_loot_price(SMOKE_BASE_PRICE);
}

int vq_escape_blocked(void)
{
    // Only living enemies count, so escape opens up as soon as the last blocking enemy has no HP
    // left.
    for (const EnemyCombatSlot &e : g_BattleEnemySlots)
        if (e.in_use && e.record.hp > 0 && (e.record.flags & ESCAPE_BLOCKED)) return 1;
    return 0;
}

static int first_empty_slot(void)
{
    int n = Inv_GetEzuSlotLimit();
    // The limit is clamped to the bag array, so the loop can't read past it and a negative limit
    // simply means no slot.
    n = n < 0 ? 0 : n > INV_BAG_SLOTS ? INV_BAG_SLOTS : n;
    for (int s = 0; s < n; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0) return s;
    return -1;
}

struct TextLookupPayload {
    uint32_t kind, index;
    const uint8_t **text;
    uint32_t editable;
};

static int vq_smoke_text(void *payload, void *)
{
    TextLookupPayload *p = static_cast<TextLookupPayload *>(payload);
    // Lookup indexes are one below the item number, so item 24 is asked for as index 23; kind 8
    // gets the name and kind 12 the description.
    if (p == nullptr || p->text == nullptr || p->index != SMOKE - 1) return 0;
    if (p->kind == 8) *p->text = vq_tr_ascii(s_name, sizeof s_name, "Smoke Grenade");
    if (p->kind == 12) *p->text = vq_tr_ascii(s_desc, sizeof s_desc, "Sure Escape from Battle");
    return 0;
}

static int vq_smoke_use(void *payload, void *)
{
    const int *item = static_cast<const int *>(payload);
    if (item == nullptr || *item != SMOKE || !vq_game_loaded() || !vq_in_battle()) return 0;
    if (!vq_escape_blocked()) {
        g_BattleModeState = 4;
        vq_log("smoke", "escape=1");
        return 0;
    }
    // The returned item goes to the first empty slot, which need not be the one it was used from.
    const int slot = first_empty_slot();
    if (slot >= 0) {
        Inv_ListSet(Inv_Bag(), slot, SMOKE);
        vq_toast(vq_l10n_ui("Cannot escape. Smoke Grenade returned"));
    } else {
        vq_toast(vq_l10n_ui("Cannot escape. No room to return Smoke Grenade"));
    }
    return 0;
}

void vq_smoke_tick(void)
{
    s_armed_slot = -1;
    uint8_t *rec = const_cast<uint8_t *>(vq_base_item(SMOKE));
    if (!vq_game_loaded() || rec == nullptr) return;
    // The original byte is taken only when the record's address changes; taking it on each tick
    // would save the mod's own value as the game's.
    if (rec != s_record) {
        s_record = rec;
        s_game_flags = rec[5];
    }
    // Only the two lowest bits change: 0xA5 becomes 0xA6 normally and 0xA4 while a living enemy
    // blocks escape.
    const int low = vq_in_battle() && vq_escape_blocked() ? 0 : 2;
    rec[5] = uint8_t((rec[5] & 0xFC) | low);
    s_written = rec[5];
}

void vq_smoke_shutdown(void)
{
    // The byte is restored only if it still holds the mod's last value, so a later change by other
    // code is not overwritten.
    if (s_record != nullptr && s_record[5] == s_written) s_record[5] = s_game_flags;
    s_record = nullptr;
}

static void say(const char *text)
{
    snprintf(s_result, sizeof s_result, "%s", vq_l10n_ui(text));
    vq_toast(s_result);
}

void vq_buy_smoke(void)
{
    // Each refusal below also disarms, so a confirmation can't outlive the conditions it was given
    // under.
    const VqGameSave *g = vq_save_game();
    if (!vq_game_loaded() || vq_in_battle() || g == nullptr || (*g->state_block & 0x2004u)) {
        s_armed_slot = -1;
        return say("Buy in the field, outside battle and game menus");
    }
    if (!g_vq_loot_enabled) {
        s_armed_slot = -1;
        return say("Turn on Junk economy first");
    }
    const int slot = first_empty_slot();
    if (slot < 0) {
        s_armed_slot = -1;
        return say("Bag full");
    }
    const uint32_t price = vq_smoke_price();
    if (vq_loot_junk() < price) {
        s_armed_slot = -1;
        return say("Not enough Junk");
    }
    // Both slot and price must match the first press. If the price was 15 then and is 12 now, this
    // press arms again at 12 and spends nothing.
    if (s_armed_slot != slot || s_armed_price != price) {
        s_armed_slot = slot;
        s_armed_price = price;
        return say("Press Buy again to spend Junk");
    }
    s_armed_slot = -1;
    // Payment comes before the item, so a failed spend leaves the bag unchanged.
    if (!vq_loot_spend_junk(price)) return say("Not enough Junk");
    Inv_ListSet(Inv_Bag(), slot, SMOKE);
    vq_log("shop", "item=0x18 price=%u", unsigned(price));
    say("Bought Smoke Grenade");
}

static int price_text(char *buf, size_t size)
{
    // The translated text serves as the format string, so it must keep exactly one %u.
    snprintf(buf, size, vq_l10n_ui("%u Junk"), unsigned(vq_smoke_price()));
    return 0;
}

static int result_text(char *buf, size_t size)
{
    snprintf(buf, size, "%s",
             s_result[0] ? s_result : vq_l10n_ui("Escape item for ordinary fights"));
    return 0;
}

int vq_smoke_register(const char *mod_id)
{
    plain(s_name, sizeof s_name, "Smoke Grenade", sizeof s_name - 1);
    plain(s_desc, sizeof s_desc, "Sure Escape from Battle", 23);
    vq_hook_add(VQ_HOOK_BATTLE_ITEM_USE, vq_smoke_use, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_TEXT_LOOKUP, vq_smoke_text, nullptr, 100, mod_id);
    vq_menu_register_tick(vq_smoke_tick);
    vq_menu_register_info("Combat/Smoke Grenades", "Price",
                          "15 Junk before difficulty and Bargain discounts.", price_text);
    vq_menu_register_info("Combat/Smoke Grenades", "Result",
                          "The last purchase result or confirmation.", result_text);
    vq_menu_register_action("Combat/Smoke Grenades", "Buy Smoke Grenade",
                            "Press twice. Uses Junk and one free bag slot.", vq_buy_smoke);
    return 0;
}
