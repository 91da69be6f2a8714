// STAND-IN for the menu widget tree: no widget is ever made yet, so none has
// the focus and none is found; whether one is alive answers what the tests
// chose.
#include "game/gameplay/menu_widget.h"

#include "game/runtime/standin_calls.h"

void *g_MenuWidgetCurrentNode;

void *MenuWidget_FindByModeAndSelectedBase(int, int)
{
    return nullptr;
}

int MenuWidget_HasActiveNodes(void)
{
    return g_StandinReplies.widgets_alive;
}
