// The Junk wallet: the balance and the Difficulty preset in the loot record,
// the services "junk" and "wallet", the shop price rule, the record's
// check, reset and legacy upgrade, and the wallet's panel rows.
#include <stdio.h>
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_routing.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// Highest balance the wallet holds: gifts are cut down to it, the panel setter ignores more, and a
// record above it is refused on load and on upgrade.
static const uint32_t kCap = ms::kLootBalanceMax;
static const char *const kPresets[3] = {"Relaxed", "Normal", "Grind"};
// Percent of the base price, indexed by preset. An active playstyle's own price level takes its
// place in vq_loot_price.
static const uint16_t kPresetPrice[3] = {75, 100, 125};

// Program start: balance 0, "Normal".
static VqLootRecord s_loot = {0, 0, {}, 0, 0, 0, 0, 1, 0, 0, 0, {}};
static const char *s_mod = "vq_economy";
// The live switch. The record keeps it inverted in flags bit 0, so a zeroed record means the
// economy is on.
int g_vq_loot_enabled = 1;
VqWalletState g_vq_wallet;
int g_vq_steal_debug = 2;
int g_vq_handin_choice;

VqLootRecord *vq_loot_record(void)
{
    return &s_loot;
}

// Callers add in 64 bits, so a sum past 32 bits is cut to the cap instead of wrapping to a small
// number.
static uint32_t capped(uint64_t sum, uint64_t cap)
{
    return uint32_t(sum > cap ? cap : sum);
}

// Any stored value above 2 counts as Normal, which keeps the result a valid index for the
// three-entry tables.
static int preset_of(const VqLootRecord *r)
{
    return r->preset > 2 ? 1 : r->preset;
}

/* ---- service "junk" ---- */

int vq_loot_enabled(void)
{
    return g_vq_loot_enabled ? 1 : 0;
}

uint32_t vq_loot_junk(void)
{
    return s_loot.balance;
}

// All or nothing: a price above the balance changes nothing and returns 0. A price equal to the
// balance is accepted and leaves 0.
int vq_loot_spend_junk(uint32_t price)
{
    if (s_loot.balance < price) return 0;
    s_loot.balance -= price;
    return 1;
}

// Whatever goes over the cap is lost: with a cap of 99,999, a balance of 99,990 plus 100 ends at
// 99,999. Callers that must not lose Junk can ask vq_wallet_room first.
void vq_loot_give_junk(uint32_t amount)
{
    s_loot.balance = capped(uint64_t(s_loot.balance) + amount, kCap);
}

int vq_loot_armor_has(int effect)
{
    const uint8_t *armor = vq_equipped(1);
    return armor != nullptr && armor[ITEM_KIND] == 9 && vq_rec_has_effect(armor, effect);
}

// Rounds to the nearest Junk, halves up, and never makes a priced item free. Base 50 at level 125
// gives (6250 + 50) / 100 = 63; with Bargain the level is 106 and the price 53.
uint32_t vq_loot_price(uint32_t base)
{
    if (base == 0) return 0;
    uint64_t level = kPresetPrice[preset_of(&s_loot)];
    if (const VqEconomyState *s = vq_econ_store_active()) level = s->policy.price;
    // The level is cut to a whole percent before the base is multiplied in, so 125 becomes 106
    // rather than 106.25. Doing it after the multiplication would change some prices.
    if (vq_loot_armor_has(VQ_BARGAIN)) level = level * 85 / 100;
    const uint64_t price = (uint64_t(base) * level + 50) / 100;
    return price < 1 ? 1 : capped(price, UINT32_MAX);
}

// Diraz has to be flagged as waiting and the count has to be at least 300; with the economy off
// the answer is 0 whatever the count.
int vq_loot_diraz_waiting(void)
{
    return g_vq_loot_enabled && g_vq_wallet.diraz_waiting && vq_diraz_count() > 299;
}

// Blocked means there is Junk on the counter but no empty slot among those Ezu can use. With a
// zero balance the answer is 0 even when the bag is full.
int vq_loot_handin_blocked(void)
{
    if (!g_vq_loot_enabled || !vq_game_loaded() || s_loot.balance == 0) return 0;
    const int capacity = Inv_GetEzuSlotLimit();
    // The slot limit may differ from the size of the bag array, so the loop stops at the smaller
    // of the two.
    for (int s = 0; s < capacity && s < INV_BAG_SLOTS; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0) return 0;
    return 1; // a capacity of 0 or less has no empty slot either
}

// Filled by position, so the order must follow the fields of VqJunkApi; the same goes for
// s_wallet_api below.
static const VqJunkApi s_junk_api = {
    vq_loot_enabled,   vq_loot_junk,  vq_loot_spend_junk,    vq_loot_give_junk,
    vq_loot_armor_has, vq_loot_price, vq_loot_diraz_waiting, vq_loot_handin_blocked,
};

/* ---- service "wallet" ---- */

// The rewards mod's part of the record: bytes 6..29 and 32..33.
static void vq_wallet_get_rewards(VqRewardProgress *out)
{
    if (out == nullptr) return;
    // Both directions copy the size of their destination, so the hits array in VqRewardProgress
    // must match the record's seven 16-bit values.
    memcpy(out->hits, s_loot.hits, sizeof out->hits);
    out->dry = s_loot.dry;
    out->held_rare = s_loot.held_rare;
    out->random = s_loot.random;
    out->charm = s_loot.charm;
    out->economy_pity = s_loot.economy_pity;
    out->permit_pity = s_loot.permit_pity;
}

// Overwrites the whole rewards part at once, so a caller that changes one field should start from
// what vq_wallet_get_rewards returned. Balance, preset and flags stay as they are.
static void vq_wallet_put_rewards(const VqRewardProgress *in)
{
    if (in == nullptr) return;
    memcpy(s_loot.hits, in->hits, sizeof s_loot.hits);
    s_loot.dry = in->dry;
    s_loot.held_rare = in->held_rare;
    s_loot.random = in->random;
    s_loot.charm = in->charm;
    s_loot.economy_pity = in->economy_pity;
    s_loot.permit_pity = in->permit_pity;
}

int vq_wallet_preset(void)
{
    return preset_of(&s_loot);
}

// Kept beside the balance, not added to it; vq_wallet_room counts it as already taken.
void vq_wallet_battle_junk(uint32_t amount)
{
    g_vq_wallet.battle_junk = capped(uint64_t(g_vq_wallet.battle_junk) + amount, kCap);
}

// Null when no playstyle is active; the wallet's own preset then sets the price level.
static void *vq_wallet_policy(void)
{
    return vq_econ_store_active();
}

// Junk still pending counts as held, so that several grants in one battle can't together pass the
// cap. Balance 99,900 with 50, 20 and 9 pending leaves 20 of 99,999.
uint32_t vq_wallet_room(void)
{
    const uint64_t held = uint64_t(s_loot.balance) + g_vq_wallet.battle_junk +
                          g_vq_wallet.removed_drops + g_vq_wallet.steal_junk;
    return held >= kCap ? 0 : uint32_t(kCap - held);
}

static const VqWalletApi s_wallet_api = {
    sizeof(VqWalletApi),   vq_wallet_get_rewards, vq_wallet_put_rewards, vq_wallet_preset,
    vq_wallet_battle_junk, vq_wallet_policy,      vq_econ_store_commit,  vq_wallet_room,
};

/* ---- counts for the playstyle preview ---- */

int vq_bag_count_of(void)
{
    // Adds 1 for each bag slot that holds Junk, whatever the size of a stack there; held_copies is
    // the one that counts copies.
    int n = 0;
    for (int s = 0; s < INV_BAG_SLOTS; s++)
        n += Inv_ListGet(Inv_Bag(), s) == VQ_JUNK;
    return n;
}

// Copies of code in the bag and the trunk; a stack counts its copies.
static uint32_t held_copies(int code)
{
    // The stacks service is optional. Without it each matching slot counts as one copy.
    const VqStacksApi *stacks = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    uint32_t n = 0;
    const struct {
        uint8_t *items;
        int list, slots;
    } lists[2] = {{Inv_Bag(), 0, INV_BAG_SLOTS}, {Inv_Storage(), 1, INV_STORAGE_SLOTS}};
    for (const auto &l : lists) {
        for (int s = 0; s < l.slots; s++) {
            if (Inv_ListGet(l.items, s) != code) continue;
            uint32_t c = stacks != nullptr ? stacks->count(uint32_t(l.list), s) : 1;
            // A matching slot holds at least one item, so a stack count of 0 still adds 1.
            n += c < 1 ? 1 : c;
        }
    }
    return n;
}

void vq_loot_econ_context(VqEconomyContext *out)
{
    out->super_count = held_copies(VQ_SUPER_JUNK);
    out->duper_count = held_copies(VQ_DUPER_JUNK);
    // This is the preset's level even while a playstyle is active.
    out->price_level = kPresetPrice[preset_of(&s_loot)];
    out->held_rare = s_loot.held_rare;
}

/* ---- the record ---- */

static VqLootRecord *record_of(void *data)
{
    return data != nullptr ? static_cast<VqLootRecord *>(data) : &s_loot;
}

// Nonzero refuses the record, and a balance over the cap is the one reason for it. A bad preset is
// repaired to Normal instead.
int vq_loot_check(void *data)
{
    VqLootRecord *r = record_of(data);
    if (r->balance > kCap) return 1;
    // Tidy: battle scratch and the random word do not survive a load.
    r->preset = uint8_t(preset_of(r));
    r->flags &= 1;
    r->zero = 0;
    memset(r->hits, 0, sizeof r->hits);
    r->random = 0;
    return 0;
}

void vq_loot_reset(void *data)
{
    VqLootRecord *r = record_of(data);
    // Read before the clearing, which would otherwise turn the preset into 0, Relaxed. The
    // player's difficulty thus survives a reset.
    const uint8_t preset = uint8_t(preset_of(r));
    memset(r, 0, sizeof *r);
    r->preset = preset;
    // Stores the current switch, so that on_save_read, which derives the switch from this bit,
    // doesn't flip it after a reset.
    r->flags = g_vq_loot_enabled ? 0 : 1;
}

int vq_loot_upgrade(void *data, const uint8_t *old, uint32_t length, uint32_t version)
{
    if (old == nullptr || length < ms::kJunkBlockSize || version != 0) return 1;
    VqLootRecord *r = record_of(data);
    // Reset comes before the old block is judged, so a refusal below leaves a plain empty wallet
    // and not a half-filled one.
    vq_loot_reset(r);
    const uint32_t balance = vq::ReadU32(old + ms::kJunkBalance);
    if (memcmp(old, ms::kLegacySections[ms::kLegacyLoot].magic, 4) != 0 || balance > kCap) return 1;
    const uint32_t block = vq::ReadU32(old + ms::kJunkVersion);
    const uint32_t w12 = vq::ReadU32(old + ms::kJunkWord12),
                   w16 = vq::ReadU32(old + ms::kJunkWord16),
                   w20 = vq::ReadU32(old + ms::kJunkWord20);
    // The first check closes the balance, the version's data words and its
    // check word; the fields are taken only where it holds.
    uint32_t x = balance ^ w12;
    // Each block version up to 3 lengthens the check by one word: version 1 closes with word 12,
    // version 2 with word 16, later ones with word 20. That is why word 12 holds data only from
    // version 2 on.
    if (block >= 2) x ^= w16;
    if (block >= 3) x ^= w20;
    // A failed check still returns 0: the upgrade succeeds with the reset record, and none of the
    // old values are taken.
    if (block < 1 || block > 4 || x != ms::kJunkCheckA) return 0;
    r->balance = balance;
    if (block >= 2) {
        // Two counters share the word: 0x00050003 gives dry 3 and held_rare 5.
        r->dry = uint16_t(w12);
        r->held_rare = uint16_t(w12 >> 16);
    }
    if (block >= 3) {
        // Charm is the low half, the preset the next byte and the economy switch bit 24:
        // 0x01020007 gives charm 7, Grind and economy off.
        r->charm = uint16_t(w16);
        const uint8_t preset = uint8_t(w16 >> 16);
        r->preset = preset > 2 ? 1 : preset;
        r->flags = (w16 >> 24) & 1;
    }
    const uint32_t pity = vq::ReadU32(old + ms::kJunkPity);
    // The pity counters have a check of their own. If it fails they stay 0, while the balance and
    // the fields above are kept.
    if (block == 4 && (pity ^ vq::ReadU32(old + ms::kJunkPityCheck)) == ms::kJunkCheckB) {
        r->economy_pity = uint8_t(pity);
        r->permit_pity = uint8_t(pity >> 8);
    }
    return 0;
}

static const VqSaveRecord s_record = {
    ms::kLootRecordName, 1,       &s_loot, sizeof s_loot, vq_loot_check, vq_loot_upgrade,
    vq_loot_reset,       nullptr,
};

static int on_save_read(void *, void *)
{
    // The save's switch replaces the one in the panel, so the setting travels with each save.
    g_vq_loot_enabled = (s_loot.flags & 1) ? 0 : 1;
    vq_mod_log(s_mod, "save loaded: Junk %u, preset %s, economy %s", unsigned(s_loot.balance),
               kPresets[preset_of(&s_loot)], g_vq_loot_enabled ? "on" : "off");
    return 0;
}

/* ---- panel rows ---- */

static int junk_text(char *buf, size_t size)
{
    if (vq_save_loaded())
        snprintf(buf, size, "%u", unsigned(s_loot.balance));
    else
        snprintf(buf, size, "load a game");
    return 0;
}

static void set_preset(int v)
{
    // The range is tested before the cast, since 256 would otherwise become 0 and pass for
    // Relaxed.
    if (v >= 0 && v <= 2) s_loot.preset = uint8_t(v);
}

static void gift(uint32_t amount)
{
    vq_loot_give_junk(amount);
    char text[64];
    // The total is read after the gift, so it shows the balance with the cap applied.
    snprintf(text, sizeof text, "+%u Junk (total %u)", unsigned(amount), unsigned(s_loot.balance));
    vq_toast(text);
}

static void give_100(void)
{
    gift(100);
}

static void give_1000(void)
{
    gift(1000);
}

static int get_balance(void)
{
    return int(s_loot.balance);
}

static void set_balance(int v)
{
    // Values out of range are ignored, not clamped. The sign is tested first because a negative
    // number would turn into a huge unsigned one.
    if (v >= 0 && uint32_t(v) <= kCap) s_loot.balance = uint32_t(v);
}

int vq_loot_register(const char *mod_id)
{
    s_mod = mod_id;
    static const char *const kHandin[2] = {"Next gun", "All Junk"};
    vq_menu_register_info("Economy", "Junk", "Earned in battles and chests; spent in the Workshop.",
                          junk_text);
    vq_menu_register_live_choice("Economy/Advanced Legacy", "Difficulty",
                                 "Enhanced only: Junk earned, rare luck and prices together.",
                                 kPresets, 3, vq_wallet_preset, set_preset);
    vq_menu_register_choice("Economy", "Diraz hand-in",
                            "How much Junk Diraz's Discard junk gives him.", &g_vq_handin_choice,
                            kHandin, 2);
    vq_menu_register_toggle("Economy", "Junk economy",
                            "Off: Junk goes back in the bag, as in the original game.",
                            &g_vq_loot_enabled, vq_loot_tick);
    vq_menu_register_action("Economy", "Take out Junk",
                            "With the economy off: move counter Junk to the bag and trunk.",
                            vq_take_out_junk);
    vq_menu_register_int("Debug/Loot tuning", "Empty steal Junk",
                         "Junk for stealing from an empty enemy.", &g_vq_steal_debug, 0, 20, 1);
    vq_menu_register_action("Debug/Loot tuning", "Give 100 Junk", "Debug: add 100 Junk.", give_100);
    vq_menu_register_action("Debug/Loot tuning", "Give 1000 Junk", "Debug: add 1000 Junk.",
                            give_1000);
    vq_menu_register_live_int("Debug/Loot tuning", "Set Junk", "Debug: change the Junk counter.", 0,
                              int(kCap), 10, get_balance, set_balance);
    vq_service_publish("junk", 1, &s_junk_api, mod_id);
    vq_service_publish("wallet", 1, &s_wallet_api, mod_id);
    vq_loot_routing_register(mod_id);
    // The result of registering the record is the one that is returned; the other registrations
    // don't affect it.
    const int result = vq_save_register(&s_record);
    // The playstyle pages read the economy switch in their own handler for this hook, so this one
    // has to restore it first. It registers with 0, theirs with 100.
    vq_hook_add(VQ_HOOK_SAVE_READ, on_save_read, nullptr, 0, mod_id);
    return result;
}
