// The main menu's row mask: which of its nine rows scripts have enabled.
#include "game/gameplay/menus/menu_open.h"

namespace
{
constexpr uint32_t kAllRows = 0x1FF;
}

/// Bit k enables main-menu row k. Game thread.
uint32_t g_MenuItemContextFlag = kAllRows;

void Menu_ClampRange(int v)
{
    const uint32_t rows = uint32_t(v) & kAllRows;
    g_MenuItemContextFlag = rows != 0 ? rows : kAllRows;
}

uint32_t Menu_GetItemContextFlag(void)
{
    return g_MenuItemContextFlag;
}
