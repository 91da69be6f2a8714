// STAND-IN for the battle HUD: no battle is ever drawn yet, so there are no
// HP bar sprites to set up; the status panel and corner requests of the
// scripts and the target panel are recorded.
#include "game/gameplay/battle_hud.h"
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

int g_MenuActiveMode;
uint8_t g_BattleStatusPanelSlot;
uint8_t g_BattleSpritePrimCountdown;

void Battle_DrawStatusPanel(int, void *) {}

void Draw_QueuePrimitive(void)
{
    if (g_BattleSpritePrimCountdown) g_BattleSpritePrimCountdown--;
}

void Battle_DrawHPBar(void) {}

void Battle_DrawActiveStatus(void)
{
    Standin_Record("Battle_DrawActiveStatus()");
}

void Battle_SetWindowBoundsByMode(int mode)
{
    Standin_Record("Battle_SetWindowBoundsByMode(%d)", mode);
    if (mode >= 0 && mode <= 3) g_MenuActiveMode = mode;
}

void Draw_SetupSprites(FieldActor *, int, int icon)
{
    Standin_Record("Draw_SetupSprites(%d)", icon);
}

void Battle_DrawStatusOverlay(RenderObject *, int mode, int out_of_range, int number)
{
    Standin_Record("Battle_DrawStatusOverlay(%d, %d, %d)", mode, out_of_range, number);
}

void Render_AnimationFrame(void) {}
