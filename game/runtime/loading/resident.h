// The resident data pack (archive entry 2) and its accessors: text tables,
// glyph sprites, item records, character tables, location names.
#pragma once

#include <cstddef>
#include <cstdint>

enum { RESIDENT_PACK_BYTES = 16 * 2048, RESIDENT_SECTIONS = 11 };

/// 8-byte glyph sprite record.
struct GlyphDescriptor {
    uint8_t u, v;     // 0
    uint16_t clut;    // 2
    uint8_t w, h;     // 4
    uint8_t mode;     // 6: colour mode in the low two bits
    uint8_t reserved; // 7
};
static_assert(sizeof(GlyphDescriptor) == 8);

/// The pack as loaded. Game thread.
extern uint8_t g_ResidentDataPack[RESIDENT_PACK_BYTES];

/// Checks a freshly loaded pack of `size` bytes: the section offsets (in
/// order, after the offset words, inside the pack; sections 1-8 aligned to 4)
/// and the four text tables (inside section 1, every entry ending there with
/// 0xFF). 0, or -1 with one log line; after -1 every lookup finds nothing.
/// Game thread.
int Resident_Validate(size_t size);

const uint8_t *Text_LookupTable4(int n);
const uint8_t *Text_LookupTable8(int n);
const uint8_t *Text_LookupTableC(int n);
const uint8_t *Text_LookupTable10(int n);
/// Table 1 (kind 4) or 2 (kind 8) with the hook's editable flag set; null otherwise.
const uint8_t *Text_LookupEditableName(int kind, int n);
/// base + stride x the message-window index; handlers' text when that index is non-zero.
const uint8_t *Text_LookupBattleMessage(int n, const uint8_t *base, int stride);
const uint8_t *Text_LookupMapLocationText(int map);
const char *Text_GetMapLocationName(int map);
/// True when `text` is the text a mod supplied for the last table lookup.
bool Text_IsLookupReplacement(const uint8_t *text);
const uint8_t *Text_GetSaveIconData(void);
const uint8_t *Ezu_GetLevelExpTable(void);
const uint8_t *Ezu_GetVantorSpellUnlockTable(void);
const uint8_t *Ezu_GetStatGrowthTable(int n);
/// Level clamped to 0..98.
const uint8_t *Ezu_LookupLevelStats(int level);
/// Record n of section 3, null when n is not below the record count.
const uint8_t *Item_LookupBaseData(int n);
/// Null when the record lies past the pack.
const GlyphDescriptor *Draw_LookupGlyphDescriptor(int n);
/// 0 when the byte lies past the pack.
uint8_t Draw_LookupGlyphMetrics(int n);
/// A menu window layout and a menu list layout, as the game's executable
/// holds them.
struct MenuWidgetSimpleDescriptor {
    uint8_t bytes[16];
};
struct MenuWidgetGridDescriptor {
    uint8_t bytes[32];
};
/// The menu layouts copied from the game's executable on the disc. Game thread.
extern MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
extern MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

/// Record n of the menu descriptor tables, null for n outside 0..64.
const uint8_t *MenuWidget_LookupSimpleDescriptor(int n);
const uint8_t *MenuWidget_LookupGridDescriptor(int n);

/// The message-window index of the battle messages (0 = the table's own text).
extern int32_t g_SaveMetadataWindowIndex;
