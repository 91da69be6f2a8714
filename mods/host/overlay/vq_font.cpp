// stb_truetype's one compiled copy, and the checks it leaves to its caller.
#include "mods/host/overlay/vq_font.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

int vq_font_open(stbtt_fontinfo *font, const unsigned char *bytes, unsigned int length)
{
    // stb_truetype trusts the tables it is given: check the head table's
    // units per em here so that a damaged font fails now rather than later.
    if (bytes == nullptr || length < 12) return 0;
    const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset != 0 || !stbtt_InitFont(font, bytes, offset)) return 0;
    if (font->head <= 0 || unsigned(font->head) + 20 > length) return 0;
    const int units = bytes[font->head + 18] << 8 | bytes[font->head + 19];
    return units < 16 ? 0 : units;
}
