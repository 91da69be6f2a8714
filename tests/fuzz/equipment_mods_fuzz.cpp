// Equipment mods over hostile items: two records of any bytes, in the bag or
// the storage, equipped or not, with any mod slot, tool and tool count. The
// check answers one of its five results; a refused commit changes nothing,
// and every list keeps naming items that exist.
#include "game/gameplay/inventory/equipment_mods.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/saves/save.h"
#include "tests/gameplay/support/item_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

enum : size_t { kHeader = 2 * INV_RECORD_BYTES + 8 };

struct Snapshot {
    uint8_t state[SAVE_RUNTIME_STATE_BYTES];
    uint8_t workspace[INV_WORKSPACE_BYTES];
};

void Take(Snapshot *s)
{
    std::memcpy(s->state, g_SaveRuntimeState, sizeof s->state);
    std::memcpy(s->workspace, g_InventoryItemWorkspace, sizeof s->workspace);
}

// Puts record r (bytes from the input) into entry `at` of the bag or the
// storage and remembers it as memory m.
void Place(int m, int r, const uint8_t *bytes, bool storage, int at)
{
    std::memcpy(Inv_RecordData(r), bytes, INV_RECORD_BYTES);
    Inv_RecordData(r)[ITEM_ICON] |= 1;
    if (storage) {
        Inv_ListSet(Inv_Storage(), at, ITEM_ID_RECORD + r);
        Inv_StepScrollDisplay2(0);
        Inv_SelectActiveList(1);
    } else {
        Inv_ListSet(Inv_Bag(), at, ITEM_ID_RECORD + r);
        Inv_SelectBag();
    }
    Inv_RememberSelection(m, at);
}

void CheckLists(void)
{
    const struct {
        const uint8_t *list;
        int n;
    } lists[] = {{Inv_Bag(), INV_BAG_SLOTS}, {Inv_Storage(), INV_STORAGE_SLOTS}};
    for (const auto &l : lists)
        for (int i = 0; i < l.n; ++i) {
            const int id = Inv_ListGet(l.list, i);
            if (id != 0 && Inv_LookupData(id) == nullptr) std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool loaded = invtest::LoadItems(invtest::DefaultItems());
    if (!loaded) std::abort();
    if (size < kHeader) return 0;
    const uint8_t *h = data + 2 * INV_RECORD_BYTES;
    const uint8_t flags = h[0];
    std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    Inv_BuildItemGridFromCategory();
    Inv_ResetActiveList();
    Inv_SetEzuSlotCount(h[5] % 51);
    Inv_SetBonusSlotCount(h[4] & 7);
    Inv_SetWeaponSlot(-1);
    Inv_SetArmorSlot(-1);
    // The rest of the input fills the bag and the storage with items of the
    // pack (tools among them), 2 bytes an entry.
    for (size_t i = kHeader, k = 0; i + 1 < size && k < INV_BAG_SLOTS + INV_STORAGE_SLOTS;
         i += 2, ++k) {
        const int id = data[i] % 72;
        if (k < INV_BAG_SLOTS)
            Inv_ListSet(Inv_Bag(), int(k), id ? id : 0);
        else
            Inv_ListSet(Inv_Storage(), int(k - INV_BAG_SLOTS), id ? id : 0);
    }
    const int at_a = (h[6] & 0x7F) % 20, at_b = at_a + 1;
    Place(0, 0, data, flags & 1, at_a);
    Place(1, 1, data + INV_RECORD_BYTES, flags & 2, at_b);
    if (flags & 4) Inv_SetArmorSlot(at_a);
    if (flags & 8) Inv_SetWeaponSlot(flags & 4 ? at_b : at_a);
    if (flags & 16) Inv_SetArmorSlot(at_b);
    const int src = (flags >> 5) & 1;
    const int pos = int8_t(h[1]) % 12;
    const int check = Inv_CheckItemEquippable(src, pos);
    if (check != 0 && check != 1 && check != 3 && check != 4 && check != 5) std::abort();
    Snapshot before, after;
    Take(&before);
    const int tool = h[2] & 3, count = h[3] * 5;
    const int result = Inv_TransferItemBetweenLists(src, pos, tool, count);
    if (result != 0 && result != 1) std::abort();
    Take(&after);
    if (result == 0 && std::memcmp(&before, &after, sizeof before) != 0) std::abort();
    CheckLists();
    Inv_ResetActiveList();
    return 0;
}
