// STAND-IN for the field frame: no models are drawn yet; the screen fade is
// the only state kept, and a running fade ends after one frame so that the
// callers waiting for it go on.
#include "game/render/field_frame.h"

#include "game/render/view_state.h"

void CdRom_InitScreenState(void)
{
    g_GeomScroll = GeomScrollState{};
}
void Render_PrepareFrame(void) {}
void Render_Update(void) {}
void Render_SetCDDCSlot(void)
{
    // A running fade (state 2) ends after one frame.
    if ((g_GeomScroll.fade_state & 3u) == 2)
        g_GeomScroll.fade_state = (g_GeomScroll.fade_state & ~3u) | 1u;
}
