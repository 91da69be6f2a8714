// Installing an unlocked effect into a mod slot of the equipped gun or armor,
// and emptying a slot. Each runs for real or as a dry run that only answers;
// every test is made before anything changes.
#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

// Edits single mod bytes in the record of the equipped gun or armor. The low five bits of such a
// byte hold the effect, the top three hold its group, and 0 is an empty slot. Install and remove
// begin with the same shared checks and return 0 for success or a refusal number that the caller
// turns into words. An install also empties the other slots of the effect's group, and
// vq_cat_replaces lists those losses beforehand without touching the record.
static const char *side_word(int side)
{
    return side == VQ_CAT_ARMOR ? "armor" : "gun";
}

static int group_of(int side, uint32_t code)
{
    return vq_mod_effect_group(side == VQ_CAT_ARMOR, int(code));
}

// The checks install and remove share: no game, economy off, no record.
static int common_refusal(int side, uint8_t **record)
{
    if (!vq_game_loaded()) return 1;
    if (!vq_catw_enabled()) return 2;
    *record = vq_cat_record(side);
    if (*record == nullptr) return 3;
    if (!vq_legacy_record_editable(*record)) return 5;
    return 0;
}

int vq_cat_install(int side, uint32_t slot, uint32_t effect, int dry_run)
{
    uint8_t *r = nullptr;
    if (const int code = common_refusal(side, &r)) return code;
    const int n = vq_cat_mod_count(r);
    // The unsigned compare also refuses a negative slot that the caller cast, and any slot at all
    // when n is 0.
    if (slot >= uint32_t(n)) return 4;
    // 0 means an empty slot and five bits end at 31, so the range is tested before vq_cat_unlocked
    // gets the code.
    if (effect < 1 || effect > 31 || !vq_cat_unlocked(side, effect)) return 5;
    uint8_t *tail = r + VQ_REC_TAIL;
    const uint32_t was = tail[slot] & 0x1F;
    if (was == effect) return 6;
    if (vq_cat_is_bag_mod(side, was)) return 7;
    const int g = group_of(side, effect);
    // The clearing loop further down would wipe a bag mod of the same group in another slot, so
    // finding one refuses the install. Group 0 conflicts with nothing.
    if (side == VQ_CAT_ARMOR && g != 0)
        for (int i = 0; i < n; i++)
            if (uint32_t(i) != slot && (tail[i] >> 5) == g &&
                vq_cat_is_bag_mod(side, tail[i] & 0x1F))
                return 7;
    const int tier = vq_cat_effect_tier(side, effect);
    const uint32_t price = vq_cat_tier_price(tier);
    if (vq_catw_junk() < price) return 8;
    // This call only asks. The Tool is taken after the mod byte is written, so a refusal or a dry
    // run costs nothing.
    if (tier == 2 && !vq_cat_take_tool(1)) return 9;
    if (dry_run) return 0;
    if (g != 0)
        for (int i = 0; i < n; i++)
            if (uint32_t(i) != slot && (tail[i] & 0x1F) != 0 && (tail[i] >> 5) == g) tail[i] = 0;
    vq_log("install", "%s slot=%d effect=%d was=%d price=%u tool=%d", side_word(side), int(slot),
           int(effect), int(was), unsigned(price), tier == 2 ? 1 : 0);
    // Effect 9 in group 3 is stored as 9 | 96 = 105; reading it back, 105 & 0x1F gives 9 and 105
    // >> 5 gives 3.
    tail[slot] = uint8_t(effect | uint32_t(g) << 5);
    vq_catw_spend_junk(price);
    if (tier == 2) vq_cat_take_tool(0);
    return 0;
}

int vq_cat_remove(int side, int slot, int dry_run)
{
    uint8_t *r = nullptr;
    if (const int code = common_refusal(side, &r)) return code;
    const int n = vq_cat_mod_count(r);
    if (slot < 0 || n == 0 || slot >= n) return 4;
    const uint32_t effect = r[VQ_REC_TAIL + slot] & 0x1F;
    if (effect == 0) return 10;
    if (vq_cat_is_bag_mod(side, effect)) return 7;
    if (dry_run) return 0;
    // One zero clears effect and group together, so later group scans skip the slot. No Junk is
    // paid back.
    r[VQ_REC_TAIL + slot] = 0;
    vq_log("remove", "%s slot=%d effect=%d", side_word(side), slot, int(effect));
    return 0;
}

int vq_cat_replaces(int side, int slot, uint32_t effect, uint32_t out[], int max)
{
    const uint8_t *r = vq_cat_record(side);
    if (r == nullptr) return 0;
    const int n = vq_cat_mod_count(r);
    if (slot < 0 || slot >= n) return 0;
    const uint8_t *tail = r + VQ_REC_TAIL;
    int count = 0;
    const uint32_t now = tail[slot] & 0x1F;
    // The slot's own effect comes first in the list, the group's other members follow, and max
    // bounds both.
    if (now != 0 && now != effect && count < max) out[count++] = now;
    const int g = group_of(side, effect);
    if (g != 0)
        for (int i = 0; i < n && count < max; i++)
            if (i != slot && (tail[i] & 0x1F) != 0 && (tail[i] >> 5) == g)
                out[count++] = tail[i] & 0x1F;
    return count;
}

// The first slot of a list holding the item code, or -1.
static int find_in(const uint8_t *list, int slots, int code)
{
    for (int s = 0; s < slots; s++)
        if (Inv_ListGet(list, s) == code) return s;
    return -1;
}

int vq_cat_take_tool(int dry_run)
{
    // Either kit satisfies the need and isn't used up.
    if (vq_cat_carried(VQ_ITEM_TOOL_KIT) || vq_cat_carried(VQ_ITEM_SUPER_TOOL_KIT)) return 1;
    int list = 0;
    int slot = find_in(Inv_Bag(), INV_BAG_SLOTS, VQ_ITEM_TOOL);
    if (slot < 0) {
        list = 1;
        slot = find_in(Inv_Storage(), INV_STORAGE_SLOTS, VQ_ITEM_TOOL);
    }
    if (slot < 0) return 0;
    if (dry_run) return 1;
    const VqStacksApi *stacks = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    // List 0 is the bag and 1 the storage. Without the service the list slot is set to 0 directly.
    if (stacks != nullptr && stacks->take != nullptr)
        stacks->take(uint32_t(list), slot);
    else
        Inv_ListSet(list == 0 ? Inv_Bag() : Inv_Storage(), slot, 0);
    return 1;
}
