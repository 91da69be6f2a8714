// STAND-IN for action resolution: the spell sound table, which the spells
// cast from the menu already use, and action players that only step past
// their entry.
#include "game/gameplay/battle_action.h"
#include "game/gameplay/battle_ui.h"

#include "game/gameplay/battle.h"
#include "game/runtime/standin_calls.h"

const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS] = {
    1170, 1172, 1174, 1176, 1178, 1180, 1182, 1184, 1186, 1188,
    1190, 1192, 1194, 1170, 1170, 1170, 1170, 1170, 1196, 1201,
};

uint8_t g_BattleHitPending;
uint8_t g_BattleActionAnimModes[4];
int32_t g_EzuSavedPos[3];
uint8_t g_BattleCrossFlashStop;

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
