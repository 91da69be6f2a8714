// STAND-IN for the battle state machine: a battle that a script starts is
// recorded and ends on its first battle frame, so the field goes on; the
// animation-trigger calls are recorded and the trigger answers what the
// tests chose.
#include "game/gameplay/battle.h"

#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/standin_calls.h"

uint8_t g_BattleModeState;

void Battle_Update(void)
{
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
}

void Battle_StartEncounter(int encounter)
{
    Standin_Record("Battle_StartEncounter(%d)", encounter);
}

void Script_SignalExit(void)
{
    Standin_Record("Script_SignalExit()");
}

void Entity_AllocSlot(FieldActor *actor)
{
    Standin_Record("Entity_AllocSlot(%u:%u)", actor->type, actor->sub);
}

int Entity_TriggerAnimEvent(FieldActor *actor, int n)
{
    Standin_Record("Entity_TriggerAnimEvent(%u:%u, %d)", actor->type, actor->sub, n);
    return g_StandinReplies.anim_event;
}

void Script_SetObjAnimEntry12(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e, int32_t f, uint64_t g, uint64_t h)
{
    Standin_Record("Script_SetObjAnimEntry12(%u:%u, %d, %d, %d, %d, %d, %d, %d, 0x%llx, 0x%llx)",
                   actor->type, actor->sub, n, a, b, c, d, e, f, (unsigned long long)g,
                   (unsigned long long)h);
}

void Script_SetObjAnimEntry5(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d)
{
    Standin_Record("Script_SetObjAnimEntry5(%u:%u, %d, %d, %d, %d, %d)", actor->type, actor->sub, n,
                   a, b, c, d);
}

void Battle_SetEntryCoords(FieldActor *actor, int n, int32_t a, int32_t b)
{
    Standin_Record("Battle_SetEntryCoords(%u:%u, %d, %d, %d)", actor->type, actor->sub, n, a, b);
}

// A battle runs while its state block bit is set.
int Battle_GetStateFlag1(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}
