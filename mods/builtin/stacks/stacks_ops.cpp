// Stack operations: the stackable rule, joining a copy, merging duplicate
// slots, moving copies into a storage list, the toggle's tick and the two
// panel rows that read or fill the table.
#include <stdio.h>

#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/stacks/stacks_model.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Changes the extra-copy table and the item slots together so that no copy is made or lost. Counts
// are kept by list and code, not by slot: the first slot holding a code carries its stack, and
// moving that slot needs no change to the table. An operation that raises a count first checks the
// limit per stack, then the number of stacks the record can hold, then whether the save can take
// them. Merging repairs duplicates and counts without a slot, and the tick spreads the copies out
// again once the toggle is off.
uint8_t g_vq_stack_counts[VQ_LISTS][256];
int g_vq_stacks_enabled = 1;
uint8_t g_vq_stacks_in_tail;

static const int kFullCount = vq::modsave::kStackExtraMax;
static const int kStackMax = vq::modsave::kStackPairMax; // the record holds this many stacks

static uint8_t *list_items(int list)
{
    switch (list) {
    case VQ_LIST_BAG:
        return Inv_Bag();
    case VQ_LIST_STORAGE:
        return Inv_Storage();
    case VQ_LIST_SPECIAL:
        return Inv_SpecialStorage();
    default:
        return nullptr;
    }
}

int vq_list_length(int list)
{
    switch (list) {
    case VQ_LIST_BAG: {
        const int limit = Inv_GetEzuSlotLimit();
        return limit < 1 ? 0 : limit > INV_BAG_SLOTS ? INV_BAG_SLOTS : limit;
    }
    case VQ_LIST_STORAGE:
        return INV_STORAGE_SLOTS;
    case VQ_LIST_SPECIAL:
        return INV_SPECIAL_SLOTS;
    default:
        return 0;
    }
}

int vq_list_get(int list, int slot)
{
    return Inv_ListGet(list_items(list), slot);
}

void vq_list_set(int list, int slot, int code)
{
    Inv_ListSet(list_items(list), slot, code);
}

int vq_list_of(const void *items)
{
    // The null test keeps a null pointer from matching a list whose accessor gives null.
    for (int list = 0; list < VQ_LISTS; list++)
        if (items != nullptr && items == list_items(list)) return list;
    return -1;
}

int vq_stacks_active(void)
{
    return g_vq_stacks_enabled && vq_save_loaded();
}

int vq_plain_class(uint32_t code)
{
    if (code < 1 || code > 255) return 0;
    // Codes start at 1 and base records at 0, so code 20 reads record 19.
    const uint8_t *base = Item_LookupBaseData(int(code) - 1);
    if (base == nullptr) return 0;
    const int kind = base[ITEM_KIND];
    return kind == 10 || (kind >= 12 && kind <= 15);
}

int vq_stackable(uint32_t code)
{
    if (!vq_plain_class(code)) return 0;
    if (code == VQ_JUNK_ITEM) {
        // Junk belongs to the Junk balance while the economy counts it.
        const VqJunkApi *junk = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
        // Junk stays stackable unless the service exists, the economy mod is active and its Junk
        // balance is enabled.
        if (junk != nullptr && vq_mod_active("vq_economy") && junk->enabled()) return 0;
    }
    return 1;
}

int vq_find(int list, int code)
{
    // Only slots within the list's length are searched, so a bag slot past the current capacity is
    // not found. Code 0 finds the first empty slot.
    const int n = vq_list_length(list);
    for (int s = 0; s < n; s++)
        if (vq_list_get(list, s) == code) return s;
    return -1;
}

int vq_count(int list, int slot)
{
    if (slot < 0 || slot >= vq_list_length(list)) return 1;
    const int code = vq_list_get(list, slot);
    // Only the first slot of a code carries the extras. With code 30 in slots 3 and 7 and a count
    // of 4, slot 3 holds 5 copies and slot 7 holds 1.
    if (code < 1 || code > 255 || vq_find(list, code) != slot) return 1;
    return g_vq_stack_counts[list][code] + 1;
}

int vq_takes_extra(int list, int slot)
{
    return vq_stackable(uint32_t(vq_list_get(list, slot))) && vq_count(list, slot) > 1;
}

static int stack_count(void)
{
    int n = 0;
    for (int list = 0; list < VQ_LISTS; list++)
        for (int code = 1; code < 256; code++)
            n += g_vq_stack_counts[list][code] != 0;
    return n;
}

int vq_budget_ok(void)
{
    return stack_count() < kStackMax;
}

int vq_save_gate(void)
{
    // Asking may enable the section, so callers that raise a count ask this after their other
    // checks.
    return g_vq_stacks_in_tail || vq_extension_enable(&g_vq_stacks_section) == 0;
}

int vq_reserve_room(int list, int code)
{
    // A code that already has extras keeps using its pair in the record; only a count rising from
    // 0 needs a new one.
    return g_vq_stack_counts[list][code] != 0 || vq_budget_ok();
}

int vq_join(int list, int code)
{
    // A code without a slot has nothing to join, so 0 leaves the caller to place the copy in a
    // slot.
    if (!vq_stackable(uint32_t(code)) || vq_find(list, code) < 0) return 0;
    const int n = g_vq_stack_counts[list][code];
    if (n >= kFullCount) return 0;
    if (n == 0 && !vq_budget_ok()) return 0;
    if (!vq_save_gate()) return 0;
    g_vq_stack_counts[list][code] = uint8_t(g_vq_stack_counts[list][code] + 1);
    return 1;
}

static int first_empty(int list)
{
    return vq_find(list, 0);
}

// Folds later slots of a code onto its first slot, as budget and gate allow.
static void fold_duplicates(int list, uint8_t *seen)
{
    const int n = vq_list_length(list);
    for (int s = 0; s < n; s++) {
        const int code = vq_list_get(list, s);
        if (!vq_stackable(uint32_t(code))) continue;
        // The marks also tell vq_merge_all which counts have a carrying slot.
        if (!seen[code]) {
            seen[code] = 1;
            continue;
        }
        uint8_t &count = g_vq_stack_counts[list][code];
        if (count >= kFullCount) continue; // the duplicate keeps its single copy
        if (count == 0 && !vq_budget_ok()) continue;
        if (!vq_save_gate()) continue;
        // The slot's copy moves into the count: two slots with a count of 4 are 6 copies, and one
        // slot with a count of 5 is still 6.
        count++;
        vq_list_set(list, s, 0);
    }
}

void vq_merge_all(void)
{
    for (int list = 0; list < VQ_LISTS; list++) {
        uint8_t seen[256] = {};
        if (vq_list_length(list) > 0) fold_duplicates(list, seen);
        // Orphans: counts whose code has no slot get one copy back in a slot.
        for (int code = 1; code < 256; code++) {
            if (seen[code] || g_vq_stack_counts[list][code] == 0) continue;
            const int slot = first_empty(list);
            // With no empty slot the count stays as it is, and a later merge tries again.
            if (slot < 0) continue;
            vq_list_set(list, slot, code);
            // The restored slot holds one copy itself: an orphan count of 3 becomes a slot with a
            // count of 2.
            g_vq_stack_counts[list][code]--;
        }
    }
}

int vq_store_copies(int list, int code, int k, int slot)
{
    // Without a slot of the code the count is an orphan's: the slot given
    // now carries those copies along with the new ones.
    const int held = g_vq_stack_counts[list][code];
    int target = vq_find(list, code);
    if (target >= 0) {
        // The occupied slot already has its own copy, so held + k may reach 98: with 90 held, 8
        // more fit and 9 are refused.
        if (kFullCount - held < k) return 0;
    } else {
        const int length = vq_list_length(list);
        target =
            slot >= 0 && slot < length && vq_list_get(list, slot) == 0 ? slot : first_empty(list);
        // Here one of the copies becomes the slot's own, so held + k may reach 99.
        if (target < 0 || held + k > kFullCount + 1) return 0;
    }
    const int occupied = vq_list_get(list, target) != 0;
    // One copy added to an occupied slot already needs a count, while an empty slot needs at least
    // two copies for that.
    const int makes_stack = occupied ? k >= 1 : k >= 2;
    if (held == 0 && makes_stack && !vq_budget_ok()) return 0;
    // A single copy going into an empty slot raises no count and so needs no save gate.
    if (occupied || k >= 2) {
        if (!vq_save_gate()) return 0;
        uint8_t &count = g_vq_stack_counts[list][code];
        if (occupied) {
            count = uint8_t(count + k);
        } else {
            vq_list_set(list, target, code);
            // One copy sits in the slot: 2 held and 3 new give a count of 4, 5 copies in all.
            count = uint8_t(count + k - 1);
        }
        return 1;
    }
    vq_list_set(list, target, code);
    return 1;
}

// Swaps one extra copy from list slot s with whatever bag slot n holds. Returns 0 when s has no
// extra to give, -1 when the swap is refused and 1 when it is done.
int vq_take_one(int list, int s, int n)
{
    if (!vq_takes_extra(list, s)) return 0;
    const int b = vq_list_get(list, s);
    const int d = vq_list_get(VQ_LIST_BAG, n);
    if (d == b) return -1;
    if (d >= 1 && d <= 255 && vq_stackable(uint32_t(d))) {
        const int carries = n < vq_list_length(VQ_LIST_BAG) && vq_find(VQ_LIST_BAG, d) == n;
        // A bag slot that carries a stack moves out whole: a count of 4 sends 5 copies. A later
        // duplicate sends only its own.
        const int f = carries ? g_vq_stack_counts[VQ_LIST_BAG][d] + 1 : 1;
        if (!vq_store_copies(list, d, f, -1)) return -1;
        if (carries) g_vq_stack_counts[VQ_LIST_BAG][d] = 0;
    } else if (d != 0) {
        const int slot = first_empty(list);
        if (slot < 0) return -1;
        vq_list_set(list, slot, d);
    }
    // Done last, once the bag's old item has found a place, so a refused swap leaves both sides as
    // they were.
    g_vq_stack_counts[list][b]--;
    vq_list_set(VQ_LIST_BAG, n, b);
    return 1;
}

void vq_stacks_tick(void)
{
    if (g_vq_stacks_enabled || !vq_save_loaded() || !vq_free_field() || stack_count() == 0) return;
    // Off: the copies go back into empty slots as space allows.
    for (int list = 0; list < VQ_LISTS; list++) {
        const int length = vq_list_length(list);
        for (int code = 1; code < 256; code++) {
            uint8_t &n = g_vq_stack_counts[list][code];
            // Three extras and two empty slots place two copies and leave a count of 1 for a later
            // tick.
            for (int s = 0; s < length && n > 0; s++) {
                if (vq_list_get(list, s) != 0) continue;
                vq_list_set(list, s, code);
                n--;
            }
        }
    }
}

int vq_stacks_total(char *buffer, size_t size)
{
    unsigned sum = 0;
    for (int list = 0; list < VQ_LISTS; list++)
        for (int code = 1; code < 256; code++)
            sum += g_vq_stack_counts[list][code];
    snprintf(buffer, size, "%u", sum);
    return 0;
}

void vq_stacks_fill(void)
{
    if (!vq_stacks_active() || !vq_save_gate()) return;
    for (int code = 1; code < 256; code++) {
        if (!vq_stackable(uint32_t(code)) || vq_find(VQ_LIST_BAG, code) < 0) continue;
        uint8_t &count = g_vq_stack_counts[VQ_LIST_BAG][code];
        // The budget is counted afresh for each code, so stacks made earlier in this loop use it
        // up; codes beyond it are left alone.
        if (count != 0 || vq_budget_ok()) count = uint8_t(kFullCount);
    }
    vq_toast("Every stack in the bag is now 99");
}
