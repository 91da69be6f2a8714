// STAND-IN for the widescreen field presentation: no field picture or
// backdrop exists yet, so there is nothing to link, commit or centre.
#include "game/render/widescreen.h"

void Render_LinkFieldSubpixel(int, void *) {}
void Render_CommitWidescreenPicture(int, int) {}
void Render_CentreWidescreenOverlay(int, void *, int) {}
