// Item moves as a hostile menu or script might ask for them: the bytes
// start with a runtime-state image (used only when the validation accepts
// it), then operations of five bytes (operation, four arguments taken as
// signed list indexes or codes). Whatever is asked, the equipped slots stay
// -1 or inside the bag, no equipment record is named twice, and the item
// message keeps its end byte.
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_check.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/saves/save.h"
#include "tests/gameplay/support/item_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

void CheckLists(void)
{
    for (int slot : {Inv_GetWeaponSlot(), Inv_GetArmorSlot()})
        if (slot < -1 || slot >= INV_BAG_SLOTS) std::abort();
    if (g_InvActiveListCount < 0 || g_InvActiveListCount > INV_FOUND_SLOTS) std::abort();
    bool named[INV_RECORDS] = {};
    auto visit = [&named](const uint8_t *list, int count) {
        for (int i = 0; i < count; ++i) {
            const int id = Inv_ListGet(list, i);
            if (id < ITEM_ID_RECORD || id >= ITEM_ID_RECORD_END) continue;
            if (named[id - ITEM_ID_RECORD]) std::abort();
            named[id - ITEM_ID_RECORD] = true;
        }
    };
    visit(Inv_Bag(), INV_BAG_SLOTS);
    visit(Inv_Storage(), INV_STORAGE_SLOTS);
    visit(Inv_SpecialStorage(), INV_SPECIAL_SLOTS);
    visit(g_InvActiveListItems, g_InvActiveListCount);
    if (!std::memchr(g_InvItemMessageBuffer, 0xFF, INV_ITEM_MESSAGE_BYTES)) std::abort();
}

void Run(const uint8_t *op)
{
    const int a = int8_t(op[1]), b = int8_t(op[2]), c = int8_t(op[3]), d = int8_t(op[4]);
    switch (op[0] % 11) {
    case 0:
        Inv_SelectActiveList(c & 1);
        Inv_SwapSlots(0, a, 0, b);
        break;
    case 1:
        Inv_RebuildWithSlotLimit(a, b, c, d);
        break;
    case 2:
        Inv_TransferItem(a, b, c, d);
        break;
    case 3: {
        // Base items only: a found record naming a record the bag holds is
        // not something a battle gives.
        uint8_t found[40] = {};
        for (int i = 0; i < 4; ++i) {
            found[4 * i] = op[1 + i];
            found[4 * i + 2] = 100;
        }
        Inv_LoadDirazItemsAsOverride(found);
        break;
    }
    case 4:
        Inv_TransferItemAlt();
        break;
    case 5:
        Inv_ClearDisplaySlots();
        break;
    case 6:
        Inv_SelectBag();
        Inv_BuildFilteredPackedList(1u << 9);
        Inv_GetSlotItemData(a);
        break;
    case 7:
        Inv_StepScrollDisplay2(a & 1);
        Inv_TransferItemAlt2(b & 1 ? 0xF400u : 0x3803FEu);
        break;
    case 8: {
        Inv_SelectActiveList(c & 1);
        Inv_SortSlotsByPriority();
        int list = a & 1, slot = b;
        Inv_InitSlotDisplay(&list, &slot);
        Inv_SetupSlotDisplay(uint32_t(op[3]) | uint32_t(op[4]) << 8);
        break;
    }
    case 9:
        Inv_GetItemEffectData(op[1], b);
        break;
    default:
        Inv_SelectActiveList(c & 1);
        Inv_RememberSelection(0, a);
        Inv_RememberSelection(1, b);
        Inv_InitDirazStorage();
        Inv_BuildStorageDisplay();
        Inv_CanAddActiveListItemToEzu(d);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool loaded = invtest::LoadItems(invtest::DefaultItems());
    if (!loaded) std::abort();
    if (size < SAVE_RUNTIME_STATE_BYTES) return 0;
    if (!Inv_ValidateSavedInventory(data)) return 0;
    std::memcpy(g_SaveRuntimeState, data, SAVE_RUNTIME_STATE_BYTES);
    Inv_BuildItemGridFromCategory();
    std::memcpy(g_SaveRuntimeState, data, SAVE_RUNTIME_STATE_BYTES);
    Inv_ResetActiveList();
    g_InvActiveListCount = 0;
    g_InvTransferItemCount = 0;
    g_InvPackedListCount = 0;
    g_InvActiveItemList = nullptr;
    g_InvActiveListSlotCount = 0;
    g_InvItemMessageBuffer[0] = 0xFF;
    for (size_t at = SAVE_RUNTIME_STATE_BYTES; at + 5 <= size; at += 5) {
        Run(data + at);
        CheckLists();
    }
    return 0;
}
