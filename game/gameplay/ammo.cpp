// Ammunition pools, the reload and the ammunition panel.
#include "game/gameplay/ammo.h"

#include <string.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle_command.h"
#include "game/gameplay/inventory.h"
#include "game/gameplay/menu_frame.h"
#include "game/gameplay/save.h"

// Tops up the equipped weapon from an ammunition pool and lets a panel shift rounds between two
// item records. The panel path has a fixed order: Inv_BuildDisplayFromList keeps pointers to both
// records and takes 32-byte copies, Inv_SpendAmmo changes only the copies, and
// Inv_StepScrollDisplay writes them back with an undo entry. The real records therefore keep their
// counts until that last step.
uint8_t *g_InvCompareLeftItem;
uint8_t *g_InvCompareRightItem;
uint8_t g_InvCompareSlotLeft[32];
uint8_t g_InvCompareSlotRight[32];

namespace
{

constexpr int kFirstCategoryItem = 512;
constexpr int kMenuResultRoundsMoved = 7;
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
    // The slot byte is read as signed, so 0xFF becomes -1 and means no weapon.
    const int slot = int8_t(g_SaveRuntimeState[kWeaponSlot]);
    return slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
}

} // namespace

// Kinds 7 and 21 both lead to pool 2; the -1 for other kinds makes PoolRecord return null.
int Inv_AmmoPoolOfKind(int kind)
{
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

// Reloads the equipped weapon and returns the rounds moved, limited by free room and by the pool:
// with capacity 15, 4 loaded and 6 in the pool, 11 are wanted, 6 move and the weapon ends at 10.
int Inv_DrawSlotItemIcon(void)
{
    uint8_t *w = EquippedWeapon();
    if (w == nullptr || w[6] < 1 || w[6] > 7) return 0;
    uint8_t *pool = PoolRecord(Inv_AmmoPoolOfKind(w[6]));
    if (pool == nullptr) return 0;
    int moved = Capacity(w) - Ammo(w);
    if (moved > Ammo(pool)) moved = Ammo(pool);
    SetAmmo(pool, Ammo(pool) - moved);
    SetAmmo(w, Ammo(w) + moved);
    return moved;
}

uint8_t *Inv_BuildDisplayFromList(int left_list, int left_slot, int right_list, int right_slot)
{
    Inv_SelectActiveList(left_list);
    uint8_t *left = Inv_LookupActiveListData(left_slot);
    Inv_SelectActiveList(right_list);
    uint8_t *right = Inv_LookupActiveListData(right_slot);
    // Both lookups are checked before the comparison globals change, so a failed call leaves the
    // earlier pair in place.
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

// Positive n moves rounds from left to right, negative n the other way. With 10 in the giver, 8 in
// a receiver that holds 12 and 6 asked for, 14 leaves a surplus of 2: the giver ends at 6, the
// receiver at 12, and the result is 2. A giver that runs short yields 1, unless there was a
// surplus.
int Inv_SpendAmmo(int n)
{
    uint8_t *giver = n >= 1 ? g_InvCompareSlotLeft : g_InvCompareSlotRight;
    uint8_t *receiver = n >= 1 ? g_InvCompareSlotRight : g_InvCompareSlotLeft;
    const int m = n >= 1 ? n : -n;
    const int cap = Capacity(receiver);
    const int had = Ammo(giver);
    const int given = (m < had ? m : had) + Ammo(receiver);
    const int surplus = given > cap ? given - cap : 0;
    SetAmmo(receiver, given < cap ? given : cap);
    SetAmmo(giver, (had > m ? had - m : 0) + surplus);
    // An emptied giver takes its reserve into the count.
    if (Ammo(giver) == 0 && vq::ReadU16(giver + 12) != 0) {
        SetAmmo(giver, vq::ReadU16(giver + 12));
        vq::WriteU16(giver + 12, 0);
    }
    if (surplus > 0) return 2;
    return had < m ? 1 : 0;
}

void Inv_StepScrollDisplay(void)
{
    uint8_t *left = g_InvCompareLeftItem, *right = g_InvCompareRightItem;
    if (left == nullptr || right == nullptr) return;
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
