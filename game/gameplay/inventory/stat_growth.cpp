// Stat levels from threshold tables, and the Vantor spells' unlocks and costs.
#include "game/gameplay/inventory/stat_growth.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>

namespace
{

// Turns growing stat values into levels by one binary search over threshold tables, and covers the
// learning, listing, pricing and use of spells. The stat queries share SearchIndex, whose result
// is normally one above the level, and differ in what they derive from it. Learned spells are bits
// of one 32-bit word in the runtime state: unlocking sets a bit, and packing lists the set bits.
// In battle a spell is priced first and then queued with that cost.
constexpr int kEntries = 128;
// Search results of 99 to 127 all count as this level, although the table goes on.
constexpr int kTopLevel = 98;
constexpr int kSteps = 49;
// Save-file offsets, rebased to index g_SaveRuntimeState.
constexpr size_t kSpellFlags = vq::save::kSpellFlags - vq::save::kRuntimeState;
constexpr size_t kArmorSlot = vq::save::kEquippedArmor - vq::save::kRuntimeState;
constexpr uint8_t kBurdenDownMod = 14; // armor mod that lowers spell costs
constexpr int kFirstSpellItem = 235;   // base-record index of spell 0
constexpr int kUseCode = 14;           // item byte: 1 = usable outside battle

// True when the equipped armor (a slot of the active list) carries the mod
// byte `mod` among its used mod slots.
bool ArmorHasModByte(uint8_t mod)
{
    // The slot is a signed byte; a negative one means no armor.
    const int slot = int8_t(g_SaveRuntimeState[kArmorSlot]);
    const uint8_t *record = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    if (record == nullptr) return false;
    // Byte 20 counts the used mods, which start at byte 21; the cap ends the scan at byte 31.
    const int count = record[20] < 11 ? record[20] : 11;
    for (int i = 0; i < count; ++i)
        if (record[21 + i] == mod) return true;
    return false;
}

int32_t At(const uint8_t *t, int i)
{
    return int32_t(vq::ReadU32(t + 4 * i));
}

// The b of the search: normally t[b - 1] <= v < t[b], 1..127.
int SearchIndex(int32_t v, const uint8_t *t)
{
    // The steps 32, 16, 8, 4, 2, 1 add up to 63, so b stays within 1..127 and b - 1 is a valid
    // index.
    int b = kEntries / 2, step = kEntries / 4;
    for (;;) {
        if (v < At(t, b)) {
            if (v >= At(t, b - 1)) return b;
            b -= step;
        } else {
            b += step;
        }
        // The last move is returned unprobed: a value below every threshold ends at 1, one above
        // them all at 127.
        if (step <= 1) return b;
        step /= 2;
    }
}

// (v - lo) x 49 / (hi - lo) in 64 bits, 0 for an empty level.
int32_t Progress(int32_t v, int32_t lo, int32_t hi)
{
    if (hi == lo) return 0;
    // With lo 100, hi 200 and v 150 this is 50 * 49 / 100 = 24. In 32 bits the product would
    // overflow from a difference of about 43.8 million.
    return int32_t((int64_t(v) - lo) * kSteps / (int64_t(hi) - lo));
}

} // namespace

int Ezu_StatBinarySearch(int32_t v, const uint8_t *table)
{
    const int b = SearchIndex(v, table);
    return (b < kTopLevel + 1 ? b : kTopLevel + 1) - 1;
}

void Ezu_StatQueryLevelAndSubLevel(int k, int32_t v, int32_t *level, int32_t *sub)
{
    const uint8_t *t = Ezu_GetStatGrowthTable(k);
    if (t == nullptr) return;
    const int b = SearchIndex(v, t);
    int32_t l = kTopLevel, p = kSteps - 1;
    // Results above 98 keep the defaults, top level and full progress.
    if (b <= kTopLevel) {
        l = b - 1;
        p = Progress(v, At(t, l), At(t, l + 1));
        if (p > kSteps - 1) p = kSteps - 1;
    }
    if (level) *level = l;
    if (sub) *sub = p;
}

void Ezu_StatQueryDistanceAndSubLevel(int k, int32_t v, int32_t *dist, int32_t *sub)
{
    const uint8_t *t = Ezu_GetStatGrowthTable(k);
    if (t == nullptr) return;
    const int b = SearchIndex(v, t);
    // From the top level on there is no next threshold, so the distance stays 0.
    int32_t d = 0, p = kSteps - 1;
    if (b <= kTopLevel) {
        d = int32_t(int64_t(At(t, b)) - v);
        p = Progress(v, At(t, b - 1), At(t, b));
    }
    if (dist) *dist = d;
    if (sub) *sub = p;
}

int32_t Ezu_StatOverflowQuery(int k, int32_t v)
{
    const uint8_t *t = Ezu_GetStatGrowthTable(k);
    if (t == nullptr) return 0;
    const int b = SearchIndex(v, t);
    if (b < 2) return 0;
    // For b = 10 the level is 9 and t[8] is subtracted.
    return int32_t(int64_t(v) - At(t, (b < kTopLevel + 1 ? b : kTopLevel + 1) - 2));
}

int Ezu_UnlockVantorSpellById(int id)
{
    const uint8_t *table = Ezu_GetVantorSpellUnlockTable();
    for (int k = 0; k < VANTOR_SPELLS; ++k) {
        if (vq::ReadU16(table + 4 * k) != id) continue;
        uint8_t *flags = g_SaveRuntimeState + kSpellFlags;
        // Spell 3 sets bit value 8; a spell already learned still opens its panel and returns 1.
        vq::WriteU32(flags, vq::ReadU32(flags) | (1u << k));
        Menu_CreateVantorSpellInfoPanel(k);
        return 1;
    }
    return 0;
}

int Inv_GetSlotHighlightState(int k, int energy)
{
    // These fixed rules return before the hook and the armor reduction, so neither changes them.
    if (k == 6 || k == 19) return energy;
    if (k == 5) {
        int32_t max = 0;
        BattleCmd_GetRemainingAmmo(&max);
        return max / 3;
    }
    int32_t cost = 0;
    if (k >= 0 && k < VANTOR_SPELLS)
        cost = vq::ReadU16(Ezu_GetVantorSpellUnlockTable() + 4 * k + 2);
    struct {
        int32_t spell, zero;
        int32_t *cost;
    } payload = {k, 0, &cost};
    // The hook gets a pointer to the cost, so a change made there is in place before the armor
    // takes a third off (10 becomes 6).
    vq_hook_dispatch(VQ_HOOK_POWER_COST, &payload);
    if (ArmorHasModByte(kBurdenDownMod)) cost = 2 * cost / 3;
    return cost;
}

void Item_PackVantorSpells(void)
{
    const uint32_t flags = vq::ReadU32(g_SaveRuntimeState + kSpellFlags);
    g_InvPackedListCount = 0;
    g_InvPackedListCursor = 0;
    // Flags 0b101 give the list 0, 2 and a count of 2.
    for (int k = 0; k < VANTOR_SPELLS; ++k)
        if (flags & (1u << k)) Inv_ListSet(g_InventoryItemWorkspace, g_InvPackedListCount++, k);
}

void Battle_UseItem(int k)
{
    if (Menu_GetBattleEquipMode()) {
        const int32_t available = BattleCmd_GetRemainingAmmo(nullptr);
        // Priced against the energy left at this moment, as spells 6 and 19 cost all of it.
        const int cost = Inv_GetSlotHighlightState(k, available);
        BattleCmdEntry *entry = BattleCmd_AllocSlot();
        std::memset(entry, 0, sizeof *entry);
        entry->kind = BATTLE_CMD_SPELL;
        entry->values[0] = k;
        entry->values[1] = cost;
        const int32_t spell = k;
        Inv_SetActiveList(MENU_RESULT_SPELL, &spell);
        return;
    }
    const uint8_t *item =
        k >= 0 && k < VANTOR_SPELLS ? Item_LookupBaseData(kFirstSpellItem + k) : nullptr;
    if (item != nullptr && item[kUseCode] == 1) BattleCmd_ChangeWeaponAndSync(k);
}
