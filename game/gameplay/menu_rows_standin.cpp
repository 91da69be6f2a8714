// STAND-IN for the bag rows: each row draws only its item, without the
// dimming rules and hook of the real row.
#include "game/gameplay/menu_rows.h"

#include "game/gameplay/inventory_rows.h"

void Menu_DrawSelectableEquipSlotRow(MenuWidgetNode *, int cell)
{
    Menu_DrawActiveListSlot(cell);
}
