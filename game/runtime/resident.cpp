// Resident data pack accessors. Text lookups go through hook 24 so a mod can
// replace any table text.
#include "game/runtime/resident.h"

#include "mods/host/vq_hook.h"

#include <cstring>
#include <vq/bytes_le.h>

// Serves game data and text out of one loaded pack, an offset table followed by numbered sections.
// Resident_Validate has to accept the pack first, because it records the loaded size that the
// bounds checks here compare against. Table texts run from a bounds-checked entry through the text
// hook, which may swap the pointer, and the last swap is remembered so that callers can recognise
// it. The other lookups return pointers straight into the pack, so their results change when the
// buffer is loaded again.
alignas(4) uint8_t g_ResidentDataPack[RESIDENT_PACK_BYTES];
int32_t g_SaveMetadataWindowIndex;
MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

namespace
{

// Holds the text the hook supplied at the latest table lookup that reached it, or null when the
// table's own text was kept.
const uint8_t *s_TextLookupReplacement;
size_t s_size; // bytes loaded

struct TextLookup {
    uint32_t kind;
    uint32_t index;
    const uint8_t **text;
    uint32_t editable;
};

uint32_t Section(int k)
{
    return vq::ReadU32(g_ResidentDataPack + 4 * k);
}
// End of section k: the next section's start, the pack's end for the last.
uint32_t SectionEnd(int k)
{
    return k < RESIDENT_SECTIONS ? Section(k + 1) : uint32_t(s_size);
}

// Entry n of text table t (1..4), or null.
const uint8_t *TableText(int t, int n)
{
    // Offsets nest: the directory word is relative to section 1, and the 16-bit entry offset is
    // relative to its table. With a table at 0x400, entry 3 has its offset word at 0x408, and a
    // value of 0x20 there puts the text at 0x420.
    const uint32_t section = Section(1);
    const uint32_t table = section + vq::ReadU32(g_ResidentDataPack + section + 4 * t);
    if (n < 0 || table + 2 > s_size) return nullptr;
    const uint16_t count = vq::ReadU16(g_ResidentDataPack + table);
    if (uint32_t(n) >= count || table + 2 + 2 * uint32_t(n) + 2 > s_size) return nullptr;
    const uint32_t at = table + vq::ReadU16(g_ResidentDataPack + table + 2 + 2 * n);
    return at < s_size ? g_ResidentDataPack + at : nullptr;
}

const uint8_t *ThroughHook(uint32_t kind, uint32_t index, const uint8_t *own, uint32_t editable)
{
    const uint8_t *text = own;
    // The payload carries the address of the local pointer, so a handler replaces the text by
    // writing through it.
    TextLookup payload = {kind, index, &text, editable};
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &payload);
    s_TextLookupReplacement = text != own ? text : nullptr;
    return text;
}

const uint8_t *LookupTable(int t, int n, uint32_t editable)
{
    const uint8_t *own = TableText(t, n);
    // A missing entry returns before the hook runs, so a handler can replace existing texts but
    // cannot add entries.
    if (!own) return nullptr;
    // The hook kind is four times the table number: tables 1 to 4 report 4, 8, 12 and 16.
    return ThroughHook(uint32_t(4 * t), uint32_t(n), own, editable);
}

uint16_t TableCount(int t)
{
    const uint32_t table = Section(1) + vq::ReadU32(g_ResidentDataPack + Section(1) + 4 * t);
    return table + 2 <= s_size ? vq::ReadU16(g_ResidentDataPack + table) : 0;
}

// Pointer `bytes` into section k when they lie inside the loaded pack.
const uint8_t *InPack(int k, uint32_t offset, uint32_t bytes)
{
    // The sum is 64 bits wide so that a large offset cannot wrap round and pass the check.
    const uint64_t at = uint64_t(Section(k)) + offset;
    return at + bytes <= s_size ? g_ResidentDataPack + at : nullptr;
}

} // namespace

int Resident_Validate(size_t size)
{
    // The size stays 0 until every check has passed, so after a rejected pack InPack returns null
    // for any non-empty range.
    s_size = 0;
    if (size < 4 * (RESIDENT_SECTIONS + 1) || size > RESIDENT_PACK_BYTES) return -1;
    uint32_t previous = 4 * (RESIDENT_SECTIONS + 1);
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        const uint32_t at = vq::ReadU32(g_ResidentDataPack + 4 * k);
        // Sections must start after the offset table and never run backwards; equal offsets are
        // allowed and make an empty section.
        if (at < previous || at > size) return -1;
        previous = at;
    }
    // Text table directory: four offsets after the section's first word.
    if (uint64_t(vq::ReadU32(g_ResidentDataPack + 4)) + 20 > size) return -1;
    s_size = size;
    return 0;
}

const uint8_t *Text_LookupTable4(int n)
{
    return LookupTable(1, n, 0);
}
const uint8_t *Text_LookupTable8(int n)
{
    return LookupTable(2, n, 0);
}
const uint8_t *Text_LookupTableC(int n)
{
    return LookupTable(3, n, 0);
}
const uint8_t *Text_LookupTable10(int n)
{
    return LookupTable(4, n, 0);
}

const uint8_t *Text_LookupEditableName(int kind, int n)
{
    if (kind == 4) return LookupTable(1, n, 1);
    if (kind == 8) return LookupTable(2, n, 1);
    return nullptr;
}

const uint8_t *Text_LookupBattleMessage(int n, const uint8_t *base, int stride)
{
    // The window index picks one of several equally spaced copies: index 2 with a stride of 64
    // reads 128 bytes past base. Index 0 returns base itself without asking the hook.
    const uint8_t *text = base + ptrdiff_t(stride) * g_SaveMetadataWindowIndex;
    if (g_SaveMetadataWindowIndex == 0) return text;
    TextLookup payload = {20, uint32_t(n), &text, 0};
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &payload);
    return text;
}

const uint8_t *Text_LookupMapLocationText(int map)
{
    const uint8_t *code = map >= 0 ? InPack(9, uint32_t(map), 1) : nullptr;
    // Code 0 means the map has no text. Code 1 selects entry 128 of table 4.
    if (!code || *code == 0 || *code + 127 >= TableCount(4)) return nullptr;
    return LookupTable(4, *code + 127, 0);
}

const char *Text_GetMapLocationName(int map)
{
    // A negative map number takes code 15 instead of reading section 9.
    int code = 15;
    if (map >= 0) {
        const uint8_t *byte = InPack(9, uint32_t(map), 1);
        if (!byte || *byte == 0) return nullptr;
        code = *byte;
    }
    // The string after the code-th NUL of section 11.
    uint32_t at = Section(11);
    // The loop steps past each NUL it counts, so code 1 ends on the first byte of the second
    // string.
    for (int seen = 0; seen < code; ++at) {
        if (at >= s_size) return nullptr;
        if (g_ResidentDataPack[at] == 0) ++seen;
    }
    return at < s_size ? reinterpret_cast<const char *>(g_ResidentDataPack + at) : nullptr;
}

bool Text_IsLookupReplacement(const uint8_t *text)
{
    return text && text == s_TextLookupReplacement;
}

const uint8_t *Text_GetSaveIconData(void)
{
    return g_ResidentDataPack + Section(7);
}
const uint8_t *Ezu_GetLevelExpTable(void)
{
    return g_ResidentDataPack + Section(6);
}
const uint8_t *Ezu_GetVantorSpellUnlockTable(void)
{
    return g_ResidentDataPack + Section(8);
}
const uint8_t *Ezu_GetStatGrowthTable(int n)
{
    return n >= 0 ? InPack(4, 512u * uint32_t(n), 512) : nullptr;
}

const uint8_t *Ezu_LookupLevelStats(int level)
{
    // Levels outside 0 to 98 use the nearest record: level 120 reads record 98, at byte 2352 of
    // the section.
    const int clamped = level < 0 ? 0 : level > 98 ? 98 : level;
    return InPack(5, 24u * uint32_t(clamped), 24);
}

const uint8_t *Item_LookupBaseData(int n)
{
    // The count comes from the section's own length, since InPack checks only against the whole
    // pack and would let an index run on into section 4.
    const uint32_t count = (SectionEnd(3) - Section(3)) / 32;
    if (n < 0 || uint32_t(n) >= count) return nullptr;
    return InPack(3, 32u * uint32_t(n), 32);
}

const GlyphDescriptor *Draw_LookupGlyphDescriptor(int n)
{
    const uint8_t *p = n >= 0 ? InPack(2, 8u * uint32_t(n), 8) : nullptr;
    return reinterpret_cast<const GlyphDescriptor *>(p);
}

uint8_t Draw_LookupGlyphMetrics(int n)
{
    const uint8_t *p = n >= 0 ? InPack(10, uint32_t(n), 1) : nullptr;
    return p ? *p : 0;
}

const uint8_t *MenuWidget_LookupSimpleDescriptor(int n)
{
    return n >= 0 && n < 65 ? g_MenuWidgetSimpleDescriptors[n].bytes : nullptr;
}

const uint8_t *MenuWidget_LookupGridDescriptor(int n)
{
    return n >= 0 && n < 65 ? g_MenuWidgetGridDescriptors[n].bytes : nullptr;
}
