// Requisition: the goods and effects sold for Junk, their prices, the
// refusals, the purchase itself and the rescue Club when Ezu has no usable
// weapon. The panel page and the Workshop both buy through these calls.
#include <stdio.h>
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// Sells goods and economy effects under one code space: plain item codes for goods, VQ_SHOP_EFFECT
// + k for effect row k. A caller walks vq_shop_count and vq_shop_item to get codes, then passes a
// code to the name, price, refusal, details and purchase calls. vq_shop_buy repeats the refusal
// test itself, takes the Junk and only then hands over the goods. Prices depend on the menu
// settings and on the Tools bought, which live in the small save record s_shop. The catalog and
// stacks services may be absent, and each use has a fallback.
enum {
    ITEM_BULLETS_15 = 2,
    ITEM_REVIVE = 18,
    ITEM_TOOL = 22,
    ITEM_TOOL_KIT = 53,
    ITEM_SUPER_TOOL_KIT = 54,
    ITEM_CLUB = 63,
    GOODS_ROWS = 15,
    ECON_ROWS = 4,
    AMMO_RECORDS = 200, /* the category records in the item workspace */
    TOOLS_MAX = 65535,
};

// The item code is one byte, so a goods code can never reach the effect codes at 0xF000.
struct Goods {
    uint8_t item;
    const char *name;
    uint32_t price; /* before "Shop price %"; Revive and Tool have rows of their own */
};
// Tool must stay the last row: base_rows hides it simply by making the list one shorter.
static const Goods s_goods[GOODS_ROWS] = {
    {6, "Medicine 1", 6},      {7, "Medicine 2", 12},      {8, "Medicine 3", 35},
    {9, "Medicine 4", 80},     {13, "Cure-P", 5},          {14, "Cure-D", 5},
    {15, "Cure-C", 5},         {16, "Cure-M", 5},          {17, "Full Cure", 15},
    {2, "Bullets x15", 5},     {3, "Bullets x30", 9},      {5, "Rocket", 20},
    {24, "Smoke Grenade", 15}, {ITEM_REVIVE, "Revive", 0}, {ITEM_TOOL, "Tool", 0},
};

// The row's position is part of its shop code, so 0xF002 means s_econ[2]; the effect number is
// what the catalog service receives.
struct Effect {
    uint32_t effect;
    const char *name;
    uint32_t price; /* before "Economy mod price %" */
};
static const Effect s_econ[ECON_ROWS] = {
    {17, "Bargain mod", 125},
    {18, "Scavenger mod", 300},
    {19, "Lucky Find mod", 225},
    {20, "Salvager mod", 75},
};

static uint8_t s_shop[4];
// Nonzero while Diraz's rewritten list is up. It lets ready pass although the open dialogue may
// not count as free field.
static int s_at_counter;
static int s_shop_percent = 100, s_tool_start = 40, s_tool_step = 10, s_tool_cap = 100;
static int s_revive = 300, s_revive_ex = 500, s_econ_percent = 100;

uint8_t *vq_shop_record(void)
{
    return s_shop;
}

void vq_shop_at_counter(int value)
{
    s_at_counter = value;
}

int vq_get_tools_bought(void)
{
    return int(vq::ReadU32(s_shop) & 0xFFFF);
}

int vq_set_tools_bought(int value)
{
    // A value out of range is refused with the record unchanged. An accepted one rewrites all four
    // bytes, which leaves the upper 16 bits at 0.
    if (value < 0 || value > TOOLS_MAX) return 0;
    vq::WriteU32(s_shop, uint32_t(value));
    return 1;
}

static void set_tools_bought(int value)
{
    vq_set_tools_bought(value);
}

/* ---- services and inventory ---- */

static const VqCatalogApi *catalog(void)
{
    return static_cast<const VqCatalogApi *>(vq_service_get("catalog", 1));
}

static const VqStacksApi *stacks(void)
{
    return static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
}

static int effect_unlocked(int k)
{
    const VqCatalogApi *c = catalog();
    // Without a catalog, every effect counts as unlocked, so none is listed and none can be
    // bought.
    return c == nullptr || c->armor_unlocked(s_econ[k].effect) != 0;
}

static int bag_limit(void)
{
    const int limit = Inv_GetEzuSlotLimit();
    // Clamped so that loops over the limit stay inside the bag array, whatever the game reports.
    return limit < 0 ? 0 : limit > INV_BAG_SLOTS ? INV_BAG_SLOTS : limit;
}

// Returns the first slot holding value, or -1. An empty slot holds 0, so a search for 0 finds
// room.
int vq_bag_find(int value)
{
    for (int s = 0; s < bag_limit(); s++)
        if (Inv_ListGet(Inv_Bag(), s) == value) return s;
    return -1;
}

int vq_has_tool_kit(void)
{
    // Scans every bag slot, not just those within Ezu's current limit, and then the storage, so a
    // kit counts wherever it lies.
    for (int s = 0; s < INV_BAG_SLOTS; s++) {
        const int v = Inv_ListGet(Inv_Bag(), s);
        if (v == ITEM_TOOL_KIT || v == ITEM_SUPER_TOOL_KIT) return 1;
    }
    for (int s = 0; s < INV_STORAGE_SLOTS; s++) {
        const int v = Inv_ListGet(Inv_Storage(), s);
        if (v == ITEM_TOOL_KIT || v == ITEM_SUPER_TOOL_KIT) return 1;
    }
    return 0;
}

static uint8_t *ammo_record(int c)
{
    // The category records follow one another from AMMO_RECORDS on; c is an ammunition class, 0 to
    // 2.
    return g_InventoryItemWorkspace + AMMO_RECORDS + INV_RECORD_BYTES * c;
}

static int ammo_count(int c)
{
    return vq::ReadU16(ammo_record(c) + ITEM_AMMO);
}

static int ammo_capacity(int c)
{
    const uint8_t *r = ammo_record(c);
    // The second part is signed and can lower the sum, so the result is held within 0 to 999.
    const int cap = r[9] + vq::ReadS16(r + 18);
    return cap < 0 ? 0 : cap > 999 ? 999 : cap;
}

/// The ammunition class (0..2) of a base item, or -1.
static int ammo_class(uint32_t code)
{
    // Item kinds 16, 17 and 18 map to classes 0, 1 and 2. A code without base data gives -1 and is
    // treated as no ammunition.
    const uint8_t *base = vq_base_item(code);
    if (base == nullptr || base[ITEM_KIND] < 16 || base[ITEM_KIND] > 18) return -1;
    return base[ITEM_KIND] - 16;
}

static int usable_weapon(int id)
{
    if (!Inv_IsRecordId(id)) return 0;
    const uint8_t *r = Inv_RecordData(id - ITEM_ID_RECORD);
    // An icon of 0 marks an unused record, the same test by which vq_shop_spare_club finds a free
    // one.
    if (r[ITEM_ICON] == 0) return 0;
    const int kind = r[ITEM_KIND];
    // Kind 8 counts as usable without any ammunition check.
    if (kind == 8) return 1;
    if (kind < 1 || kind > 7) return 0;
    // Kinds 1 to 5 draw on class 0, kind 6 on class 1 and kind 7 on class 2. Rounds in the weapon
    // or in the reserve are enough.
    const int c = kind <= 5 ? 0 : kind - 5;
    return vq::ReadU16(r + ITEM_AMMO) != 0 || ammo_count(c) != 0;
}

int vq_shop_rescue_needed(void)
{
    // Before a game is loaded there is no inventory to judge, so no rescue is reported.
    if (!vq_game_loaded()) return 0;
    for (int s = 0; s < bag_limit(); s++)
        if (usable_weapon(Inv_ListGet(Inv_Bag(), s))) return 0;
    for (int s = 0; s < INV_STORAGE_SLOTS; s++)
        if (usable_weapon(Inv_ListGet(Inv_Storage(), s))) return 0;
    return 1;
}

/* ---- the list ---- */

static int base_rows(void)
{
    // A Tool Kit held anywhere removes the last row, Tool, leaving 14 of the 15.
    return vq_game_loaded() && vq_has_tool_kit() ? GOODS_ROWS - 1 : GOODS_ROWS;
}

int vq_shop_count(void)
{
    // Without a loaded game all goods are listed and no effects; vq_shop_item follows the same
    // rule, so the indices agree.
    if (!vq_game_loaded()) return GOODS_ROWS;
    int n = base_rows();
    if (catalog() != nullptr)
        for (int k = 0; k < ECON_ROWS; k++)
            n += effect_unlocked(k) ? 0 : 1;
    return n;
}

uint32_t vq_shop_item(int n)
{
    if (n < 0) return 0;
    if (n < base_rows()) return s_goods[n].item;
    if (!vq_game_loaded()) return 0;
    // Counts down over locked effects only, because the && skips the decrement for unlocked ones.
    // With 15 goods, n = 16 and only effect 0 unlocked, left is 1: effect 1 takes it to 0 and
    // effect 2 returns 0xF002. An index past the end gives 0.
    int left = n - base_rows();
    for (int k = 0; k < ECON_ROWS; k++)
        if (!effect_unlocked(k) && left-- == 0) return VQ_SHOP_EFFECT + uint32_t(k);
    return 0;
}

static const Goods *goods_of(uint32_t code)
{
    for (const Goods &g : s_goods)
        if (g.item == code) return &g;
    return nullptr;
}

static int effect_row(uint32_t code)
{
    return code >= VQ_SHOP_EFFECT && code < VQ_SHOP_EFFECT + uint32_t(ECON_ROWS)
               ? int(code - VQ_SHOP_EFFECT)
               : -1;
}

const char *vq_shop_name(uint32_t code)
{
    if (const Goods *g = goods_of(code)) return vq_l10n_ui(g->name);
    const int k = effect_row(code);
    return k >= 0 ? vq_l10n_ui(s_econ[k].name) : "None";
}

uint32_t vq_shop_price(uint32_t code)
{
    // While Ezu has no usable weapon, this ammunition is free.
    if (code == ITEM_BULLETS_15 && vq_shop_rescue_needed()) return 0;
    const int k = effect_row(code);
    if (k >= 0) return vq_shopw_price(s_econ[k].price * uint32_t(s_econ_percent) / 100);
    if (code == ITEM_REVIVE)
        return vq_shopw_price(uint32_t(g_ScriptVariableBank[80] > 65536u ? s_revive_ex : s_revive));
    if (code == ITEM_TOOL) {
        // The price rises with each Tool bought: 40 + 10 * 3 = 70 after three at the default
        // settings. The cap is applied after vq_shopw_price, so it limits the final amount.
        const uint32_t p =
            vq_shopw_price(uint32_t(s_tool_start + s_tool_step * vq_get_tools_bought()));
        return p < uint32_t(s_tool_cap) ? p : uint32_t(s_tool_cap);
    }
    const Goods *g = goods_of(code);
    if (g == nullptr) return 0;
    // Adding 50 rounds to the nearest whole Junk: a price of 5 at 90 percent is 450 + 50 = 500, so
    // 5. The result is at least 1 before vq_shopw_price is applied.
    const uint32_t v = g->price * uint32_t(s_shop_percent) + 50;
    return vq_shopw_price(v >= 100 ? v / 100 : 1);
}

/* ---- refusals and the purchase ---- */

static const char *const kOutside = "Use Requisition in the field, outside battle and game menus";

// Null means affordable, and a balance equal to the price is enough.
static const char *junk_test(uint32_t code)
{
    return vq_shopw_junk() < vq_shop_price(code) ? vq_l10n_ui("Not enough Junk") : nullptr;
}

// Gives the reason why no purchase is possible at all, or null. The loaded game is tested first,
// before anything that depends on it.
static const char *ready(void)
{
    if (!vq_game_loaded()) return vq_l10n_ui("Load a game first");
    if (!vq_shopw_enabled()) return vq_l10n_ui("Junk economy is off");
    if (!s_at_counter && !vq_free_field()) return vq_l10n_ui(kOutside);
    return nullptr;
}

// Returns null when the purchase may go ahead, otherwise the text to show. The Junk test comes
// last in each branch, so a full bag or an unlocked effect is named before a lack of Junk.
const char *vq_shop_blocked(uint32_t code)
{
    if (const char *why = ready()) return why;
    const int k = effect_row(code);
    if (k >= 0) return effect_unlocked(k) ? vq_l10n_ui("Already unlocked") : junk_test(code);
    if (goods_of(code) == nullptr) return vq_l10n_ui("No such goods");
    if (code == ITEM_TOOL && vq_has_tool_kit())
        return vq_l10n_ui("A Tool Kit already covers Tools");
    if (vq_base_item(code) == nullptr) return vq_l10n_ui("Item data unavailable");
    const int c = ammo_class(code);
    if (c >= 0) {
        // Ammunition goes into a category record, not a slot per purchase. It needs room below the
        // capacity, and an empty slot only when the bag has no entry for that class yet.
        if (ammo_count(c) >= ammo_capacity(c)) return vq_l10n_ui("Ammo is full");
        if (vq_bag_find(ITEM_ID_CATEGORY + c) < 0 && vq_bag_find(0) < 0)
            return vq_l10n_ui("Bag full");
        return junk_test(code);
    }
    const VqStacksApi *st = stacks();
    // The stacks service, when present, decides whether the item fits, since a stack may have room
    // in a bag without an empty slot. Otherwise an empty slot is required.
    if (st != nullptr && st->can_add != nullptr) {
        if (st->can_add(0, code) == 0) return vq_l10n_ui("Bag full");
    } else if (vq_bag_find(0) < 0) {
        return vq_l10n_ui("Bag full");
    }
    return junk_test(code);
}

static void put_in_bag(int value)
{
    // Does nothing when the bag has no empty slot, so callers must have passed vq_shop_blocked
    // first.
    const int slot = vq_bag_find(0);
    if (slot >= 0) Inv_ListSet(Inv_Bag(), slot, value);
}

int vq_shop_buy(uint32_t code, char *buffer, size_t size)
{
    if (const char *why = vq_shop_blocked(code)) {
        snprintf(buffer, size, "%s", why);
        return 0;
    }
    // Fixed before anything changes, because the purchase can alter it: a Tool raises the next
    // price, and free bullets end the rescue that made them free. The log, the message and a
    // refund use this same amount.
    const uint32_t p = vq_shop_price(code);
    if (p != 0 && !vq_shopw_spend_junk(p)) {
        snprintf(buffer, size, "%s", vq_l10n_ui("Not enough Junk"));
        return 0;
    }
    const int k = effect_row(code);
    const int c = k < 0 ? ammo_class(code) : -1;
    if (k >= 0) {
        const VqCatalogApi *cat = catalog();
        // The Junk is already spent here, so a failed unlock gives it back before reporting the
        // refusal.
        if (cat == nullptr || cat->unlock_armor(s_econ[k].effect) == 0) {
            if (p != 0) vq_shopw_give_junk(p);
            snprintf(buffer, size, "%s", vq_l10n_ui("Already unlocked"));
            return 0;
        }
    } else if (c >= 0) {
        // The bag entry only stands for the class, so it is added once; the rounds themselves are
        // counted in the record.
        if (vq_bag_find(ITEM_ID_CATEGORY + c) < 0) put_in_bag(ITEM_ID_CATEGORY + c);
        const int rounds = vq::ReadU16(vq_base_item(code) + ITEM_AMMO);
        // Rounds above the capacity are lost: 190 + 15 with room for 200 stores 200.
        int count = ammo_count(c) + rounds;
        if (count > ammo_capacity(c)) count = ammo_capacity(c);
        vq::WriteU16(ammo_record(c) + ITEM_AMMO, uint16_t(count > 999 ? 999 : count));
    } else {
        const VqStacksApi *st = stacks();
        if (st != nullptr && st->add != nullptr)
            st->add(0, int32_t(code), -1);
        else
            put_in_bag(int(code));
    }
    // Counted only after a completed sale, and held at TOOLS_MAX so the value still fits the
    // record's 16 bits.
    if (code == ITEM_TOOL && vq_get_tools_bought() < TOOLS_MAX)
        set_tools_bought(vq_get_tools_bought() + 1);
    const char *name = code == ITEM_TOOL ? "Tool" : vq_shop_name(code);
    vq_log("buy", "item=%s price=%u", name, unsigned(p));
    snprintf(buffer, size, vq_l10n_ui("Bought %s: %u Junk"), name, unsigned(p));
    return 1;
}

int vq_shop_spare_club(char *buffer, size_t size)
{
    if (const char *why = ready()) {
        snprintf(buffer, size, "%s", why);
        return 0;
    }
    // The Club costs nothing, so this test is what keeps it from being handed out again while a
    // usable weapon is in the bag or storage.
    if (!vq_shop_rescue_needed()) {
        snprintf(buffer, size, "%s", vq_l10n_ui("Ezu can still fight: no spare Club"));
        return 0;
    }
    const int slot = vq_bag_find(0);
    int record = -1;
    for (int n = 0; n < INV_RECORDS && record < 0; n++)
        if (Inv_RecordData(n)[ITEM_ICON] == 0) record = n;
    const uint8_t *club = vq_base_item(ITEM_CLUB);
    // Bag slot, free record and base data must all be there before the first write, so a refusal
    // changes nothing.
    if (slot >= 0 && record >= 0 && club != nullptr) {
        memcpy(Inv_RecordData(record), club, INV_RECORD_BYTES);
        // The bag stores the record number plus ITEM_ID_RECORD, which usable_weapon subtracts
        // again to find the data.
        Inv_ListSet(Inv_Bag(), slot, ITEM_ID_RECORD + record);
        vq_log("spare_club", "item=0x%02X", ITEM_CLUB);
        snprintf(buffer, size, "%s", vq_l10n_ui("Spare Club issued"));
        return 1;
    }
    snprintf(buffer, size, "%s", vq_l10n_ui(slot < 0 ? "Bag full" : "No free equipment record"));
    return 0;
}

int vq_shop_details(uint32_t code, char *buffer, size_t size)
{
    if (!vq_game_loaded()) return snprintf(buffer, size, "%s", vq_l10n_ui("Load a game first"));
    const int limit = bag_limit();
    int used = 0, carried = 0;
    for (int s = 0; s < limit; s++) {
        const int v = Inv_ListGet(Inv_Bag(), s);
        used += v != 0;
        // Counts matching slots; the stacks total replaces this figure when that service is
        // present, as one slot may then hold several.
        carried += v != 0 && uint32_t(v) == code;
    }
    const VqStacksApi *st = stacks();
    if (st != nullptr && st->total != nullptr) carried = int(st->total(0, code));
    const unsigned price = unsigned(vq_shop_price(code));
    if (effect_row(code) >= 0)
        return snprintf(buffer, size, vq_l10n_ui("%u Junk: unlocks in Mod Catalog"), price);
    const int c = ammo_class(code);
    if (c >= 0)
        return snprintf(buffer, size, vq_l10n_ui("%u Junk; ammo %u/%d; bag %d/%d"), price,
                        unsigned(ammo_count(c)), ammo_capacity(c), used, limit);
    return snprintf(buffer, size, vq_l10n_ui("%u Junk; carrying %d; bag %d/%d"), price, carried,
                    used, limit);
}

/* ---- the save record ---- */

int vq_shop_upgrade(void *data, const uint8_t *old, uint32_t length, uint32_t version)
{
    const size_t payload = sizeof s_shop;
    // Only a version 0 block long enough for its header and payload is considered, so the reads
    // below stay within the given length.
    if (old == nullptr || version != 0 || length < ms::kLegacyBlockHeader + payload) return 1;
    // The header holds the magic at 0, the block version at 4, the payload size at 8 and the hash
    // at 12. All four must match before the payload is copied.
    if (memcmp(old, ms::kLegacySections[ms::kLegacyShop].magic, 4) != 0 ||
        vq::ReadU32(old + 4) != ms::kLegacyBlockVersion || vq::ReadU32(old + 8) != payload ||
        vq::ReadU32(old + 12) !=
            ms::LegacyHash(ms::kShopCheck, old + ms::kLegacyBlockHeader, payload))
        return 1;
    memcpy(data, old + ms::kLegacyBlockHeader, payload);
    return 0;
}

// Points straight at s_shop, so the registered record and the live Tools count are the same bytes.
static const VqSaveRecord s_record = {ms::kLegacySections[ms::kLegacyShop].name,
                                      1,
                                      s_shop,
                                      sizeof s_shop,
                                      nullptr,
                                      vq_shop_upgrade,
                                      nullptr,
                                      nullptr};

int vq_requisition_register(const char *mod_id)
{
    (void)mod_id;
    // The return value reports the save registration alone; the menu rows are added whatever it
    // was.
    const int result = vq_save_register(&s_record);
    static const char *const kPage = "Debug/Loot tuning";
    // The rows take the addresses of the static settings, and vq_shop_price reads those on every
    // call, so a change applies to the next price asked for.
    vq_menu_register_int(kPage, "Shop price %",
                         "Goods prices, excluding Tools, Revive and economy mods.", &s_shop_percent,
                         10, 300, 5);
    vq_menu_register_int(kPage, "Tool price start", "First Tool's price.", &s_tool_start, 0, 100,
                         5);
    vq_menu_register_int(kPage, "Tool price step", "Added per Tool bought.", &s_tool_step, 0, 50,
                         1);
    vq_menu_register_int(kPage, "Tool price cap", "Most a Tool costs, after discounts.",
                         &s_tool_cap, 10, 100, 5);
    vq_menu_register_int(kPage, "Revive price", "Revive on a first playthrough.", &s_revive, 0, 999,
                         25);
    vq_menu_register_int(kPage, "Revive price (EX Game)", "Revive on later playthroughs.",
                         &s_revive_ex, 0, 999, 25);
    vq_menu_register_int(kPage, "Economy mod price %", "Of each effect's individual price.",
                         &s_econ_percent, 0, 300, 10);
    // Goes through a getter and setter because the count is stored as bytes in the save record and
    // not as an int the menu could edit directly.
    vq_menu_register_live_int(kPage, "Tools bought", "Sets the next Tool's price.", 0, TOOLS_MAX, 1,
                              vq_get_tools_bought, set_tools_bought);
    return result;
}
