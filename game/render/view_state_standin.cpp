// STAND-IN for the field view: only the fade mode is kept; there is no
// camera or scroll yet, so the screen offset, the fade colour, the clear
// after a movie, the camera transition and the view's aim change nothing.
#include "game/render/view_state.h"

GeomScrollState g_GeomScroll;

void CdRom_SetSeekPos(int mode)
{
    g_GeomScroll.fade_state = (g_GeomScroll.fade_state & ~3u) | uint32_t(mode & 3);
}
void Draw_ClearOnFlag(void) {}
void Render_SetFadeColour(int) {}
void Render_SetGteScreenOffset(void) {}
void Render_ResetGteScreenOffset(void) {}
int Render_StepCameraTransition(void)
{
    return 0;
}
int Render_SetViewport(const Vector *)
{
    return 0;
}
