// Rows of the card port list and the selectable tests of the card lists.
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"

namespace
{
// Draws the rows of the port list and tests which cells of the two card lists can be chosen, the
// slot test taking its port from the active widget's id, so the slot list must be active when it
// runs.
constexpr int kPortSprite = 132, kLeaveSprite = 98;
}

void Menu_DrawMemCardPortItem(MenuWidgetNode *, int row)
{
    Draw_OffsetCursor(-2, -2);
    Draw_AllocSprite(row >= 0 && row < 2 ? kPortSprite + row : kLeaveSprite);
}

void Menu_DrawMemCardPortList(MenuWidgetNode *list)
{
    Menu_DrawFramedIconList(list, Menu_DrawMemCardPortItem);
}

int Menu_IsMemCardSlotSelectable(int cell)
{
    if (cell == 2) return 1;
    return cell >= 0 && cell < 2 && MemCard_IsPortPresent(cell) ? 1 : 0;
}

int Menu_IsMemCardSlotCompatible(int cell)
{
    const MenuWidgetNode *list = g_MenuActiveWidget;
    if (!list) return 0;
    const MemCardSlotEntry *s = MemCard_GetSlot(list->id - MENU_CARD_SLOT_LIST_ID, cell);
    if (!s) return 0;
    // A non-zero mode also accepts free slots; mode 0 needs a save whose clear flag equals the
    // title style flag.
    if (g_McDialogMode) return s->status != MEMCARD_SLOT_NO_ROOM;
    return s->status == MEMCARD_SLOT_SAVE && s->clear_flag == Save_GetTitleStyleFlag();
}
