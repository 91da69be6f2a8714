// Actions and the animation advance: an actor's action selects its
// animation from its type's row of the action table; the animation frame
// advances once per frame, stops at a stop frame, wraps, or follows the
// parent's.
#pragma once

#include "game/runtime/pad.h"

#include <cstdint>

struct FieldActor;

enum { ACTION_TYPES = 10, ACTIONS_PER_TYPE = 48, ACTION_TABLE_SLOT = 10 };

/// The player's action rule lists by action (null: none). Game thread.
extern const ButtonRule *const g_EntityInputRulesByMode[ACTIONS_PER_TYPE];

/// The animation of action `action` of actor type `type`, or null.
uint8_t *Entity_ActionAnimation(int type, int action);
/// Changes the action only when it differs from the current one; clears the
/// stop flag and passes the action to the attached children either way. An
/// action the type does not have is refused silently.
void Entity_SetAction(FieldActor *actor, uint16_t action);
/// Sets the action even when it is the current one (restarts it).
void Entity_SetActionMode(FieldActor *actor, uint16_t action);
/// One frame of the actor's animation (the parent's first when it has not
/// advanced yet).
void Entity_AdvanceAnim(FieldActor *actor);
