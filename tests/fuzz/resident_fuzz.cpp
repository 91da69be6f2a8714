// The resident data pack as the disc might hand it over: loaded in place and
// validated; when accepted, every lookup runs over its whole index range and
// each text, name and record it hands out must lie inside the bytes loaded
// (text ending with 0xFF, names with NUL, glyph records aligned).
#include "game/runtime/loading/resident.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

const uint8_t *s_begin, *s_end;

void Inside(const void *p, size_t bytes)
{
    const uint8_t *at = static_cast<const uint8_t *>(p);
    if (p && (at < s_begin || at > s_end || bytes > size_t(s_end - at))) std::abort();
}

void Text(const uint8_t *text)
{
    Inside(text, 1);
    if (text && !std::memchr(text, 0xFF, size_t(s_end - text))) std::abort();
}

void Name(const char *name)
{
    Inside(name, 1);
    if (name && !std::memchr(name, 0, size_t(s_end - reinterpret_cast<const uint8_t *>(name))))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > RESIDENT_PACK_BYTES) return 0; // the archive read refuses a larger entry
    if (size) std::memcpy(g_ResidentDataPack, data, size);
    std::memset(g_ResidentDataPack + size, 0xA5, RESIDENT_PACK_BYTES - size);
    if (Resident_Validate(size) != 0) {
        if (Text_LookupTable4(0) || Item_LookupBaseData(0) || Draw_LookupGlyphDescriptor(0))
            std::abort(); // a refused pack hands out nothing
        return 0;
    }
    s_begin = g_ResidentDataPack;
    s_end = g_ResidentDataPack + size;
    const int probes[] = {-70000, -1, 0x7FFFFFFF, 65535, 65536};
    for (int n = -1; n < 1100; ++n) {
        Text(Text_LookupTable4(n));
        Text(Text_LookupTable8(n));
        Text(Text_LookupTableC(n));
        Text(Text_LookupTable10(n));
        Text(Text_LookupEditableName(4, n));
        Text(Text_LookupEditableName(8, n));
        Inside(Item_LookupBaseData(n), 32);
        const GlyphDescriptor *glyph = Draw_LookupGlyphDescriptor(n);
        Inside(glyph, sizeof *glyph);
        if (reinterpret_cast<uintptr_t>(glyph) % alignof(GlyphDescriptor)) std::abort();
        Draw_LookupGlyphMetrics(n);
    }
    for (int n : probes) {
        Text(Text_LookupTable4(n));
        Text(Text_LookupTable10(n));
        Inside(Item_LookupBaseData(n), 32);
        Inside(Draw_LookupGlyphDescriptor(n), 8);
        Draw_LookupGlyphMetrics(n);
        Inside(Ezu_GetStatGrowthTable(n), 512);
        Inside(Ezu_LookupLevelStats(n), 24);
    }
    for (int map = -2; map < 460; ++map) {
        Text(Text_LookupMapLocationText(map));
        Name(Text_GetMapLocationName(map));
    }
    for (int n = 0; n < 70; ++n)
        Inside(Ezu_GetStatGrowthTable(n), 512);
    for (int level = -1; level < 101; ++level)
        Inside(Ezu_LookupLevelStats(level), 24);
    Inside(Text_GetSaveIconData(), 0);
    Inside(Ezu_GetLevelExpTable(), 0);
    Inside(Ezu_GetVantorSpellUnlockTable(), 0);
    return 0;
}
