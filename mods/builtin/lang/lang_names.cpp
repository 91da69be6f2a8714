// Names across alphabets: the protagonist's, the weapon's and the armor's
// names are remembered as code points, saved in the letters of a pack that
// can spell them and, after a load, read with whichever loaded pack knows
// their letters and rewritten in the active pack's letters.
#include <string.h>

#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/saves/save.h"
#include "mods/builtin/lang/lang_mod.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

// kLettersMax limits a name to 8 code points, however many bytes its field holds. kCardOffset is
// where the runtime state begins in the card buffer: the name at runtime offset 16 lies at 272
// there.
enum { kNames = 3, kLettersMax = 8, kCardOffset = 256 };

// letters counts bytes, not characters, and leaves out the closing 0xFF, so a field takes letters
// + 1 bytes. The weapon's field, 4804 plus 16 bytes, ends exactly where the armor's begins at
// 4820; a larger value would overwrite it.
struct NamePlace {
    int offset, letters;
    const char *label;
};
const NamePlace kPlaces[kNames] = {
    {16, 12, "Ezu's name"},
    {4804, 15, "the weapon's name"},
    {4820, 15, "the armor's name"},
};

struct Remembered {
    int count; // 0: nothing remembered
    uint32_t cps[kLettersMax];
};
Remembered s_names[kNames];
// Set when a save is read and cleared by Reread, which the next frame handler runs.
int s_reread;

const char *ActiveName(void)
{
    const VqLangPack *p = vq_lang_active();
    return p ? p->name : "the game's own text";
}

// Tells whether the pack can spell the whole name within length bytes. A letter it lacks is
// encoded as byte 44 and a name that is too long is cut, so either one normally fails to come back
// equal. The buffer relies on the caller's limit of 31 for length.
bool RoundTrips(const VqLangPack *p, const uint32_t *cps, int letters, int length)
{
    uint8_t bytes[40];
    vq_lang_name_encode(p, cps, letters, bytes, length);
    uint32_t back[kLettersMax];
    const int n = vq_lang_name_decode(p, bytes, length + 1, back);
    return n == letters && memcmp(back, cps, sizeof(uint32_t) * size_t(letters)) == 0;
}

// Works in two passes: the first reads the paged names into code points, the second writes them
// back in the active pack's letters, and only if at least one came from another pack. Names
// without two-byte letters are left alone and not remembered.
void Reread(void)
{
    s_reread = 0;
    memset(s_names, 0, sizeof s_names);
    VqLangMod &m = g_vq_lang;
    const int active = m.active >= 1 && m.active <= m.count ? m.active : 0;
    bool other = false;
    for (int k = 0; k < kNames; ++k) {
        const NamePlace &place = kPlaces[k];
        const uint8_t *bytes = g_SaveRuntimeState + place.offset;
        if (!vq_lang_name_paged(bytes, place.letters + 1)) continue;
        int letters = 0;
        const int found = vq_lang_name_find_pack(m.packs, m.count, active, bytes, place.letters + 1,
                                                 s_names[k].cps, &letters);
        // A failed search may leave partial code points behind, but count stays 0, which marks the
        // entry as empty.
        if (found < 0) {
            vq_mod_log(kVqLangId, "names: %s has name letters no loaded pack knows; left as saved",
                       place.label);
            continue;
        }
        s_names[k].count = letters;
        // found counts from 0 and active from 1: found 1 with active 2 is the same pack.
        other = other || found + 1 != active;
        vq_mod_log(kVqLangId, "names: %s read with %s's letters (%u letters)", place.label,
                   m.labels[found], unsigned(letters));
    }
    if (!other) return;
    bool rewritten = false;
    for (int k = 0; k < kNames; ++k) {
        if (s_names[k].count == 0) continue;
        const NamePlace &place = kPlaces[k];
        // Letters the active pack lacks turn into byte 44 in the game's memory, but s_names keeps
        // the real code points, from which vq_lang_on_names_write can save the full name.
        vq_lang_name_encode(vq_lang_active(), s_names[k].cps, s_names[k].count,
                            g_SaveRuntimeState + place.offset, place.letters);
        rewritten = true;
        vq_mod_log(kVqLangId, "names: %s put in %s's letters (%u letters)", place.label,
                   ActiveName(), unsigned(s_names[k].count));
    }
    if (rewritten) Menu_CopyPromptCodes(Save_GetActiveMetadataBuffer());
}

} // namespace

// Returns the number of letters, 0 for an empty name, or -1 for a cut pair, a second byte above
// 249, a lead byte from 241 to 250, a letter the pack does not map or a ninth letter. cps needs
// room for 8 and may be partly filled on -1. length covers the terminator's place too.
int vq_lang_name_decode(const VqLangPack *pack, const uint8_t *bytes, int length, uint32_t *cps)
{
    const uint32_t *codes = vq_lang_pack_codes(pack);
    int n = 0;
    for (int i = 0; i < length && bytes[i] != 0xFF;) {
        const uint8_t b = bytes[i];
        uint32_t cp;
        if (b >= 0xFB && b <= 0xFE) {
            if (i + 1 >= length || bytes[i + 1] > 249) return -1;
            // The pair is read as one big-endian number less 64000: 0xFB 5 is 64261, which gives
            // 261.
            cp = vq_lang_pack_name_letter(pack, (uint32_t(b) << 8 | bytes[i + 1]) - 64000);
            i += 2;
        } else if (b <= 240) {
            cp = codes[b];
            ++i;
        } else {
            return -1;
        }
        if (cp == 0 || n == kLettersMax) return -1;
        cps[n++] = cp;
    }
    return n;
}

// Writes at most length bytes plus the closing 0xFF, so the buffer needs length + 1. Each letter
// is looked for in the common one-byte table first, then in the pack's name letters, which take
// two bytes. A null pack leaves only the common table.
void vq_lang_name_encode(const VqLangPack *pack, const uint32_t *cps, int count, uint8_t *bytes,
                         int length)
{
    int at = 0;
    for (int i = 0; i < count && i < kLettersMax; ++i) {
        int code = -1;
        for (int c = 0; c <= 76 && code < 0; ++c)
            if (kVqTextUnicode[c] == cps[i] && cps[i] != 0) code = c;
        if (code >= 0) {
            if (at + 1 > length) break;
            bytes[at++] = uint8_t(code);
            continue;
        }
        int slot = -1;
        for (uint32_t s = 0; pack && s < pack->name_count && slot < 0; ++s) {
            if (vq_lang_u32(pack->data + pack->name_offset + 4 * uint64_t(s)) == cps[i])
                slot = int(s);
        }
        if (slot >= 0) {
            // A pair is written whole or not at all. In a 15-byte field seven pairs take 14 bytes
            // and an eighth does not fit, so the name ends there.
            if (at + 2 > length) break;
            // Adding 1 to the slot keeps the first letter off second byte 0, and base 250 keeps
            // second bytes at 249 or below, as the decoder demands. Slot 4 becomes 0xFB 5 and slot
            // 249 becomes 0xFC 0.
            bytes[at++] = uint8_t(0xFB + (slot + 1) / 250);
            bytes[at++] = uint8_t((slot + 1) % 250);
        } else {
            if (at + 1 > length) break;
            bytes[at++] = 44;
        }
    }
    bytes[at] = 0xFF;
}

// Bytes after the terminator are ignored. Two equal runs with no 0xFF within length + 1 bytes
// count as different.
int vq_lang_name_same(const uint8_t *a, const uint8_t *b, int length)
{
    for (int i = 0; i <= length; ++i) {
        if (a[i] != b[i]) return 0;
        if (a[i] == 0xFF) return 1;
    }
    return 0;
}

int vq_lang_name_paged(const uint8_t *bytes, int length)
{
    for (int i = 0; i + 1 < length && bytes[i] != 0xFF; ++i)
        if (bytes[i] > 250 && bytes[i + 1] < 250) return 1;
    return 0;
}

// The active pack is tried first, so a name that several packs can read stays with it; the rest
// follow in list order. With active 2 of 3 packs the indexes tried are 1, 0, 2. cps is reused by
// each attempt and is valid only when the result is not -1.
int vq_lang_name_find_pack(const VqLangPack *packs, int count, int active, const uint8_t *bytes,
                           int length, uint32_t *cps, int *letters)
{
    if (!vq_lang_name_paged(bytes, length)) return -1;
    const int first = active - 1;
    for (int step = -1; step < count; ++step) {
        const int i = step < 0 ? first : step;
        if (i < 0 || i >= count || (step >= 0 && i == first) || packs[i].name_count == 0) continue;
        const int n = vq_lang_name_decode(&packs[i], bytes, length, cps);
        if (n >= 0) {
            *letters = n;
            return i;
        }
    }
    return -1;
}

// Returns -1 also when the active pack can spell the name, as no other pack's letters are needed
// then. Otherwise the first pack in the list that can spell it is chosen.
int vq_lang_name_save_pack(const VqLangPack *packs, int count, const VqLangPack *active,
                           const uint32_t *cps, int letters, int length)
{
    if (letters <= 0 || letters > kLettersMax || length > 31) return -1;
    if (RoundTrips(active, cps, letters, length)) return -1;
    for (int i = 0; i < count; ++i)
        if (RoundTrips(&packs[i], cps, letters, length)) return i;
    return -1;
}

// Changes only the card buffer; the names in the game's memory stay in the active pack's letters.
int vq_lang_on_names_write(void *payload, void *)
{
    uint8_t *card = static_cast<uint8_t *>(payload);
    if (!card) return 0;
    VqLangMod &m = g_vq_lang;
    const VqLangPack *active = vq_lang_active();
    for (int k = 0; k < kNames; ++k) {
        const NamePlace &place = kPlaces[k];
        const uint8_t *runtime = g_SaveRuntimeState + place.offset;
        Remembered &r = s_names[k];
        bool changed = r.count == 0;
        if (!changed) {
            uint8_t mine[20];
            // The remembered name is encoded and compared as bytes, instead of decoding the one in
            // memory. A letter the active pack lacks is byte 44 on both sides, so an unchanged
            // name still matches and its real code points are kept.
            vq_lang_name_encode(active, r.cps, r.count, mine, place.letters);
            changed = !vq_lang_name_same(mine, runtime, place.letters);
        }
        if (changed) {
            Remembered read = {};
            read.count = vq_lang_name_decode(active, runtime, place.letters + 1, read.cps);
            if (read.count > 0) r = read;
        }
        const int pack =
            vq_lang_name_save_pack(m.packs, m.count, active, r.cps, r.count, place.letters);
        if (pack < 0) continue;
        vq_lang_name_encode(&m.packs[pack], r.cps, r.count, card + kCardOffset + place.offset,
                            place.letters);
        vq_mod_log(kVqLangId, "names: %s saved in %s's letters (%s lacks some)", place.label,
                   m.labels[pack], ActiveName());
    }
    return 0;
}

// Only raises the flag; the names are read and rewritten at the next frame.
int vq_lang_on_names_read(void *, void *)
{
    s_reread = 1;
    return 0;
}

// Drops the names of the earlier game, so that they are not taken for the new one's when it is
// saved.
int vq_lang_on_names_new_game(void *, void *)
{
    memset(s_names, 0, sizeof s_names);
    return 0;
}

int vq_lang_on_cjk_frame(void *, void *)
{
    if (s_reread) Reread();
    vq_cjk_frame(&g_vq_cjk);
    return 0;
}

void vq_lang_names_shutdown(void)
{
    memset(s_names, 0, sizeof s_names);
    s_reread = 0;
}
