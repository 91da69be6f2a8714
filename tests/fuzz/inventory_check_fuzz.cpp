// Saved inventories as a damaged or hostile card file might hold them: the
// bytes become a runtime-state image (zero-padded), which the validation
// judges. An accepted image must name only used records, each once, and
// equip only a weapon and an armor; it is then loaded and the list
// operations run over it, which must stay inside the lists and records.
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_check.h"
#include "game/gameplay/saves/save.h"
#include "tests/gameplay/support/item_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

const uint8_t *Data(const uint8_t *image, int id)
{
    if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END)
        return image + INV_RS_RECORDS + INV_RECORD_BYTES * (id - ITEM_ID_RECORD);
    return id >= 1 && id <= 255 ? Item_LookupBaseData(id - 1) : nullptr;
}

void CheckAccepted(const uint8_t *image)
{
    bool named[INV_RECORDS] = {};
    const int lists[3][2] = {{INV_RS_BAG, INV_BAG_SLOTS},
                             {INV_RS_STORAGE, INV_STORAGE_SLOTS},
                             {INV_RS_SPECIAL, INV_SPECIAL_SLOTS}};
    for (const auto &list : lists)
        for (int i = 0; i < list[1]; ++i) {
            const int id = Inv_ListGet(image + list[0], i);
            if (id < ITEM_ID_RECORD || (id >= ITEM_ID_CATEGORY && id < ITEM_ID_CATEGORY_END))
                continue;
            if (id >= ITEM_ID_RECORD_END) std::abort();
            const int r = id - ITEM_ID_RECORD;
            if (named[r] || image[INV_RS_RECORDS + INV_RECORD_BYTES * r] == 0) std::abort();
            named[r] = true;
        }
    const int weapon = int8_t(image[INV_RS_WEAPON_SLOT]), armor = int8_t(image[INV_RS_ARMOR_SLOT]);
    for (int slot : {weapon, armor}) {
        if (slot == -1) continue;
        if (slot < 0 || slot >= INV_BAG_SLOTS) std::abort();
        const uint8_t *data = Data(image, Inv_ListGet(image + INV_RS_BAG, slot));
        if (!data) std::abort();
        const int kind = data[ITEM_KIND];
        if (slot == weapon ? (kind < 1 || kind > 8) : kind != 9) std::abort();
    }
}

// Runs the list operations over the loaded image.
void Exercise(uint8_t seed)
{
    Inv_ResetActiveList();
    Inv_SetBonusSlotCount(seed & 7);
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        (void)Inv_LookupActiveListData(i);
        (void)Inv_GetActiveListItemType(i);
        (void)Inv_LookupActiveListDisplayData(i);
    }
    (void)Inv_CountByValue(68);
    (void)Inv_CountTotal();
    Inv_BuildFilteredPackedList(0xFFFFFFFFu);
    Inv_StepScrollDisplay2(seed & 1);
    Inv_SelectActiveList(1);
    for (int i = 0; i < g_InvSlotLimit; ++i)
        (void)Inv_LookupActiveListData(i);
    (void)Inv_AddItem(68);
    (void)Inv_AddItem(16);
    Inv_SelectBag();
    if (g_InvSlotLimit > 0) (void)Inv_RemoveActiveListItem(seed % g_InvSlotLimit);
    g_InvPendingCompactCount = seed >> 2;
    Inv_CompactActiveListSlots();
    Inv_RebuildSelectionBitset();
    (void)TakeTagged(0);
    (void)TakeTagged(1);
    Inv_ResetActiveList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool loaded = invtest::LoadItems(invtest::DefaultItems());
    if (!loaded) std::abort();
    static uint8_t image[SAVE_RUNTIME_STATE_BYTES];
    std::memset(image, 0, sizeof image);
    std::memcpy(image, data, size < sizeof image ? size : sizeof image);
    const int verdict = Inv_ValidateSavedInventory(image);
    if (verdict != 0 && verdict != 1) std::abort();
    if (!verdict) return 0;
    CheckAccepted(image);
    std::memcpy(g_SaveRuntimeState, image, sizeof image);
    Inv_BuildItemGridFromCategory();
    std::memcpy(g_SaveRuntimeState, image, sizeof image);
    Exercise(size > sizeof image ? data[sizeof image] : uint8_t(size));
    return 0;
}
