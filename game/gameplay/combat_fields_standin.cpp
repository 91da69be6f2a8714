// STAND-IN for the combat record fields: no record lays out its numbered
// fields yet, so every read gives the "no such field" value -1000 and every
// write is dropped.
#include "game/gameplay/combat_fields.h"

int32_t Battle_GetContextField(int)
{
    return -1000;
}
void Battle_SetContextField(int, int32_t) {}
int32_t Battle_GetEnemyContextField(FieldActor *, int)
{
    return -1000;
}
void Entity_WriteFieldByCmd(FieldActor *, int, int32_t) {}
