// The inventory hooks of stacked items: a copy added joins its stack, a
// removal takes a copy off it, counts include the extra copies, every
// rebuild merges, moves between the bag and storage respect stacks and a
// stacked slot shows its copy count. Every handler answers 0 (the game goes
// its own way) while the toggle is off or no game is loaded.
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/render/draw2d.h"
#include "mods/builtin/stacks/stacks_model.h"

namespace ms = vq::modsave;

// Payloads as the game's dispatch sites lay them out.
struct RemovePayload {
    int32_t slot;
    int32_t removed;
};
struct CountPayload {
    uint32_t *code;
    uint32_t *result;
};
struct CommandPayload {
    uint32_t command;
    uint32_t argument;
    uint32_t result;
};
struct TransferPayload {
    int32_t from_panel, from_index, to_panel, to_index, result;
};
struct SlotDrawnPayload {
    const void *list;
    int32_t slot;
    int32_t zero;
};

enum { kCountCommand = 1102, kToolA = 11, kToolB = 12, kToolCap = 998, kUnlimited = 999 };

int vq_on_add(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    if (vq_list_of(g_InvItemPtr) != VQ_LIST_BAG) return 0;
    return vq_join(VQ_LIST_BAG, *static_cast<int32_t *>(payload));
}

int vq_on_remove(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    RemovePayload *p = static_cast<RemovePayload *>(payload);
    const int list = vq_list_of(g_InvItemPtr);
    if (list < 0 || p->slot < 0 || p->slot >= vq_list_length(list)) return 0;
    if (!vq_takes_extra(list, p->slot)) return 0;
    const int code = vq_list_get(list, p->slot);
    g_vq_stack_counts[list][code]--;
    p->removed = code;
    return 1;
}

// The bag count of a code with its stack's extra copies, or -1 when the
// game's own count stands.
static int64_t stacked_count(uint32_t code)
{
    if (code < 1 || code > 255 || vq_list_of(g_InvItemPtr) != VQ_LIST_BAG) return -1;
    if (vq_find(VQ_LIST_BAG, int(code)) < 0) return -1;
    const int extra = g_vq_stack_counts[VQ_LIST_BAG][code];
    if (extra == 0) return -1;
    return int64_t(extra) + Inv_CountByValue(int(code));
}

int vq_on_count(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    CountPayload *p = static_cast<CountPayload *>(payload);
    if (p->code == nullptr || p->result == nullptr) return 0;
    const int64_t n = stacked_count(*p->code);
    if (n < 0) return 0;
    *p->result = uint32_t(n);
    return 1;
}

int vq_on_command(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    CommandPayload *p = static_cast<CommandPayload *>(payload);
    if (p->command != kCountCommand) return 0;
    const int64_t n = stacked_count(p->argument);
    if (n < 0) return 0;
    p->result = uint32_t(n);
    return 1;
}

// A tool counter of the equipment-modification screen: the slots holding
// code within the list's length, plus that list's stack of it.
static int32_t tool_count(int list, int code)
{
    const int length = vq_list_length(list);
    int32_t n = 0;
    for (int s = 0; s < length; s++)
        n += vq_list_get(list, s) == code;
    if (n != 0 && vq_plain_class(uint32_t(code))) n += g_vq_stack_counts[list][code];
    return n > kToolCap ? kToolCap : n;
}

int vq_on_rebuild(void *, void *)
{
    if (!vq_stacks_active()) return 0;
    vq_merge_all();
    if (g_MenuLayoutLocked == 0) return 0;
    static const struct {
        int list, code;
    } kCounters[4] = {{VQ_LIST_BAG, kToolA},
                      {VQ_LIST_BAG, kToolB},
                      {VQ_LIST_STORAGE, kToolA},
                      {VQ_LIST_STORAGE, kToolB}};
    for (int i = 0; i < 4; i++) {
        // 0 (none offered) and 999 (unlimited) are the menu's own values.
        if (g_StatBaseTable[i] < 1 || g_StatBaseTable[i] >= kUnlimited) continue;
        g_StatBaseTable[i] = tool_count(kCounters[i].list, kCounters[i].code);
    }
    return 0;
}

// Class of an ItemId from its record (equipment, base or category item).
static int item_class(int code)
{
    const uint8_t *data = Inv_LookupData(code);
    return data != nullptr ? data[ITEM_KIND] : 0;
}

static int after_change(TransferPayload *p)
{
    Menu_SetSwapReturnFlag();
    Inv_RebuildSelectableMask();
    p->result = 1;
    return 1;
}

int vq_on_transfer(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    TransferPayload *p = static_cast<TransferPayload *>(payload);
    if (p->from_panel == p->to_panel) return 0;
    const int list = vq_list_of(g_InvActiveItemList);
    if (list != VQ_LIST_STORAGE && list != VQ_LIST_SPECIAL) return 0;
    const int from_storage = p->from_panel == INV_LIST_STORAGE;
    const int s = from_storage ? p->from_index : p->to_index;
    const int row = from_storage ? p->to_index : p->from_index;
    //! A bag-column row past the transfer list names no bag slot (the
    //! lookup's 0 would be slot 0): the move stays the game's.
    if (row < 0 || row >= g_InvTransferItemCount) return 0;
    const int n = Inv_GetDirazListItemByIndex(row);
    if (n < 0 || n >= vq_list_length(VQ_LIST_BAG) || s < 0 || s >= vq_list_length(list)) return 0;
    // The game's own conditions for the move.
    if (!Inv_IsSlotEquipped(n)) return 0;
    const int stored = vq_list_get(list, s);
    const int stored_class = stored != 0 ? item_class(stored) : 0;
    if (stored_class >= 19 && stored_class <= 21) return 0;

    if (from_storage) {
        const int g = stored;
        if (vq_stackable(uint32_t(g)) && vq_find(VQ_LIST_BAG, g) >= 0 && vq_find(list, g) == s &&
            g_vq_stack_counts[VQ_LIST_BAG][g] < ms::kStackExtraMax &&
            vq_reserve_room(VQ_LIST_BAG, g) && vq_save_gate()) {
            if (g_vq_stack_counts[list][g] != 0)
                g_vq_stack_counts[list][g]--;
            else
                vq_list_set(list, s, 0);
            g_vq_stack_counts[VQ_LIST_BAG][g]++;
            return after_change(p);
        }
    } else {
        const int g = vq_list_get(VQ_LIST_BAG, n);
        if (vq_stackable(uint32_t(g)) && (vq_count(VQ_LIST_BAG, n) > 1 || vq_find(list, g) >= 0)) {
            const int carries = vq_find(VQ_LIST_BAG, g) == n;
            if (!vq_store_copies(list, g, vq_count(VQ_LIST_BAG, n), s)) {
                p->result = 0;
                return 1;
            }
            vq_list_set(VQ_LIST_BAG, n, 0);
            if (carries) g_vq_stack_counts[VQ_LIST_BAG][g] = 0;
            return after_change(p);
        }
    }
    const int r = vq_take_one(list, s, n);
    if (r == 0) return 0;
    if (r < 0) {
        p->result = 0;
        return 1;
    }
    return after_change(p);
}

int vq_on_slot_drawn(void *payload, void *)
{
    if (!vq_stacks_active() || payload == nullptr) return 0;
    const SlotDrawnPayload *p = static_cast<const SlotDrawnPayload *>(payload);
    const int list = vq_list_of(p->list);
    if (list < 0 || p->slot < 0 || p->slot >= vq_list_length(list)) return 0;
    const int n = vq_count(list, p->slot) - 1;
    if (n == 0) return 0;
    Draw_StatePush();
    Draw_OffsetCursor(86, 5);
    Draw_PrintNumberWidth3Unk(n + 1);
    Draw_StatePop();
    return 0;
}
