// The bag sort memory: once the player sorts the bag with the game's Sort,
// the chosen tables are remembered and re-applied whenever the bag changes in
// the free field ("Auto"); moving items by hand in the menu switches back to
// "Manual". Saved as the record "vq_qol.sort" and the legacy SORT section.
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_sort.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"

namespace ms = vq::modsave;

// Keeps the player's last sort in s_sort and replays it by comparing the bag with s_snapshot on
// each tick. A sort by the player reaches vq_sort_chosen, which captures the game's table pointers
// as fixed numbers and switches Auto on. In the free field vq_sort_tick then re-sorts a changed
// bag, while in the menu it reads a pure rearrangement as a switch to Manual. The remaining
// functions check, reset and save the record, and convert it to and from the legacy section.
static VqSortRecord s_sort;
// While set, vq_sort_chosen ignores the sort hook, so a replayed sort is not taken for a choice by
// the player.
static uint8_t s_sorting; // the mod's own call of the game sort runs
static uint8_t s_primed;  // a bag snapshot was taken while a game was loaded
static uint8_t s_snapshot[INV_BAG_SLOTS * 2];

static const char *const s_modes[] = {"Manual", "Auto"};

VqSortRecord *vq_sort_record(void)
{
    return &s_sort;
}

int vq_bag_sort_auto(void)
{
    return s_sort.on == 1 ? 1 : 0;
}

int vq_sort_mode(void)
{
    return vq_bag_sort_auto();
}

// Index 0, 3, 6 or 9 of a rank address (tables A to D), -1 when invalid.
static int rank_index(uint32_t rank)
{
    const uint32_t d = rank - VQ_SORT_RANK_A;
    const uint32_t k = (d >> 3) | (d << 29);
    return k == 0 || k == 3 || k == 6 || k == 9 ? int(k) : -1;
}

static int category_valid(uint32_t category)
{
    return category == VQ_SORT_TYPE_A || category == VQ_SORT_TYPE_A + 16;
}

// Indexed by the result of rank_index, which yields only 0, 3, 6 or 9, so the null entries are
// never picked.
static const uint8_t *const s_rank_tables[10] = {
    g_InvSortRankTableA, nullptr, nullptr, g_InvSortRankTableB, nullptr, nullptr,
    g_InvSortRankTableC, nullptr, nullptr, g_InvSortRankTableD,
};

// Stores address constants in place of the live pointers, so the saved record does not depend on
// where the tables lie in this run. An unknown rank or type pointer is stored as table A.
static void capture(void)
{
    s_sort.rank = VQ_SORT_RANK_A;
    s_sort.category = VQ_SORT_TYPE_A;
    if (g_InvSortRankTable == g_InvSortRankTableD)
        s_sort.rank = VQ_SORT_RANK_A + 72;
    else if (g_InvSortRankTable == g_InvSortRankTableC)
        s_sort.rank = VQ_SORT_RANK_A + 48;
    else if (g_InvSortRankTable == g_InvSortRankTableB)
        s_sort.rank = VQ_SORT_RANK_A + 24;
    if (g_InvSortTypeRankTable == g_InvTypeRankTableB) s_sort.category = VQ_SORT_TYPE_A + 16;
    // The unsigned cast turns a negative index into a large number, so one comparison rejects both
    // ends and stores 0.
    s_sort.weapon = uint32_t(g_InvWeaponSortStatIndex) < 3 ? uint32_t(g_InvWeaponSortStatIndex) : 0;
    s_sort.armor = uint32_t(g_InvAmmoSortStatIndex) < 3 ? uint32_t(g_InvAmmoSortStatIndex) : 0;
}

static int stored_valid(void)
{
    return rank_index(s_sort.rank) >= 0 && category_valid(s_sort.category);
}

// Returns 0 and changes nothing for a mode other than 0 or 1, or with no game loaded. Clearing
// s_primed lets the next tick in the free field sort even an unchanged bag; a tick in the menu
// first only takes a new snapshot.
int vq_set_sort_mode(int mode)
{
    if (mode < 0 || mode > 1 || !vq_game_loaded()) return 0;
    if (!stored_valid()) capture();
    s_sort.on = uint32_t(mode);
    s_primed = 0;
    return 1;
}

static void set_sort_mode(int mode)
{
    vq_set_sort_mode(mode);
}

static void take_snapshot(void)
{
    memcpy(s_snapshot, Inv_Bag(), sizeof s_snapshot);
    s_primed = 1;
}

int vq_usable_bag_slots(void)
{
    const int limit = Inv_GetEzuSlotLimit();
    return limit < 0 ? 0 : limit > INV_BAG_SLOTS ? INV_BAG_SLOTS : limit;
}

// The remembered sort, run once with the tables as stored.
static void resort(void)
{
    const int w = int(int8_t(g_SaveRuntimeState[INV_RS_WEAPON_SLOT]));
    if (w < 0 || w >= vq_usable_bag_slots() || Inv_ListGet(Inv_Bag(), w) == 0) return;
    if (!stored_valid()) capture();
    g_InvSortRankTable = s_rank_tables[rank_index(s_sort.rank)];
    g_InvSortTypeRankTable = s_sort.category == VQ_SORT_TYPE_A        ? g_InvTypeRankTableA
                             : s_sort.category == VQ_SORT_TYPE_A + 16 ? g_InvTypeRankTableB
                                                                      : nullptr;
    g_InvWeaponSortStatIndex = int(s_sort.weapon);
    g_InvAmmoSortStatIndex = int(s_sort.armor);
    s_sorting = 1;
    Inv_SortInventoryByMode(-1, 0);
    s_sorting = 0;
}

// The same multiset of 50 values as the snapshot: items only moved.
static int same_items(const uint8_t *bag)
{
    for (int i = 0; i < INV_BAG_SLOTS; i++) {
        const int v = Inv_ListGet(s_snapshot, i);
        int in_snapshot = 0, in_bag = 0;
        for (int j = 0; j < INV_BAG_SLOTS; j++) {
            in_snapshot += Inv_ListGet(s_snapshot, j) == v;
            in_bag += Inv_ListGet(bag, j) == v;
        }
        if (in_snapshot != in_bag) return 0;
    }
    return 1;
}

void vq_sort_tick(void)
{
    if (!vq_game_loaded()) {
        s_primed = 0;
        return;
    }
    const uint8_t *bag = Inv_Bag();
    const int changed = s_primed && memcmp(bag, s_snapshot, sizeof s_snapshot) != 0;
    if ((g_GameStateBlock & STATE_FIELD_MENU) == 0) {
        // Returns without a new snapshot, so a change made during an event stays pending until the
        // field is free again.
        if (!vq_free_field()) return;
        // With no snapshot yet, as after a load, Auto sorts once without waiting for a change.
        if (vq_bag_sort_auto() && (changed || !s_primed)) resort();
    } else if (changed && vq_bag_sort_auto() && same_items(bag)) {
        s_sort.on = 0;
        vq_log("bag_sort", "manual (items moved)");
    }
    // Taken after the sort, so the new order is not seen as a change on the next tick. In the
    // menu, a bag whose contents changed also ends here and Auto stays on.
    take_snapshot();
}

static int vq_sort_chosen(void *, void *)
{
    if (s_sorting || !vq_game_loaded()) return 0;
    capture();
    s_sort.on = 1;
    vq_log("bag_sort", "auto rank=0x%08X type=0x%08X weapon=%u armor=%u", s_sort.rank,
           s_sort.category, s_sort.weapon, s_sort.armor);
    // Without this snapshot the next menu tick would see the same items in new places and switch
    // Auto off again.
    take_snapshot();
    return 0;
}

static uint32_t check_word(const uint8_t *data)
{
    return ms::LegacyHash(ms::kSortCheck, data, ms::kSortRecordSize);
}

// Writes the magic, version, size and check word, then six little-endian words. The check word
// covers only those data words, not the header in front of them.
void vq_sort_write_legacy(uint8_t *card)
{
    const ms::LegacySection &sec = ms::kLegacySections[ms::kLegacySort];
    uint8_t data[ms::kSortRecordSize];
    const uint32_t words[6] = {s_sort.on,     s_sort.rank,  s_sort.category,
                               s_sort.weapon, s_sort.armor, 0};
    for (int i = 0; i < 6; i++)
        vq::WriteU32(data + 4 * i, words[i]);
    uint8_t *at = card + ms::kCardTail + sec.offset;
    memcpy(at, sec.magic, 4);
    vq::WriteU32(at + 4, ms::kLegacyBlockVersion);
    vq::WriteU32(at + 8, uint32_t(ms::kSortRecordSize));
    vq::WriteU32(at + 12, check_word(data));
    memcpy(at + ms::kLegacyBlockHeader, data, sizeof data);
}

static int vq_sort_save(void *payload, void *)
{
    s_sort.reserved = 0;
    if (payload != nullptr) vq_sort_write_legacy(static_cast<uint8_t *>(payload));
    return 0;
}

static int vq_persistent_loaded(void *, void *)
{
    s_sorting = 0;
    s_primed = 0;
    return 0;
}

// Null or the live record also drops the snapshot state, since it belongs to the previous
// contents. Any other buffer is handled without touching the running sort.
static VqSortRecord *record_of(void *data)
{
    if (data == nullptr || data == &s_sort) {
        s_sorting = 0;
        s_primed = 0;
        return &s_sort;
    }
    return static_cast<VqSortRecord *>(data);
}

int vq_sort_check(void *data)
{
    VqSortRecord *r = record_of(data);
    r->reserved = 0;
    // The all-zero record left by vq_sort_reset counts as valid, although its rank 0 would fail
    // the address test below.
    if (r->on == 0 && r->rank == 0 && r->category == 0 && r->weapon == 0 && r->armor == 0) return 0;
    if (r->on > 1) return 1;
    return r->weapon <= 2 && r->armor <= 2 && rank_index(r->rank) >= 0 &&
                   category_valid(r->category)
               ? 0
               : 1;
}

// Accepts only version 0 data and returns 1 before writing anything if a header field or the check
// word is wrong. The length is tested before any byte of the section is read.
int vq_sort_upgrade(void *data, const uint8_t *old, uint32_t old_len, uint32_t old_version)
{
    const ms::LegacySection &sec = ms::kLegacySections[ms::kLegacySort];
    if (old == nullptr || old_version != 0 || old_len < sec.length || memcmp(old, sec.magic, 4) ||
        vq::ReadU32(old + 4) != ms::kLegacyBlockVersion ||
        vq::ReadU32(old + 8) != ms::kSortRecordSize ||
        vq::ReadU32(old + 12) != check_word(old + ms::kLegacyBlockHeader))
        return 1;
    VqSortRecord *r = data != nullptr ? static_cast<VqSortRecord *>(data) : &s_sort;
    // Fills the record as six consecutive words starting at on, so the field order must stay the
    // one that vq_sort_write_legacy uses.
    uint32_t *words = &r->on;
    for (int i = 0; i < 6; i++)
        words[i] = vq::ReadU32(old + ms::kLegacyBlockHeader + 4 * i);
    return 0;
}

void vq_sort_reset(void *data)
{
    memset(record_of(data), 0, sizeof(VqSortRecord));
}

static const VqSaveRecord s_sort_record = {
    ms::kSortRecordName, 1,       &s_sort, sizeof s_sort, vq_sort_check, vq_sort_upgrade,
    vq_sort_reset,       nullptr,
};

int vq_bag_sort_register(const char *owner)
{
    vq_hook_add(VQ_HOOK_SAVE_READ, vq_persistent_loaded, nullptr, 0, owner);
    vq_menu_register_live_choice("Inventory", "Bag sort",
                                 "Auto remembers the game's Sort. Moving items manually switches "
                                 "it off.",
                                 s_modes, 2, vq_sort_mode, set_sort_mode);
    vq_menu_register_tick(vq_sort_tick);
    vq_hook_add(VQ_HOOK_INVENTORY_SORTED, vq_sort_chosen, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_SAVE_WRITE, vq_sort_save, nullptr, 0, owner);
    return vq_save_register(&s_sort_record);
}
