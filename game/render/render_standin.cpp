// STAND-IN until the game renderer lands: no field background is loaded, so
// there is nothing to refresh.
#include "game/render/render_standin.h"

void Render_RefreshHdBackgrounds(void) {}
