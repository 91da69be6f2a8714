// Stand-in for the video settings until they land: only the dithering mode
// the software rasteriser reads. Remove on integration.
#include "platform/lumo_video.h"

static unsigned s_dithering_mode = 0;

int Lumo_VideoSetDitheringMode(unsigned mode)
{
    if (mode > 1) return -1;
    s_dithering_mode = mode;
    return 0;
}

unsigned Lumo_VideoGetDitheringMode(void) { return s_dithering_mode; }
