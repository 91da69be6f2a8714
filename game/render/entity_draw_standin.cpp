// STAND-IN for entity drawing: of this module only the empty step that the
// frame loop calls exists yet.
#include "game/render/entity_draw.h"

void Render_Noop(void) {}
