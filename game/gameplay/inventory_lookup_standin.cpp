// STAND-IN for the item lookups of the inventory core: the bag is the only
// list (no override list), item data comes from the runtime state's records
// and the resident pack, and the category records are a plain local table.
#include "game/gameplay/inventory.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/save.h"
#include "game/runtime/resident.h"

namespace
{

namespace sv = vq::save;
uint8_t s_CategoryRecords[9][32];

uint8_t *Runtime(size_t file_offset)
{
    return g_SaveRuntimeState + (file_offset - sv::kRuntimeState);
}

} // namespace

uint8_t *Inv_LookupData(int id)
{
    if (id >= 256 && id < 256 + int(sv::kEquipmentRecords))
        return Runtime(sv::kEquipment) + sv::kEquipmentRecordSize * size_t(id - 256);
    if (id >= 1 && id <= 255) return const_cast<uint8_t *>(Item_LookupBaseData(id - 1));
    if (id >= 512 && id <= 520) return s_CategoryRecords[id - 512];
    return nullptr;
}

uint8_t *Inv_LookupActiveListData(int n)
{
    if (n < 0 || n >= int(sv::kBagEntries)) return nullptr;
    return Inv_LookupData(vq::ReadU16(Runtime(sv::kBag) + 2 * size_t(n)));
}

int Inv_FindIndexByData(const void *p)
{
    for (int n = 0; n < int(sv::kBagEntries); ++n)
        if (p != nullptr && Inv_LookupActiveListData(n) == p) return n;
    return -1;
}

void Inv_SetEzuSlotCount(int n)
{
    *Runtime(sv::kBagSize) = uint8_t(n < 50 ? n : 50);
}

int Inv_IsActiveListOverrideSelected(void)
{
    return 0;
}

int Inv_SelectActiveList(int use_override)
{
    return use_override;
}
