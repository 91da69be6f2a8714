// STAND-IN for the menu widget tree: no widget is ever made yet, so none has
// the focus and none is found.
#include "game/gameplay/menu_widget.h"

void *g_MenuWidgetCurrentNode;

void *MenuWidget_FindByModeAndSelectedBase(int, int)
{
    return nullptr;
}
