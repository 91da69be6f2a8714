// STAND-IN for the menu openers: no menu window exists yet, so each request
// is recorded and asks the menu to end as cancelled (the menu frame closes
// the field menu again at once).
#include "game/gameplay/menu_open.h"

#include "game/gameplay/menu_frame.h"

#include "game/runtime/standin_calls.h"

void Menu_CreateItemUsePanel(int item)
{
    Standin_Record("Menu_CreateItemUsePanel(%d)", item);
    Menu_RequestErrorSound();
}

void Menu_OpenSaveLoadEntryPoint(int mode)
{
    Standin_Record("Menu_OpenSaveLoadEntryPoint(%d)", mode);
    Menu_RequestErrorSound();
}

void Menu_OpenRenameScreen(int index)
{
    Standin_Record("Menu_OpenRenameScreen(%d)", index);
}

void Menu_CreateMainMenuView(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateMainMenuView()");
}
