// The queue of commands the player gave in the battle's command menu, and
// the tests the menus make against it.
#include "game/gameplay/battle/battle.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"

#include <algorithm>

// Keeps the commands queued in battle as an array with two marks: the count of entries stored and
// the index of the first one not yet used. Battle_FlushScriptSounds empties it and hands back
// unused items, while the menu tests read the count and the player's acting status to tell whether
// a new command may be given.
BattleActionEntry g_BattleActionQueue[BATTLE_ACTION_QUEUE];
uint8_t g_BattleActionQueueCount;
uint8_t g_BattleActionIndex;
uint8_t g_BattleRemainingActions;
int8_t g_BattleActiveTurnSlot;
uint8_t g_BattleItemMenuState;

void Save_ResetGlobalFlags(void)
{
    g_BattleActionQueueCount = 0;
    g_BattleActionIndex = 0;
    g_BattleRemainingActions = 0;
    g_BattleActiveTurnSlot = 0;
    g_BattleItemMenuState = 0;
}

void Battle_FlushScriptSounds(void)
{
    const int count = std::min<int>(g_BattleActionQueueCount, BATTLE_ACTION_QUEUE);
    // Items leave the bag when they are queued, so those never used go back.
    for (int i = g_BattleActionIndex; i < count; ++i) {
        const int code = g_BattleActionQueue[i].code;
        // Only codes from BATTLE_CODE_ITEM up to BATTLE_CODE_SPELL stand for items, and the offset
        // from the first is the item number.
        if (code >= BATTLE_CODE_ITEM && code < BATTLE_CODE_SPELL)
            Inv_AddItem(code - BATTLE_CODE_ITEM);
    }
    g_BattleActionQueueCount = 0;
    g_BattleActionIndex = 0;
    g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
}

int Pad_GetMenuPressedBitOrDisabled(void)
{
    const CombatRecord *r = Battle_PlayerRecord();
    if (r && (r->status & STATUS_ACTING)) return -1;
    return g_BattleActionQueueCount;
}

int Battle_IsActive(void)
{
    // A single queued command already gives 0, in or out of battle; the acting status matters only
    // in battle.
    if (g_BattleActionQueueCount) return 0;
    if (!(g_GameStateBlock & STATE_BATTLE)) return 1;
    const CombatRecord *r = Battle_PlayerRecord();
    return !(r && (r->status & STATUS_ACTING));
}

int Pad_IsMenuConfirmAvailable(void)
{
    return Battle_IsActive();
}

uint8_t Battle_IsActiveWrapped(void)
{
    return uint8_t(Battle_IsActive());
}

uint8_t Battle_IsInputAllowedWrapped(void)
{
    return uint8_t(Pad_IsMenuConfirmAvailable());
}
