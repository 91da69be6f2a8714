// STAND-IN for the battle's player interface: no targets, a command menu
// that closes at once, action players that only step past their entry, no
// HUD and no banners. Until they land the player cannot act.
#include "game/gameplay/battle_ui.h"

#include "game/gameplay/battle.h"
#include "game/runtime/standin_calls.h"

uint8_t g_BattleMenuActionRecord[64];
uint8_t g_BattleHitPending;
uint8_t g_BattleStatusPanelSlot;
uint8_t g_BattleSpritePrimCountdown;

int Battle_BuildTargetList(void)
{
    return 0;
}

int Battle_RollEscapeChance(void)
{
    Standin_Record("Battle_RollEscapeChance()");
    return 0;
}

void Battle_Init(void)
{
    Standin_Record("Battle_Init()");
}

int Battle_HandleItemMenu(void)
{
    return 0;
}

void Menu_SetItemContext(int) {}

// The players advance the queue index themselves; so does each stand-in, or
// the queue would never drain.
static void SkipEntry(const char *name)
{
    Standin_Record("%s(%u)", name, g_BattleActionQueue[g_BattleActionIndex].code);
    g_BattleActionIndex++;
}

void Battle_UpdatePlayerTurn(void)
{
    SkipEntry("Battle_UpdatePlayerTurn");
}

void Battle_ApplyPlayerHit(void)
{
    SkipEntry("Battle_ApplyPlayerHit");
}

void Battle_AdvancePhase(void)
{
    SkipEntry("Battle_AdvancePhase");
}

void Battle_ResolveHitOnTimer(void)
{
    g_BattleHitPending = 0;
}

void Battle_DrawStatusPanel(int, void *) {}

void Draw_QueuePrimitive(void)
{
    if (g_BattleSpritePrimCountdown) g_BattleSpritePrimCountdown--;
}

void Save_DrawSlotMetadata(int) {}

void Menu_SaveOverlayDraw(int) {}

// The reward screen never closes, so a won battle waits at its reward step.
void Ezu_SetTotalExp(int32_t exp, int32_t bonus, BattleRewardSlot *)
{
    Standin_Record("Ezu_SetTotalExp(%d, %d)", exp, bonus);
}
