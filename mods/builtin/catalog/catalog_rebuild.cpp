// Buying dismantled gear back: prices, the creation of an equipment record,
// the service "rebuild" and the panel's Rebuild page. A refused rebuild
// changes nothing.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

#include <vq/bytes_le.h>

// Sells dismantled gear back from the saved rebuild list. A purchase checks game, economy, entry
// and balance, lets vq_create_item write a new record and put it in the bag, and only then spends
// the Junk and drops the entry. The panel page and the service table use the same functions, so
// the price shown and the price charged come from one calculation. Positions are looked up through
// entry_at, and they shift when an entry is removed, so an index is good only until the next
// rebuild.
constexpr uint32_t kRebuildCap = 150;

static const VqRebuildEntry *entry_at(int index)
{
    const VqCatalogState *s = vq_catalog_state();
    // The index is held against both the saved count and the array size, so a count larger than
    // the array can't lead past its end.
    return index >= 0 && index < s->rebuild_count && index < VQ_CAT_REBUILD_MAX ? &s->rebuild[index]
                                                                                : nullptr;
}

static uint32_t bought_slots(const VqRebuildEntry *e)
{
    const uint8_t *base = vq_base_item(e->item);
    // With no template to compare, all saved slots count as bought.
    if (base == nullptr) return e->slots;
    // Six saved slots on a template with four give 2. Fewer than the template has give 0, where a
    // plain unsigned subtraction would wrap.
    return e->slots > base[VQ_REC_TAIL_COUNT] ? uint32_t(e->slots - base[VQ_REC_TAIL_COUNT]) : 0;
}

uint32_t vq_rebuild_price(const VqRebuildEntry *e)
{
    static const uint8_t kFlat[10] = {98, 99, 100, 101, 102, 110, 120, 130, 143, 146};
    const uint8_t *base = vq_base_item(e->item);
    // An item is priced at the flat rate if its template's base value is above 99 or its code is
    // in kFlat. An unknown template leaves only the list to decide.
    int flat = base != nullptr && base[VQ_REC_BASE] > 99;
    for (uint8_t id : kFlat)
        flat = flat || e->item == id;
    uint32_t b;
    if (flat) {
        b = vq_catw_price(kRebuildCap);
    } else {
        // Multiplying before dividing keeps precision: a markup of 125 and a payout of 30 give
        // 3750 / 100 = 37, which vq_catw_price then adjusts. The next line keeps the result from
        // falling below the payout.
        const uint32_t marked = vq_catw_price(uint32_t(vq_cat_rebuild_markup()) * e->payout / 100u);
        b = marked > e->payout ? marked : e->payout;
    }
    if (b > kRebuildCap) b = kRebuildCap;
    int sum = 0;
    for (int16_t v : e->bonus)
        sum += v > 0 ? v : 0;
    // Applied after the cap, so a strong item can cost more than 150: bonuses of 30 and 20 give 3
    // * 50 + 8 = 158. Negative bonuses don't lower it. The 8 also means a price is never 0, which
    // vq_cost_text relies on to recognise a missing entry.
    const uint32_t floor = 3u * uint32_t(sum) + 8u;
    return b > floor ? b : floor;
}

// The record a creation writes: base template, bonus, slot count, mods.
static void build_record(uint8_t *out, const uint8_t *base, uint32_t slots, const int16_t bonus[3],
                         const uint8_t *mods, int count)
{
    memcpy(out, base, VQ_REC_SIZE);
    // Bonuses are stored as 16-bit little-endian values, and the cast keeps a negative one's bit
    // pattern: -1 is written as FF FF.
    for (int i = 0; i < 3; i++)
        vq::WriteU16(out + VQ_REC_BONUS + 2 * i, uint16_t(bonus[i]));
    out[VQ_REC_TAIL_COUNT] = uint8_t(slots);
    // Removes the mods the template came with, so slots not filled by the loop below are empty.
    // With a count of 0 that loop never reads mods, which may then be null.
    memset(out + VQ_REC_TAIL, 0, VQ_REC_SIZE - VQ_REC_TAIL);
    for (int i = 0; i < count && i < 4; i++)
        out[VQ_REC_TAIL + i] = mods[i];
}

int vq_create_item(uint32_t item, uint32_t slots, const int16_t bonus[3], const uint8_t *mods,
                   int count)
{
    if (slots > VQ_CAT_SLOTS_MAX || int(slots) < count) {
        vq_cat_say(vq_l10n_ui("Invalid saved equipment slots"));
        return 0;
    }
    const int limit = vq_cat_bag_limit();
    int bag_slot = -1;
    for (int s = 0; s < limit && bag_slot < 0; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0) bag_slot = s;
    if (bag_slot < 0) {
        vq_cat_say(vq_l10n_ui("Bag full"));
        return 0;
    }
    int free_record = -1;
    // An icon byte of 0 marks an unused record.
    for (int n = 0; n < INV_RECORDS && free_record < 0; n++)
        if (Inv_RecordData(n)[VQ_REC_ICON] == 0) free_record = n;
    if (free_record < 0) {
        vq_cat_say(vq_l10n_ui("No free equipment record"));
        return 0;
    }
    const uint8_t *base = vq_base_item(item);
    if (base == nullptr) {
        vq_cat_say(vq_l10n_ui("Unknown item"));
        return 0;
    }
    // Every refusal lies above this line, so a failed creation has written nothing. The record is
    // filled before the bag slot points to it.
    build_record(Inv_RecordData(free_record), base, slots, bonus, mods, count);
    Inv_ListSet(Inv_Bag(), bag_slot, ITEM_ID_RECORD + free_record);
    return 1;
}

/* ---- the service ---- */

int vq_rebuild_count(void)
{
    return vq_catalog_state()->rebuild_count;
}

static uint32_t vq_rebuild_item(int index)
{
    const VqRebuildEntry *e = entry_at(index);
    return e != nullptr ? e->item : 0;
}

static uint32_t vq_rebuild_bought_slots(int index)
{
    const VqRebuildEntry *e = entry_at(index);
    return e != nullptr ? bought_slots(e) : 0;
}

static uint32_t vq_rebuild_price_index(int index)
{
    const VqRebuildEntry *e = entry_at(index);
    return e != nullptr ? vq_rebuild_price(e) : 0;
}

int vq_rebuild_index(int index, char *text, size_t size)
{
    if (!vq_game_loaded()) {
        snprintf(text, size, "%s", vq_l10n_ui("Load a game first"));
        return 0;
    }
    if (!vq_catw_enabled()) {
        snprintf(text, size, "%s", vq_l10n_ui("Junk economy is off"));
        return 0;
    }
    const VqRebuildEntry *e = entry_at(index);
    if (e == nullptr) {
        snprintf(text, size, "%s", vq_l10n_ui("Nothing to rebuild"));
        return 0;
    }
    if (e->slots > VQ_CAT_SLOTS_MAX) {
        snprintf(text, size, "%s", vq_l10n_ui("Saved equipment data is invalid"));
        return 0;
    }
    const uint32_t price = vq_rebuild_price(e);
    const uint32_t balance = vq_catw_junk();
    if (balance < price) {
        snprintf(text, size, vq_l10n_ui("Need %u Junk (have %u)"), unsigned(price),
                 unsigned(balance));
        return 0;
    }
    if (!vq_create_item(e->item, e->slots, e->bonus, nullptr, 0)) {
        snprintf(text, size, "%s", vq_l10n_ui("Bag full"));
        return 0;
    }
    // Copied because e points into the list that the memmove below shifts; afterwards it would
    // describe the next entry or a cleared one.
    const uint8_t item = e->item;
    vq_catw_spend_junk(price);
    vq_log("rebuild", "item=0x%02X price=%u", unsigned(item), unsigned(price));
    VqCatalogState *s = vq_catalog_state();
    // Closes the gap and keeps the order. With five entries and index 1, 5 - 1 - 1 = 3 entries
    // move down; for the last index nothing moves. The vacated place at the end is then zeroed.
    memmove(&s->rebuild[index], &s->rebuild[index + 1],
            sizeof(VqRebuildEntry) * size_t(s->rebuild_count - 1 - index));
    s->rebuild_count--;
    memset(&s->rebuild[s->rebuild_count], 0, sizeof(VqRebuildEntry));
    snprintf(text, size, vq_l10n_ui("Rebuilt %s (-%u Junk)"), vq_cat_item_name(item),
             unsigned(price));
    return 1;
}

static int vq_rebuild_preview(int index, uint8_t out[32])
{
    const VqRebuildEntry *e = entry_at(index);
    const uint8_t *base = e != nullptr ? vq_base_item(e->item) : nullptr;
    // Also covers a bad index, since base stays null without an entry; out is then left untouched.
    if (base == nullptr) return 0;
    build_record(out, base, e->slots, e->bonus, nullptr, 0);
    return 1;
}

// Filled by position, so the order has to match the members of VqRebuildApi.
static const VqRebuildApi s_rebuild_api = {vq_rebuild_count,        vq_rebuild_item,
                                           vq_rebuild_bought_slots, vq_rebuild_price_index,
                                           vq_rebuild_index,        vq_rebuild_preview};
const void *const vq_rebuild_api = &s_rebuild_api;

/* ---- the Rebuild page ---- */

static int s_rb_choice;
// One buffer for each position, so names returned for different rows don't overwrite each other.
static char s_rb_label[VQ_CAT_REBUILD_MAX][32];

int vq_rebuild_list_count(void)
{
    const int n = vq_rebuild_count();
    return n > 0 ? n : 1;
}

const char *vq_rebuild_list_name(int i)
{
    const VqRebuildEntry *e = entry_at(i);
    // Tested before e, because an empty list also gives a null entry and its single row would
    // otherwise be blank.
    if (vq_rebuild_count() == 0) return vq_l10n_ui("NOTHING DISMANTLED YET");
    if (e == nullptr) return "";
    const uint32_t bought = bought_slots(e);
    if (bought > 0)
        snprintf(s_rb_label[i], sizeof s_rb_label[i], "%s +%u SLOTS %u", vq_cat_item_name(e->item),
                 unsigned(bought), unsigned(vq_rebuild_price(e)));
    else
        snprintf(s_rb_label[i], sizeof s_rb_label[i], "%s %u", vq_cat_item_name(e->item),
                 unsigned(vq_rebuild_price(e)));
    return s_rb_label[i];
}

int *vq_rebuild_choice(void)
{
    return &s_rb_choice;
}

int vq_cost_text(char *buf, size_t size)
{
    const uint32_t price = vq_rebuild_price_index(s_rb_choice);
    if (price != 0)
        snprintf(buf, size, vq_l10n_ui("%u Junk"), unsigned(price));
    else
        snprintf(buf, size, "-");
    return 0;
}

void vq_rebuild_run(void)
{
    if (!vq_cat_ready()) return;
    char text[80];
    // The return value isn't needed: success and every refusal both fill text.
    vq_rebuild_index(s_rb_choice, text, sizeof text);
    vq_cat_say(text);
}
