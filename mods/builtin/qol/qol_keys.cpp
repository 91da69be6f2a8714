// The key-item pocket: unique key and story items leave the bag for a pocket
// of 32, story checks are answered from it, and switching it off (or the mod
// stopping) gives the keys back as bag space allows.
#include <stdio.h>
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/qol/qol.h"
#include "mods/builtin/qol/qol_keys.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// Keeps keys in s_pocket, a list without duplicates that is also the saved record. Keys enter
// through the add hook, the published service or the tick's sweep of the bag, and the count and
// command hooks answer for them while they are out of the bag. With the setting off, the tick
// hands them back, as does the release callback. The record callbacks check, upgrade and reset the
// same structure, so code that changes it must keep the count, the order and the uniqueness
// intact.
static const char *s_owner = "vq_qol";
static VqKeyPocket s_pocket;
int g_vq_keys_on = 1;
static int s_key_cursor;

enum { CMD_REMOVE = 1112, CMD_COUNT = 1102 };

int vq_is_key_item(int item)
{
    // Two ranges, 7 and 21 ids, 28 in all. vq_key_check refuses a record holding any other id, so
    // narrowing them would reject existing saves.
    return (item >= 56 && item <= 62) || (item >= 200 && item <= 220);
}

VqKeyPocket *vq_key_pocket(void)
{
    return &s_pocket;
}

int vq_keys_enabled(void)
{
    return g_vq_keys_on;
}

int vq_keys_count(void)
{
    return s_pocket.count;
}

int vq_keys_item(int i)
{
    // Returns 0 for an index outside the pocket; no key has that id, so callers can take it as
    // empty.
    return i >= 0 && i < s_pocket.count ? s_pocket.keys[i] : 0;
}

static int pocketed(int item)
{
    for (int i = 0; i < s_pocket.count; i++)
        if (s_pocket.keys[i] == item) return 1;
    return 0;
}

// Appends a key not yet pocketed: 0 when the pocket is full.
static int append(int item)
{
    // Callers test pocketed first, as this adds a duplicate without complaint.
    if (s_pocket.count >= VQ_POCKET_MAX) return 0;
    s_pocket.keys[s_pocket.count++] = uint16_t(item);
    vq_log("key_add", "item=0x%02X pocket=1", unsigned(item));
    return 1;
}

static void drop_at(int i)
{
    // Closes the gap and keeps the order: dropping index 1 of 56, 57, 200 leaves 56, 200 and a
    // zeroed third entry. The pocket must not be empty.
    for (; i + 1 < s_pocket.count; i++)
        s_pocket.keys[i] = s_pocket.keys[i + 1];
    s_pocket.keys[--s_pocket.count] = 0;
}

// Pockets the item held in a list entry; the entry is cleared unless the
// full pocket leaves the item where it is.
static void pocket_entry(uint8_t *list, int i)
{
    const int item = Inv_ListGet(list, i);
    // A key already in the pocket isn't added again, but its list entry is still cleared, which
    // removes the duplicate.
    if (pocketed(item) || append(item)) Inv_ListSet(list, i, 0);
}

int vq_keys_take(int item)
{
    if (!g_vq_keys_on || !vq_game_loaded() || !vq_is_key_item(item)) return 0;
    // 1 means the pocket holds the key, whether it was there before or not; 0 leaves the item with
    // the caller.
    if (pocketed(item)) return 1;
    return append(item);
}

int vq_keys_return(int n)
{
    uint8_t *bag = Inv_Bag();
    // Each pass removes the first key or stops, so the loop ends. With three keys, none in the
    // bag, and two empty slots, two move and 1 is returned. A key that finds no slot also holds
    // back those behind it.
    while (s_pocket.count > 0) {
        const int k = s_pocket.keys[0];
        int held = 0, empty = -1;
        for (int s = 0; s < n; s++) {
            const int v = Inv_ListGet(bag, s);
            held |= v == k;
            if (v == 0 && empty < 0) empty = s;
        }
        if (Inv_GetEzuSlotLimit() > 0 && held) {
            drop_at(0); // the bag has it already
            continue;
        }
        if (empty < 0) break;
        Inv_ListSet(bag, empty, k);
        drop_at(0);
    }
    return s_pocket.count;
}

void vq_key_tick(void)
{
    if (!vq_game_loaded()) return;
    const int n = vq_usable_bag_slots();
    int full = 1;
    // Stops at the first empty slot. With no usable slots the bag counts as full.
    for (int s = 0; s < n && full; s++)
        full = Inv_ListGet(Inv_Bag(), s) != 0;
    // A full bag cannot take the hand-over list's keys: the pocket does.
    if (full && g_vq_keys_on &&
        g_InvActiveListOverride == reinterpret_cast<uint16_t *>(g_InvActiveListItems)) {
        const int count =
            g_InvActiveListCount < INV_FOUND_SLOTS ? g_InvActiveListCount : INV_FOUND_SLOTS;
        for (int i = 0; i < count && i < 10; i++)
            if (vq_is_key_item(Inv_ListGet(g_InvActiveListItems, i)))
                pocket_entry(g_InvActiveListItems, i);
    }
    // The hand-over step above runs without this condition, but the bag itself is changed only in
    // free field play.
    if (!vq_free_field()) return;
    if (!g_vq_keys_on) {
        vq_keys_return(n);
        return;
    }
    // Goes through the whole bag array rather than the n usable slots, so a key beyond the current
    // capacity is found too.
    for (int s = 0; s < INV_BAG_SLOTS; s++)
        if (vq_is_key_item(Inv_ListGet(Inv_Bag(), s))) pocket_entry(Inv_Bag(), s);
}

/* ---- hooks ---- */

static int vq_key_add(void *payload, void *)
{
    const int32_t *item = static_cast<const int32_t *>(payload);
    if (item == nullptr || !g_vq_keys_on || !vq_game_loaded() || !vq_is_key_item(*item)) return 0;
    if (pocketed(*item)) return 1; // the game drops the duplicate
    // A full pocket gives 0, the same answer as for an item that isn't a key.
    return append(*item);
}

static int count_answer(int item)
{
    // The pocketed key guarantees at least 1 but isn't added on top: a count of 0 gives 1, and 2
    // stays 2.
    const int n = Inv_CountByValue(item);
    return n > 1 ? n : 1;
}

static int vq_key_count(void *payload, void *)
{
    // The payload is a pair of pointers: the first to the item asked about, the second to where
    // the count goes.
    uint32_t **request = static_cast<uint32_t **>(payload);
    if (!vq_game_loaded() || request == nullptr || request[0] == nullptr || request[1] == nullptr ||
        !pocketed(int(*request[0])))
        return 0;
    *request[1] = uint32_t(count_answer(int(*request[0])));
    return 1;
}

struct KeyCommand {
    uint32_t command, item;
    int32_t result;
};

static int vq_key_command(void *payload, void *)
{
    KeyCommand *c = static_cast<KeyCommand *>(payload);
    if (c == nullptr || !vq_game_loaded() || !pocketed(int(c->item))) return 0;
    if (c->command == CMD_REMOVE) {
        // Dropping shifts the next key into i, which the loop then steps over; as keys are unique,
        // there is no second match to miss.
        for (int i = 0; i < s_pocket.count; i++)
            if (s_pocket.keys[i] == c->item) drop_at(i);
        // Copies in the bag go as well, otherwise the next sweep would put the removed key back in
        // the pocket.
        for (int s = 0; s < INV_BAG_SLOTS; s++)
            if (Inv_ListGet(Inv_Bag(), s) == int(c->item)) Inv_ListSet(Inv_Bag(), s, 0);
        c->result = 0;
        vq_log("key_remove", "item=0x%02X", unsigned(c->item));
        return 1;
    }
    if (c->command == CMD_COUNT) {
        c->result = count_answer(int(c->item));
        return 1;
    }
    return 0;
}

static uint32_t check_word(const uint8_t *data)
{
    return ms::LegacyHash(ms::kPkeyCheck, data, ms::kKeysRecordSize);
}

static int vq_key_save(void *payload, void *)
{
    uint8_t *card = static_cast<uint8_t *>(payload);
    if (card == nullptr) return 0;
    const ms::LegacySection &sec = ms::kLegacySections[ms::kLegacyKeys];
    uint8_t *at = card + ms::kCardTail + sec.offset;
    uint8_t data[ms::kKeysRecordSize];
    // The check word and the stored bytes both come from this one copy.
    memcpy(data, &s_pocket, sizeof data);
    memcpy(at, sec.magic, 4);
    vq::WriteU32(at + 4, ms::kLegacyBlockVersion);
    vq::WriteU32(at + 8, uint32_t(ms::kKeysRecordSize));
    // The header is magic, version, size and check word, 4 bytes each, in the layout
    // vq_key_upgrade verifies.
    vq::WriteU32(at + 12, check_word(data));
    memcpy(at + ms::kLegacyBlockHeader, data, sizeof data);
    return 0;
}

static int vq_persistent_loaded(void *, void *)
{
    s_key_cursor = 0;
    return 0;
}

/* ---- the record ---- */

static VqKeyPocket *pocket_of(void *data)
{
    if (data == nullptr || data == &s_pocket) {
        // The live pocket may be about to change or shrink, so the menu cursor goes back to the
        // first row.
        s_key_cursor = 0;
        return &s_pocket;
    }
    return static_cast<VqKeyPocket *>(data);
}

int vq_key_check(void *data)
{
    const VqKeyPocket *p = pocket_of(data);
    // Tested first, as the loops below index keys by count. A result of 1 rejects the record, 0
    // accepts it.
    if (p->count > VQ_POCKET_MAX) return 1;
    for (int i = 0; i < p->count; i++) {
        if (!vq_is_key_item(p->keys[i])) return 1;
        for (int j = 0; j < i; j++)
            if (p->keys[j] == p->keys[i]) return 1;
    }
    return 0;
}

int vq_key_upgrade(void *data, const uint8_t *old, uint32_t old_len, uint32_t old_version)
{
    const ms::LegacySection &sec = ms::kLegacySections[ms::kLegacyKeys];
    // Only version 0, the legacy block, is converted. The null and length tests come first because
    // the later ones read from old.
    if (old == nullptr || old_version != 0 || old_len < sec.length || memcmp(old, sec.magic, 4) ||
        vq::ReadU32(old + 4) != ms::kLegacyBlockVersion ||
        vq::ReadU32(old + 8) != ms::kKeysRecordSize ||
        vq::ReadU32(old + 12) != check_word(old + ms::kLegacyBlockHeader))
        return 1;
    memcpy(data != nullptr ? data : &s_pocket, old + ms::kLegacyBlockHeader, ms::kKeysRecordSize);
    return 0;
}

void vq_key_reset(void *data)
{
    memset(pocket_of(data), 0, sizeof(VqKeyPocket));
}

void vq_key_release(void *)
{
    if (s_pocket.count == 0) return;
    // Keys that don't fit stay in s_pocket; the count left decides whether the player is told.
    const int left = vq_keys_return(vq_usable_bag_slots());
    vq_mod_log("vq_qol", "mod off: pocketed keys returned to the bag, %d left (bag full)", left);
    if (left > 0)
        vq_toast(vq_l10n_ui(
            "Key items didn't fit in the bag: turn quality of life back on to use them"));
}

static const VqSaveRecord s_key_record = {
    ms::kKeysRecordName, 1, &s_pocket, sizeof s_pocket, vq_key_check, vq_key_upgrade, vq_key_reset,
    vq_key_release,
};

/* ---- rows ---- */

static int vq_key_rows(void)
{
    return s_pocket.count > 1 ? s_pocket.count : 1;
}

// The item's name from text table 2 as plain letters.
static const char *vq_key_name(int i)
{
    // One shared buffer: the next call overwrites the name returned by this one.
    static char name[64];
    if (i >= s_pocket.count) return vq_l10n_ui("Pocket empty");
    name[0] = 0;
    const uint8_t *text = Text_LookupTable8(s_pocket.keys[i] - 1);
    if (text == nullptr) return name;
    int n = 0;
    for (; n < 63 && text[n] != 0xFF; n++) {
        const uint8_t c = text[n];
        // Codes 0 to 9 are digits, 16 to 41 capitals and 48 to 73 small letters: 16 + 49 is 65, A,
        // and 48 + 49 is 97, a. Other codes become spaces.
        name[n] = c <= 9                                         ? char('0' + c)
                  : (c >= 16 && c <= 41) || (c >= 48 && c <= 73) ? char(c + 49)
                                                                 : ' ';
    }
    name[n] = 0;
    return name;
}

static int vq_key_total(char *buf, size_t size)
{
    snprintf(buf, size, "%u", unsigned(s_pocket.count));
    return 0;
}

static const VqKeysApi s_api = {vq_keys_take};

int vq_key_items_register(const char *owner)
{
    s_owner = owner;
    vq_hook_add(VQ_HOOK_SAVE_READ, vq_persistent_loaded, nullptr, 0, owner);
    // The tick doubles as the toggle's callback, so it can act on the new setting without a
    // separate handler.
    vq_menu_register_toggle("Inventory", "Key item pocket",
                            "Keys leave the bag. Off returns them as space allows.", &g_vq_keys_on,
                            vq_key_tick);
    vq_menu_register_dynamic_choice("Inventory/Key items", "Key",
                                    "Story checks can use these even with a full bag.",
                                    &s_key_cursor, VQ_POCKET_MAX, vq_key_rows, vq_key_name);
    vq_menu_register_info("Inventory/Key items", "Pocketed keys",
                          "Unique key and story items stored outside the bag.", vq_key_total);
    vq_service_publish("keys", 1, &s_api, owner);
    vq_hook_add(VQ_HOOK_ITEM_ADD, vq_key_add, nullptr, 110, owner);
    vq_hook_add(VQ_HOOK_ITEM_COUNT, vq_key_count, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_INVENTORY_COMMAND, vq_key_command, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_SAVE_WRITE, vq_key_save, nullptr, 0, owner);
    return vq_save_register(&s_key_record);
}
