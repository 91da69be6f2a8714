// The language mod's text hooks (lookup, page, glyph, stretch, letter,
// script, disc read, scene start) and its services "translations" and
// "interface_text". Without an active pack every handler leaves the game's
// own text in place.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/render/dialogue.h"
#include "game/render/text_encoding.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/lang/lang_mod.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

namespace
{

// Answers the game's text hooks from the active pack. Lookups and pages replace a text pointer,
// while the glyph and letter hooks turn an index or code point into a font code or a cell of the
// glyph cache. All of them share the notes that keep log lines from repeating and a remembered
// checksum of the current message bank, which a scene start discards. The services at the end
// convert between the pack's byte codes and UTF-8 for other code.
struct TextLookupRequest {
    uint32_t kind;
    uint32_t index;
    const uint8_t **text;
    uint32_t editable;
};

struct TextPageRequest {
    const uint8_t *bank;
    uint32_t id;
    uint32_t reserved;
    const uint8_t **text;
};

struct DiscReadEvent {
    uint32_t first;
    uint32_t count;
    uint8_t *data;
};

enum { kMissingMax = 32, kBattleLines = 200, kGridSize = 512, kQuestion = 44, kBankLimit = 131072 };

struct Notes {
    uint32_t missing[kMissingMax];
    int missing_count;
    int grid_logged[3];
    int stretch_used, name_used, uncoded_used[2], rtl_logged, pictures_reported;
};

// Kept per pack by vq_lang_notes_reset, so each newly chosen pack may log its first uses again.
Notes s_notes;
// The checksum is worked out once per bank address. It stays valid only while that address holds
// the same data, which is why OnSceneStart clears the pointer.
const uint8_t *s_bank;
int s_bank_known;
uint32_t s_bank_crc;
int s_battle_lines;
// One static buffer for each of the three name entry grids, because the lookup hands out a pointer
// that is read after the handler returns.
uint8_t s_grids[3][kGridSize];

uint32_t U32(const uint8_t *p)
{
    return vq_lang_u32(p);
}

// Logs a lack once per item and active pack; the list holds 32 items.
void Report(uint32_t item, const char *fmt, ...) VQ_PRINTF(2, 3);
void Report(uint32_t item, const char *fmt, ...)
{
    // Items come from three ranges that can't meet: plain code points, stretch numbers with bit 30
    // set and name codes with bit 31 set.
    for (int i = 0; i < s_notes.missing_count; ++i)
        if (s_notes.missing[i] == item) return;
    if (s_notes.missing_count == kMissingMax) return;
    s_notes.missing[s_notes.missing_count++] = item;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    vq_mod_log(kVqLangId, "%s", line);
}

const char *Label(void)
{
    const char *label = vq_lang_active_label();
    return label ? label : "no pack chosen";
}

/* ---- hook 24 ---- */

bool KeepsGameName(const VqLangPack *p, const uint8_t *t)
{
    // Looks for a four-byte glyph or a letter of the pack's own. An editable text that holds one
    // keeps the game's version.
    for (size_t i = 0; t[i] != 0xFF; ++i) {
        if (t[i] == 0xF1 && t[i + 1] == 0xC5 && t[i + 2] <= 239 && t[i + 3] <= 239) return true;
        if (vq_lang_pack_has_letter(p, t[i])) return true;
    }
    return false;
}

int OnTextLookup(void *payload, void *)
{
    auto *r = static_cast<TextLookupRequest *>(payload);
    if (!r || !r->text) return 0;
    VqLangPack *p = vq_lang_active();
    const uint8_t *t = vq_lang_pack_table(p, r->kind, r->index);
    if (r->kind == 20 && p && s_battle_lines < kBattleLines) {
        ++s_battle_lines;
        vq_mod_log(kVqLangId, "battle/%03u: %s", r->index,
                   t ? "the pack's line" : "the game's English");
    }
    if (r->editable && t && KeepsGameName(p, t)) return 0;
    if (r->kind == 4 && r->index >= 115 && r->index <= 117 && p) {
        // The grid is blanked even when the pack has no text for it, since the font extension
        // draws letters into cells that the game's grid may name.
        const uint8_t *source = t ? t : *r->text;
        if (!source) return 0;
        uint8_t *grid = s_grids[r->index - 115];
        const int blanked = vq_lang_grid_blank(source, grid, kGridSize);
        // A count of 0 means nothing had to change and -1 that no end was found in 512 bytes; both
        // fall back to the pack's text, or else to the game's.
        if (blanked > 0) {
            *r->text = grid;
            if (!s_notes.grid_logged[r->index - 115]) {
                s_notes.grid_logged[r->index - 115] = 1;
                vq_mod_log(kVqLangId,
                           "names: %s: %d name entry grid cells kept empty, as in English "
                           "(sys/%03u)",
                           Label(), blanked, r->index);
            }
        } else if (t) {
            *r->text = t;
        }
        return 0;
    }
    if (t) *r->text = t;
    return 0;
}

/* ---- hook 40 ---- */

int OnTextPage(void *payload, void *)
{
    auto *r = static_cast<TextPageRequest *>(payload);
    VqLangPack *p = vq_lang_active();
    if (!p || !r || !r->bank || !r->text) return 0;
    if (r->bank != s_bank) {
        s_bank = r->bank;
        // The scan never leaves the room data the bank lies in.
        uint32_t limit = 0;
        // A bank outside the room data leaves the limit at 0, and inside it the limit is the
        // distance to the end of the data, at most 131072.
        if (g_TextboxMessageSource && g_TextboxMessageLimit && r->bank >= g_TextboxMessageSource &&
            r->bank < g_TextboxMessageLimit) {
            const uint64_t left = uint64_t(g_TextboxMessageLimit - r->bank);
            limit = left < uint64_t(kBankLimit) ? uint32_t(left) : uint32_t(kBankLimit);
        }
        const uint32_t size = vq_lang_bank_size(r->bank, limit);
        s_bank_known = size != 0;
        // The pack finds its pages by the checksum of the whole bank, so they depend on the bank's
        // content and not on where it was loaded.
        s_bank_crc = size ? vq_lang_crc32(r->bank, size) : 0;
    }
    if (!s_bank_known) return 0;
    if (const uint8_t *t = vq_lang_pack_page(p, s_bank_crc, r->id)) *r->text = t;
    return 0;
}

int OnSceneStart(void *, void *)
{
    // The next room may load another bank at the same address; without this the old checksum would
    // be used for it.
    s_bank = nullptr;
    s_bank_known = 0;
    if (g_vq_lang_font.extended) vq_lang_install_widths();
    return 0;
}

/* ---- hooks 42, 50, 51, 52 ---- */

void CellPlace(uint32_t cell, uint8_t *u, uint8_t *v)
{
    *u = uint8_t((cell % 21) * 12);
    *v = uint8_t((cell / 21) * 12);
}

// The cell of a cache key while drawing, or the question mark.
bool PlaceKey(int draw, uint32_t key, uint32_t *cell, const char *what)
{
    *cell = kQuestion;
    // While text is only measured the cache is left alone, so measuring neither uploads anything
    // nor takes a cell from the frame.
    if (!draw) return false;
    if (g_vq_lang_font.captured && vq_lang_cache_place(key, cell)) return true;
    *cell = kQuestion;
    // Logged once for each upload of the font page, as vq_lang_on_tim_upload clears the flag.
    if (!g_vq_lang_font.cache_full_reported) {
        g_vq_lang_font.cache_full_reported = 1;
        vq_mod_log(kVqLangId, "%s (%u %s); showing ?", what, g_vq_cjk.eligible,
                   strcmp(what, "letter cache unavailable/full") == 0 ? "cells" : "eligible cells");
    }
    return false;
}

int OnTextGlyph(void *payload, void *)
{
    auto *h = static_cast<VqTextGlyphHook *>(payload);
    VqLangPack *p = vq_lang_active();
    if (!p || !h || !h->text) return 0;
    const uint8_t *t = h->text;
    // A glyph is F1 C5 and two digits of base 240. Digits stop at 239, so they never look like a
    // control or the end byte FF.
    if (t[0] != 0xF1 || t[1] != 0xC5 || t[2] > 239 || t[3] > 239) return 0;
    // Digits 2 and 10 give glyph 2 * 240 + 10 = 490.
    const uint32_t n = t[2] * 240u + t[3];
    if (n >= p->glyph_count) return 0;
    // Size and advance are set before the cell is sought, so the layout is the same for measuring,
    // drawing and the question mark.
    h->bytes_used = 4;
    h->advance = 12;
    uint32_t cell;
    PlaceKey(h->b, n, &cell, "CJK glyph cache unavailable/full");
    CellPlace(cell, &h->u, &h->v);
    return 1;
}

int OnTextStretch(void *payload, void *)
{
    auto *h = static_cast<VqTextStretchHook *>(payload);
    VqLangPack *p = vq_lang_active();
    if (!p || !h || h->number < 0) return 0;
    uint32_t count = 0;
    const uint32_t *cps = vq_lang_pack_stretch(p, uint32_t(h->number), &count);
    if (!cps) {
        Report(uint32_t(h->number) | 0x40000000u, "text: %s has no stretch %u", Label(),
               uint32_t(h->number));
        return 0;
    }
    h->code_points = cps;
    h->count = int32_t(count);
    if (!s_notes.stretch_used) {
        s_notes.stretch_used = 1;
        vq_mod_log(kVqLangId, "text: %s's stretches in use (first: %u, %u letters)", Label(),
                   uint32_t(h->number), count);
    }
    return 1;
}

// Arabic presentation forms and the lengthening stroke U+0640, which must connect to their
// neighbours. The range ends before U+FEFF, the byte order mark.
bool Joining(uint32_t cp)
{
    return (cp >= 0xFB50 && cp <= 0xFDFF) || cp == 0x0640 || (cp >= 0xFE70 && cp <= 0xFEFC);
}

// The ink columns of an own picture: left column and width of the cut.
void LetterCut(const uint8_t *letter, int *x, int *w)
{
    int left = 12, right = -1;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const uint8_t b = letter[8 + r * 6 + c / 2];
            if (((c & 1) ? b >> 4 : b & 0xF) != 0) {
                if (c < left) left = c;
                if (c > right) right = c;
            }
        }
    // A picture without ink has no bounds, so the whole cell is used.
    if (right < 0) {
        *x = 0;
        *w = 12;
        return;
    }
    *x = left;
    // One column more than the ink, cut at the cell's edge: ink in columns 2 to 7 gives width 7,
    // ink in 3 to 11 gives 9 instead of 10.
    const int want = right - left + 2;
    *w = want < 12 - left ? want : 12 - left;
}

const uint8_t *ResidentMetrics(void)
{
    const uint32_t at = U32(g_ResidentDataPack + 40);
    return at != 0 && uint64_t(at) + 241 <= RESIDENT_PACK_BYTES ? g_ResidentDataPack + at : nullptr;
}

// A name letter's code is its two bytes as one number less 64000, so FB 12 is 64274 - 64000 = 274.
// Valid codes run from FB 01 to FE F9, without second bytes of 250 and up and without FD 04 and FE
// 04.
bool NameCodeInvalid(int32_t code)
{
    const int32_t lo = (code + 64000) & 0xFF;
    return code < 256 || code > 1279 || lo >= 250 || code == 256 || code == 0xFD04 - 64000 ||
           code == 0xFE04 - 64000;
}

int NameQuestion(VqTextLetterHook *h, int32_t code)
{
    const uint32_t full = uint32_t(code + 64000);
    Report(uint32_t(code) | 0x80000000u, "text: %s has no name letter %02X %02X; it shows '?'",
           Label(), full >> 8, full & 0xFF);
    h->glyph = kQuestion;
    return 1;
}

// Tries the cheapest source first: a game code for name letters, then a cell drawn into the font
// page, then the glyph cache. Returning 0 leaves the letter to the game; returning 1 means glyph
// holds a font code, or -1 with the place in u and v.
int OnTextLetter(void *payload, void *)
{
    auto *h = static_cast<VqTextLetterHook *>(payload);
    if (!h) return 0;
    VqLangPack *p = vq_lang_active();
    uint32_t cp = uint32_t(h->code_point);
    if (h->letter_code != 0) {
        const int32_t code = h->letter_code;
        // Without a pack, or with a code the pack doesn't map, a valid name letter shows the
        // question mark and an invalid one is left to the game.
        if (!p) return NameCodeInvalid(code) ? 0 : NameQuestion(h, code);
        cp = vq_lang_pack_name_letter(p, uint32_t(code));
        if (cp == 0) return NameCodeInvalid(code) ? 0 : NameQuestion(h, code);
        h->code_point = int32_t(cp);
        if (h->b && !s_notes.name_used) {
            s_notes.name_used = 1;
            const uint32_t full = uint32_t(code + 64000);
            vq_mod_log(kVqLangId, "text: name letters in use (first drawn: %02X %02X, U+%04X)",
                       full >> 8, full & 0xFF, cp);
        }
        // A name letter the game's font already has takes the game's own code and needs no cell.
        const int game = cp < 127 ? VqText_GameCode(int(cp)) : -1;
        if (game >= 0) {
            h->glyph = game;
            return 1;
        }
    } else if (!p) {
        return 0;
    }
    // The codes from 77 up have pictures only after the font page was extended.
    if (g_vq_lang_font.extended) {
        const uint32_t *codes = vq_lang_pack_codes(p);
        for (int c = 77; c <= 240; ++c)
            if (codes[c] == cp) {
                h->glyph = c;
                return 1;
            }
    }
    uint32_t key;
    int cut_x = -1, cut_w = 12;
    const int menu = h->font == 1;
    const int extra = vq_lang_pack_extra_index(p, cp);
    if (extra >= 0) {
        const uint8_t *letter = vq_lang_pack_letter(p, p->coded_count + uint32_t(extra));
        // Uncoded letters follow the glyphs in the key range, as vq_cjk_resolve expects.
        key = p->glyph_count + uint32_t(extra);
        // Joining letters with own pictures are cut to their ink, because the empty columns of the
        // cell would tear the script apart.
        if (Joining(cp) && letter[6] == 255) {
            LetterCut(letter, &cut_x, &cut_w);
            h->advance = cut_w + 1;
        } else if (!menu) {
            uint8_t advances[78];
            // The cache composes from the untouched font page, so the base advances are the game's
            // and not the pack's redraws.
            for (int c = 0; c < 78; ++c)
                advances[c] = g_TextboxGlyphSpacing[c][1];
            h->advance = int32_t(vq_lang_letter_advance(letter, advances));
        } else {
            const uint8_t *metrics = ResidentMetrics();
            const uint8_t m = metrics ? vq_lang_letter_metric(letter, metrics) : 0;
            // A first column outside the cell or a width of zero can't be cut, so the whole cell
            // is shown. Without metrics m is 0 and ends here too.
            if ((m & 0xF) >= 12 || (m >> 4) == 0) {
                h->advance = 12;
            } else {
                // Metric 0x62 means 6 columns from column 2: advance 7, cut at 2, width 6.
                h->advance = (m >> 4) + 1;
                cut_x = m & 0xF;
                cut_w = m >> 4;
            }
        }
        if (h->b && !s_notes.uncoded_used[menu]) {
            s_notes.uncoded_used[menu] = 1;
            vq_mod_log(kVqLangId,
                       "text: %s's letters with no code in use in %s (first drawn: U+%04X, "
                       "advance %u)",
                       Label(), menu ? "menus" : "dialogue", cp, uint32_t(h->advance));
        }
    } else {
        const int glyph = vq_lang_pack_glyph_index(p, cp);
        if (glyph < 0) {
            // Reported only if the game can't draw the letter either; plain letters of its own
            // font are no lack.
            if (!(cp < 127 && VqText_GameCode(int(cp)) >= 0))
                Report(cp, "text: %s has no letter U+%04X; it shows '?'", Label(), cp);
            return 0;
        }
        key = uint32_t(glyph);
        h->advance = int32_t(vq_lang_pack_glyph_width(p, key));
    }
    h->glyph = -1;
    uint32_t cell;
    PlaceKey(h->b, key, &cell, "letter cache unavailable/full");
    CellPlace(cell, &h->u, &h->v);
    if (cut_x >= 0) {
        h->u = uint8_t(h->u + cut_x);
        // The width never reaches into the neighbouring cell of the page.
        h->width = uint8_t(cut_w < 12 - cut_x ? cut_w : 12 - cut_x);
    }
    return 1;
}

int OnTextScript(void *payload, void *)
{
    auto *h = static_cast<VqTextScriptHook *>(payload);
    VqLangPack *p = vq_lang_active();
    if (!p || !h) return 0;
    h->right_to_left = uint32_t(vq_lang_code_rtl(p->code));
    if (h->right_to_left && !s_notes.rtl_logged) {
        s_notes.rtl_logged = 1;
        vq_mod_log(kVqLangId, "text: %s reads right to left (%s)", Label(), p->code);
    }
    // The code table has entries for 0 to 240; other codes keep the code point they came with.
    if (h->code >= 0 && h->code <= 240) h->code_point = vq_lang_pack_codes(p)[h->code];
    return 1;
}

int OnDiscRead(void *payload, void *)
{
    // Asked before the active pack is fetched, so a choice made here already applies to this read.
    vq_lang_ask_language();
    auto *e = static_cast<DiscReadEvent *>(payload);
    VqLangPack *p = vq_lang_active();
    if (!p || !e || p->pictures.count == 0) return 0;
    // Patches the sectors in the read buffer itself. Pieces whose checksum doesn't match the data
    // are left out and not counted.
    const uint32_t n = vq_lang_pictures_apply(&p->pictures, e->first, e->count, e->data);
    if (n > 0 && !s_notes.pictures_reported) {
        s_notes.pictures_reported = 1;
        vq_mod_log(kVqLangId,
                   "%s: its pictures are in use (%u pieces in the first read, sectors %u-%u)",
                   Label(), n, e->first, e->first + e->count - 1);
    }
    return 0;
}

/* ---- services ---- */

const uint8_t *ModText(const char *key)
{
    // The service gives out only entries under "mod/", so other mods can't fetch the pack's game
    // texts through it.
    if (!key || strncmp(key, "mod/", 4) != 0) return nullptr;
    return vq_lang_pack_find(vq_lang_active(), key);
}

const char *InterfaceText(const char *ui_text)
{
    VqLangPack *p = vq_lang_active();
    if (!p || !ui_text) return nullptr;
    char key[32];
    // The key is the hash of the original text, so changing even one letter of an interface text
    // needs a new entry in the pack.
    snprintf(key, sizeof key, "mod/ui/%08x", unsigned(vq_lang_hash(ui_text)));
    return vq_lang_text_utf8(p, key);
}

size_t InterfaceEncode(uint8_t *buffer, size_t size, const char *utf8)
{
    return vq_lang_text_encode(vq_lang_active(), buffer, size, utf8);
}

const char *InterfaceItem(uint32_t id)
{
    VqLangPack *p = vq_lang_active();
    // Ids start at 1 and entries at 0: id 1 reads "item/000", id 255 "item/254". Id 0 has no text.
    if (!p || id < 1 || id > 255) return nullptr;
    char key[16];
    snprintf(key, sizeof key, "item/%03u", unsigned(id - 1));
    return vq_lang_text_utf8(p, key);
}

struct Translations {
    const uint8_t *(*mod_text)(const char *key);
};
const Translations kTranslations = {ModText};
const VqInterfaceText kInterfaceText = {InterfaceText, InterfaceEncode, InterfaceItem};

} // namespace

void vq_lang_notes_reset(void)
{
    s_notes = Notes{};
}

void vq_lang_services_publish(void)
{
    vq_service_publish("translations", 1, &kTranslations, kVqLangId);
    vq_service_publish("interface_text", 1, &kInterfaceText, kVqLangId);
}

void vq_lang_hooks_register(void)
{
    vq_hook_add(VQ_HOOK_TEXT_LOOKUP, OnTextLookup, nullptr, -100, kVqLangId);
    vq_hook_add(VQ_HOOK_TEXT_PAGE, OnTextPage, nullptr, -100, kVqLangId);
    const struct {
        int id;
        VqHookFn fn;
    } kHandlers[] = {
        {VQ_HOOK_SCENE_START, OnSceneStart},
        {VQ_HOOK_TIM_UPLOAD, vq_lang_on_tim_upload},
        {VQ_HOOK_TEXT_GLYPH, OnTextGlyph},
        {VQ_HOOK_TEXT_STRETCH, OnTextStretch},
        {VQ_HOOK_SAVE_WRITE, vq_lang_on_names_write},
        {VQ_HOOK_SAVE_READ, vq_lang_on_names_read},
        {VQ_HOOK_NEW_GAME, vq_lang_on_names_new_game},
        {VQ_HOOK_TEXT_LETTER, OnTextLetter},
        {VQ_HOOK_TEXT_SCRIPT, OnTextScript},
        {VQ_HOOK_FRAME_DRAWN, vq_lang_on_cjk_frame},
        {VQ_HOOK_DISC_READ, OnDiscRead},
    };
    for (const auto &h : kHandlers)
        vq_hook_add(h.id, h.fn, nullptr, 0, kVqLangId);
}

void vq_lang_hooks_shutdown(void)
{
    s_bank = nullptr;
    s_bank_known = 0;
    s_bank_crc = 0;
    s_notes = Notes{};
}

/* ---- text helpers ---- */

namespace
{

// Writes 1 to 4 bytes without a terminator; the caller must have made room for them.
size_t PutUtf8(char *out, uint32_t cp)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | cp >> 6);
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | cp >> 12);
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | cp >> 18);
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

size_t Utf8Length(uint32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// One code point of UTF-8; malformed input gives U+FFFD.
uint32_t NextPoint(const unsigned char **s)
{
    const unsigned char *p = *s;
    const unsigned char lead = *p++;
    int more;
    uint32_t cp, min;
    if (lead < 0x80) {
        *s = p;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        *s = p;
        return 0xFFFD;
    }
    int read = 0;
    // Stops at the first byte that doesn't continue the sequence. A cut sequence therefore neither
    // swallows the next letter nor runs past the terminating zero.
    while (read < more && (*p & 0xC0) == 0x80) {
        cp = cp << 6 | (*p++ & 0x3F);
        ++read;
    }
    *s = p;
    // min refuses overlong forms: E0 80 AF decodes to 2F, below 800, and gives U+FFFD. Surrogates
    // and values above 10FFFF are refused too.
    if (read < more || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

} // namespace

// Returns a string that the pack keeps in its utf8 table, so the caller must not free it. It is
// converted on first use; a text that can't be converted gives nullptr and is tried again at the
// next call.
const char *vq_lang_text_utf8(VqLangPack *pack, const char *key)
{
    const int index = vq_lang_entry_index(pack, key);
    if (index < 0) return nullptr;
    if (!pack->utf8) {
        pack->utf8 = static_cast<char **>(calloc(pack->entry_count, sizeof(char *)));
        if (!pack->utf8) return nullptr;
    }
    if (pack->utf8[index]) return pack->utf8[index];
    const uint8_t *t = vq_lang_pack_find(pack, key);
    const uint32_t *codes = vq_lang_pack_codes(pack);
    enum { kBuffer = 4096, kLetterRoom = 4092 };
    char out[kBuffer];
    size_t n = 0;
    for (size_t i = 0; t[i] != 0xFF;) {
        const uint8_t b = t[i];
        if (b == 0xF1 && t[i + 1] == 0xC6) {
            uint32_t count = 0;
            const uint32_t *cps = vq_lang_pack_stretch(pack, t[i + 2] * 240u + t[i + 3], &count);
            if (!cps) return nullptr;
            size_t need = 0;
            // Code points 10FE7F to 10FEFF are left out of the result. Both loops must skip the
            // same ones, or the room checked would differ from the bytes written.
            for (uint32_t k = 0; k < count; ++k)
                if (cps[k] < 0x10FE7F || cps[k] > 0x10FEFF) need += Utf8Length(cps[k]);
            if (n + need >= kBuffer) return nullptr;
            for (uint32_t k = 0; k < count; ++k)
                if (cps[k] < 0x10FE7F || cps[k] > 0x10FEFF) n += PutUtf8(out + n, cps[k]);
            i += 4;
            continue;
        }
        uint32_t cp;
        if (b == 0xF1 && t[i + 1] == 0xC5) {
            const uint8_t *g = vq_lang_pack_glyph(pack, t[i + 2] * 240u + t[i + 3]);
            if (!g) return nullptr;
            cp = U32(g);
            i += 4;
        } else if (b >= 0xF1) {
            return nullptr; // interface texts hold no controls
        } else {
            cp = codes[b];
            if (cp == 0) return nullptr;
            ++i;
        }
        // A letter takes up to 4 bytes, so at 4092 the last one still fits into 4096.
        if (n > kLetterRoom) return nullptr;
        n += PutUtf8(out + n, cp);
    }
    char *copy = static_cast<char *>(malloc(n + 1));
    if (!copy) return nullptr;
    memcpy(copy, out, n);
    copy[n] = '\0';
    pack->utf8[index] = copy;
    return copy;
}

// Writes the pack's byte codes and an end byte FF, and returns the length without it. A text that
// doesn't fit is cut between letters, never inside a glyph.
size_t vq_lang_text_encode(const VqLangPack *pack, uint8_t *buffer, size_t size, const char *utf8)
{
    if (!buffer || size == 0) return 0;
    const uint32_t *codes = vq_lang_pack_codes(pack);
    size_t n = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8 ? utf8 : "");
    while (*s && n + 1 < size) {
        const uint32_t cp = NextPoint(&s);
        int code = -1;
        // The lowest matching code wins. Zero marks a code without a letter, so it must never
        // match.
        for (int c = 0; c <= 240 && code < 0; ++c)
            if (codes[c] == cp && cp != 0) code = c;
        if (code >= 0) {
            buffer[n++] = uint8_t(code);
            continue;
        }
        const int glyph = pack ? vq_lang_pack_glyph_index(pack, cp) : -1;
        if (glyph >= 0) {
            // A glyph needs 4 bytes and the end byte needs one: with size 6 and 2 bytes written, 4
            // are left and the text ends here.
            if (size - n < 5) break;
            buffer[n++] = 0xF1;
            buffer[n++] = 0xC5;
            buffer[n++] = uint8_t(glyph / 240);
            buffer[n++] = uint8_t(glyph % 240);
            continue;
        }
        // An unknown ASCII character becomes code 15, the one used for empty grid cells; others
        // show the question mark.
        buffer[n++] = cp < 128 ? 15 : kQuestion;
    }
    buffer[n] = 0xFF;
    return n;
}

// target must hold size bytes. Returns the number of blanked cells, or -1 with target untouched
// when source has no end byte within size.
int vq_lang_grid_blank(const uint8_t *source, uint8_t *target, size_t size)
{
    const void *end = memchr(source, 0xFF, size);
    if (!end) return -1;
    const size_t n = size_t(static_cast<const uint8_t *>(end) - source) + 1;
    memcpy(target, source, n);
    int blanked = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint8_t b = target[i];
        if (b >= 0xFB && b <= 0xFE) {
            // The second byte may itself lie between 77 and 239. In 10, FB, 100, 100, FF only the
            // second 100 becomes 15, so the result is 1.
            ++i; // a two-byte name letter stays whole
        } else if (b >= 77 && b <= 239) {
            target[i] = 15;
            ++blanked;
        }
    }
    return blanked;
}

int vq_lang_code_rtl(const char *code)
{
    if (!code) return 0;
    char primary[8] = {};
    size_t i = 0, k = 0;
    // Setting bit 20 hex makes the letters lower case, so "AR" and "ar" compare equal. Longer
    // parts are cut to 7 letters.
    for (; code[i] && code[i] != '-' && code[i] != '_'; ++i)
        if (k < 7) primary[k++] = char(code[i] | 0x20);
    while (code[i]) {
        const size_t start = ++i;
        while (code[i] && code[i] != '-' && code[i] != '_')
            ++i;
        // A part of four letters names the script and decides alone: "az-Arab" reads right to
        // left, "ar-Latn" does not. "he-IL" has none, so its language decides.
        if (i - start == 4) {
            char sub[5];
            for (int c = 0; c < 4; ++c)
                sub[c] = char(code[start + c] | 0x20);
            sub[4] = '\0';
            return strcmp(sub, "hebr") == 0 || strcmp(sub, "arab") == 0 || strcmp(sub, "thaa") == 0;
        }
    }
    static const char *const kRtl[] = {"he", "iw", "yi", "ar",  "fa", "ur",
                                       "ps", "sd", "ug", "ckb", "dv"};
    for (const char *r : kRtl)
        if (strcmp(primary, r) == 0) return 1;
    return 0;
}
