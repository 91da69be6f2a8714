// Resident data pack accessors. Text lookups go through hook 24 so a mod can
// replace any table text. The pack comes from the disc: Resident_Validate
// checks every offset, count and alignment once, and the accessors read only
// through the section bounds it kept, so a bad pack cannot send a lookup
// outside the bytes loaded.
#include "game/runtime/loading/resident.h"

#include "lumo/lumo_log.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>
#include <vq/bytes_le.h>

alignas(4) uint8_t g_ResidentDataPack[RESIDENT_PACK_BYTES];
int32_t g_SaveMetadataWindowIndex;
MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

namespace
{

enum : int {
    kHeaderBytes = 4 * (RESIDENT_SECTIONS + 1),
    kTextTables = 4,
    kTextDirectoryBytes = 4 * (kTextTables + 1),
    kTextEnd = 0xFF,
    // Sections 1-8 hold records with 16- and 32-bit fields (glyph descriptors,
    // items, growth and level tables, the save icon); 9-11 hold bytes.
    kLastAlignedSection = 8,
};

const uint8_t *s_TextLookupReplacement;

// What the last Resident_Validate accepted; all zero while no pack is valid,
// so every bounded lookup then finds nothing.
struct Layout {
    uint32_t size;                         // bytes loaded
    uint32_t start[RESIDENT_SECTIONS + 2]; // [k]: section k; [12]: the pack's end
    uint32_t table[kTextTables + 1];       // [t]: text table t, from the pack start
    uint16_t count[kTextTables + 1];       // [t]: its entry count
};
Layout s_layout;

struct TextLookup {
    uint32_t kind;
    uint32_t index;
    const uint8_t **text;
    uint32_t editable;
};

// End of section k: the next section's start, the pack's end for the last.
uint32_t SectionEnd(const Layout &l, int k)
{
    return l.start[k + 1];
}

// Pointer to `bytes` bytes at `offset` from the start of section k, or null
// when they do not lie inside `end` (the section's end, or the pack's where a
// table may run on into the next section).
const uint8_t *Bounded(int k, uint64_t offset, uint64_t bytes, uint32_t end)
{
    const uint64_t start = s_layout.start[k];
    if (start > end || offset > end - start || bytes > end - start - offset) return nullptr;
    return g_ResidentDataPack + start + offset;
}
const uint8_t *InPack(int k, uint64_t offset, uint64_t bytes)
{
    return Bounded(k, offset, bytes, s_layout.size);
}

// Entry n of text table t (1..4), or null. Validation made sure every entry
// lies inside section 1 and ends there.
const uint8_t *TableText(int t, int n)
{
    if (n < 0 || uint32_t(n) >= s_layout.count[t]) return nullptr;
    const uint32_t table = s_layout.table[t];
    return g_ResidentDataPack + table + vq::ReadU16(g_ResidentDataPack + table + 2 + 2 * n);
}

const uint8_t *ThroughHook(uint32_t kind, uint32_t index, const uint8_t *own, uint32_t editable)
{
    const uint8_t *text = own;
    TextLookup payload = {kind, index, &text, editable};
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &payload);
    s_TextLookupReplacement = text != own ? text : nullptr;
    return text;
}

const uint8_t *LookupTable(int t, int n, uint32_t editable)
{
    const uint8_t *own = TableText(t, n);
    if (!own) return nullptr;
    return ThroughHook(uint32_t(4 * t), uint32_t(n), own, editable);
}

int Refuse(const char *why, int k)
{
    s_layout = {};
    return lumo_fail("Resident pack refused: %s (%d)", why, k);
}

// Checks text table t of a pack whose section offsets are already checked.
int CheckTextTable(Layout *l, int t)
{
    const uint32_t section = l->start[1], end = SectionEnd(*l, 1);
    const uint64_t table = uint64_t(section) + vq::ReadU32(g_ResidentDataPack + section + 4 * t);
    if (table + 2 > end) return Refuse("text table outside section 1", t);
    const uint16_t count = vq::ReadU16(g_ResidentDataPack + table);
    if (table + 2 + 2 * uint64_t(count) > end) return Refuse("text table count past section 1", t);
    // A text ends at the end byte; one must follow each entry inside the section.
    uint32_t last_end = end;
    while (last_end > section && g_ResidentDataPack[last_end - 1] != kTextEnd)
        --last_end;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = table + vq::ReadU16(g_ResidentDataPack + table + 2 + 2 * i);
        if (at >= last_end) return Refuse("text entry without its end inside section 1", t);
    }
    l->table[t] = uint32_t(table);
    l->count[t] = count;
    return 0;
}

} // namespace

int Resident_Validate(size_t size)
{
    s_layout = {};
    if (size < size_t(kHeaderBytes) || size > RESIDENT_PACK_BYTES) return Refuse("size", int(size));
    Layout l = {};
    l.size = uint32_t(size);
    uint32_t previous = uint32_t(kHeaderBytes);
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        const uint32_t at = vq::ReadU32(g_ResidentDataPack + 4 * k);
        if (at < previous || at > size)
            return Refuse("section outside the pack or out of order", k);
        if (k <= kLastAlignedSection && (at & 3)) return Refuse("section not aligned to 4", k);
        l.start[k] = previous = at;
    }
    l.start[RESIDENT_SECTIONS + 1] = l.size;
    if (uint64_t(l.start[1]) + kTextDirectoryBytes > SectionEnd(l, 1))
        return Refuse("text table directory past section 1", 1);
    for (int t = 1; t <= kTextTables; ++t)
        if (CheckTextTable(&l, t) < 0) return -1;
    s_layout = l;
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
    const uint8_t *text = base + ptrdiff_t(stride) * g_SaveMetadataWindowIndex;
    if (g_SaveMetadataWindowIndex == 0) return text;
    TextLookup payload = {20, uint32_t(n), &text, 0};
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &payload);
    return text;
}

const uint8_t *Text_LookupMapLocationText(int map)
{
    const uint8_t *code = map >= 0 ? InPack(9, uint32_t(map), 1) : nullptr;
    if (!code || *code == 0 || *code + 127 >= s_layout.count[4]) return nullptr;
    return LookupTable(4, *code + 127, 0);
}

const char *Text_GetMapLocationName(int map)
{
    int code = 15;
    if (map >= 0) {
        const uint8_t *byte = InPack(9, uint32_t(map), 1);
        if (!byte || *byte == 0) return nullptr;
        code = *byte;
    }
    // The string after the code-th NUL of section 11, which must end there too.
    const uint8_t *at = InPack(11, 0, 0);
    const uint8_t *end = g_ResidentDataPack + s_layout.size;
    if (!at) return nullptr;
    for (int seen = 0; seen < code; ++seen) {
        at = static_cast<const uint8_t *>(std::memchr(at, 0, size_t(end - at)));
        if (!at) return nullptr;
        ++at;
    }
    return std::memchr(at, 0, size_t(end - at)) ? reinterpret_cast<const char *>(at) : nullptr;
}

bool Text_IsLookupReplacement(const uint8_t *text)
{
    return text && text == s_TextLookupReplacement;
}

const uint8_t *Text_GetSaveIconData(void)
{
    return g_ResidentDataPack + s_layout.start[7];
}
const uint8_t *Ezu_GetLevelExpTable(void)
{
    return g_ResidentDataPack + s_layout.start[6];
}
const uint8_t *Ezu_GetVantorSpellUnlockTable(void)
{
    return g_ResidentDataPack + s_layout.start[8];
}
const uint8_t *Ezu_GetStatGrowthTable(int n)
{
    return n >= 0 ? InPack(4, 512u * uint64_t(n), 512) : nullptr;
}

const uint8_t *Ezu_LookupLevelStats(int level)
{
    const int clamped = level < 0 ? 0 : level > 98 ? 98 : level;
    return InPack(5, 24u * uint32_t(clamped), 24);
}

const uint8_t *Item_LookupBaseData(int n)
{
    return n >= 0 ? Bounded(3, 32u * uint64_t(n), 32, SectionEnd(s_layout, 3)) : nullptr;
}

const GlyphDescriptor *Draw_LookupGlyphDescriptor(int n)
{
    const uint8_t *p = n >= 0 ? InPack(2, 8u * uint64_t(n), 8) : nullptr;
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
