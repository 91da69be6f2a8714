// STAND-IN for the title screen: nothing is shown; frames run until Start is
// pressed, then the answer is "new game".
#include "game/title/title_screen.h"

#include "game/runtime/pad.h"
#include "lumo/kernel.h"

int MenuCard_RunListScreen(void)
{
    for (;;) {
        Field_HandleStateTransition();
        if (g_FieldPadPressed & GAME_BUTTON_START) return 1;
        VSync(2);
    }
}
