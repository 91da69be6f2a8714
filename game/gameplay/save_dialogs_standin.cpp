// STAND-IN for the save and card dialogs: only the two operations the save
// file's load calls, closing their windows by id.
#include "game/gameplay/save_dialogs.h"

#include "game/gameplay/menu_frame.h"
#include "game/gameplay/menu_widget.h"

void Menu_DestroyMemCardProgressWidget(void)
{
    MenuWidget_NavScrollTo(39);
}

void Save_CancelUiFlow(void)
{
    MenuWidget_NavScrollTo(38);
    MenuWidget_NavScrollTo(37);
    MenuWidget_NavScrollTo(36);
    Inv_SetActiveList(MENU_RESULT_LOADED, nullptr);
}
