// The software rasteriser's entry in the list of renderer backends.
#include "platform/renderers/software/software_backend.h"
#include "platform/renderers/software/software.h"

namespace
{

int Start(void)
{
    SoftwareRasterizer_Reset();
    return 1;
}

// Draws at once into VRAM; without a window there is nothing to show.
void Present(void) {}

int HasVram(void)
{
    return 1;
}

} // namespace

const RendererBackend software_backend = {
    "software", Start, Present, &software_rasterizer, HasVram, SoftwareRasterizer_DownloadRgba,
};
