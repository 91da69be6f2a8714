// Random item choices over the inventory's random bytes.
#include "game/gameplay/inventory/random_items.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/rng.h"

namespace
{

// The packed list holds 50 slot indexes: a longer storage list offers its
// first 50 candidates.
enum : int { kPackedEntries = 50 };

void SetPoolQuantity(int p, int quantity)
{
    Inv_ListSet(Inv_LookupData(ITEM_ID_CATEGORY + p) + ITEM_AMMO, 0, quantity);
}

} // namespace

int Inv_PickRandomItem(void)
{
    g_InvPackedListCount = 0;
    g_InvPackedListCursor = 0;
    for (int i = 0; i < g_InvSlotLimit && g_InvPackedListCount < kPackedEntries; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(i);
        if (!data || !(data[ITEM_FLAGS] & ITEM_FLAG_STEALABLE) || Inv_IsEzuInventorySlotReserved(i))
            continue;
        Inv_ListSet(g_InventoryItemWorkspace, g_InvPackedListCount++, i);
    }
    if (g_InvPackedListCount == 0) return 0;
    const int k = (g_InvPackedListCount * RandomByte()) >> 8;
    return Inv_GetActiveListItem(Inv_GetPackedListItem(k));
}

void Inv_RollRandomItemType(uint16_t *type, int16_t *amount)
{
    if (!type || !amount) return;
    if (*type == 0) {
        int e = 0;
        for (int p = 0; p < AMMO_POOLS; ++p)
            if (Inv_GetWeaponCategoryAmmoBase(p) != 0) ++e;
        if (e == 0) return;
        //! The choice is among the first e pool numbers, not among the
        //! non-empty pools themselves: an empty pool may be chosen.
        *type = uint16_t(((RandomByte() * e) >> 8) + 1);
    }
    if (*type > AMMO_POOLS) return;
    const int p = *type - 1;
    const int q = Inv_GetWeaponCategoryAmmoBase(p);
    int taken = *amount;
    if (taken == 0)
        taken = (RandomByte() * q) >> 8;
    else if (taken < 0)
        taken = -taken * q / 100;
    if (taken > q) taken = q;
    *amount = int16_t(taken);
    SetPoolQuantity(p, q - taken);
}
