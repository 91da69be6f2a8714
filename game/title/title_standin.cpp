// STAND-IN until the title code lands: the title shows nothing, runs frames
// until Start is pressed and then answers "new game"; the credits and the
// travel map report failure (they are not built yet).
#include "game/title/title_standin.h"

#include "game/runtime/pad.h"
#include "lumo/kernel.h"

int g_BootDisplayPlaybackActive;

int MenuCard_RunListScreen(void)
{
    for (;;) {
        Field_HandleStateTransition();
        if (g_FieldPadPressed & GAME_BUTTON_START) return 1;
        VSync(2);
    }
}
int BootDisplay_RunDisplay(int)
{
    return -1;
}
void BootDisplay_WaitForCdAndRestoreCallbacks(void)
{
    g_BootDisplayPlaybackActive = 0;
}
int FxCommon_RunFrameLoop(void)
{
    return -1;
}
void MenuCard_RefreshHdBackground(void) {}
