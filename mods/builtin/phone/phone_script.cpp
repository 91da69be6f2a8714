// A call laid out into dialogue pages measured with the game's dialogue
// font, the text codes of call texts, and the check of every call's boxes.
#include <stdio.h>
#include <string.h>

#include "game/render/dialogue.h"
#include "game/render/text_encoding.h"
#include "mods/builtin/phone/phone.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

// One script shared by everyone who calls vq_phone_script, so building another call into it
// destroys the one it holds.
VqPhoneScript s_script;

// The text of each game code below 77 ('\0' for codes without a character).
const char kCodeChars[78] = "0123456789+-\0*% ABCDEFGHIJKLMNOPQRSTUVWXYZ\0!?\0'."
                            "abcdefghijklmnopqrstuvwxyz:,/";
static_assert(sizeof kCodeChars == 78, "codes 0 to 76 and the terminator");

// Searches the table for the character. Zero entries mark codes without one and must never match;
// a character not in the table becomes a blank.
int encode_char(char c)
{
    for (int i = 0; i < 77; i++)
        if (kCodeChars[i] == c && c != 0) return i;
    return VQ_CODE_BLANK;
}

// State of one vq_phone_script_build. page is null between close_page and the next open_page, and
// the counts below it belong to the open page.
struct Builder {
    VqPhoneScript *script;
    int (*advance)(int);
    VqPhonePage *page;
    int used;   // code bytes on the page
    int line_w; // width of the line being filled
    int widest; // widest line of the page
    int indent; // indent in pixels (caller lines)
    bool full;  // 48 pages used: the rest is dropped
};

int measure(int (*advance)(int), const uint8_t *codes, int n)
{
    int w = 0;
    for (int i = 0; i < n; i++)
        w += advance(codes[i]);
    return w;
}

// Needs one free byte for the end code, which is why lay_line counts one extra in its room checks.
void close_page(Builder *b)
{
    if (b->page == nullptr) return;
    if (b->line_w > b->widest) b->widest = b->line_w;
    b->page->codes[b->used] = VQ_CODE_END;
    // The indent isn't part of line_w, so it is added here once; the stored width can then be held
    // against the full VQ_PHONE_WIDTH.
    b->page->width = uint16_t(b->widest + b->indent);
    b->page = nullptr;
}

// A one-line page of fixed text in the bottom box.
void fixed_page(Builder *b, const char *text)
{
    if (b->script->page_count >= VQ_PHONE_PAGES) return;
    VqPhonePage *p = &b->script->pages[b->script->page_count++];
    memset(p, 0, sizeof *p);
    const int n = vq_phone_encode(p->codes, VQ_PHONE_PAGE_CODES, text);
    p->codes[n] = VQ_CODE_END;
    p->lines = 1;
    p->width = uint16_t(measure(b->advance, p->codes, n));
}

// Starts each page with the speaker's prefix, so a line that runs on still shows who is talking.
// When no page is left it sets full, which also ends the loop over the call's lines.
bool open_page(Builder *b, int top, const uint8_t *prefix, int prefix_n, int blank)
{
    if (b->script->page_count >= VQ_PHONE_PAGES) {
        b->full = true;
        return false;
    }
    VqPhonePage *p = &b->script->pages[b->script->page_count++];
    memset(p, 0, sizeof *p);
    p->top = uint8_t(top);
    p->lines = 1;
    b->page = p;
    b->used = 0;
    b->widest = 0;
    if (blank) p->codes[b->used++] = VQ_CODE_BLANK;
    memcpy(p->codes + b->used, prefix, size_t(prefix_n));
    b->used += prefix_n;
    b->line_w = measure(b->advance, prefix, prefix_n);
    return true;
}

// Wraps word by word: a word goes on the current line, else on a new line, else on a new page.
// Speaker 1 gets the caller's name, the top box and an indent; the other gets the name code and
// the bottom box.
void lay_line(Builder *b, const VqPhoneLine *line, const char *caller)
{
    const int s = b->advance(VQ_CODE_BLANK);
    const bool them = line->speaker == 1;
    uint8_t prefix[49];
    int prefix_n = 0;
    if (them) {
        // At most 47 codes of the name leave room for the colon within prefix.
        prefix_n = vq_phone_encode(prefix, 47, caller);
    } else {
        prefix[prefix_n++] = VQ_CODE_NAME;
    }
    prefix[prefix_n++] = VQ_CODE_COLON;
    b->indent = them ? 2 * s : 0;
    // With a blank 4 pixels wide, the caller's lines lose 8, the same 8 that close_page adds to
    // the page's width.
    const int limit = VQ_PHONE_WIDTH - (them ? 2 * s : 0);
    const int blank = them && s != 0 ? 1 : 0;
    uint8_t text[512];
    const int n = vq_phone_encode(text, 512, line->text);
    int i = 0;
    while (i < n && text[i] == VQ_CODE_BLANK)
        i++;
    if (!open_page(b, them ? 1 : 0, prefix, prefix_n, blank)) return;
    while (i < n) {
        int j = i;
        while (j < n && text[j] != VQ_CODE_BLANK)
            j++;
        const int word_n = j - i;
        const int word_w = measure(b->advance, text + i, word_n);
        // The word, the blank or break before it, and the end code.
        if (b->used + 1 + blank + word_n + 1 > VQ_PHONE_PAGE_CODES) {
            close_page(b);
            if (!open_page(b, them ? 1 : 0, prefix, prefix_n, blank)) return;
            if (b->used + 1 + word_n + 1 > VQ_PHONE_PAGE_CODES) {
                close_page(b); // a word that fits no page: the rest is dropped
                b->full = true;
                return;
            }
        }
        VqPhonePage *p = b->page;
        // With a limit of 200, 150 used, a blank of 5 and a word of 50, the sum is 205 and the
        // word moves on.
        if (b->line_w + s + word_w > limit) {
            // A box holds three lines. On the fresh page the word follows the prefix with no
            // second width test, so an overlong word is still placed and shows up as too wide in
            // vq_phone_script_problems.
            if (p->lines >= 3) {
                close_page(b);
                if (!open_page(b, them ? 1 : 0, prefix, prefix_n, blank)) return;
                p = b->page;
                p->codes[b->used++] = VQ_CODE_BLANK;
                b->line_w += s;
            } else {
                // The finished line's width must be noted before line_w is cleared, or the page
                // would be measured by its last line alone.
                if (b->line_w > b->widest) b->widest = b->line_w;
                p->codes[b->used++] = VQ_CODE_BREAK;
                if (blank) p->codes[b->used++] = VQ_CODE_BLANK;
                p->lines++;
                // The break stands in for the blank between words, and the leading blank belongs
                // to the indent, so the new line starts at 0.
                b->line_w = 0;
            }
        } else {
            p->codes[b->used++] = VQ_CODE_BLANK;
            b->line_w += s;
        }
        memcpy(p->codes + b->used, text + i, size_t(word_n));
        b->used += word_n;
        b->line_w += word_w;
        i = j;
        // Skips the whole run, so doubled blanks in the text show as one.
        while (i < n && text[i] == VQ_CODE_BLANK)
            i++;
    }
    close_page(b);
}

} // namespace

// Returns the number of codes and writes no end code; the caller adds it and must keep a byte for
// it. {name} becomes a single code, so the count can be shorter than the text.
int vq_phone_encode(uint8_t *out, int max, const char *text)
{
    int n = 0;
    for (const char *p = text; *p != 0 && n < max; p++) {
        if (strncmp(p, "{name}", 6) == 0) {
            out[n++] = VQ_CODE_NAME;
            p += 5;
            continue;
        }
        out[n++] = uint8_t(encode_char(*p));
    }
    return n;
}

int vq_phone_font_advance(int code)
{
    if (code == VQ_CODE_NAME) {
        int w = 0;
        const int count = g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES];
        // A name code inside the name is skipped, since measuring it would call this function for
        // the same name without end.
        for (int i = 0; i < count && i < TEXTBOX_NAME_BYTES; i++)
            if (g_TextboxNameGlyphs[i] != VQ_CODE_NAME)
                w += vq_phone_font_advance(g_TextboxNameGlyphs[i]);
        return w;
    }
    if (g_TextboxGlyphWidths != nullptr && code >= 0 && code < g_TextboxGlyphCount)
        return g_TextboxGlyphWidths[code][1] - g_TextboxGlyphWidths[code][0];
    // Without a font table, or for a code outside it, each glyph counts as 12. Check
    // vq_phone_font_ready first when real widths matter.
    return 12;
}

int vq_phone_font_ready(void)
{
    return g_TextboxGlyphWidths != nullptr && g_TextboxGlyphCount > 0;
}

VqPhoneScript *vq_phone_script(void)
{
    return &s_script;
}

// Lays out the dial page, then the call's lines, then the click page. A null call gets the pages
// for a phone nobody answers.
void vq_phone_script_build(VqPhoneScript *script, const VqPhoneCall *call, int (*advance)(int))
{
    memset(script, 0, sizeof *script);
    Builder b = {};
    b.script = script;
    b.advance = advance;
    fixed_page(&b, "*dial... ring... ring...*");
    if (call == nullptr) {
        fixed_page(&b, "*ring... ring...*");
        fixed_page(&b, "Nobody's picking up.");
    } else {
        for (int i = 0; i < call->line_count && !b.full; i++)
            lay_line(&b, &call->lines[i], call->caller);
    }
    // Keeps a slot for the click page. With 48 pages all used, at is 47: the count drops to 47,
    // fixed_page finds room again and the click replaces the last page.
    const int at =
        script->page_count < VQ_PHONE_PAGES - 1 ? script->page_count : VQ_PHONE_PAGES - 1;
    script->page_count = at;
    fixed_page(&b, "*click*");
    script->hang_up = at;
}

int vq_phone_script_problems(const VqPhoneScript *script, const VqPhoneCall *call, int *too_wide,
                             int *ran_on)
{
    // Only the call's own pages: the dial and click pages are the program's,
    // and no call file can change them.
    int wide = 0;
    for (int i = call != nullptr ? 1 : script->page_count; i < script->hang_up; i++)
        if (script->pages[i].width > VQ_PHONE_WIDTH) wide++;
    const int lines = call != nullptr ? call->line_count : 0;
    // One page per line plus dial and click is the least a full layout takes. Three lines on 7
    // pages give 7 - 5 = 2, so a line spread over three boxes counts twice.
    const int surplus = script->page_count - (lines + 2);
    *too_wide = wide;
    *ran_on = surplus > 0 ? surplus : 0;
    return wide != 0 || surplus > 0;
}

// Makes codes readable: a break becomes a slash, a code without a character its hex value in
// braces. out must hold 400 bytes.
void vq_text_to_ascii(char *out, const uint8_t *codes)
{
    size_t n = 0;
    const size_t cap = 399;
    for (int i = 0; i < 512 && codes[i] != VQ_CODE_END; i++) {
        char piece[8];
        const int c = codes[i];
        if (c == VQ_CODE_BREAK)
            snprintf(piece, sizeof piece, " / ");
        else if (c < 77 && kCodeChars[c] != 0)
            snprintf(piece, sizeof piece, "%c", kCodeChars[c]);
        else
            snprintf(piece, sizeof piece, "{%02X}", c);
        const size_t len = strlen(piece);
        // Stops before a piece that doesn't fit whole, so a hex code is never cut in half.
        if (n + len > cap) break;
        memcpy(out + n, piece, len);
        n += len;
    }
    out[n] = 0;
}

// Returns the number of calls with box problems, or -1 when it couldn't run. Missing conditions
// are logged but not counted.
int vq_phone_flow_check_calls(void)
{
    // The check builds into the shared script, so it must not run while the flow is busy, and
    // without the font the widths would mean nothing.
    if (!vq_phone_font_ready() || vq_phone_flow_busy()) return -1;
    int bad = 0;
    const int count = vq_phone_count();
    for (int i = 0; i < count; i++) {
        const VqPhoneCall *call = vq_phone_at(i);
        vq_phone_script_build(&s_script, call, vq_phone_font_advance);
        int wide = 0, ran = 0;
        if (vq_phone_script_problems(&s_script, call, &wide, &ran)) {
            vq_mod_log("vq_phone",
                       "call %s: %d box(es) too wide, %d line(s) ran on into another box",
                       call->key, wide, ran);
            bad++;
        }
        if (call->needs == nullptr) continue;
        for (const char *c = call->needs; *c != 0;) {
            if (*c == ' ') {
                c++;
                continue;
            }
            const size_t n = strcspn(c, " ");
            char name[64];
            snprintf(name, sizeof name, "%.*s", int(n < 63 ? n : 63), c);
            if (!vq_phone_condition_known(name)) {
                vq_mod_log("vq_phone",
                           "call %s needs %s: not every name is offered by a mod running now, so "
                           "it won't play",
                           call->key, call->needs);
                // One message per call is enough, as it already lists all the names the call
                // needs.
                break;
            }
            c += n;
        }
    }
    vq_mod_log("vq_phone", "checked %d calls with the game's font: %d need a look", count, bad);
    return bad;
}
