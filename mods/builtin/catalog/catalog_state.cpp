// The catalog's state and what every catalog screen shares: the effect
// tables, the save record and its legacy upgrade, the service "catalog", the
// Junk bridges, the result line, item names and inventory accessors.
#include <stdio.h>
#include <string.h>

#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// The live state is also the memory registered in s_save_record, so a change made through
// vq_catalog_state() is a change to the data to be saved.
static VqCatalogState s_cat;
static char s_said[64] = "-";
static const char *s_mod = "vq_catalog";
// Junk per tier: common, mid, premium. The menu edits these values in place, and they are base
// prices that vq_catw_price may still change.
static int s_tier_price[3] = {10, 30, 80};
// Percent of the dismantle payout: 150 means one and a half times.
static int s_markup = 150;

/* ---- effect tables, indexed by effect code ---- */

static const char *const s_gun_short[21] = {
    "",        "ROF 2",   "ROF 3", "ROF 5",   "ROF 7",   "ROF 10", "RND ROF",
    "BURST",   "ATK ALL", "HEAT",  "FROST",   "CYANIDE", "ACID",   "TRANQ",
    "COUNTER", "QUICK",   "STEAL", "STL ATK", "CRIT UP", "2 CMDS", "3 CMDS"};
// Tier per code: 0 common, 1 mid, 2 premium. Tier 2 also requires a tool.
static const uint8_t s_gun_tier[21] = {0, 0, 1, 1, 1, 2, 1, 1, 2, 1, 1,
                                       2, 1, 1, 1, 1, 0, 1, 1, 2, 2};
// Code 16 has no name and does not appear on the armor board.
static const char *const s_armor_short[21] = {
    "",        "POISON", "STIFF",  "DARK",    "STL DN",  "CONFUSE", "AUTOMED",
    "AUTOCUR", "BAG +1", "BAG +2", "BAG +4",  "MAX HP",  "ATK UP",  "SLOW AT",
    "VQ BRDN", "ATK DN", "",       "BARGAIN", "SCAVENG", "LUCKY",   "SALVAGE"};
static const uint8_t s_armor_tier[21] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1,
                                         1, 1, 0, 1, 0, 0, 1, 1, 1, 1};
// Names of armor codes 17 to 20, indexed by code - 17.
static const char *const s_economy_names[4] = {"Bargain", "Scavenger", "Lucky Find", "Salvager"};
static const uint8_t s_board_gun[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// Display order, not code order: 17 comes after 20, and 16 is left out. The length must match
// vq_cat_board_count.
static const uint8_t s_board_armor[19] = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                          11, 12, 13, 14, 15, 18, 19, 20, 17};

VqCatalogState *vq_catalog_state(void)
{
    return &s_cat;
}

const char *vq_cat_mod(void)
{
    return s_mod;
}

// Each side has a 32-bit mask with bit n for code n, so code 5 is bit 0x20. Code 0 means no effect
// and is never unlocked; the upper limit of 31 keeps the shift within the mask.
int vq_catalog_is_unlocked(int side, uint32_t code)
{
    if (side < 0 || side > 1 || code == 0 || code > 31) return 0;
    return (s_cat.unlocked[side] >> code) & 1;
}

int vq_cat_unlocked(int side, uint32_t code)
{
    return vq_catalog_is_unlocked(side, code);
}

// Entry for the "catalog" service; it accepts only codes of real table entries, a narrower range
// than the mask could hold.
int vq_catalog_armor_unlocked(uint32_t code)
{
    return code >= 1 && code <= VQ_CAT_EFFECT_MAX ? vq_catalog_is_unlocked(VQ_CAT_ARMOR, code) : 0;
}

// Returns 1 only when the effect is newly unlocked, so a caller can tell a fresh find from a
// repeat or an invalid code.
int vq_catalog_unlock_armor(uint32_t code)
{
    if (code < 1 || code > VQ_CAT_EFFECT_MAX || vq_catalog_is_unlocked(VQ_CAT_ARMOR, code))
        return 0;
    s_cat.unlocked[VQ_CAT_ARMOR] |= 1u << code;
    return 1;
}

/* ---- the save record ---- */

static int bits(uint32_t v)
{
    int n = 0;
    for (; v != 0; v &= v - 1)
        n++;
    return n;
}

int vq_save_check(void *data)
{
    VqCatalogState *s = static_cast<VqCatalogState *>(data);
    // A count beyond the array is not trimmed but reset, which discards the whole rebuild list and
    // keeps later loops inside it.
    if (s->rebuild_count > VQ_CAT_REBUILD_MAX) s->rebuild_count = 0;
    vq_mod_log("vq_economy", "Mod Catalog loaded: %d gun / %d armor effects, %u to rebuild",
               bits(s->unlocked[0]), bits(s->unlocked[1]), unsigned(s->rebuild_count));
    return 0;
}

// The record's bytes are little-endian fields in the struct's own order.
static void state_from_bytes(VqCatalogState *s, const uint8_t *b)
{
    s->unlocked[0] = ms::ReadU32(b);
    s->unlocked[1] = ms::ReadU32(b + 4);
    s->rebuild_count = b[8];
    memset(s->zero, 0, sizeof s->zero);
    for (int i = 0; i < VQ_CAT_REBUILD_MAX; i++) {
        const uint8_t *e = b + 12 + 10 * i;
        VqRebuildEntry *r = &s->rebuild[i];
        r->item = e[0];
        r->slots = e[1];
        for (int k = 0; k < 3; k++)
            r->bonus[k] = int16_t(ms::ReadU16(e + 2 + 2 * k));
        r->payout = ms::ReadU16(e + 8);
    }
}

// Takes over a record of version 0. Returning 1 rejects it and leaves data untouched, because
// nothing is written before every check has passed.
int vq_save_upgrade(void *data, const uint8_t *old, uint32_t old_length, uint32_t old_version)
{
    const size_t size = ms::kCatalogRecordSize;
    // The length is tested first, so the header and payload reads below stay inside the buffer.
    if (old == nullptr || old_length < ms::kLegacyBlockHeader + size || old_version != 0) return 1;
    // The header holds magic, version, payload size and hash, four bytes each; the hash covers the
    // payload only.
    if (memcmp(old, ms::kLegacySections[ms::kLegacyCatalog].magic, 4) != 0 ||
        ms::ReadU32(old + 4) != ms::kLegacyBlockVersion || ms::ReadU32(old + 8) != size ||
        ms::ReadU32(old + 12) !=
            ms::LegacyHash(ms::kCatalogCheck, old + ms::kLegacyBlockHeader, size))
        return 1;
    state_from_bytes(static_cast<VqCatalogState *>(data), old + ms::kLegacyBlockHeader);
    return 0;
}

static const VqSaveRecord s_save_record = {
    ms::kCatalogRecordName, 1,       &s_cat, sizeof s_cat, vq_save_check,
    vq_save_upgrade,        nullptr, nullptr};

/* ---- the Junk bridges: the service is fetched anew on every call ---- */

static const VqJunkApi *junk_api(void)
{
    return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
}

int vq_catw_enabled(void)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->enabled != nullptr && j->enabled() ? 1 : 0;
}

uint32_t vq_catw_junk(void)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->junk != nullptr ? j->junk() : 0;
}

// Returns 1 only when the service accepted the payment; a caller must not hand anything over on 0.
int vq_catw_spend_junk(uint32_t amount)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->spend_junk != nullptr && j->spend_junk(amount) ? 1 : 0;
}

void vq_catw_give_junk(uint32_t amount)
{
    const VqJunkApi *j = junk_api();
    if (j != nullptr && j->give_junk != nullptr) j->give_junk(amount);
}

int vq_catw_armor_has(uint32_t code)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->armor_has != nullptr && j->armor_has(int(code)) ? 1 : 0;
}

// Lets the Junk service adjust a base price; without it the base is the price.
uint32_t vq_catw_price(uint32_t base)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->price != nullptr ? j->price(base) : base;
}

/* ---- effects ---- */

int vq_cat_record_type(const uint8_t *record)
{
    if (record == nullptr) return -1;
    const int kind = record[VQ_REC_KIND];
    if (kind >= 1 && kind <= 8) return VQ_CAT_GUN;
    return kind == 9 ? VQ_CAT_ARMOR : -1;
}

// Codes beyond the tables count as tier 0. Any side other than armor reads the gun table.
int vq_cat_effect_tier(int side, uint32_t code)
{
    if (code > VQ_CAT_EFFECT_MAX) return 0;
    return side == VQ_CAT_ARMOR ? s_armor_tier[code] : s_gun_tier[code];
}

// An invalid tier is priced as common.
uint32_t vq_cat_tier_price(int tier)
{
    return vq_catw_price(uint32_t(s_tier_price[tier >= 0 && tier <= 2 ? tier : 0]));
}

// Gun code 5 has tier 2, so with the default settings its base is 80 Junk before vq_catw_price.
uint32_t vq_cat_price(int side, uint32_t code)
{
    return vq_cat_tier_price(vq_cat_effect_tier(side, code));
}

int vq_cat_needs_tool(int side, uint32_t code)
{
    return vq_cat_effect_tier(side, code) == 2 ? 1 : 0;
}

// Armor codes 8 to 10 are the BAG +1, +2 and +4 effects.
int vq_cat_is_bag_mod(int side, uint32_t code)
{
    return side == VQ_CAT_ARMOR && code >= 8 && code <= 10 ? 1 : 0;
}

// These numbers are the lengths of s_board_armor and s_board_gun and serve as the bounds check in
// vq_cat_board_effect; change them together.
int vq_cat_board_count(int side)
{
    return side == VQ_CAT_ARMOR ? 19 : 20;
}

uint32_t vq_cat_board_effect(int side, int position)
{
    if (position < 0 || position >= vq_cat_board_count(side)) return 0;
    return side == VQ_CAT_ARMOR ? s_board_armor[position] : s_board_gun[position];
}

// Armor codes from 17 up take their names from the table here, the rest from vq_mod_effect_name. A
// missing name becomes an empty string, so the result can be printed without a null check.
const char *vq_cat_effect_name(int side, uint32_t code)
{
    if (code > VQ_CAT_EFFECT_MAX) return "?";
    if (side == VQ_CAT_ARMOR && code >= 17) return vq_l10n_ui(s_economy_names[code - 17]);
    const char *name = vq_mod_effect_name(side == VQ_CAT_ARMOR, int(code));
    return vq_l10n_ui(name != nullptr ? name : "");
}

const char *vq_cat_effect_short(int side, uint32_t code)
{
    if (code > VQ_CAT_EFFECT_MAX) return "?";
    return vq_l10n_ui(side == VQ_CAT_ARMOR ? s_armor_short[code] : s_gun_short[code]);
}

int vq_cat_rebuild_markup(void)
{
    return s_markup;
}

// Valid ids run from 1 to 235. The "interface_text" service is asked first; the built-in table,
// which starts at id 1, is used when it has no name.
const char *vq_cat_item_name(uint32_t id)
{
    if (id == 0 || id > 235) return vq_l10n_ui("UNKNOWN");
    const VqInterfaceText *t =
        static_cast<const VqInterfaceText *>(vq_service_get("interface_text", 1));
    if (t != nullptr && t->interface_item != nullptr)
        if (const char *name = t->interface_item(id)) return name;
    return vq_item_names[id - 1];
}

/* ---- the result line ---- */

void vq_cat_note(const char *text)
{
    snprintf(s_said, sizeof s_said, "%s", text);
}

// Shows the text and also keeps it for vq_cat_last_said(); vq_cat_note stores it without a toast.
void vq_cat_say(const char *text)
{
    vq_toast(text);
    vq_cat_note(text);
}

const char *vq_cat_last_said(void)
{
    return s_said;
}

/* ---- the game's inventory ---- */

int vq_cat_ready(void)
{
    if (!vq_game_loaded()) {
        vq_cat_say(vq_l10n_ui("Load a game first"));
        return 0;
    }
    if (!vq_catw_enabled()) {
        vq_cat_say(vq_l10n_ui("Junk economy is off (Economy page)"));
        return 0;
    }
    return 1;
}

int vq_cat_bag_limit(void)
{
    return Inv_GetEzuSlotLimit();
}

// Returns the record behind a bag slot, or null when the slot is out of range or holds something
// that is not a record. Codes of record items are offset by ITEM_ID_RECORD.
uint8_t *vq_cat_bag_record(int slot)
{
    if (slot < 0 || slot >= INV_BAG_SLOTS) return nullptr;
    const int code = Inv_ListGet(Inv_Bag(), slot);
    return Inv_IsRecordId(code) ? Inv_RecordData(code - ITEM_ID_RECORD) : nullptr;
}

// Caps the stored count so that loops over the slot bytes stay within VQ_CAT_SLOTS_MAX. The record
// must not be null.
int vq_cat_mod_count(const uint8_t *record)
{
    const int n = record[VQ_REC_TAIL_COUNT];
    return n < VQ_CAT_SLOTS_MAX ? n : VQ_CAT_SLOTS_MAX;
}

int16_t vq_cat_bonus(const uint8_t *record, int i)
{
    return int16_t(ms::ReadU16(record + VQ_REC_BONUS + 2 * i));
}

// Negative bonuses count as 0 and do not reduce the total: 5, -3 and 2 give 7.
int vq_cat_bonus_sum(const uint8_t *record)
{
    int sum = 0;
    for (int i = 0; i < 3; i++) {
        const int v = vq_cat_bonus(record, i);
        sum += v > 0 ? v : 0;
    }
    return sum;
}

// Points into the live equipment, so its contents can change between calls; whoever needs to
// compare later has to copy it. Null when no game is loaded or the equipped item is not of this
// side.
uint8_t *vq_cat_record(int side)
{
    if (!vq_game_loaded()) return nullptr;
    // The equipped record lies in the runtime state, which the catalog may change.
    uint8_t *r = const_cast<uint8_t *>(vq_equipped(side));
    return vq_cat_record_type(r) == side ? r : nullptr;
}

int vq_cat_slots(int side)
{
    const uint8_t *r = vq_cat_record(side);
    return r != nullptr ? vq_cat_mod_count(r) : 0;
}

// 0 stands for an empty slot as well as for a missing item or a slot out of range.
uint32_t vq_cat_slot_effect(int side, int slot)
{
    const uint8_t *r = vq_cat_record(side);
    if (r == nullptr || slot < 0 || slot >= vq_cat_mod_count(r)) return 0;
    return r[VQ_REC_TAIL + slot] & 0x1F;
}

// Looks for the item code in the bag first and then in storage.
int vq_cat_carried(uint32_t code)
{
    for (int s = 0; s < INV_BAG_SLOTS; s++)
        if (uint32_t(Inv_ListGet(Inv_Bag(), s)) == code) return 1;
    for (int s = 0; s < INV_STORAGE_SLOTS; s++)
        if (uint32_t(Inv_ListGet(Inv_Storage(), s)) == code) return 1;
    return 0;
}

/* ---- registration ---- */

static const VqCatalogApi s_catalog_api = {vq_catalog_armor_unlocked, vq_catalog_unlock_armor};

// Keeps the mod_id pointer itself, so the string must stay valid. The menu entries get the
// addresses of the price variables, which makes a new setting count from the next price query. The
// returned value is the result of registering the save record.
int vq_catalog_register(const char *mod_id)
{
    s_mod = mod_id;
    vq_service_publish("catalog", 1, &s_catalog_api, mod_id);
    vq_service_publish("rebuild", 1, vq_rebuild_api, mod_id);
    int result = vq_save_register(&s_save_record);
    static const char *const kPage = "Debug/Mod Catalog";
    vq_menu_register_int(kPage, "Mod price common", "Junk for a common effect.", &s_tier_price[0],
                         0, 500, 5);
    vq_menu_register_int(kPage, "Mod price mid", "Junk for a mid effect.", &s_tier_price[1], 0, 500,
                         5);
    vq_menu_register_int(kPage, "Mod price premium", "Junk for a premium effect (+Tool).",
                         &s_tier_price[2], 0, 500, 5);
    vq_menu_register_int(kPage, "Rebuild markup %", "Rebuild price vs dismantle payout.", &s_markup,
                         100, 300, 10);
    vq_dismantle_register(mod_id);
    vq_catalog_pages_register();
    return result;
}
