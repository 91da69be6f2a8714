// STAND-IN for floor collision: no scene floor data is kept yet, so there
// is no state to clear, nothing to relocate, no move to test and no floor
// to find under an actor.
#include "game/runtime/collision.h"

void Entity_ResetStateGlobals(void) {}
void Entity_RelocateSceneData(void) {}
void Entity_UpdateList(void) {}
void Entity_FindFloor(FieldActor *) {}
