// The inventory game commands 1100-1120 of the field scripts, and the
// inventories a game starts with.
#include "game/gameplay/inventory/inventory_command.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/palette_fade.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>
#include <vq/bytes_le.h>

namespace
{

// Runtime-state fields the commands read and write.
enum : int {
    // Byte offsets into g_SaveRuntimeState. Experience and spell flags are 32-bit, HP and stat
    // levels 16-bit, level and new-game count single bytes; the seven stat levels fill bytes 72 to
    // 85.
    kTotalExp = 32,
    kMaxHp = 38,
    kCurrentHp = 40,
    kLevel = 42,
    kNewGameCount = 43,
    kSpellFlags = 68,
    kStatLevels = 72,
    kMenuClampValue = 96,
};

enum : int { kMaxNewGames = 99, kExchangedItem = 97, kExchangeItem = 147, kStatCount = 7 };
enum : int { kMaxLevel = 98, kMaxStatLevel = 1000 };
// The low 20 bits set; a new game starts with bit 0 alone.
enum : uint32_t { kAllSpells = 0xFFFFF };

// A handler sees the command and its first argument, but not b. When it takes the command over,
// result becomes the command's return value.
struct CommandPayload {
    uint32_t command;
    uint32_t a;
    uint32_t result;
};

// The items every game starts with: a weapon, an armor and three items.
constexpr int kStartingItems[] = {68, 150, 63, 1, 6};

// Leaves the bag selected. Without a match the -1 goes straight to Inv_SetWeaponSlot, which means
// nothing is equipped.
int FirstBagSlotOfKind(int kind)
{
    Inv_SelectBag();
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_GetActiveListItemType(i) == kind) return i;
    return -1;
}

// Returns 0 when an entry was cleared and 1 when id was not found. Only the first match goes, and
// a record it refers to is not freed.
int EmptyStorageEntry(int id)
{
    for (int i = 0; i < INV_STORAGE_SLOTS; ++i)
        if (Inv_ListGet(Inv_Storage(), i) == id) {
            Inv_ListSet(Inv_Storage(), i, 0);
            return 0;
        }
    return 1;
}

// Command 1117: a new game that keeps what the special storage, the kept
// script variables and the custom names hold.
void NewGameWithCarriedItems(void)
{
    // Has to run before Inv_InitNewGameInventory, which needs free records for the starting weapon
    // and armor and takes the named ones over.
    Inv_RebuildSelectionBitset();
    g_GameState.pending_story_day = 1;
    Menu_SetMemCardConfirmPending();
    uint8_t &count = g_SaveRuntimeState[kNewGameCount];
    // Stops at 99, so the byte never wraps round to 0.
    if (count < kMaxNewGames) ++count;
    Inv_InitNewGameInventory();
}

} // namespace

void Inv_InitNewGameInventory(void)
{
    uint8_t *s = g_SaveRuntimeState;
    for (int i = 0; i < kStatCount; ++i) {
        // The first 32-bit entry of each table is the value for level 0; its low 16 bits are kept,
        // and a missing table gives 0.
        const uint8_t *table = Ezu_GetStatGrowthTable(i);
        vq::WriteU16(s + kStatLevels + 2 * i, uint16_t(table ? vq::ReadU32(table) : 0));
    }
    const uint8_t *row = Ezu_LookupLevelStats(0);
    const uint16_t hp = row ? vq::ReadU16(row) : 0;
    vq::WriteU16(s + kCurrentHp, hp);
    vq::WriteU16(s + kMaxHp, hp);
    // The bag size must be set before any item is added, since Inv_AddItem finds no slot in a bag
    // of size 0.
    Inv_SetEzuSlotCount(row ? row[7] : 0);
    vq::WriteU32(s + kSpellFlags, 1);
    for (int k = 0; k < 3; ++k)
        Inv_ListSet(Inv_LookupData(ITEM_ID_CATEGORY + k) + ITEM_AMMO, 0, 0);
    Inv_SelectBag();
    std::memset(Inv_Bag(), 0, 2 * INV_BAG_SLOTS);
    // The bag was just cleared, so unless a hook steps in, 68 lands in slot 0 and 150 in slot 1.
    // The equipped slots set below rely on this order.
    for (int item : kStartingItems)
        Inv_AddItem(item);
    // Weapon first, then armor. The kept ids are above 255, so Inv_AddItem stores them as they
    // are, in slots after the starting items.
    for (int armor = 0; armor < 2; ++armor) {
        const int kept = TakeTagged(armor);
        if (kept) Inv_AddItem(kept);
    }
    Inv_SetArmorSlot(1);
    Inv_SetWeaponSlot(0);
    vq::WriteU16(s + kMenuClampValue, 61);
    Menu_ClampRange(61);
    vq::WriteU32(s + kTotalExp, 0);
    s[kLevel] = 0;
    Menu_SaveBgInitFade();
}

void Inv_InitMaxLevelInventory(int flag)
{
    uint8_t *s = g_SaveRuntimeState;
    Inv_SetEzuSlotCount(INV_BAG_SLOTS);
    s[kLevel] = kMaxLevel;
    const uint8_t *exp = Ezu_GetLevelExpTable();
    // Entries are 4 bytes wide, so level 98 is read at byte 392.
    vq::WriteU32(s + kTotalExp, exp ? vq::ReadU32(exp + 4 * kMaxLevel) : 0);
    vq::WriteU32(s + kSpellFlags, kAllSpells);
    const uint8_t *row = Ezu_LookupLevelStats(kMaxLevel);
    const uint16_t hp = row ? vq::ReadU16(row) : 0;
    vq::WriteU16(s + kMaxHp, hp);
    vq::WriteU16(s + kCurrentHp, hp);
    // The second test entry leaves offense and defense at their lowest.
    for (int i = 0; i < kStatCount; ++i) {
        // Stats 1 and 2 are offense and defense; any non-zero flag lowers them.
        const bool low = flag != 0 && (i == 1 || i == 2);
        vq::WriteU16(s + kStatLevels + 2 * i, uint16_t(low ? 0 : kMaxStatLevel));
    }
    // Comes last because it recomputes from the level and stat levels written above.
    Battle_SyncEquipSlots();
}

int Inv_MergeStorageToSlot(void)
{
    Inv_SelectBag();
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const int id = Inv_ListGet(g_InvItemPtr, i);
        if (id < ITEM_ID_RECORD || id >= ITEM_ID_RECORD_END ||
            Inv_RecordData(id - ITEM_ID_RECORD)[ITEM_BASE_ID] != kExchangedItem)
            continue;
        // The removal asks the guard (hook 48) itself, once; a refusal
        // ends the command.
        if (Inv_RemoveSlotUnhooked(i) == 0) return 0;
        // Only the first copy is exchanged. An id in the record range is never 0, so the 0 tested
        // above can only mean a refusal.
        break;
    }
    // Reached also when the bag held no item 97: the new item is added either way.
    Inv_AddItem(kExchangeItem);
    // Takes the first kind-7 weapon in slot order, which may be an older one than the item just
    // added.
    Inv_SetWeaponSlot(FirstBagSlotOfKind(7));
    Menu_SetBattleEquipMode(0);
    Inv_SetActiveList(MENU_RESULT_WEAPON, nullptr);
    return 0;
}

int Inv_DispatchCommand(int command, int a, int b, uint32_t *)
{
    // The hook runs before the switch, so a handler can also answer commands that have no case
    // here.
    CommandPayload payload = {uint32_t(command), uint32_t(a), 0};
    if (vq_hook_dispatch(VQ_HOOK_INVENTORY_COMMAND, &payload) > 0) return int32_t(payload.result);
    const uint8_t *s = g_SaveRuntimeState;
    int max = 0;
    switch (command) {
    case 1100:
        return Inv_CountTotal();
    case 1101:
        return Inv_GetEzuSlotLimit();
    case 1102:
        return Inv_CountByValue(a);
    // Only stores the filter settings; no list is rebuilt by this command.
    case 1103:
        g_InvRebuildFilterMode = a;
        g_InvRebuildMinFirstStat = b;
        return 0;
    case 1104:
        return Inv_RebuildWithBonusSlots(a, b);
    case 1105:
        Inv_SetEzuSlotCount(a);
        return 0;
    case 1106:
        return vq::ReadU16(s + kCurrentHp);
    case 1107:
        return vq::ReadU16(s + kMaxHp);
    case 1108:
        BattleCmd_SetCurrentHP(a);
        return 0;
    case 1109:
        return BattleCmd_GetRemainingAmmo(nullptr);
    case 1110:
        // Commands 1109 and 1110 share one call: the former returns its result, this one the
        // maximum it writes through the pointer.
        BattleCmd_GetRemainingAmmo(&max);
        return max;
    case 1111:
        BattleCmd_SetCurrentMP(a);
        return 0;
    case 1112:
        // Gives 0 once the item is found, even if a hook then refuses its removal.
        return Inv_FindItemById(a);
    case 1113:
        Inv_TransferToStorage();
        MenuInput_InitQueue();
        Menu_StepInventoryRoot(0, -3, -1);
        Menu_CreateContextHelpPanel();
        return 0;
    case 1114:
        Menu_ComputeGammaLut(a, b);
        return 0;
    case 1115:
        MemCard_InitSlotState(0);
        return 0;
    case 1116:
        Menu_SaveBgStartFadeOut();
        return 0;
    case 1117:
        NewGameWithCarriedItems();
        return 0;
    case 1118:
        Menu_InitBonusPointAllocState(a);
        return 0;
    case 1119:
        return EmptyStorageEntry(a);
    case 1120:
        return Inv_MergeStorageToSlot();
    default:
        return 0;
    }
}
