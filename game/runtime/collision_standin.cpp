// STAND-IN for floor collision: no scene floor data is kept yet, so there
// is no state to clear and nothing to relocate.
#include "game/runtime/collision.h"

void Entity_ResetStateGlobals(void) {}
void Entity_RelocateSceneData(void) {}
