// Ammunition pools, the reload and the ammunition panel.
#include "game/gameplay/inventory/ammo.h"

#include <string.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"

// Moves rounds between ammunition pools, magazines and items, and finds which items share a pool.
// The reload fills the equipped weapon straight from its pool record. The comparison works on
// copies instead: two items are loaded into the left and right buffers, rounds are shifted between
// those any number of times, and a last step writes both back with an undo entry. Lookups by slot
// go through the active list, so the list selected at the time decides which item a slot number
// means.
uint8_t *g_InvCompareLeftItem;
uint8_t *g_InvCompareRightItem;
// Working copies of the two items; the records behind the pointers above stay untouched until
// Inv_StepScrollDisplay commits.
uint8_t g_InvCompareSlotLeft[32];
uint8_t g_InvCompareSlotRight[32];

namespace
{

constexpr int kFirstCategoryItem = 512;
constexpr int kMenuResultRoundsMoved = 7;
constexpr int kComparisonRowGap = 24;
// The picker filters for an item that improves a weapon or an armor.
constexpr int kPickWeapons = 254;
constexpr int kPickArmor = 512;
// Turns the save-file position of the equipped weapon into an index into g_SaveRuntimeState.
constexpr size_t kWeaponSlot = vq::save::kEquippedWeapon - vq::save::kRuntimeState;

int Ammo(const uint8_t *item)
{
    return vq::ReadU16(item + 10);
}

void SetAmmo(uint8_t *item, int v)
{
    vq::WriteU16(item + 10, uint16_t(v));
}

// Magazine size: stat 2 counted as at most 999.
int Capacity(const uint8_t *item)
{
    const int cap = item[9] + vq::ReadU16(item + 18);
    return cap < AMMO_POOL_CAPACITY ? cap : AMMO_POOL_CAPACITY;
}

uint8_t *PoolRecord(int p)
{
    return p >= 0 && p < AMMO_POOLS ? Inv_LookupData(kFirstCategoryItem + p) : nullptr;
}

uint8_t *EquippedWeapon(void)
{
    // The byte is read as signed, so 255 becomes -1 and counts as no weapon.
    const int slot = int8_t(g_SaveRuntimeState[kWeaponSlot]);
    return slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
}

} // namespace

int Inv_AmmoPoolOfKind(int kind)
{
    // Weapon kinds 1 to 5 share pool 0, while 6 and 7 have pools 1 and 2; kinds 19 to 21 are the
    // pool items themselves, so kind 20 also gives pool 1.
    if (kind >= 1 && kind <= 5) return 0;
    if (kind == 6 || kind == 7) return kind - 5;
    if (kind >= 19 && kind <= 21) return kind - 19;
    return -1;
}

int Inv_GetWeaponCategoryAmmoBase(int p)
{
    const uint8_t *pool = PoolRecord(p);
    return pool != nullptr ? Ammo(pool) : 0;
}

int Inv_DrawSlotItemIcon(void)
{
    uint8_t *w = EquippedWeapon();
    if (w == nullptr || w[6] < 1 || w[6] > 7) return 0;
    // A base item standing in the weapon slot has no magazine of its own:
    // its data is the resident pack's record that every copy starts from.
    if (!Inv_IsRecordId(Inv_GetActiveListItem(int8_t(g_SaveRuntimeState[kWeaponSlot])))) return 0;
    uint8_t *pool = PoolRecord(Inv_AmmoPoolOfKind(w[6]));
    if (pool == nullptr) return 0;
    // With capacity 12, 5 rounds loaded and 4 in the pool, 7 are wanted but 4 move: the pool drops
    // to 0 and the weapon holds 9.
    int moved = Capacity(w) - Ammo(w);
    if (moved > Ammo(pool)) moved = Ammo(pool);
    SetAmmo(pool, Ammo(pool) - moved);
    SetAmmo(w, Ammo(w) + moved);
    return moved;
}

uint8_t *Inv_BuildDisplayFromList(int left_list, int left_slot, int right_list, int right_slot)
{
    // Each slot must be looked up right after its own list is selected. The right list stays
    // active on return, also when a lookup fails.
    Inv_SelectActiveList(left_list);
    uint8_t *left = Inv_LookupActiveListData(left_slot);
    Inv_SelectActiveList(right_list);
    uint8_t *right = Inv_LookupActiveListData(right_slot);
    if (left == nullptr || right == nullptr) return nullptr;
    g_InvCompareLeftItem = left;
    g_InvCompareRightItem = right;
    memcpy(g_InvCompareSlotLeft, left, sizeof g_InvCompareSlotLeft);
    memcpy(g_InvCompareSlotRight, right, sizeof g_InvCompareSlotRight);
    //! Only the last byte is cleared: the reserve stays with the item, so no
    //! round is lost when the copies are written back.
    g_InvCompareSlotLeft[31] = 0;
    g_InvCompareSlotRight[31] = 0;
    return right;
}

int Inv_SpendAmmo(int n)
{
    // The sign gives the direction: 1 or more moves rounds from left to right, anything else from
    // right to left.
    uint8_t *giver = n >= 1 ? g_InvCompareSlotLeft : g_InvCompareSlotRight;
    uint8_t *receiver = n >= 1 ? g_InvCompareSlotRight : g_InvCompareSlotLeft;
    const int m = n >= 1 ? n : -n;
    const int cap = Capacity(receiver);
    const int had = Ammo(giver);
    // What the giver has limits the transfer, and what the receiver cannot hold goes back. Asking
    // for 10 with 6 in the giver and 5 of 8 in the receiver gives 11, surplus 3: the receiver ends
    // at 8, the giver at 3.
    const int given = (m < had ? m : had) + Ammo(receiver);
    const int surplus = given > cap ? given - cap : 0;
    SetAmmo(receiver, given < cap ? given : cap);
    SetAmmo(giver, (had > m ? had - m : 0) + surplus);
    // An emptied giver takes its reserve into the count.
    if (Ammo(giver) == 0 && vq::ReadU16(giver + 12) != 0) {
        SetAmmo(giver, vq::ReadU16(giver + 12));
        vq::WriteU16(giver + 12, 0);
    }
    // A full receiver (2) takes precedence over a giver that had too few rounds (1); 0 means the
    // whole amount moved.
    if (surplus > 0) return 2;
    return had < m ? 1 : 0;
}

void Inv_StepScrollDisplay(void)
{
    uint8_t *left = g_InvCompareLeftItem, *right = g_InvCompareRightItem;
    if (left == nullptr || right == nullptr) return;
    // Equal counts mean nothing to commit, so a second call after a commit queues no further undo
    // entry.
    if (Ammo(g_InvCompareSlotLeft) == Ammo(left) && Ammo(g_InvCompareSlotRight) == Ammo(right))
        return;
    BattleCmdEntry *undo = BattleCmd_AllocSlot();
    memset(undo, 0, sizeof *undo);
    undo->kind = BATTLE_CMD_AMMO;
    undo->records[0] = left;
    undo->records[1] = right;
    // The old counts must be saved before the copies overwrite the records below.
    undo->ammo0 = Ammo(left);
    undo->ammo1 = Ammo(right);
    memcpy(left, g_InvCompareSlotLeft, sizeof g_InvCompareSlotLeft);
    memcpy(right, g_InvCompareSlotRight, sizeof g_InvCompareSlotRight);
    const uint8_t *weapon = EquippedWeapon();
    if (weapon != nullptr && (weapon == left || weapon == right))
        Inv_SetActiveList(MENU_RESULT_AMMUNITION, weapon);
    else
        Inv_SetActiveList(kMenuResultRoundsMoved, nullptr);
}

void Menu_DrawWeaponComparisonPanel(void)
{
    Menu_CursorRenderData(g_InvCompareSlotLeft);
    Draw_OffsetCursor(0, kComparisonRowGap);
    Menu_CursorRenderData(g_InvCompareSlotRight);
    // Puts the cursor back where the caller had it.
    Draw_OffsetCursor(0, -kComparisonRowGap);
}

namespace
{

bool IsPoolItem(int kind)
{
    return kind >= 19 && kind <= 21;
}

// Marks the active list's slots that share pool g (weapons only for a pool
// item's marking), leaving out slot `skip`; the number marked.
int MarkPoolMates(int g, bool weapons_too, int skip)
{
    Inv_ClearSelectionBitset();
    if (g < 0) return 0;
    int marked = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const uint8_t *data = i != skip ? Inv_LookupActiveListData(i) : nullptr;
        if (data == nullptr || Inv_AmmoPoolOfKind(data[6]) != g) continue;
        // A weapon marks only pool items, while a pool item marks weapons and other pool items:
        // kind 3 finds kind 19, and kind 19 finds kinds 1 to 5 as well.
        if (!IsPoolItem(data[6]) && !weapons_too) continue;
        Inv_SetSelectionBit(i);
        ++marked;
    }
    return marked;
}

} // namespace

int Inv_BuildCompatibleWeaponBitset(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    const int kind = data != nullptr ? data[6] : 0;
    const int g = Inv_AmmoPoolOfKind(kind);
    const bool pool_item = IsPoolItem(kind);
    const int was_override = Inv_IsActiveListOverrideSelected();
    int marked = MarkPoolMates(g, pool_item, n);
    // The other list is searched too when an override exists. Slot n belongs to the first list, so
    // this pass skips nothing (-1).
    if (was_override || g_InvActiveListOverride != nullptr) {
        Inv_SelectActiveList(was_override ? 0 : 1);
        marked += MarkPoolMates(g, pool_item, -1);
    }
    // Marking reads whichever list is active, so the caller's choice is restored here.
    Inv_SelectActiveList(was_override);
    return marked;
}

void Inv_BuildEquipSlotDisplay(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    if (data == nullptr) return;
    const int32_t id = Inv_GetActiveListItem(n);
    // From battle the item is only queued as a command and leaves the list at once; its use code
    // is not looked at.
    if (Menu_GetBattleEquipMode()) {
        BattleCmdEntry *entry = BattleCmd_AllocSlot();
        memset(entry, 0, sizeof *entry);
        entry->kind = BATTLE_CMD_ITEM;
        entry->values[0] = id;
        entry->values[1] = n;
        Inv_SetActiveList(MENU_RESULT_ITEM, &id);
        Inv_RemoveActiveListItem(n);
        return;
    }
    // Only use 1 consumes the item here; 4 to 6 and 12 to 14 open a picker for the target with the
    // item still in its slot, and codes not listed do nothing.
    const int use = data[14];
    if (use == 1) {
        BattleCmd_CommitAndSyncAmmo(id);
        Inv_RemoveActiveListItem(n);
        Inv_RebuildSelectableMask();
    } else if (use == 2) {
        Menu_OpenSkillSelectionView();
    } else if (use >= 4 && use <= 6) {
        Menu_StepInventoryRoot(kPickWeapons, n, -1);
    } else if (use >= 12 && use <= 14) {
        Menu_StepInventoryRoot(kPickArmor, n, -1);
    }
}
