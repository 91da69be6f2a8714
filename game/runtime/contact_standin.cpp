// STAND-IN for actor contact: no contact volumes are tested yet, so the
// contact pass starts no touch thread and moves no actor back.
#include "game/runtime/contact.h"

void Scene_UpdateEntityPositions(void) {}
