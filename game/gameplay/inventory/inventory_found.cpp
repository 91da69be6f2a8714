// The found-items list, the tool screens' item snapshots and the slot
// display check.
#include "game/gameplay/inventory/inventory_found.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_frame.h"

#include <cstring>

// One copy for each of the two remembered selections. Inv_InitDirazStorage fills them and
// Inv_BuildStorageDisplay writes them back, so the first must run before the second.
uint8_t g_InvSavedSelectionRecord0[32];
uint8_t g_InvSavedSelectionRecord1[32];

namespace
{

enum : int { kFoundPools = ITEM_ID_CATEGORY + 6, kSkipOverride = 0x100 };

int CountWithModSlots(uint32_t mask)
{
    int count = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(i);
        // The test for kinds below 32 keeps the shift defined. A mask of 0x100 picks kind 8, and
        // items without any mod are not counted.
        if (data && data[ITEM_KIND] < 32 && (mask >> data[ITEM_KIND] & 1u) &&
            data[ITEM_TAIL_COUNT] != 0)
            ++count;
    }
    return count;
}

// The data of memory m's slot, with memory m's list selected; its ItemId
// through id.
uint8_t *RememberedData(int m, int *id)
{
    // Also switches the active list, so it must come before the two lookups, which read whichever
    // list is active.
    const int slot = Inv_RestoreSelection(m);
    uint8_t *data = Inv_LookupActiveListData(slot);
    *id = data ? Inv_GetActiveListItem(slot) : 0;
    return data;
}

} // namespace

void Inv_LoadDirazItemsAsOverride(const uint8_t *found)
{
    // Only the count is reset; an override list set earlier stays in place.
    if (!found) {
        g_InvActiveListCount = 0;
        return;
    }
    const int c = g_InvCategoryBaseItemId;
    int taken = 0;
    while (taken < INV_FOUND_SLOTS) {
        // Each found entry is a 16-bit id followed by a 16-bit quantity: entry 3 has its id at
        // index 6 and its quantity at byte 14. An id of 0 ends the list early.
        const int id = Inv_ListGet(found, 2 * taken);
        if (id == 0) break;
        if (c > 0 && id >= c && id < c + 3) {
            uint8_t *pool = Inv_LookupData(kFoundPools + id - c);
            // The found quantity replaces the pool's rounds and is not added to them.
            std::memcpy(pool + ITEM_AMMO, found + 4 * taken + 2, 2);
            Inv_ListSet(g_InvActiveListItems, taken, kFoundPools + id - c);
        } else {
            Inv_ListSet(g_InvActiveListItems, taken, id); // its quantity is not used
        }
        ++taken;
    }
    g_InvActiveListOverride = reinterpret_cast<uint16_t *>(g_InvActiveListItems);
    g_InvOverrideSlotLimit = taken;
    Inv_RebuildSelectableMask();
    g_InvActiveListCount = taken;
}

int Menu_GetBattleCount(void)
{
    return g_InvActiveListCount;
}

int Menu_GetBattleCountEntry(int n)
{
    if (n < 0 || n >= g_InvActiveListCount || n >= INV_FOUND_SLOTS) return 0;
    return Inv_ListGet(g_InvActiveListItems, n);
}

int Inv_SetupSlotDisplay(uint32_t mask)
{
    // Remembered because counting switches lists; the caller gets its own selection back at the
    // end.
    const bool was_override = Inv_IsActiveListOverrideSelected();
    Inv_SelectBag();
    int count = CountWithModSlots(mask);
    //! The kind-8 bit doubles as "bag only": a mask with fallback weapons
    //! never counts the override list.
    if (!(mask & kSkipOverride) && g_InvActiveListOverride) {
        Inv_SelectActiveList(1);
        count += CountWithModSlots(mask);
    }
    Inv_SelectActiveList(was_override ? 1 : 0);
    // One item with mods is not enough: the answer is 1 from two upward, over both lists together.
    return count > 1 ? 1 : 0;
}

void Inv_InitDirazStorage(void)
{
    uint8_t *snapshots[2] = {g_InvSavedSelectionRecord0, g_InvSavedSelectionRecord1};
    for (int m = 0; m < 2; ++m) {
        int id = 0;
        const uint8_t *data = RememberedData(m, &id);
        if (data)
            std::memcpy(snapshots[m], data, INV_RECORD_BYTES);
        else
            std::memset(snapshots[m], 0, INV_RECORD_BYTES);
    }
}

// Writes to whatever the two memories select now, so the selections must be the same as when the
// snapshots were taken.
void Inv_BuildStorageDisplay(void)
{
    const uint8_t *snapshots[2] = {g_InvSavedSelectionRecord0, g_InvSavedSelectionRecord1};
    for (int m = 0; m < 2; ++m) {
        int id = 0;
        uint8_t *data = RememberedData(m, &id);
        // Base records are the resident pack's own: only copies are undone.
        if (data && id >= ITEM_ID_RECORD) std::memcpy(data, snapshots[m], INV_RECORD_BYTES);
    }
}
