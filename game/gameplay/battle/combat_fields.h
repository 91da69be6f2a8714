// The fields of the combat records that scripts read and write by number.
#pragma once

#include <cstdint>

struct FieldActor;

/// Field `field` (0-22) of the player's combat record; -1000 for others.
int32_t Battle_GetContextField(int field);
/// Writes field `field` (0-34; 255 sets the room floor height) of the player's record.
void Battle_SetContextField(int field, int32_t value);
/// Field `field` (41-130) of an actor's combat record; -1000 for others.
int32_t Battle_GetEnemyContextField(FieldActor *actor, int field);
/// Writes field `field` (40-124) of an actor's combat record.
void Entity_WriteFieldByCmd(FieldActor *actor, int field, int32_t value);
