// STAND-IN for the bag: no item list exists yet, so each call is recorded
// and answers what the tests chose.
#include "game/gameplay/inventory.h"

#include "game/runtime/standin_calls.h"

// Lets callers of the bag run without one: queries return values preset in g_StandinReplies, and
// the calls that would change something only leave a record with their arguments. No state is kept
// between calls, so adding an item does not alter a later count. The slot limit query alone leaves
// no record.
int Inv_AddItem(int item)
{
    Standin_Record("Inv_AddItem(%d)", item);
    return g_StandinReplies.add_item;
}

int Inv_CountByValue(int item)
{
    Standin_Record("Inv_CountByValue(%d)", item);
    return g_StandinReplies.count_by_value;
}

int Inv_CountTotal(void)
{
    Standin_Record("Inv_CountTotal()");
    return g_StandinReplies.count_total;
}

int Inv_GetEzuSlotLimit(void)
{
    return g_StandinReplies.slot_limit;
}

int Inv_DispatchCommand(int command, int a, int b, uint32_t *extra)
{
    // The record reads *extra, so extra must point to a valid word for every command.
    Standin_Record("Inv_DispatchCommand(%d, %d, %d, %u)", command, a, b, *extra);
    return g_StandinReplies.inv_command;
}

void Menu_SetBattleEquipMode(int v)
{
    Standin_Record("Menu_SetBattleEquipMode(%d)", v);
}

void Inv_BuildItemGridFromCategory(void)
{
    Standin_Record("Inv_BuildItemGridFromCategory()");
}

void Inv_SetBonusSlotCount(int n)
{
    Standin_Record("Inv_SetBonusSlotCount(%d)", n);
}

void Inv_SelectBag(void)
{
    Standin_Record("Inv_SelectBag()");
}
