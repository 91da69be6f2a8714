// The battle command stack: the undo records of the choices made in the
// command menu, kept until the turn starts.
#include "game/gameplay/battle/battle_command.h"

#include <string.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"

// Keeps the undo records of menu choices in a flat array, with a pointer one past the newest, so
// that choices are taken back in reverse order. A caller fills the entry BattleCmd_AllocSlot
// returns; BattleCmd_UndoPending later pops it and reverses the change by its kind. A spell entry
// has nothing to reverse, because its cost counts just while BattleCmd_GetRemainingAmmo still
// finds it on the stack. Emptying the stack moves the pointer and leaves the old contents in
// place.
BattleCmdEntry g_BattleCmdStack[BATTLE_CMD_STACK_ENTRIES];
BattleCmdEntry *g_BattleCmdStackTop = g_BattleCmdStack;

namespace
{

namespace sv = vq::save;

uint8_t *RuntimeField(size_t file_offset)
{
    return g_SaveRuntimeState + (file_offset - sv::kRuntimeState);
}

void RestoreAmmo(void *record, int32_t ammo)
{
    // A null record is skipped, so a move between two records can leave the third pointer null.
    if (record != nullptr) vq::WriteU16(static_cast<uint8_t *>(record) + 10, uint16_t(ammo));
}

void UndoItem(const BattleCmdEntry &e)
{
    const int32_t item = e.values[0], slot = e.values[1];
    uint8_t *bag = RuntimeField(sv::kBag);
    // The item returns to its own slot if that is still empty; otherwise Inv_AddItem places it, so
    // an item now in the slot is not overwritten.
    if (slot >= 0 && slot < int32_t(sv::kBagEntries) && vq::ReadU16(bag + 2 * slot) == 0)
        vq::WriteU16(bag + 2 * slot, uint16_t(item));
    else
        Inv_AddItem(item);
}

// The equipped slot goes back to the bag slot holding the recorded data.
void UndoEquip(const BattleCmdEntry &e, size_t field)
{
    // Without a recorded item the slot becomes -1, stored as the byte 255.
    const int slot = e.records[0] != nullptr
                         ? Inv_FindIndexByData(static_cast<const uint8_t *>(e.records[0]))
                         : -1;
    *RuntimeField(field) = uint8_t(slot);
}

} // namespace

void BattleCmd_InitTableCursor(void)
{
    g_BattleCmdStackTop = g_BattleCmdStack;
}

void BattleCmd_ResetTableCursor(void)
{
    g_BattleCmdStackTop = g_BattleCmdStack;
}

BattleCmdEntry *BattleCmd_AllocSlot(void)
{
    BattleCmdEntry *const end = g_BattleCmdStack + BATTLE_CMD_STACK_ENTRIES;
    // The returned entry is not cleared and may hold an older record, so the caller must set each
    // field its kind uses.
    if (g_BattleCmdStackTop < end) return g_BattleCmdStackTop++;
    // Full: the oldest change becomes final to make room.
    memmove(&g_BattleCmdStack[0], &g_BattleCmdStack[1],
            sizeof(BattleCmdEntry) * (BATTLE_CMD_STACK_ENTRIES - 1));
    return end - 1;
}

void BattleCmd_UndoPending(void)
{
    if (g_BattleCmdStackTop <= g_BattleCmdStack) return;
    const BattleCmdEntry &e = *--g_BattleCmdStackTop;
    switch (e.kind) {
    case BATTLE_CMD_ITEM:
        UndoItem(e);
        break;
    case BATTLE_CMD_WEAPON:
        UndoEquip(e, sv::kEquippedWeapon);
        break;
    case BATTLE_CMD_ARMOR:
        UndoEquip(e, sv::kEquippedArmor);
        break;
    case BATTLE_CMD_AMMO:
        RestoreAmmo(e.records[0], e.ammo0);
        RestoreAmmo(e.records[1], e.ammo1);
        RestoreAmmo(e.records[2], e.ammo2);
        break;
    default: // a spell's reservation ends with its entry
        break;
    }
}

int32_t BattleCmd_GetRemainingAmmo(int32_t *max)
{
    if (g_PlayerEntity == nullptr || g_PlayerEntity->combat_record == nullptr) return 0;
    const auto *record = static_cast<const CombatRecord *>(g_PlayerEntity->combat_record);
    int32_t left = record->energy >> 16;
    // The kind test matters because values[1] is a bag slot in an item entry. With 300 energy and
    // spells of 60 and 120 on the stack, 120 is left.
    for (const BattleCmdEntry *e = g_BattleCmdStack; e < g_BattleCmdStackTop; ++e)
        if (e->kind == BATTLE_CMD_SPELL) left -= e->values[1];
    if (max != nullptr) *max = record->energy_max >> 16;
    return left;
}
