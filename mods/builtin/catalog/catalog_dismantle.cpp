// Dismantling and salvaging gear: one payout rule and one recording step that
// unlocks the gear's effects and remembers it for rebuilding; the panel's
// Dismantle page; salvage when a Tool transfer destroys its source.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"

// Applied last, after the armor bonus, so no combination of stats and mods pays more.
constexpr uint32_t kPayoutMax = 150;
constexpr int kListMax = 50;

/* ---- payout and recording ---- */

static int bonus_positive(const int16_t bonus[3])
{
    // Penalties do not lower the payout: bonuses of 5, -3 and 2 count as 7.
    int sum = 0;
    for (int i = 0; i < 3; i++)
        sum += bonus[i] > 0 ? bonus[i] : 0;
    return sum;
}

// The price rule shared by previews and real payouts; it changes nothing. Bonuses of 7 give 2 * 7
// + 5 = 19, an unlocked effect adds 5 and a locked one 3, making 27. With armor effect 20 that
// becomes 27 + 13 = 40.
uint32_t vq_cat_payout(int side, const uint8_t *mods, int count, const int16_t bonus[3],
                       uint32_t *new_count)
{
    uint32_t total = 2u * uint32_t(bonus_positive(bonus)) + 5u;
    uint32_t fresh = 0;
    for (int i = 0; i < count; i++) {
        // The low five bits are the effect, and 0 is an empty slot, which earns nothing. The top
        // three bits do not matter for the price.
        const uint32_t e = mods[i] & 0x1F;
        if (e == 0) continue;
        total += 3;
        if (vq_cat_unlocked(side, e))
            total += 2;
        else
            fresh++;
    }
    // Whole-number division rounds the extra half down.
    if (vq_catw_armor_has(20)) total += total / 2;
    if (new_count != nullptr) *new_count = fresh;
    return total < kPayoutMax ? total : kPayoutMax;
}

static void record_bonus(const uint8_t *record, int16_t bonus[3])
{
    for (int i = 0; i < 3; i++)
        bonus[i] = vq_cat_bonus(record, i);
}

// Bought slots of an entry: slots beyond its base item's own.
static int has_bought_slots(const VqRebuildEntry *e)
{
    const uint8_t *base = vq_base_item(e->item);
    // With no base item to compare with, any slot at all counts as bought, which favors keeping
    // the entry.
    if (base == nullptr) return e->slots != 0;
    return e->slots > base[VQ_REC_TAIL_COUNT];
}

// Work out the payout before calling this. Unlocking the effects here would otherwise turn new
// ones into known ones, raising the price and losing the count of new effects.
void vq_record_salvage(int side, uint32_t item, uint32_t slot_count, const int16_t bonus[3],
                       const uint8_t *mods, int count, uint32_t payout)
{
    VqCatalogState *s = vq_catalog_state();
    int effects = 0, fresh = 0;
    for (int i = 0; i < count; i++) {
        const uint32_t e = mods[i] & 0x1F;
        if (e == 0) continue;
        effects++;
        // Tested before the bit is set on the next line; the count is used only in the log.
        if (!((s->unlocked[side] >> e) & 1)) fresh++;
        s->unlocked[side] |= 1u << e;
    }
    vq_log("dismantle", "item=0x%02X %s plus=%d/%d/%d mods=%d new=%d payout=%u", unsigned(item),
           side == VQ_CAT_ARMOR ? "armor" : "gun", bonus[0], bonus[1], bonus[2], effects, fresh,
           unsigned(payout));
    // The clamp keeps the moves below inside the array even if the stored count is above 30.
    int n = s->rebuild_count > VQ_CAT_REBUILD_MAX ? int(VQ_CAT_REBUILD_MAX) : s->rebuild_count;
    // A full list gives up its oldest entry without bought slots, searching from index 29 down. If
    // every entry has bought slots, the oldest goes.
    if (n == VQ_CAT_REBUILD_MAX) {
        int drop = VQ_CAT_REBUILD_MAX - 1;
        for (int i = VQ_CAT_REBUILD_MAX - 1; i >= 0; i--)
            if (!has_bought_slots(&s->rebuild[i])) {
                drop = i;
                break;
            }
        // Closes the gap: with drop at 27, entries 28 and 29 move to 27 and 28.
        memmove(&s->rebuild[drop], &s->rebuild[drop + 1],
                sizeof(VqRebuildEntry) * size_t(VQ_CAT_REBUILD_MAX - 1 - drop));
        n--;
    }
    // At most 29 entries remain here, so shifting them up by one fits and frees index 0 for the
    // newest.
    memmove(&s->rebuild[1], &s->rebuild[0], sizeof(VqRebuildEntry) * size_t(n));
    VqRebuildEntry *e = &s->rebuild[0];
    e->item = uint8_t(item);
    e->slots = uint8_t(slot_count);
    memcpy(e->bonus, bonus, sizeof e->bonus);
    e->payout = uint16_t(payout);
    s->rebuild_count = uint8_t(n + 1);
}

// Prices, records and pays, in that order, but leaves the gear where it is. The caller must see
// that the item goes away afterwards, or it could be paid for twice.
uint32_t vq_salvage(const uint8_t *record, int side, uint32_t *new_count)
{
    int16_t bonus[3];
    record_bonus(record, bonus);
    const int n = vq_cat_mod_count(record);
    const uint32_t payout = vq_cat_payout(side, record + VQ_REC_TAIL, n, bonus, new_count);
    vq_record_salvage(side, record[VQ_REC_ITEM], record[VQ_REC_TAIL_COUNT], bonus,
                      record + VQ_REC_TAIL, n, payout);
    vq_catw_give_junk(payout);
    return payout;
}

// Uses the same rule as the reward without unlocking or recording anything, so the amount asked
// about matches the amount paid as long as nothing changes in between. Anything that is not gear
// gives 0.
uint32_t vq_catalog_dismantle_preview(const uint8_t *record)
{
    const int side = vq_cat_record_type(record);
    if (side < 0) return 0;
    int16_t bonus[3];
    record_bonus(record, bonus);
    return vq_cat_payout(side, record + VQ_REC_TAIL, vq_cat_mod_count(record), bonus, nullptr);
}

uint32_t vq_catalog_dismantle_reward(uint8_t *record, uint32_t *new_count)
{
    const int side = vq_cat_record_type(record);
    if (side < 0) {
        // new_count is written on this path too, so a caller never reads a stale value.
        if (new_count != nullptr) *new_count = 0;
        return 0;
    }
    return vq_salvage(record, side, new_count);
}

/* ---- the Dismantle page ---- */

static int s_dis_choice;
// The bag slot waiting for its second press, or -1. It holds a slot and not a list row, since rows
// shift when the bag changes.
static int s_dis_armed = -1;
static int s_dis_count;
static char s_dis_label[kListMax][28];
// Maps a list row to its bag slot. The two differ because equipped gear and other items are
// skipped.
static int s_dis_slot[kListMax];

// Run again for each count and each lookup of the choice, so labels and slots follow the bag as it
// is now. Without a loaded game the list is left empty.
static void list_rebuild(void)
{
    s_dis_count = 0;
    if (!vq_game_loaded()) return;
    const int limit = vq_cat_bag_limit();
    for (int slot = 0; slot < limit && s_dis_count < kListMax; slot++) {
        const uint8_t *r = vq_cat_bag_record(slot);
        if (vq_cat_record_type(r) < 0 || slot == Inv_GetWeaponSlot() || slot == Inv_GetArmorSlot())
            continue;
        const int sum = vq_cat_bonus_sum(r);
        char *label = s_dis_label[s_dis_count];
        if (sum > 0)
            snprintf(label, sizeof s_dis_label[0], "%s +%d", vq_cat_item_name(r[VQ_REC_ITEM]), sum);
        else
            snprintf(label, sizeof s_dis_label[0], "%s", vq_cat_item_name(r[VQ_REC_ITEM]));
        s_dis_slot[s_dis_count++] = slot;
    }
}

int vq_dismantle_list_count(void)
{
    list_rebuild();
    // An empty list still reports one row, which vq_dismantle_list_name fills with the notice.
    return s_dis_count > 0 ? s_dis_count : 1;
}

const char *vq_dismantle_list_name(int i)
{
    if (s_dis_count == 0) return vq_l10n_ui("NO UNEQUIPPED GEAR");
    return i >= 0 && i < s_dis_count ? s_dis_label[i] : "";
}

int *vq_dismantle_choice(void)
{
    return &s_dis_choice;
}

// The bag slot of the chosen entry, or -1.
static int chosen_slot(void)
{
    list_rebuild();
    // The choice can point past the end after the list has shrunk, so it is checked against the
    // fresh count.
    return s_dis_choice >= 0 && s_dis_choice < s_dis_count ? s_dis_slot[s_dis_choice] : -1;
}

uint32_t vq_dismantle_selected_payout(uint32_t *new_count)
{
    if (new_count != nullptr) *new_count = 0;
    const uint8_t *r = vq_cat_bag_record(chosen_slot());
    const int side = vq_cat_record_type(r);
    if (side < 0) return 0;
    int16_t bonus[3];
    record_bonus(r, bonus);
    return vq_cat_payout(side, r + VQ_REC_TAIL, vq_cat_mod_count(r), bonus, new_count);
}

int vq_gives_text(char *buf, size_t size)
{
    uint32_t fresh = 0;
    const uint32_t payout = vq_dismantle_selected_payout(&fresh);
    // Real gear pays at least 5, so 0 can only mean that nothing is chosen.
    if (payout == 0)
        snprintf(buf, size, "-");
    else
        snprintf(buf, size, vq_l10n_ui("%u Junk, %d new effect%s"), unsigned(payout), int(fresh),
                 fresh == 1 ? "" : "s");
    return 0;
}

static int other_club(int slot)
{
    // Looks through every bag slot for a second kind-8 item, skipping the one about to be
    // dismantled.
    for (int s = 0; s < INV_BAG_SLOTS; s++) {
        const uint8_t *r = vq_cat_bag_record(s);
        if (s != slot && r != nullptr && r[VQ_REC_KIND] == 8) return 1;
    }
    return 0;
}

// Works in two presses: the first arms the slot and shows the payout, the second carries it out.
// Choosing other gear in between arms that instead, so a single press never destroys anything.
void vq_dismantle_run(void)
{
    if (!vq_cat_ready()) return;
    const int slot = chosen_slot();
    uint8_t *r = vq_cat_bag_record(slot);
    const int side = vq_cat_record_type(r);
    if (side < 0) {
        vq_cat_say(vq_l10n_ui("Nothing to dismantle"));
        return;
    }
    // Tested on both presses, before the record is priced or wiped; a refusal also disarms.
    if (!vq_legacy_record_editable(r)) {
        vq_cat_say(vq_l10n_ui("Custom gear needs its provider to dismantle"));
        s_dis_armed = -1;
        return;
    }
    if (r[VQ_REC_KIND] == 8 && !other_club(slot)) {
        vq_cat_say(vq_l10n_ui("Keep your last Club"));
        s_dis_armed = -1;
        return;
    }
    const char *name = vq_cat_item_name(r[VQ_REC_ITEM]);
    char text[96];
    if (s_dis_armed == slot) {
        s_dis_armed = -1;
        // The salvage reads the item, bonuses and mods from the record, so it has to finish before
        // the memset. Only then is the bag slot emptied, and the total in the message already
        // includes the payout.
        const uint32_t payout = vq_salvage(r, side, nullptr);
        memset(r, 0, VQ_REC_SIZE);
        Inv_ListSet(Inv_Bag(), slot, 0);
        snprintf(text, sizeof text, vq_l10n_ui("Dismantled %s: +%u Junk (total %u)"), name,
                 unsigned(payout), unsigned(vq_catw_junk()));
    } else {
        s_dis_armed = slot;
        uint32_t fresh = 0;
        const uint32_t payout = vq_dismantle_selected_payout(&fresh);
        snprintf(text, sizeof text,
                 vq_l10n_ui("Dismantle %s: +%u Junk, %d new effect(s). Press again"), name,
                 unsigned(payout), int(fresh));
    }
    vq_cat_say(text);
}

/* ---- salvage on a Tool transfer (before the game moves anything) ---- */

struct TransferPayload {
    uint32_t source;
    int32_t position;
    uint32_t flags; /* bit 0: the source survives */
    int32_t extra;
};

// The record the game's transfer works on for one side, or NULL.
static uint8_t *transfer_record(int side)
{
    const uint8_t *list = Inv_Bag();
    int limit = vq_cat_bag_limit();
    // The selection may come from storage instead of the bag. The list and its limit are switched
    // together, so the slot is checked against the right length.
    if (g_InvSavedSelectionFromStorage[side] && g_InvActiveListOverride != nullptr) {
        list = reinterpret_cast<const uint8_t *>(g_InvActiveListOverride);
        limit = g_InvOverrideSlotLimit;
    }
    const int slot = g_InvSavedSelectionIndex[side];
    if (slot < 0 || slot >= limit) return nullptr;
    const int code = Inv_ListGet(list, slot);
    // Only codes in the record range have a record; subtracting ITEM_ID_RECORD turns the code into
    // its index.
    return Inv_IsRecordId(code) ? Inv_RecordData(code - ITEM_ID_RECORD) : nullptr;
}

// Where the game will put a moving mod byte: the target has room for it.
static int target_takes(const uint8_t *target, uint8_t m)
{
    const int n = vq_cat_mod_count(target);
    // A byte of 32 or more has a group in its top three bits and can replace one of the same
    // group. 0x45 is group 2, effect 5, so a target holding 0x4A, also group 2, takes it.
    for (int i = 0; i < n && m >= 32; i++)
        if ((target[VQ_REC_TAIL + i] >> 5) == (m >> 5)) return 1;
    // Without a group match, the byte needs a slot whose effect is 0.
    for (int i = 0; i < n; i++)
        if ((target[VQ_REC_TAIL + i] & 0x1F) == 0) return 1;
    return 0;
}

static int vq_on_tool_transfer(void *payload, void *)
{
    const TransferPayload *p = static_cast<const TransferPayload *>(payload);
    if (p == nullptr || !vq_catw_enabled() || !vq_game_loaded() || p->source > 1) return 0;
    const int src_side = int(p->source);
    const uint8_t *src = transfer_record(src_side);
    const uint8_t *target = transfer_record(1 - src_side);
    const int side = vq_cat_record_type(src);
    if (side < 0 || target == nullptr) return 0;
    // A working copy, so the moving mod can be blanked below without touching the record the game
    // is about to use. The mod count must not exceed VQ_CAT_SLOTS_MAX.
    uint8_t copy[VQ_CAT_SLOTS_MAX];
    const int n = vq_cat_mod_count(src);
    memcpy(copy, src + VQ_REC_TAIL, size_t(n));
    const int in_copy = p->position >= 0 && p->position < n;
    int replaced_unlocked = 0;
    const int tside = vq_cat_record_type(target);
    // A moving mod with a group pushes out the target's mod of that group. If 0x45 replaces 0x4A,
    // effect 10 would be lost, so it is unlocked here unless it already was.
    if (in_copy && tside >= 0 && copy[p->position] >= 32) {
        const uint8_t m = copy[p->position];
        for (int i = 0; i < target[VQ_REC_TAIL_COUNT] && VQ_REC_TAIL + i < VQ_REC_SIZE; i++) {
            const uint8_t t = target[VQ_REC_TAIL + i];
            if ((t >> 5) != (m >> 5)) continue;
            const uint32_t e = t & 0x1F;
            if (e != 0 && e != (m & 0x1F) && !vq_cat_unlocked(tside, e)) {
                vq_catalog_state()->unlocked[tside] |= 1u << e;
                replaced_unlocked = 1;
                // A surviving source brings no salvage message, so the replacement gets its own
                // note. Otherwise it is added to the count in the final one.
                if (p->flags & 1) {
                    char text[64];
                    snprintf(text, sizeof text, vq_l10n_ui("%s replaced: kept in the Mod Catalog"),
                             vq_cat_effect_name(tside, e));
                    vq_cat_note(text);
                }
            }
            break;
        }
    }
    // The source stays with the player, so there is nothing to pay for or to remember.
    if (p->flags & 1) return 0;
    int16_t bonus[3] = {0, 0, 0};
    // With a negative position the bonuses stay at zero, so neither the payout nor the rebuild
    // entry counts them.
    if (p->position >= 0) record_bonus(src, bonus);
    // A mod that moves on is not salvaged as well, so it is neither paid for nor unlocked. If the
    // target has no room, it stays in the copy and is counted with the rest.
    if (in_copy && target_takes(target, copy[p->position])) copy[p->position] = 0;
    uint32_t fresh = 0;
    // The price comes before vq_record_salvage, as in vq_salvage, because recording unlocks the
    // effects that are being counted.
    const uint32_t payout = vq_cat_payout(side, copy, n, bonus, &fresh);
    vq_record_salvage(side, src[VQ_REC_ITEM], src[VQ_REC_TAIL_COUNT], bonus, copy, n, payout);
    vq_catw_give_junk(payout);
    char text[96];
    snprintf(text, sizeof text, vq_l10n_ui("Salvaged %s: +%u Junk, %d new effect(s)"),
             vq_cat_item_name(src[VQ_REC_ITEM]), unsigned(payout), int(fresh) + replaced_unlocked);
    vq_cat_note(text);
    return 0;
}

int vq_dismantle_register(const char *mod_id)
{
    return vq_hook_add(VQ_HOOK_ITEM_TRANSFER, vq_on_tool_transfer, nullptr, 0, mod_id);
}
