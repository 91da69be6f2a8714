// STAND-IN for the battle command menu: it closes at once, so until it lands
// the player cannot act.
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

uint8_t g_BattleMenuActionRecord[64];

void Battle_Init(void)
{
    Standin_Record("Battle_Init()");
}

int Battle_HandleItemMenu(void)
{
    return 0;
}
