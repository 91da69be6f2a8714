// STAND-IN for the field actors: no actor pool exists yet, so there is no
// actor to reset, free, update or heal, and no player whose HP could be read.
#include "game/runtime/actors.h"

uint32_t g_EntitySerialCounter;

void Entity_ResetAllPools(void) {}
void Entity_InitFreePool(void) {}
void Entity_FrameUpdate(void) {}
int Entity_PlayerCombatHp(int *, int *)
{
    return -1;
}
void Entity_SetPlayerCombatHp(int) {}
