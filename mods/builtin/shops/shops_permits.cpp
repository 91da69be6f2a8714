// Mod Permits: each permit (item 55) held in the bag or storage adds one mod
// slot to a gun or an armor in the bag, up to the gear's own capacity and
// never past 10.
#include <stdio.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

static const VqStacksApi *stacks(void)
{
    return static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
}

uint8_t *vq_permit_record(int bag_index)
{
    if (bag_index < 0 || bag_index >= INV_BAG_SLOTS || bag_index >= Inv_GetEzuSlotLimit())
        return nullptr;
    const int id = Inv_ListGet(Inv_Bag(), bag_index);
    if (!Inv_IsRecordId(id)) return nullptr;
    uint8_t *r = Inv_RecordData(id - ITEM_ID_RECORD);
    return r[ITEM_KIND] >= 1 && r[ITEM_KIND] <= 9 ? r : nullptr;
}

int vq_permit_gear(int out[50])
{
    int n = 0;
    for (int s = 0; s < INV_BAG_SLOTS; s++)
        if (vq_permit_record(s) != nullptr) out[n++] = s;
    return n;
}

/// Slots of list (0 bag, 1 storage) holding the item, counted without stacks.
static uint32_t slots_holding(int list, int item)
{
    const uint8_t *items = list == 0 ? Inv_Bag() : Inv_Storage();
    const int count = list == 0 ? INV_BAG_SLOTS : INV_STORAGE_SLOTS;
    uint32_t n = 0;
    for (int s = 0; s < count; s++)
        n += Inv_ListGet(items, s) == item;
    return n;
}

uint32_t vq_permit_count(void)
{
    const VqStacksApi *st = stacks();
    if (st != nullptr && st->total != nullptr)
        return st->total(0, VQ_ITEM_PERMIT) + st->total(1, VQ_ITEM_PERMIT);
    return slots_holding(0, VQ_ITEM_PERMIT) + slots_holding(1, VQ_ITEM_PERMIT);
}

int vq_permit_slot_max(const uint8_t *record)
{
    const int cap = record[ITEM_TAIL_CAPACITY];
    return cap < 10 ? cap : 10;
}

const char *vq_permit_blocked(int bag_index)
{
    const uint8_t *r = vq_permit_record(bag_index);
    if (r == nullptr) return "Not a gun or armor";
    if (r[ITEM_TAIL_COUNT] >= vq_permit_slot_max(r)) return "It has all its slots";
    return vq_permit_count() == 0 ? "No Mod Permit" : nullptr;
}

/// Spends one permit from the first bag slot holding one (all 50 slots),
/// else from storage: 1, or 0 when none is held.
static int spend_permit(void)
{
    for (int list = 0; list < 2; list++) {
        uint8_t *items = list == 0 ? Inv_Bag() : Inv_Storage();
        const int count = list == 0 ? INV_BAG_SLOTS : INV_STORAGE_SLOTS;
        for (int s = 0; s < count; s++) {
            if (Inv_ListGet(items, s) != VQ_ITEM_PERMIT) continue;
            // The stacks service knows only the slots below the bag limit; a
            // permit it does not take is still spent, never given away.
            const VqStacksApi *st = stacks();
            if (st == nullptr || st->take == nullptr || st->take(uint32_t(list), s) == 0)
                Inv_ListSet(items, s, 0);
            return 1;
        }
    }
    return 0;
}

int vq_permit_add_slot(int bag_index, char *buffer, size_t size)
{
    const char *why = vq_permit_blocked(bag_index);
    if (why == nullptr && !spend_permit()) why = "No Mod Permit";
    if (why != nullptr) {
        snprintf(buffer, size, "%s", why);
        return 0;
    }
    uint8_t *r = vq_permit_record(bag_index);
    const int n = r[ITEM_TAIL_COUNT];
    r[ITEM_TAIL_DATA + n] = 0;
    r[ITEM_TAIL_COUNT] = uint8_t(n + 1);
    snprintf(buffer, size, "Slot added, now %u", unsigned(n + 1));
    vq_log("permit_slot", "item=0x%02X slots=%u permits_left=%u", r[ITEM_BASE_ID], unsigned(n + 1),
           unsigned(vq_permit_count()));
    return 1;
}
