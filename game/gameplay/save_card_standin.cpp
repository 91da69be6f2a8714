// STAND-IN for the save file's card-path and clear-data words: the card
// manager and its dialogs keep them until the save file's module holds them.
#include "game/gameplay/save.h"

char g_MemCardFilePath[64];
int32_t g_MemCardLoadSucceeded;

namespace
{
int s_title_style;
}

void Save_SetTitleStyleFlag(int flag)
{
    s_title_style = flag ? 1 : 0;
}

int Save_GetTitleStyleFlag(void)
{
    return s_title_style;
}
