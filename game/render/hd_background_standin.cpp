// STAND-IN for HD background replacement: no field background is loaded yet,
// so there is nothing to refresh.
#include "game/render/hd_background.h"

void Render_RefreshHdBackgrounds(void) {}
