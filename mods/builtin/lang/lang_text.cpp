// The translation text file "VQLG": validation of all four versions and the
// lookups on a loaded pack. Every offset and count test runs in 64 bits: a
// count of 0x20000000 entries times 8 wraps in 32.
#include "mods/builtin/lang/lang_pack.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// clang-format off
const uint32_t kVqTextUnicode[241] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', 0, 0, '%', ' ',
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
    'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    '&', '!', '?', '"', '\'', '.',
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's',
    't', 'u', 'v', 'w', 'x', 'y', 'z',
    ':', ',', '/',
    // 77-122: à è ì ò ù á é í ó ú ý â ê î ô û ä ë ï ö ü ã õ ñ å ů ç ş ą ę ć ń ś ź ż č ě ň ř š ž ğ ő ű ł ø
    0xE0, 0xE8, 0xEC, 0xF2, 0xF9, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB,
    0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xE3, 0xF5, 0xF1, 0xE5, 0x16F, 0xE7, 0x15F, 0x105, 0x119, 0x107,
    0x144, 0x15B, 0x17A, 0x17C, 0x10D, 0x11B, 0x148, 0x159, 0x161, 0x17E, 0x11F, 0x151, 0x171,
    0x142, 0xF8,
    // 123-168: the capitals in the same order
    0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD, 0xC2, 0xCA, 0xCE, 0xD4, 0xDB,
    0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0xC3, 0xD5, 0xD1, 0xC5, 0x16E, 0xC7, 0x15E, 0x104, 0x118, 0x106,
    0x143, 0x15A, 0x179, 0x17B, 0x10C, 0x11A, 0x147, 0x158, 0x160, 0x17D, 0x11E, 0x150, 0x170,
    0x141, 0xD8,
    // 169-187: ÿ Ÿ ď ť Ď Ť ı İ ¿ ¡ ß æ Æ œ Œ « » € °
    0xFF, 0x178, 0x10F, 0x165, 0x10E, 0x164, 0x131, 0x130, 0xBF, 0xA1, 0xDF, 0xE6, 0xC6, 0x153,
    0x152, 0xAB, 0xBB, 0x20AC, 0xB0,
    // 188-208: Б Г Д Ж З И Й Л П У Ф Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
    0x411, 0x413, 0x414, 0x416, 0x417, 0x418, 0x419, 0x41B, 0x41F, 0x423, 0x424, 0x426, 0x427,
    0x428, 0x429, 0x42A, 0x42B, 0x42C, 0x42D, 0x42E, 0x42F,
    // 209-233: б в г д ж з и й к л м н п т ф ц ч ш щ ъ ы ь э ю я
    0x431, 0x432, 0x433, 0x434, 0x436, 0x437, 0x438, 0x439, 0x43A, 0x43B, 0x43C, 0x43D, 0x43F,
    0x442, 0x444, 0x446, 0x447, 0x448, 0x449, 0x44A, 0x44B, 0x44C, 0x44D, 0x44E, 0x44F,
    // 234-239: Є Ґ є ґ Ў ў
    0x404, 0x490, 0x454, 0x491, 0x40E, 0x45E,
    0,
};
// clang-format on

namespace
{

// Indexed by version, so slot 0 is only filler: Validate refuses version 0 before it looks here.
constexpr uint32_t kHeaderSize[5] = {0, 64, 80, 88, 112};
// Keys whose texts are checked by ValidName instead of ValidText once the pack has name letters.
// CheckEntries compares hashes, since the entry table holds no key strings.
constexpr int kNameKeys = 4;
const char *const kNameKey[kNameKeys] = {"sys/030", "sys/115", "sys/116", "sys/117"};

uint32_t U32(const uint8_t *p)
{
    return vq_lang_u32(p);
}

// Zero is refused because the lookups use it for "no letter"; 0xD800 to 0xDFFF are the UTF-16
// surrogates, which are not characters.
bool ValidPoint(uint32_t cp)
{
    return cp >= 1 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Refuses an empty field as well as one with no zero byte within its size, so a pack that loads
// has a non-empty code and name.
bool TerminatedField(const uint8_t *p, size_t size)
{
    return p[0] != 0 && memchr(p, 0, size) != nullptr;
}

// Each of the 72 bytes holds two 4-bit values, and both must be 0, 1 or 2: 0x21 passes, 0x30 and
// 0x03 do not.
bool PixelsOk(const uint8_t *p)
{
    for (int i = 0; i < 72; ++i)
        if ((p[i] & 0xF) > 2 || (p[i] >> 4) > 2) return false;
    return true;
}

// One letter record: code point, kind and the fields of its kind.
bool ValidLetter(const uint8_t *l)
{
    // The code in byte 4 stays at or below 239, so it can index the 241-entry code tables without
    // another test.
    if (!ValidPoint(U32(l)) || l[4] > 239) return false;
    const uint8_t base = l[6];
    // Base 255 marks a letter with its own picture: the 72 bytes from offset 8 fill the 80-byte
    // record exactly. Any other base takes the branch below, where the same bytes hold three
    // marks.
    if (base == 255) {
        if (l[5] < 1 || l[5] > 15 || (l[7] & 0xC) == 0xC || (l[7] & 0xF) >= 12) return false;
        return PixelsOk(l + 8);
    }
    if (base > 76 || l[5] > 8 || l[7] > 7) return false;
    for (int m = 0; m < 3; ++m) {
        // Three marks of 19 bytes start at offsets 8, 27 and 46, so the last one ends at 65,
        // inside the record.
        const uint8_t *mark = l + 8 + VQ_LANG_MARK_SIZE * m;
        if (mark[0] > 8 || mark[1] > 1 || mark[2] > 3) return false;
    }
    return true;
}

// Working state of one validation. The checks fill p piece by piece and later checks read what
// earlier ones stored there; vq_lang_pack_parse copies p out only when all of them pass.
struct Layout {
    const uint8_t *d;
    uint64_t len;
    uint32_t version, head;
    uint64_t text_end; // where the text area ends
    VqLangPack p;
};

// Step 2: the version 4 tail (stretches, widths, name letters).
bool CheckTail(Layout &L)
{
    const uint8_t *d = L.d;
    // The fields are widened to 64 bits before any sum, so the range tests below cannot wrap.
    const uint64_t index = U32(d + 88), stretches = U32(d + 92), points = U32(d + 96);
    const uint64_t widths = U32(d + 100), names = U32(d + 104), name_count = U32(d + 108);
    if (stretches > 57600 || index % 4 || index > L.len || points > L.len / 4 || name_count > 999)
        return false;
    // The index has one entry more than there are stretches, so stretch n runs from entry n to
    // entry n + 1. Two stretches of 3 and 5 points give the index 0, 3, 8 and a point count of 8.
    const uint64_t points_at = index + 4 * (stretches + 1);
    const uint64_t points_end = points_at + 4 * points;
    if (points_end > L.len) return false;
    uint64_t before = points_end;
    if (widths != 0) {
        // The widths are optional, with 0 meaning none. When present they follow the last point
        // without a gap.
        if (widths != points_end) return false;
        before = widths + uint64_t(U32(d + 68)); // one byte per glyph
        if (before > L.len) return false;
    }
    // At most 3 bytes may pad the way up to the 4-byte boundary of the name letters, and the next
    // test makes that table end exactly at the end of the file.
    if (names % 4 || names < before || names - before > 3) return false;
    if (names + 4 * name_count != L.len) return false;
    for (uint64_t i = 0; i < name_count; ++i) {
        const uint32_t cp = U32(d + names + 4 * i);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Slots 503 and 753 belong to the byte pairs FD 04 and FE 04 (see
        // vq_lang_pack_name_letter). They have to stay empty, and ValidName refuses a name that
        // uses an empty slot.
        if ((i == 503 || i == 753) && cp != 0) return false;
    }
    uint32_t prev = 0;
    for (uint64_t i = 0; i <= stretches; ++i) {
        const uint32_t o = U32(d + index + 4 * i);
        if (i == 0 && o != 0) return false;
        // Equal neighbours are allowed and make an empty stretch; a falling offset would make the
        // length computed in vq_lang_pack_stretch wrap.
        if (i > 0 && (o < prev || o - prev > VQ_LANG_STRETCH_MAX)) return false;
        prev = o;
    }
    // The last index entry has to equal the point count, which keeps every stretch inside the
    // point table.
    if (prev != points) return false;
    for (uint64_t i = 0; i < points; ++i)
        if (!ValidPoint(U32(d + points_at + 4 * i))) return false;
    if (widths != 0)
        for (uint64_t i = widths; i < before; ++i)
            if (d[i] < 1 || d[i] > 12) return false;
    L.p.stretch_offset = uint32_t(index);
    L.p.stretch_count = uint32_t(stretches);
    L.p.width_offset = uint32_t(widths);
    L.p.name_offset = uint32_t(names);
    L.p.name_count = uint32_t(name_count);
    return true;
}

// Step 3: the letter table of versions 3 and 4.
bool CheckLetters(Layout &L)
{
    const uint64_t at = U32(L.d + 80), count = U32(L.d + 84);
    // Version 3 holds coded letters only, hence at most 240. Version 4 may add uncoded ones: 57840
    // is 240 + 57600.
    if (L.version == 3 ? (count < 1 || count > 240) : count > 57840) return false;
    const uint64_t end = at + uint64_t(VQ_LANG_LETTER_SIZE) * count;
    if (at > L.len || end > L.len) return false;
    // In version 3 the letters end the file. In version 4 the stretch index follows after at most
    // 3 bytes of padding, so CheckTail must have stored stretch_offset before this runs.
    if (L.version == 3 ? end != L.len : (L.p.stretch_offset < end || L.p.stretch_offset - end > 3))
        return false;
    uint32_t coded = 0;
    // Starts at -1 so that code 0, the redrawn digit zero, passes the rising-code test in first
    // place.
    int last_code = -1;
    uint32_t last_point = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *l = L.d + at + VQ_LANG_LETTER_SIZE * i;
        if (!ValidLetter(l)) return false;
        const uint32_t cp = U32(l);
        const int code = l[4];
        // A letter of code 0 is coded only in first place as the digit zero.
        const bool is_coded = code != 0 || (i == 0 && cp == '0');
        // Coded letters must form one run at the start: coded equals i only while no uncoded
        // letter has come. A non-zero code after that falls through to the test below and fails.
        if (is_coded && coded == i) {
            if (code <= last_code || coded >= 240) return false;
            // Codes 0 to 76 are the basic characters. A pack may redraw them with a picture of its
            // own but not give them another code point.
            if (code <= 76 && (l[6] != 255 || cp != kVqTextUnicode[code])) return false;
            last_code = code;
            ++coded;
            continue;
        }
        // Uncoded letters carry code 0 and strictly rising code points, the order that the binary
        // search of vq_lang_pack_extra_index relies on.
        if (L.version == 3 || code != 0 || cp <= last_point) return false;
        last_point = cp;
    }
    L.p.letter_offset = uint32_t(at);
    L.p.coded_count = coded;
    L.p.uncoded_offset = uint32_t(at + uint64_t(VQ_LANG_LETTER_SIZE) * coded);
    L.p.uncoded_count = uint32_t(count - coded);
    return true;
}

// Step 4: the glyph table of versions 2 to 4.
bool CheckGlyphs(Layout &L)
{
    const uint64_t at = U32(L.d + 64), count = U32(L.d + 68);
    // The limit of 57600 is 240 * 240, the count of numbers that two bytes of 0 to 239 can name in
    // a text.
    if (count > 57600 || (L.version == 2 && count < 1) || U32(L.d + 72) != VQ_LANG_GLYPH_SIZE ||
        U32(L.d + 76) != 0)
        return false;
    const uint64_t end = at + uint64_t(VQ_LANG_GLYPH_SIZE) * count;
    // The glyph table must reach exactly to the end of the file in version 2 and to the start of
    // the letter table in versions 3 and 4.
    if (at > L.len || end != (L.version == 2 ? L.len : uint64_t(U32(L.d + 80)))) return false;
    uint32_t last = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *g = L.d + at + VQ_LANG_GLYPH_SIZE * i;
        const uint32_t cp = U32(g);
        // Strictly rising code points rule out duplicates and let vq_lang_pack_glyph_index search
        // by halves.
        if (!ValidPoint(cp) || cp <= last || !PixelsOk(g + 4)) return false;
        last = cp;
    }
    L.p.glyph_offset = uint32_t(at);
    L.p.glyph_count = uint32_t(count);
    // From version 2 on the texts end where the glyphs begin; CheckEntries takes this as the limit
    // of the last text.
    L.text_end = at;
    return true;
}

// Accepts single letter codes up to 0xF0 and pairs led by 0xFB to 0xFE that name a filled name
// letter slot. The only 0xFF allowed is the last byte; a text that runs out without one fails. It
// needs the name table fields of p, so CheckTail comes first.
bool ValidName(const uint8_t *t, uint64_t n, const VqLangPack &p)
{
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t b = t[i];
        if (b == 0xFF) return i == n - 1;
        if (b <= 0xF0) continue;
        if (b < 0xFB || i + 1 >= n || t[i + 1] > 249) return false;
        if (vq_lang_pack_name_letter(&p, (uint32_t(b) << 8 | t[i + 1]) - 64000) == 0) return false;
        ++i;
    }
    return false;
}

// Walks one text of n bytes by the length of its codes and demands that the end falls exactly on
// the last byte. Readers can then follow the text without a length of their own.
bool ValidText(const uint8_t *t, uint64_t n, const VqLangPack &p)
{
    for (uint64_t i = 0; i < n;) {
        const uint8_t b = t[i];
        if (b <= 0xF0 || b == 0xF7 || b == 0xF8 || b == 0xFA) {
            ++i;
        } else if (b == 0xF1) {
            if (n - i < 4 || t[i + 2] > 239 || t[i + 3] > 239) return false;
            // A number in base 240: F1 C5 01 0A names glyph 1 * 240 + 10 = 250 and needs a
            // glyph_count above 250. With C6 in second place the number is a stretch instead.
            const uint32_t number = t[i + 2] * 240u + t[i + 3];
            if (t[i + 1] == 0xC5 ? number >= p.glyph_count
                                 : t[i + 1] != 0xC6 || number >= p.stretch_count)
                return false;
            i += 4;
        } else if (b == 0xFB) {
            if (n - i < 2 || t[i + 1] >= 10) return false;
            // Codes FB 07 and FB 09 carry one operand byte, the other FB codes none.
            // vq_lang_bank_size and vq_lang_pack_uses_glyphs step by the same lengths.
            if (t[i + 1] == 7 || t[i + 1] == 9) {
                if (n - i < 3 || (t[i + 1] == 9 && (t[i + 2] < 1 || t[i + 2] > 7))) return false;
                i += 3;
            } else {
                i += 2;
            }
        } else if (b == 0xFC || b == 0xFD) {
            if (n - i < 2) return false;
            i += 2;
        } else if (b == 0xF9) {
            // 0xF9 may stand only directly before the closing 0xFF.
            return i + 2 == n && t[i + 1] == 0xFF;
        } else if (b == 0xFF) {
            return i + 1 == n;
        } else {
            return false; // 0xF2 to 0xF6, 0xFE
        }
    }
    return false;
}

// Step 5: the entry table and every text.
bool CheckEntries(Layout &L)
{
    const uint64_t count = U32(L.d + 8), text_at = U32(L.d + 12);
    // An entry is 8 bytes: the hash of its key and the offset of its text from the start of the
    // text area.
    const uint64_t table_end = uint64_t(L.head) + 8 * count;
    if (table_end > L.len || text_at < table_end || text_at > L.text_end) return false;
    const uint64_t area = L.text_end - text_at;
    L.p.entry_count = uint32_t(count);
    L.p.entry_offset = L.head;
    uint32_t names[kNameKeys];
    for (int k = 0; k < kNameKeys; ++k)
        names[k] = vq_lang_hash(kNameKey[k]);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *e = L.d + L.head + 8 * i;
        const uint32_t key = U32(e), off = U32(e + 4);
        // Strictly rising hashes serve the binary search and rule out duplicates. The first offset
        // is 0 and the others rise, so the texts lie end to end with no bytes between them.
        if (i == 0 ? off != 0 : (key <= U32(e - 8) || off <= U32(e - 4))) return false;
        // A text ends where the next one starts, read from the following entry at e + 12; the last
        // ends with the area. Offsets 0 and 5 in an area of 12 bytes give texts of 5 and 7 bytes.
        const uint64_t end = i + 1 < count ? uint64_t(U32(e + 12)) : area;
        if (off >= end || end > area) return false;
        const uint8_t *t = L.d + text_at + off;
        bool name = false;
        // Without name letters the four keys count as ordinary texts.
        for (int k = 0; k < kNameKeys && L.p.name_count > 0; ++k)
            name = name || key == names[k];
        if (!(name ? ValidName(t, end - off, L.p) : ValidText(t, end - off, L.p))) return false;
    }
    return true;
}

// The order of the checks matters: the letters are tested against the stretch offset from the
// tail, and the entries need the glyph and stretch counts, the name letters and the end of the
// text area.
bool Validate(Layout &L)
{
    const uint8_t *d = L.d;
    // At least 64 bytes must be there before any header field is read, and a length under 4 GiB
    // lets each accepted offset fit the 32-bit fields of the pack.
    if (L.len < 64 || L.len >= (uint64_t(1) << 32) || memcmp(d, "VQLG", 4) != 0) return false;
    L.version = U32(d + 4);
    if (L.version < 1 || L.version > 4) return false;
    if (!TerminatedField(d + 16, 16) || !TerminatedField(d + 32, 32)) return false;
    L.head = kHeaderSize[L.version];
    if (L.len < L.head) return false;
    L.text_end = L.len;
    // The name letter lookups of the name texts read the tables in place.
    L.p.data = const_cast<uint8_t *>(d);
    L.p.length = L.len;
    if (L.version == 4 && !CheckTail(L)) return false;
    if (L.version >= 3 && !CheckLetters(L)) return false;
    if (L.version >= 2 && !CheckGlyphs(L)) return false;
    return CheckEntries(L);
}

uint32_t ReadEntry(const VqLangPack *p, uint32_t i, uint32_t *key)
{
    const uint8_t *e = p->data + p->entry_offset + 8 * uint64_t(i);
    *key = U32(e);
    return U32(e + 4);
}

} // namespace

// Zeroes the pack without freeing what it held, so a pack in use has to go through
// vq_lang_pack_free first. On success the buffer belongs to the pack, and later lookups point into
// it.
int vq_lang_pack_parse(VqLangPack *pack, uint8_t *buffer, uint64_t length)
{
    memset(pack, 0, sizeof *pack);
    if (!buffer) return -1;
    Layout L = {};
    L.d = buffer;
    L.len = length;
    if (!Validate(L)) {
        free(buffer);
        return -1;
    }
    *pack = L.p;
    pack->data = buffer;
    pack->length = length;
    // The fields are copied whole, including bytes behind the terminator; AddPicked compares all
    // 16 and 32 bytes to tell whether two packs are the same.
    memcpy(pack->code, buffer + 16, 16);
    memcpy(pack->name, buffer + 32, 32);
    pack->code[15] = pack->name[31] = '\0';
    // The pack gets its own copy of the code table with its coded letters laid over it. Without
    // coded letters codes stays null and vq_lang_pack_codes falls back to the built-in table.
    if (pack->coded_count > 0) {
        pack->codes = static_cast<uint32_t *>(malloc(sizeof kVqTextUnicode));
        if (!pack->codes) {
            free(buffer);
            memset(pack, 0, sizeof *pack);
            return -1;
        }
        memcpy(pack->codes, kVqTextUnicode, sizeof kVqTextUnicode);
        for (uint32_t i = 0; i < pack->coded_count; ++i) {
            const uint8_t *l = vq_lang_pack_letter(pack, i);
            pack->codes[l[4]] = U32(l);
        }
    }
    return 0;
}

void vq_lang_pack_free(VqLangPack *pack)
{
    if (!pack) return;
    // The cached strings go first, while entry_count still tells how many there are. The final
    // memset makes a second call harmless, but texts and records handed out earlier are gone.
    if (pack->utf8)
        for (uint32_t i = 0; i < pack->entry_count; ++i)
            free(pack->utf8[i]);
    free(pack->utf8);
    free(pack->codes);
    free(pack->data);
    free(pack->pictures.data);
    memset(pack, 0, sizeof *pack);
}

uint32_t vq_lang_hash(const char *string)
{
    uint32_t h = 0x811C9DC5u;
    // Reading unsigned bytes keeps values from 0x80 up from being sign-extended. Null and the
    // empty string both give the start value 0x811C9DC5.
    for (const unsigned char *p = (const unsigned char *)string; p && *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

uint32_t vq_lang_crc32(const uint8_t *bytes, size_t length)
{
    static uint32_t table[256];
    // The table is built on the first call; entry 1 is non-zero once filled, so it doubles as the
    // "ready" mark.
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    if (length == 0) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Binary search of records sorted by their leading u32 (a code point or a key hash).
static int SearchPoint(const uint8_t *at, uint32_t count, uint32_t stride, uint32_t cp)
{
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        // hi is one past the last candidate. With points 10, 20, 30 and a search for 30, mid is 1,
        // lo moves to 2, and the next round returns 2.
        const uint32_t mid = lo + (hi - lo) / 2;
        const uint32_t v = U32(at + uint64_t(stride) * mid);
        if (v == cp) return int(mid);
        if (v < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Compares hashes only: any key with the hash of an entry finds that entry.
static int FindEntry(const VqLangPack *pack, uint32_t hash)
{
    if (!pack || !pack->data || pack->entry_count == 0) return -1;
    return SearchPoint(pack->data + pack->entry_offset, pack->entry_count, 8, hash);
}

int vq_lang_entry_index(const VqLangPack *pack, const char *key)
{
    return key ? FindEntry(pack, vq_lang_hash(key)) : -1;
}

// The result points into the pack's data and lasts until vq_lang_pack_free.
const uint8_t *vq_lang_pack_find(const VqLangPack *pack, const char *key)
{
    const int i = vq_lang_entry_index(pack, key);
    if (i < 0) return nullptr;
    uint32_t k;
    return pack->data + U32(pack->data + 12) + ReadEntry(pack, uint32_t(i), &k);
}

const uint8_t *vq_lang_pack_table(const VqLangPack *pack, uint32_t kind, uint32_t index)
{
    static const char *const kPrefix[6] = {nullptr, "sys", "item", "desc", "misc", "battle"};
    // Kinds are multiples of 4, and kind / 4 picks the prefix: kind 8 with index 7 looks up
    // "item/007". Kind 0 would reach the null prefix and is refused.
    if (index > 999 || kind % 4 != 0 || kind < 4 || kind > 20) return nullptr;
    char key[24];
    snprintf(key, sizeof key, "%s/%03u", kPrefix[kind / 4], unsigned(index));
    return vq_lang_pack_find(pack, key);
}

// Steps over messages of the form 0xFE, id, text, end code until a byte other than 0xFE follows.
// FE 00 41 FF FE 01 42 F9 00 gives 8. A message cut off by limit makes the whole result 0.
uint32_t vq_lang_bank_size(const uint8_t *bank, uint32_t limit)
{
    if (!bank || limit == 0 || bank[0] != 0xFE) return 0;
    uint64_t i = 0;
    while (i < limit && bank[i] == 0xFE) {
        i += 2; // 0xFE and the id
        for (;;) {
            if (i >= limit) return 0;
            const uint8_t b = bank[i];
            if (b == 0xF9 || b == 0xFF) {
                ++i;
                break;
            }
            // Operands are skipped with their code, so an operand of 0xF9 or 0xFF is not mistaken
            // for the end of the message.
            if (b == 0xFB)
                i += (i + 1 < limit && (bank[i + 1] == 7 || bank[i + 1] == 9)) ? 3 : 2;
            else if (b == 0xFC || b == 0xFD)
                i += 2;
            else
                ++i;
        }
    }
    return uint32_t(i);
}

// Looks up twice: "bank/" with the CRC in hex gives the bank's name, and "dlg/" with that name and
// the id gives the message. Several CRCs can thus share one set of messages. A bank named m01 and
// id 5 lead to "dlg/m01/005".
const uint8_t *vq_lang_pack_page(const VqLangPack *pack, uint32_t crc, uint32_t id)
{
    if (id > 255) return nullptr;
    char key[64];
    snprintf(key, sizeof key, "bank/%08x", unsigned(crc));
    const uint8_t *name = vq_lang_pack_find(pack, key);
    if (!name) return nullptr;
    char bank[16];
    int n = 0;
    // The name's bytes are taken as they are, not through the code table, and cut at 15 to leave
    // room for the zero.
    while (n < 15 && name[n] != 0xFF) {
        bank[n] = char(name[n]);
        ++n;
    }
    bank[n] = '\0';
    snprintf(key, sizeof key, "dlg/%s/%03u", bank, unsigned(id));
    return vq_lang_pack_find(pack, key);
}

const uint32_t *vq_lang_pack_stretch(const VqLangPack *pack, uint32_t n, uint32_t *count)
{
    if (!pack || !pack->data || n >= pack->stretch_count) return nullptr;
    const uint8_t *index = pack->data + pack->stretch_offset;
    // Entry n + 1 exists even for the last stretch, since the index holds one more entry than
    // there are stretches.
    const uint32_t from = U32(index + 4 * uint64_t(n)), to = U32(index + 4 * uint64_t(n) + 4);
    if (count) *count = to - from;
    const uint64_t at = pack->stretch_offset + 4 * (uint64_t(pack->stretch_count) + 1) + 4 * from;
    // The index offset is a multiple of 4 and the buffer comes from malloc, so the points are
    // aligned for direct reading. Unlike U32, this takes them in the machine's own byte order.
    return reinterpret_cast<const uint32_t *>(pack->data + at);
}

uint32_t vq_lang_pack_name_letter(const VqLangPack *pack, uint32_t code)
{
    // Codes 257 to 1279 are the byte pairs FB 01 to FE FF less 64000.
    if (!pack || !pack->data || code < 257 || code > 1279) return 0;
    const uint32_t hi = (code + 64000) >> 8, lo = (code + 64000) & 0xFF;
    if (lo >= 250) return 0;
    // Each lead byte covers 250 second bytes, and the missing FB 00 shifts all slots down by one:
    // FB 01 is slot 0, FC 00 is 249 and FE F9 is 998, the last that 999 name letters can fill. For
    // FB 00 the sum wraps, which the next line catches.
    const uint32_t slot = (hi - 0xFB) * 250 + lo - 1;
    if (lo == 0 && hi == 0xFB) return 0;
    if (slot >= pack->name_count) return 0;
    return U32(pack->data + pack->name_offset + 4 * uint64_t(slot));
}

uint32_t vq_lang_pack_glyph_width(const VqLangPack *pack, uint32_t n)
{
    if (!pack || !pack->data || !pack->width_offset || n >= pack->glyph_count) return 12;
    return pack->data[pack->width_offset + uint64_t(n)];
}

const uint8_t *vq_lang_pack_glyph(const VqLangPack *pack, uint32_t n)
{
    if (!pack || !pack->data || n >= pack->glyph_count) return nullptr;
    return pack->data + pack->glyph_offset + uint64_t(VQ_LANG_GLYPH_SIZE) * n;
}

const uint8_t *vq_lang_pack_letter(const VqLangPack *pack, uint32_t n)
{
    if (!pack || !pack->data || n >= pack->coded_count + pack->uncoded_count) return nullptr;
    return pack->data + pack->letter_offset + uint64_t(VQ_LANG_LETTER_SIZE) * n;
}

// The index counts from the first uncoded letter; add coded_count to pass it to
// vq_lang_pack_letter. With 5 coded letters, result 2 is letter 7.
int vq_lang_pack_extra_index(const VqLangPack *pack, uint32_t code_point)
{
    if (!pack || !pack->data || pack->uncoded_count == 0) return -1;
    return SearchPoint(pack->data + pack->uncoded_offset, pack->uncoded_count, VQ_LANG_LETTER_SIZE,
                       code_point);
}

int vq_lang_pack_glyph_index(const VqLangPack *pack, uint32_t code_point)
{
    if (!pack || !pack->data || pack->glyph_count == 0) return -1;
    return SearchPoint(pack->data + pack->glyph_offset, pack->glyph_count, VQ_LANG_GLYPH_SIZE,
                       code_point);
}

int vq_lang_pack_has_letter(const VqLangPack *pack, uint32_t code)
{
    if (!pack || !pack->data) return 0;
    for (uint32_t i = 0; i < pack->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(pack, i);
        // A letter that only redraws its character answers 0. Testing code against 240 first keeps
        // the table index in range.
        if (l[4] == code) return code > 240 || U32(l) != kVqTextUnicode[code] ? 1 : 0;
    }
    return 0;
}

int vq_lang_letter_redraws(const uint8_t *letter)
{
    // An uncoded letter has code 0, so it is compared with the digit zero.
    return letter && letter[6] == 255 && letter[4] <= 240 &&
                   U32(letter) == kVqTextUnicode[letter[4]]
               ? 1
               : 0;
}

const uint32_t *vq_lang_pack_codes(const VqLangPack *pack)
{
    return pack && pack->codes ? pack->codes : kVqTextUnicode;
}

int vq_lang_pack_uses_glyphs(const VqLangPack *pack, uint32_t first, uint32_t last)
{
    // last may not pass 240, because the stretch loop below uses the range to index the 241-entry
    // code table.
    if (!pack || !pack->data || last > 240 || last < first) return 0;
    const uint64_t area = U32(pack->data + 12);
    // Version 1 has no glyph table, its offset is 0, and the texts run to the end of the file.
    const uint64_t end = pack->glyph_offset ? pack->glyph_offset : pack->length;
    for (uint64_t i = area; i < end;) {
        const uint8_t b = pack->data[i];
        // The bytes behind a control code are operands and are stepped over, so they do not count
        // as letters in use.
        if (b == 0xF1)
            i += 4;
        else if (b == 0xFB)
            i += (i + 1 < end && (pack->data[i + 1] == 7 || pack->data[i + 1] == 9)) ? 3 : 2;
        else if (b == 0xFC || b == 0xFD)
            i += 2;
        else if (b >= 0xF2)
            ++i;
        else if (b >= first && b <= last)
            return 1;
        else
            ++i;
    }
    // Stretches hold code points, not game codes, so each is compared with the code points that
    // the range stands for in this pack. Entries of 0 are codes without a letter and are passed
    // over.
    const uint32_t *codes = vq_lang_pack_codes(pack);
    for (uint32_t s = 0; s < pack->stretch_count; ++s) {
        uint32_t n = 0;
        const uint32_t *cps = vq_lang_pack_stretch(pack, s, &n);
        for (uint32_t k = 0; k < n; ++k)
            for (uint32_t c = first; c <= last; ++c)
                if (codes[c] != 0 && cps[k] == codes[c]) return 1;
    }
    return 0;
}
