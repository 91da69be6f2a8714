// Junk routing: picked-up Junk joins the balance, a won battle's Junk shows
// as one reward entry credited when taken, when the bag is full or when the
// list closes, bundles and loose Junk in the bag and trunk are redeemed in
// free field, stolen items are marked in the game's message, and Diraz is
// lent a bag of Junk from the balance for his hand-in.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_routing.h"
#include "mods/builtin/qol/qol_keys.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Hook handlers note events in g_vq_routing and g_vq_wallet, and vq_loot_tick settles them later;
// its calls are the clock for the frame limits used here. For a won battle, the early reward
// handler strips Junk drops, the late one puts a single entry back with its amount in pending, and
// credit_pending pays that amount once, from the item hook or from the tick. For the hand-in, the
// count hook points the game's inventory at a list of borrowed Junk, the discard hook turns one
// unit at a time into a real item, and the tick ends the loan. Redemption waits until neither is
// in progress.
static const uint32_t kCap = 99999;
enum { REWARDS = BATTLE_REWARD_SLOTS, VIRTUAL_MAX = 999, CMD_DISCARD = 1112 };

VqRouting g_vq_routing;
static uint8_t s_row_text[32];
// Stands in for the bag's item list while a loan is on, so it must stay in place as long as
// g_InvItemPtr points at it.
static uint16_t s_virtual[VIRTUAL_MAX];

// The sum is formed in 64 bits, so it can't wrap before the cap applies: 99990 + 20 under a cap of
// 99999 gives 99999.
static uint32_t capped_add(uint32_t a, uint32_t b, uint32_t cap)
{
    const uint64_t s = uint64_t(a) + b;
    return s > cap ? cap : uint32_t(s);
}

static int on_game(void)
{
    return g_vq_loot_enabled && vq_game_loaded();
}

// Without an active state Junk goes to the counter.
static int routed_to_bag(void)
{
    const VqEconomyState *s = vq_econ_store_active();
    return s != nullptr && s->policy.route == 1;
}

static int bag_capacity(void)
{
    const int c = Inv_GetEzuSlotLimit();
    return c < 0 ? 0 : c > INV_BAG_SLOTS ? INV_BAG_SLOTS : c;
}

static int first_empty_bag_slot(int n)
{
    for (int s = 0; s < n && s < INV_BAG_SLOTS; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0) return s;
    return -1;
}

static int reward_list_shown(void)
{
    return g_InvActiveListOverride == reinterpret_cast<uint16_t *>(g_InvActiveListItems) &&
           g_InvActiveListCount > 0;
}

// Keeps loops within the list's INV_FOUND_SLOTS entries even if the game's count is larger.
static int shown_count(void)
{
    return g_InvActiveListCount < INV_FOUND_SLOTS ? g_InvActiveListCount : INV_FOUND_SLOTS;
}

// Pays the whole amount and then clears it, which stops the other settling paths from paying the
// same entry again. The log line reads pending, so the clearing has to come last.
static void credit_pending(const char *tag, const char *suffix)
{
    VqRouting &r = g_vq_routing;
    vq_loot_give_junk(r.pending);
    vq_log(tag, "n=%u%s", unsigned(r.pending), suffix);
    r.pending = 0;
    r.junk_left = 0;
}

/* ---- hook 7: the reward list ---- */

struct RewardsPayload {
    int32_t exp;
    uint32_t zero;
    // Points to REWARDS entries; an item of 0 marks a free one.
    BattleRewardSlot *slots;
};

// Has to run before the late handler, which adds the removed_drops counted here to its total. The
// fields are reset before the early return, so nothing from the previous battle carries over.
static int vq_on_rewards_early(void *payload, void *)
{
    VqRouting &r = g_vq_routing;
    g_vq_wallet.removed_drops = 0;
    r.pending = 0;
    r.junk_left = 0;
    const RewardsPayload *p = static_cast<const RewardsPayload *>(payload);
    if (!g_vq_loot_enabled || p == nullptr || p->slots == nullptr || routed_to_bag()) return 0;
    int kept = 0;
    // Closes the gaps while keeping the order: Junk, A, Junk, B becomes A, B and two empty
    // entries, with removed_drops at 2.
    for (int i = 0; i < REWARDS; i++) {
        if (p->slots[i].item == VQ_JUNK) {
            g_vq_wallet.removed_drops++;
            continue;
        }
        p->slots[kept++] = p->slots[i];
    }
    for (; kept < REWARDS; kept++)
        p->slots[kept] = {0, -1};
    return 0;
}

// Adds up battle Junk, stripped drops and steal Junk, capped at 99999, and shows the total as one
// entry in the first free slot. With no free slot the total is given at once.
static int vq_on_rewards_late(void *payload, void *)
{
    VqRouting &r = g_vq_routing;
    const RewardsPayload *p = static_cast<const RewardsPayload *>(payload);
    const uint32_t total =
        capped_add(capped_add(g_vq_wallet.battle_junk, g_vq_wallet.removed_drops, kCap),
                   g_vq_wallet.steal_junk, kCap);
    g_vq_wallet.battle_junk = 0;
    g_vq_wallet.removed_drops = 0;
    if (g_vq_loot_enabled && p != nullptr && p->slots != nullptr && total != 0) {
        for (int i = 0; i < REWARDS; i++) {
            if (p->slots[i].item != 0) continue;
            p->slots[i] = {VQ_JUNK, -1};
            r.pending = total;
            // The baseline for pending_junk: a higher count later means that the entry was taken
            // into the bag.
            r.bag_junk = vq_bag_count_of();
            g_vq_wallet.steal_junk = 0;
            return 0;
        }
    }
    g_vq_wallet.steal_junk = 0;
    if (r.pending == 0) vq_loot_give_junk(total);
    return 0;
}

/* ---- hook 14: the reward row's text ---- */

static int text_length(const uint8_t *t, int max)
{
    int n = 0;
    while (n < max && t[n] != 0xFF)
        n++;
    return n;
}

// Stops at the first difference or at a shared end byte, so neither text is read past its 0xFF.
static int same_text(const uint8_t *a, const uint8_t *b)
{
    for (int i = 0;; i++) {
        if (a[i] != b[i]) return 0;
        if (a[i] == 0xFF) return 1;
    }
}

int vq_junk_row_text(uint8_t *out, size_t size, const uint8_t *name, uint32_t amount)
{
    // The name up to its end byte, at most 16 bytes, never cutting a
    // two-byte letter in half.
    int n = 0;
    while (n < 16 && name[n] != 0xFF) {
        const int wide = name[n] >= 0xFB && name[n] <= 0xFE && name[n + 1] < 0xFA ? 2 : 1;
        if (n + wide > 16) break;
        n += wide;
    }
    char digits[12];
    const int d = snprintf(digits, sizeof digits, "%u", unsigned(amount));
    // The length is known before anything is written, so a refused row leaves out untouched. The
    // largest 32-bit amount needs 16 + 2 + 10 + 1 = 29 bytes, which fits the 32 of s_row_text.
    if (size_t(n + 2 + d + 1) > size) return -1;
    memcpy(out, name, size_t(n));
    out[n] = 0x0F;
    out[n + 1] = 0x47;
    // Digits are stored as their plain values, not as ASCII: 37 becomes the bytes 3 and 7.
    for (int i = 0; i < d; i++)
        out[n + 2 + i] = uint8_t(digits[i] - '0');
    out[n + 2 + d] = 0xFF;
    return n + 2 + d;
}

// Swaps the row's text pointer for the static buffer, leaving the game's name table unchanged. The
// row is recognised by its text, so it must equal the Junk name exactly; rows of the bag itself
// are left alone.
static int vq_on_slot_row(void *payload, void *)
{
    const uint8_t **text = static_cast<const uint8_t **>(payload);
    if (text == nullptr || *text == nullptr || g_vq_routing.pending == 0 ||
        g_InvActiveListOverride == nullptr || g_InvItemPtr == Inv_Bag())
        return 0;
    const uint8_t *name = Text_LookupTable8(VQ_JUNK - 1);
    if (name == nullptr || !same_text(*text, name)) return 0;
    if (vq_junk_row_text(s_row_text, sizeof s_row_text, name, g_vq_routing.pending) > 0)
        *text = s_row_text;
    return 0;
}

/* ---- hooks 10 and 9: steals and picked-up items ---- */

static int vq_on_steal(void *, void *)
{
    g_vq_routing.steal = 1;
    return 0;
}

static int vq_on_item_add(void *payload, void *)
{
    VqRouting &r = g_vq_routing;
    int32_t *item = static_cast<int32_t *>(payload);
    const int stolen = r.steal;
    // Cleared before any return, so one steal can't colour a later pickup.
    r.steal = 0;
    if (item == nullptr) return 0;
    if (stolen) {
        if (*item != 0) {
            r.highlight = *item;
            r.highlight_frame = r.frame;
        } else {
            // Item 0 after a steal means nothing was stolen. The consolation amount is collected
            // in the wallet for the late reward handler rather than paid here.
            if (on_game()) {
                const VqEconomyState *s = vq_econ_store_active();
                const uint32_t add = s == nullptr ? uint32_t(g_vq_steal_debug)
                                     : (s->policy.flags & VQ_ECON_EMPTY_STEAL)
                                         ? s->policy.steal_junk
                                         : 0;
                // The wallet field takes 16 bits, so the sum stops at 65535 instead of wrapping.
                g_vq_wallet.steal_junk = uint16_t(capped_add(g_vq_wallet.steal_junk, add, 65535));
            }
            return 0;
        }
    }
    if (*item != VQ_JUNK || !on_game() || routed_to_bag()) return 0;
    *item = 0; // nothing reaches the bag
    // Taking the reward entry pays everything it stands for: with 37 pending, one taken Junk
    // credits 37. Stolen Junk joins the battle's total, and other pickups are worth 1 each.
    if (r.pending != 0 && reward_list_shown())
        credit_pending("junk_take", "");
    else if (stolen)
        g_vq_wallet.steal_junk = uint16_t(capped_add(g_vq_wallet.steal_junk, 1, 65535));
    else
        vq_loot_give_junk(1);
    return 0;
}

/* ---- the Diraz hand-in (hooks 13 and 8, tick steps) ---- */

static void swap_back(void)
{
    VqRouting &r = g_vq_routing;
    if (!r.swapped) return;
    g_InvItemPtr = Inv_Bag();
    g_InvSlotLimit = r.saved_limit;
    r.swapped = 0;
}

// The first Junk count opens a hand-in scene and may set up a loan. Later counts refresh the
// stamp, and a new loan is considered only when the old one is used up and more than 120 frames
// have passed since the last count.
static int vq_on_item_count(void *payload, void *)
{
    VqRouting &r = g_vq_routing;
    uint32_t **request = static_cast<uint32_t **>(payload);
    if (!on_game() || request == nullptr || request[0] == nullptr || *request[0] != VQ_JUNK)
        return 0;
    if (r.scene) {
        const uint32_t last = r.stamp;
        r.stamp = r.frame;
        if (r.virtual_count != 0 || r.frame - last <= 120) return 0;
    } else {
        r.scene = 1;
        r.stamp = r.frame;
    }
    r.virtual_count = 0;
    r.last_counter = uint16_t(vq_diraz_count());
    r.counter_dropped = 0;
    if (g_InvItemPtr != Inv_Bag() || r.swapped) return 0;
    const int limit = g_InvSlotLimit < INV_BAG_SLOTS ? g_InvSlotLimit : INV_BAG_SLOTS;
    for (int s = 0; s < limit; s++)
        if (Inv_ListGet(Inv_Bag(), s) == VQ_JUNK) return 0; // the game counts the real Junk
    const uint32_t balance = vq_loot_junk();
    if (balance == 0) return 0;
    const int counter = vq_diraz_count();
    // With the counter at 280, need is 20: a balance of 12 lends 12 and a balance of 500 lends 20,
    // or all 500 with g_vq_handin_choice set. At most 999 are lent.
    const uint32_t need = counter < 300 ? uint32_t(300 - counter) : 1;
    uint32_t amount = g_vq_handin_choice || balance < need ? balance : need;
    if (amount > VIRTUAL_MAX) amount = VIRTUAL_MAX;
    // The discard handler needs a free bag slot to place a real Junk in, so a full bag gets no
    // loan.
    if (limit <= 0 || first_empty_bag_slot(limit) < 0) return 0;
    for (uint32_t i = 0; i < amount; i++)
        s_virtual[i] = VQ_JUNK;
    // Save the real limit before it is replaced; swap_back and the discard handler both depend on
    // it.
    r.saved_limit = g_InvSlotLimit;
    g_InvItemPtr = reinterpret_cast<uint8_t *>(s_virtual);
    g_InvSlotLimit = int(amount);
    r.swapped = 1;
    r.virtual_count = amount;
    return 0;
}

// What the inventory command hook receives; for a discard, filter is compared with an item code.
struct InvCommand {
    uint32_t command, filter;
    int32_t result;
};

static int vq_on_inv_command(void *payload, void *)
{
    VqRouting &r = g_vq_routing;
    const InvCommand *c = static_cast<const InvCommand *>(payload);
    if (c == nullptr || c->command != CMD_DISCARD || c->filter != VQ_JUNK) return 0;
    // During a loan g_InvSlotLimit holds the number of lent Junk, so the bag's own limit has to
    // come from saved_limit.
    const int limit = r.swapped ? r.saved_limit : g_InvSlotLimit;
    swap_back();
    if (r.virtual_count == 0 || vq_loot_junk() == 0) return 0;
    const int slot = first_empty_bag_slot(limit);
    if (slot < 0) return 0;
    // One real Junk goes into the bag and one leaves the balance, so the discard has an actual
    // item to work on. A hand-in of 20 passes through here once per unit, each time reducing
    // virtual_count.
    Inv_ListSet(Inv_Bag(), slot, VQ_JUNK);
    vq_loot_spend_junk(1);
    r.virtual_count--;
    r.stamp = r.frame;
    return 0;
}

static void diraz_steps(void)
{
    VqRouting &r = g_vq_routing;
    const int counter = vq_diraz_count();
    if (counter <= 299) g_vq_wallet.diraz_waiting = 0;
    // The swap outlives the last count by two frames at most, so the rest of the game gets its
    // real bag back even if no discard follows.
    if (r.swapped && r.frame - r.stamp > 2) swap_back();
    r.free_frames = vq_free_field() ? r.free_frames + 1 : 0;
    // More than 60 frames in free field in a row means the scene is over, so the unused part of
    // the loan lapses.
    if (r.free_frames > 60) r.virtual_count = 0;
    if (r.scene || r.after_scene) {
        if (counter < r.last_counter) r.counter_dropped = 1;
        r.last_counter = uint16_t(counter);
        if (r.scene && r.virtual_count == 0) {
            // With the last stamp at frame 1000, the scene closes at frame 1121 at the earliest.
            // Each count or discard pushes that further back.
            if (r.frame - r.stamp < 121) return;
            r.scene = 0;
            r.after_scene = 1;
        }
    }
    if (r.after_scene && !r.scene && r.free_frames > 60) {
        r.after_scene = 0;
        // A counter that stands at 300 or more and never fell during or after the scene leaves the
        // hand-in waiting. The flag clears once the counter is at 299 or below.
        if (!r.counter_dropped && r.last_counter >= 300) g_vq_wallet.diraz_waiting = 1;
    }
}

/* ---- the tick ---- */

static void mark_stolen_name(void)
{
    VqRouting &r = g_vq_routing;
    // The message may appear some frames after the steal; after 30 the search is given up, so a
    // later message isn't marked by mistake.
    if (r.frame - r.highlight_frame > 30) {
        r.highlight = 0;
        return;
    }
    if (g_CurItemEffectData != g_InvItemMessageBuffer) return;
    uint8_t *msg = g_InvItemMessageBuffer;
    const int len = text_length(msg, INV_ITEM_MESSAGE_BYTES);
    const uint8_t *name = Text_LookupTable8(r.highlight - 1);
    // One attempt per steal: the mark is cleared whether or not the name turns up in the message.
    r.highlight = 0;
    // Marking adds four bytes, so a message of 27 bytes becomes 31 plus the end byte, 32 in all.
    if (name == nullptr || len >= 28) return;
    const int n = text_length(name, 64);
    if (n == 0) return;
    for (int at = 0; at + n <= len; at++) {
        if (memcmp(msg + at, name, size_t(n)) != 0) continue;
        // Built in a separate buffer because the tail moves four bytes to the right within the
        // same message.
        uint8_t out[INV_ITEM_MESSAGE_BYTES];
        int o = 0;
        memcpy(out, msg, size_t(at));
        o = at;
        out[o++] = 0xFB;
        out[o++] = 0x04;
        memcpy(out + o, name, size_t(n));
        o += n;
        out[o++] = 0xFB;
        out[o++] = 0x05;
        memcpy(out + o, msg + at + n, size_t(len - at - n));
        o += len - at - n;
        out[o++] = 0xFF;
        memcpy(msg, out, size_t(o));
        return;
    }
}

static void keep_junk_last(void)
{
    const int count = shown_count();
    int last = -1, junk = -1;
    for (int i = 0; i < count; i++) {
        const int v = Inv_ListGet(g_InvActiveListItems, i);
        if (v != 0) last = i;
        if (v == VQ_JUNK && junk < 0) junk = i;
    }
    if (junk < 0 || junk >= last) return;
    // Moves the entries after the Junk up by one, gaps included: Junk, A, empty, B becomes A,
    // empty, B, Junk.
    for (int i = junk; i < last; i++)
        Inv_ListSet(g_InvActiveListItems, i, Inv_ListGet(g_InvActiveListItems, i + 1));
    Inv_ListSet(g_InvActiveListItems, last, VQ_JUNK);
}

// Returns 1 when the full bag settled the Junk entry.
static int full_bag_rewards(void)
{
    VqRouting &r = g_vq_routing;
    if (first_empty_bag_slot(bag_capacity()) >= 0) return 0;
    const VqKeysApi *keys = static_cast<const VqKeysApi *>(vq_service_get("keys", 1));
    const int count = shown_count();
    // Items the keys service accepts need no bag slot, so they leave the list here. Without the
    // service this step is skipped.
    for (int i = 0; i < count && keys != nullptr; i++) {
        const int v = Inv_ListGet(g_InvActiveListItems, i);
        if (v != 0 && keys->take(v)) Inv_ListSet(g_InvActiveListItems, i, 0);
    }
    if (routed_to_bag()) return 0;
    for (int i = 0; i < count; i++) {
        if (Inv_ListGet(g_InvActiveListItems, i) != VQ_JUNK) continue;
        Inv_ListSet(g_InvActiveListItems, i, 0);
        // An entry with no recorded amount still counts as one Junk.
        if (r.pending == 0) r.pending = 1;
        credit_pending("junk_take", " no_room=1");
        return 1;
    }
    return 0;
}

// Settles the entry in one of three ways: Junk that reached the bag is removed and the amount
// credited, a list on screen is remembered in junk_left, and a remembered list that has gone is
// paid out. Before the list first shows, it just waits.
static void pending_junk(void)
{
    VqRouting &r = g_vq_routing;
    if (r.pending == 0) return;
    const int now = vq_bag_count_of();
    if (now > r.bag_junk) {
        // With a baseline of 2 and 3 Junk now, one slot is emptied. Which Junk goes doesn't
        // matter, as they are all the same item.
        int extra = now - r.bag_junk;
        for (int s = 0; s < INV_BAG_SLOTS && extra > 0; s++) {
            if (Inv_ListGet(Inv_Bag(), s) != VQ_JUNK) continue;
            Inv_ListSet(Inv_Bag(), s, 0);
            extra--;
        }
        credit_pending("junk_take", "");
    } else if (reward_list_shown()) {
        r.junk_left = 1;
    } else if (r.junk_left) {
        credit_pending("junk_left", " paid=1");
    }
}

// The Junk a slot's item is worth, 0 when it stays an item.
static uint32_t item_value(int code, const VqEconomyState *s)
{
    // Without an active state fixed values apply, and bundles are redeemed regardless of any
    // flags.
    if (s == nullptr)
        return code == VQ_JUNK ? 1 : code == VQ_SUPER_JUNK ? 75 : code == VQ_DUPER_JUNK ? 150 : 0;
    const VqEconomyPolicy &p = s->policy;
    if (code == VQ_SUPER_JUNK && (p.flags & VQ_ECON_REDEEM_SUPER)) return p.super_value;
    if (code == VQ_DUPER_JUNK && (p.flags & VQ_ECON_REDEEM_DUPER)) return p.duper_value;
    if (code == VQ_JUNK && p.route == 0) return 1;
    return 0;
}

// Copies a slot holds: a stack's whole count while the stacks service is there.
static uint32_t slot_copies(const VqStacksApi *stacks, uint32_t list, int slot)
{
    const uint32_t n = stacks != nullptr ? stacks->count(list, slot) : 1;
    return n < 1 ? 1 : n;
}

static void redeem_lists(void)
{
    const VqEconomyState *s = vq_econ_store_active();
    const VqStacksApi *stacks = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    const struct {
        uint8_t *items;
        uint32_t list;
        int slots;
    } lists[2] = {{Inv_Bag(), 0, INV_BAG_SLOTS}, {Inv_Storage(), 1, INV_STORAGE_SLOTS}};
    // Paid in one go at the end, so the balance stays unchanged during the loop and the cap test
    // has to add sum itself.
    uint32_t sum = 0;
    for (const auto &l : lists) {
        for (int slot = 0; slot < l.slots; slot++) {
            const int code = Inv_ListGet(l.items, slot);
            const uint32_t value = item_value(code, s);
            if (value == 0) continue;
            const uint32_t n = slot_copies(stacks, l.list, slot);
            const uint64_t worth = uint64_t(value) * n;
            // A playstyle keeps what would not fit under the cap; without
            // one the balance simply stops at the cap.
            if (s != nullptr && uint64_t(vq_loot_junk()) + sum + worth > kCap) continue;
            // Every copy leaves through the service, so no stack count is
            // left behind without its slot.
            if (stacks != nullptr)
                for (uint32_t i = 0; i < n; i++)
                    stacks->take(l.list, slot);
            Inv_ListSet(l.items, slot, 0);
            sum += uint32_t(worth);
            if (value != 1)
                vq_log("bundle", "item=0x%02X junk=%u", unsigned(code), unsigned(worth));
        }
    }
    if (sum != 0) vq_loot_give_junk(sum);
}

void vq_loot_tick(void)
{
    VqRouting &r = g_vq_routing;
    r.frame++;
    if (g_vq_loot_enabled != r.last_toggle) {
        // A last_toggle of -1 marks the first tick, which only records the setting; a message or a
        // reset belongs to a real change.
        if (r.last_toggle != -1) {
            swap_back();
            r.scene = 0;
            g_vq_wallet.steal_junk = 0;
            r.pending = 0;
            char text[96];
            if (g_vq_loot_enabled) {
                // Taking over the current battle state keeps the code below from treating a battle
                // already under way as a new one.
                r.was_in_battle = vq_in_battle();
                if (vq_game_loaded())
                    vq_toast(
                        vq_l10n_ui("Junk economy on: Junk in the bag and trunk joins the counter"));
            } else {
                r.was_in_battle = 0;
                if (vq_game_loaded()) {
                    snprintf(
                        text, sizeof text,
                        vq_l10n_ui("Junk economy off: %u Junk kept (Workshop > Take out Junk)"),
                        unsigned(vq_loot_junk()));
                    vq_toast(text);
                }
            }
        }
        r.last_toggle = g_vq_loot_enabled;
        VqLootRecord *rec = vq_loot_record();
        // Bit 0 is stored inverted: set means the Junk economy is off. The other bits are kept.
        rec->flags = uint8_t((rec->flags & ~1u) | (g_vq_loot_enabled ? 0 : 1));
    }
    // Runs ahead of the on_game gate, so stolen names are marked with the Junk economy off as
    // well.
    if (vq_game_loaded() && r.highlight != 0) mark_stolen_name();
    if (!on_game()) {
        r.was_in_battle = 0;
        return;
    }
    int settled = 0;
    if (reward_list_shown()) {
        keep_junk_last();
        settled = full_bag_rewards();
    }
    // Comes before the battle checks, so an entry whose list has closed is paid before a new
    // battle clears pending.
    if (!settled) pending_junk();
    const int battle = vq_in_battle();
    if (battle && !r.was_in_battle) {
        g_vq_wallet.steal_junk = 0;
        r.pending = 0;
        r.was_in_battle = 1;
        return;
    }
    if (!battle && r.was_in_battle) {
        g_vq_wallet.steal_junk = 0;
        r.was_in_battle = 0;
    }
    if (battle) return;
    diraz_steps();
    // Redeeming during a hand-in could sweep up the real Junk placed for the discard, and during a
    // pending reward it would upset the bag count that pending_junk compares with its baseline.
    if (!vq_free_field() || r.scene || r.pending != 0) return;
    redeem_lists();
}

/* ---- "Take out Junk" ---- */

void vq_take_out_junk(void)
{
    if (!vq_game_loaded()) {
        vq_toast(vq_l10n_ui("Load a game first"));
        return;
    }
    // With the economy on, redeem_lists could turn the Junk straight back into balance.
    if (g_vq_loot_enabled) {
        vq_toast(vq_l10n_ui("Turn Junk economy off first (it would go back)"));
        return;
    }
    unsigned moved = 0;
    const int capacity = bag_capacity();
    // The empty-slot test comes first and the spend second, so a unit is paid for only where it
    // can be placed, and placed only once it is paid for. Each slot takes one Junk, the bag before
    // the trunk.
    for (int s = 0; s < capacity && vq_loot_junk() > 0; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0 && vq_loot_spend_junk(1))
            Inv_ListSet(Inv_Bag(), s, VQ_JUNK), moved++;
    for (int s = 0; s < INV_STORAGE_SLOTS && vq_loot_junk() > 0; s++)
        if (Inv_ListGet(Inv_Storage(), s) == 0 && vq_loot_spend_junk(1))
            Inv_ListSet(Inv_Storage(), s, VQ_JUNK), moved++;
    char text[96];
    snprintf(text, sizeof text, vq_l10n_ui("%u Junk to the bag and trunk, %u left in the counter"),
             moved, unsigned(vq_loot_junk()));
    vq_toast(text);
}

int vq_loot_routing_register(const char *mod_id)
{
    // The two reward handlers share a hook and differ in priority, because the late one relies on
    // the fields the early one resets and fills.
    vq_hook_add(VQ_HOOK_BATTLE_REWARDS, vq_on_rewards_early, nullptr, -100, mod_id);
    vq_hook_add(VQ_HOOK_BATTLE_REWARDS, vq_on_rewards_late, nullptr, 100, mod_id);
    vq_hook_add(VQ_HOOK_SLOT_ROW, vq_on_slot_row, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_STEAL, vq_on_steal, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_ITEM_ADD, vq_on_item_add, nullptr, 100, mod_id);
    vq_hook_add(VQ_HOOK_ITEM_COUNT, vq_on_item_count, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_INVENTORY_COMMAND, vq_on_inv_command, nullptr, 0, mod_id);
    return 0;
}
