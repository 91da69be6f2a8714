// The saved-inventory validation: a save is judged before anything of it is
// applied, so a damaged or hostile card file can never make the bag refer to
// a free record, to one record twice, or equip something of the wrong kind.
#include "game/gameplay/inventory/inventory_check.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/loading/resident.h"

namespace
{

const uint8_t *ImageRecord(const uint8_t *image, int n)
{
    return image + INV_RS_RECORDS + INV_RECORD_BYTES * n;
}

bool RecordsValid(const uint8_t *image)
{
    for (int r = 0; r < INV_RECORDS; ++r) {
        const uint8_t *record = ImageRecord(image, r);
        if (record[ITEM_ICON] == 0) continue;
        if (record[ITEM_BASE_ID] == 0 || record[ITEM_KIND] > 23 || record[ITEM_TAIL_COUNT] > 10 ||
            record[ITEM_TAIL_CAPACITY] > 10)
            return false;
    }
    return true;
}

// Every record reference of the three lists names a used record, and no
// record is named twice across them.
bool ReferencesValid(const uint8_t *image)
{
    static constexpr struct {
        int offset, count;
    } kLists[] = {{INV_RS_BAG, INV_BAG_SLOTS},
                  {INV_RS_STORAGE, INV_STORAGE_SLOTS},
                  {INV_RS_SPECIAL, INV_SPECIAL_SLOTS}};
    bool named[INV_RECORDS] = {};
    for (const auto &list : kLists)
        for (int i = 0; i < list.count; ++i) {
            const int id = Inv_ListGet(image + list.offset, i);
            if (id <= 255 || (id >= ITEM_ID_CATEGORY && id < ITEM_ID_CATEGORY_END)) continue;
            if (id >= ITEM_ID_RECORD_END) return false;
            const int r = id - ITEM_ID_RECORD;
            if (ImageRecord(image, r)[ITEM_ICON] == 0 || named[r]) return false;
            named[r] = true;
        }
    return true;
}

// An equipped slot: -1, or a bag slot whose record or base item has a kind
// in lo..hi.
bool EquippedValid(const uint8_t *image, int field, int lo, int hi)
{
    const int slot = int8_t(image[field]);
    if (slot == -1) return true;
    if (slot < 0 || slot >= INV_BAG_SLOTS) return false;
    const int id = Inv_ListGet(image + INV_RS_BAG, slot);
    const uint8_t *data = nullptr;
    if ((id & ~0xFF) == ITEM_ID_RECORD)
        data = id < ITEM_ID_RECORD_END ? ImageRecord(image, id - ITEM_ID_RECORD) : nullptr;
    else if (id >= 1 && id <= 255)
        data = Item_LookupBaseData(id - 1);
    return data && data[ITEM_KIND] >= lo && data[ITEM_KIND] <= hi;
}

} // namespace

int Inv_ValidateSavedInventory(const uint8_t *runtime_state)
{
    if (!runtime_state) return 0;
    if (runtime_state[INV_RS_SLOT_COUNT] > INV_BAG_SLOTS) return 0;
    if (!RecordsValid(runtime_state) || !ReferencesValid(runtime_state)) return 0;
    if (!EquippedValid(runtime_state, INV_RS_WEAPON_SLOT, 1, 8)) return 0;
    if (!EquippedValid(runtime_state, INV_RS_ARMOR_SLOT, 9, 9)) return 0;
    return 1;
}
