// STAND-IN for the menu openers: no menu window exists yet, so each request
// is recorded (the menu frame closes the field menu again at once).
#include "game/gameplay/menu_open.h"

#include "game/runtime/standin_calls.h"

void Menu_OpenStartupMemCardDialog(void)
{
    Standin_Record("Menu_OpenStartupMemCardDialog()");
}

void Menu_CreateItemUsePanel(int item)
{
    Standin_Record("Menu_CreateItemUsePanel(%d)", item);
}

void Menu_OpenEquipScreen(const uint32_t *list)
{
    Standin_Record("Menu_OpenEquipScreen(%u)", *list);
}

void Menu_OpenSaveLoadEntryPoint(int mode)
{
    Standin_Record("Menu_OpenSaveLoadEntryPoint(%d)", mode);
}

void Menu_OpenEquipSlotSwap(const uint32_t *list)
{
    Standin_Record("Menu_OpenEquipSlotSwap(%u)", *list);
}

void Menu_ClampRange(int v)
{
    Standin_Record("Menu_ClampRange(%d)", v);
}
