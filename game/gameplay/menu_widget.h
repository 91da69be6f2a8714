// The menu widget tree: windows and lists of the in-game menus.
#pragma once

/// The menu widget with the input focus, or null. Game thread.
extern void *g_MenuWidgetCurrentNode;

/// The first widget of kind `kind` whose selected base is `id`, or null.
void *MenuWidget_FindByModeAndSelectedBase(int kind, int id);
/// True while any menu widget exists.
int MenuWidget_HasActiveNodes(void);
