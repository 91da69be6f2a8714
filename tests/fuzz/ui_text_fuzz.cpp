// The overlay's text drawing with any bytes: the first byte picks the size
// and alignment, the rest is the text (mods and translation packs supply
// texts). Drawing stays inside the surface and its backdrop row stays clear.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "mods/host/panel/vq_panel_internal.h"
#include "mods/host/overlay/vq_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || !vq_ui_font_ready()) return 0;
    const float text_size = 4.0f + (float)(data[0] & 0x3F) * 1.5f;
    const int align = (data[0] >> 6) % 3;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    static VqUiSurface surface;
    if (!vq_ui_surface_begin(&surface, 160, 48)) return 0;
    const float width = vq_ui_text_width(text.c_str(), text_size);
    if (!(width >= 0.0f)) abort();
    vq_ui_draw_text(&surface, text.c_str(), align, 80, 36, text_size, 1, 1, 1, 1);
    for (int x = 0; x < surface.width; x++)
        if (memcmp(surface.pixels + (48 * surface.width + x) * 4, "\0\0\0\0", 4) != 0) abort();
    const int first = vq_help_first_line(text.c_str(), 1.0f);
    if (first < 0 || first > 319 || (size_t)first > strlen(text.c_str())) abort();
    return 0;
}
