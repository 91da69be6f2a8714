// Line layout for right-to-left translations: shaping, ordering, mirroring,
// placement and squeezing of a collected line.
#include "game/render/text_layout.h"

#include <algorithm>
#include <cstring>

#include "mods/host/lifecycle/vq_hook.h"

namespace
{

// Collects the letters of one line in reading order and turns them into placed letters running
// from left to right on screen, with a base direction that is right to left. A line goes through
// VqText_LineStart, then VqText_LineRead or VqText_LineAdd for its letters, then VqText_LineFinish
// once. Finishing shapes Arabic with JoinLetters, lays out changed or pending letters again,
// orders them with VqText_Order, mirrors brackets, sets pen positions and calls Squeeze if the
// text asked for it. Reading also consumes the menu font's pending page in g_TextRenderMode, so
// codes must be read in text order.
constexpr ArabicForms kForms[] = {
    {0x0621, 0xFE80, JOIN_NONE},  {0x0622, 0xFE81, JOIN_RIGHT}, {0x0623, 0xFE83, JOIN_RIGHT},
    {0x0624, 0xFE85, JOIN_RIGHT}, {0x0625, 0xFE87, JOIN_RIGHT}, {0x0626, 0xFE89, JOIN_DUAL},
    {0x0627, 0xFE8D, JOIN_RIGHT}, {0x0628, 0xFE8F, JOIN_DUAL},  {0x0629, 0xFE93, JOIN_RIGHT},
    {0x062A, 0xFE95, JOIN_DUAL},  {0x062B, 0xFE99, JOIN_DUAL},  {0x062C, 0xFE9D, JOIN_DUAL},
    {0x062D, 0xFEA1, JOIN_DUAL},  {0x062E, 0xFEA5, JOIN_DUAL},  {0x062F, 0xFEA9, JOIN_RIGHT},
    {0x0630, 0xFEAB, JOIN_RIGHT}, {0x0631, 0xFEAD, JOIN_RIGHT}, {0x0632, 0xFEAF, JOIN_RIGHT},
    {0x0633, 0xFEB1, JOIN_DUAL},  {0x0634, 0xFEB5, JOIN_DUAL},  {0x0635, 0xFEB9, JOIN_DUAL},
    {0x0636, 0xFEBD, JOIN_DUAL},  {0x0637, 0xFEC1, JOIN_DUAL},  {0x0638, 0xFEC5, JOIN_DUAL},
    {0x0639, 0xFEC9, JOIN_DUAL},  {0x063A, 0xFECD, JOIN_DUAL},  {0x0641, 0xFED1, JOIN_DUAL},
    {0x0642, 0xFED5, JOIN_DUAL},  {0x0643, 0xFED9, JOIN_DUAL},  {0x0644, 0xFEDD, JOIN_DUAL},
    {0x0645, 0xFEE1, JOIN_DUAL},  {0x0646, 0xFEE5, JOIN_DUAL},  {0x0647, 0xFEE9, JOIN_DUAL},
    {0x0648, 0xFEED, JOIN_RIGHT}, {0x0649, 0xFEEF, JOIN_RIGHT}, {0x064A, 0xFEF1, JOIN_DUAL},
    {0x067E, 0xFB56, JOIN_DUAL},  {0x0686, 0xFB7A, JOIN_DUAL},  {0x0698, 0xFB8A, JOIN_RIGHT},
    {0x06A9, 0xFB8E, JOIN_DUAL},  {0x06AF, 0xFB92, JOIN_DUAL},  {0x06CC, 0xFBFC, JOIN_DUAL},
};
static_assert(sizeof kForms / sizeof kForms[0] == 42);

// Lam-alef ligatures: the alef and the ligature's isolated form.
constexpr uint16_t kLamAlef[][2] = {
    {0x0622, 0xFEF5}, {0x0623, 0xFEF7}, {0x0625, 0xFEF9}, {0x0627, 0xFEFB}};
constexpr uint32_t kLam = 0x0644;

// Both ends are inclusive; a single code point has first equal to last.
struct Range {
    uint32_t first, last;
};
// Combining marks. The table serves twice: BidiClass gives these code points BIDI_NSM, and
// JoinLetters drops them from the line, so a range added here also removes its letters from
// display.
constexpr Range kMarks[] = {
    {0x0300, 0x036F}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
    {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC},
    {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
};

// Each pair works in both directions, so a character may stand in one pair only.
constexpr uint32_t kMirrorPairs[][2] = {{'(', ')'}, {'<', '>'},       {'[', ']'},
                                        {'{', '}'}, {0x00AB, 0x00BB}, {0x2039, 0x203A}};

// Classes of code points from U+00A0 up, checked in order after the marks.
struct ClassRange {
    uint32_t first, last;
    uint8_t cls;
};
// The row starting at 0 is a catch-all for whatever the rows above it did not name up to U+00BF.
// It must stay behind them, and it ensures that BidiClass gets no -1 from this table.
constexpr ClassRange kLatin1[] = {
    {0x00A2, 0x00A5, BIDI_ET}, {0x00B0, 0x00B1, BIDI_ET}, {0x00A0, 0x00A0, BIDI_CS},
    {0x00AA, 0x00AA, BIDI_L},  {0x00B5, 0x00B5, BIDI_L},  {0x00BA, 0x00BA, BIDI_L},
    {0x0000, 0x00BF, BIDI_ON}, {0x00D7, 0x00D7, BIDI_ON}, {0x00F7, 0x00F7, BIDI_ON},
};
constexpr ClassRange kCurrency[] = {
    {0x066A, 0x066A, BIDI_ET}, {0x2030, 0x2030, BIDI_ET}, {0x20A0, 0x20CF, BIDI_ET}};
// Narrow rows stand before the wide ones that contain them: U+0665 must meet the digit row
// (BIDI_AN) before the row U+0600..U+06FF would make it BIDI_AL. The rows at U+FB50 and U+FE70
// matter because VqText_LineFinish orders the line after shaping, when Arabic letters are already
// presentation forms.
constexpr ClassRange kOther[] = {
    {0x0590, 0x05FF, BIDI_R},  {0x200F, 0x200F, BIDI_R},  {0xFB1D, 0xFB4F, BIDI_R},
    {0x060C, 0x060C, BIDI_CS}, {0x0660, 0x0669, BIDI_AN}, {0x066B, 0x066C, BIDI_AN},
    {0x06F0, 0x06F9, BIDI_EN}, {0x0600, 0x06FF, BIDI_AL}, {0x0750, 0x077F, BIDI_AL},
    {0x08A0, 0x08FF, BIDI_AL}, {0xFB50, 0xFDFF, BIDI_AL}, {0xFE70, 0xFEFE, BIDI_AL},
    {0x2000, 0x200A, BIDI_WS}, {0x200E, 0x200E, BIDI_L},  {0x2212, 0x2212, BIDI_ES},
    {0x2010, 0x2027, BIDI_ON}, {0x2031, 0x205E, BIDI_ON}, {0x3000, 0x3000, BIDI_WS},
    {0x3001, 0x303F, BIDI_ON}, {0xFF01, 0xFF0F, BIDI_ON},
};

// The first matching row wins; -1 means no row matched and leaves the default to the caller.
template <size_t N> int ClassIn(const ClassRange (&table)[N], uint32_t cp)
{
    for (const ClassRange &r : table)
        if (cp >= r.first && cp <= r.last) return r.cls;
    return -1;
}

int AsciiClass(uint32_t cp)
{
    // Code point 0 marks a letter without a known character, such as an icon; it is neutral and
    // takes its direction from its neighbours.
    if (cp == 0) return BIDI_ON;
    if (cp >= '0' && cp <= '9') return BIDI_EN;
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return BIDI_L;
    switch (cp) {
    case ',':
    case '.':
    case '/':
    case ':':
        return BIDI_CS;
    case '#':
    case '$':
    case '%':
        return BIDI_ET;
    case '+':
    case '-':
        return BIDI_ES;
    case '\t':
    case ' ':
        return BIDI_WS;
    default:
        return BIDI_ON;
    }
}

// Returns the partner, or 0 when there is none; VqText_Order uses the 0 as its test for whether a
// letter needs mirroring.
uint32_t Mirrored(uint32_t cp)
{
    for (const auto &p : kMirrorPairs) {
        if (cp == p[0]) return p[1];
        if (cp == p[1]) return p[0];
    }
    return 0;
}

// The first three values equal the JOIN_ constants, so JoinLetters can store the type of a table
// row directly. KIND_CAUSING is for characters that join on both sides but have no forms of their
// own.
enum Kind : uint8_t {
    KIND_NONE = JOIN_NONE,
    KIND_RIGHT = JOIN_RIGHT,
    KIND_DUAL = JOIN_DUAL,
    KIND_CAUSING = 8
};

// True when the letter can connect to the one after it in reading order. KIND_RIGHT letters
// connect only to the one before.
bool JoinsForward(uint8_t k)
{
    return k == KIND_CAUSING || k == KIND_DUAL;
}

uint32_t LigatureWith(uint32_t alef)
{
    for (const auto &p : kLamAlef)
        if (p[0] == alef) return p[1];
    return 0;
}

bool IsOpener(uint32_t cp)
{
    return cp == '(' || cp == '[' || cp == '{';
}
// Only the three ASCII bracket kinds are paired. Angle brackets and guillemets are mirrored
// through kMirrorPairs but stay plain neutrals here.
uint32_t OpenerOf(uint32_t cp)
{
    return cp == ')' ? '(' : cp == ']' ? '[' : cp == '}' ? '{' : 0;
}

// BIDI_AL is not listed because ResolveWeak has already turned it into BIDI_R; the test is meant
// for classes after that step.
bool Strong(int c)
{
    return c == BIDI_L || c == BIDI_R || c == BIDI_EN || c == BIDI_AN;
}

// N0: bracket pairs among neutral letters take the direction of their content.
void ResolveBrackets(const uint32_t *codes, int n, uint8_t *cls)
{
    enum { kStackMax = 63 };
    int stack[kStackMax];
    int depth = 0;
    int pairs[VQ_LINE_MAX][2];
    int npairs = 0;
    for (int i = 0; i < n; ++i) {
        if (cls[i] != BIDI_ON) continue;
        if (IsOpener(codes[i])) {
            // A 64th open bracket ends the search, but the pairs found up to then are still
            // resolved below.
            if (depth == kStackMax) break;
            stack[depth++] = i;
            continue;
        }
        const uint32_t opener = OpenerOf(codes[i]);
        if (!opener) continue;
        for (int k = depth - 1; k >= 0; --k) {
            if (codes[stack[k]] != opener) continue;
            int at = npairs++;
            // Insertion sort by opening position. Pairs are found in closing order, so in "(a[b])"
            // the inner one comes first, yet the outer one must be resolved first because the
            // context search of the inner pair reads its class.
            while (at > 0 && pairs[at - 1][0] > stack[k]) {
                pairs[at][0] = pairs[at - 1][0];
                pairs[at][1] = pairs[at - 1][1];
                --at;
            }
            pairs[at][0] = stack[k];
            pairs[at][1] = i;
            // Drops the matched opener and any unmatched openers above it, so "([)" pairs the
            // round brackets and forgets the square one.
            depth = k;
            break;
        }
    }
    for (int p = 0; p < npairs; ++p) {
        const int open = pairs[p][0], close = pairs[p][1];
        bool has_r = false, has_l = false;
        for (int i = open + 1; i < close; ++i) {
            // Numbers count as right-to-left content. Digits that follow a Latin letter are
            // already BIDI_L here, since ResolveWeak runs first.
            has_r |= cls[i] == BIDI_R || cls[i] == BIDI_EN || cls[i] == BIDI_AN;
            has_l |= cls[i] == BIDI_L;
        }
        uint8_t to = 0xFF;
        if (has_r) {
            to = BIDI_R;
        } else if (has_l) {
            // Purely left-to-right content does not decide alone: the nearest strong class before
            // the bracket does, and the start of the line counts as R. In "a (b)" the search finds
            // "a" and the brackets become L; in "(b)" at the line start they become R.
            to = BIDI_R;
            for (int i = open - 1; i >= 0; --i)
                if (Strong(cls[i])) {
                    to = cls[i] == BIDI_L ? BIDI_L : BIDI_R;
                    break;
                }
        }
        // A pair with nothing strong inside keeps BIDI_ON and is left to ResolveNeutral.
        if (to != 0xFF) cls[open] = cls[close] = to;
    }
}

// The weak rules W1-W7 on the classes of a line.
void ResolveWeak(uint8_t *cls, int n)
{
    for (int i = 0; i < n; ++i)
        if (cls[i] == BIDI_NSM) cls[i] = i == 0 ? uint8_t(BIDI_R) : cls[i - 1];
    uint8_t strong = BIDI_R;
    for (int i = 0; i < n; ++i) {
        if (cls[i] == BIDI_L || cls[i] == BIDI_R || cls[i] == BIDI_AL) strong = cls[i];
        // European digits after an Arabic letter become Arabic numbers. This must come before the
        // next loop, which erases the difference between BIDI_AL and BIDI_R.
        if (cls[i] == BIDI_EN && strong == BIDI_AL) cls[i] = BIDI_AN;
    }
    for (int i = 0; i < n; ++i)
        if (cls[i] == BIDI_AL) cls[i] = BIDI_R;
    // Only a single separator between two numbers joins them: "1,2" becomes one EN run and keeps
    // its order, while in "1,,2" neither comma has numbers on both sides and both end as neutrals.
    for (int i = 1; i + 1 < n; ++i) {
        const uint8_t before = cls[i - 1], after = cls[i + 1];
        if (cls[i] == BIDI_ES && before == BIDI_EN && after == BIDI_EN) cls[i] = BIDI_EN;
        if (cls[i] == BIDI_CS && before == after && (before == BIDI_EN || before == BIDI_AN))
            cls[i] = before;
    }
    for (int i = 0; i < n;) {
        if (cls[i] != BIDI_ET) {
            ++i;
            continue;
        }
        // The whole run of signs follows a number touching either end, so both "$5" and "5%" stay
        // one EN run.
        int end = i;
        while (end < n && cls[end] == BIDI_ET)
            ++end;
        if ((i > 0 && cls[i - 1] == BIDI_EN) || (end < n && cls[end] == BIDI_EN))
            std::fill(cls + i, cls + end, uint8_t(BIDI_EN));
        i = end;
    }
    for (int i = 0; i < n; ++i)
        if (cls[i] == BIDI_ES || cls[i] == BIDI_ET || cls[i] == BIDI_CS) cls[i] = BIDI_ON;
    strong = BIDI_R;
    for (int i = 0; i < n; ++i) {
        if (cls[i] == BIDI_L || cls[i] == BIDI_R) strong = cls[i];
        // Digits after Latin text join its run, so the neutrals between the word and the number in
        // "abc 12" resolve to L and the two keep their order.
        if (cls[i] == BIDI_EN && strong == BIDI_L) cls[i] = BIDI_L;
    }
}

// N1/N2: runs of neutrals between two L letters are L, the rest R.
void ResolveNeutral(uint8_t *cls, int n)
{
    for (int i = 0; i < n;) {
        if (cls[i] != BIDI_WS && cls[i] != BIDI_ON) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && (cls[end] == BIDI_WS || cls[end] == BIDI_ON))
            ++end;
        // Line edges and numbers do not count as L, so a space between a number and a Latin word
        // resolves to R and the two sides are placed from right to left.
        const bool left_l = i > 0 && cls[i - 1] == BIDI_L;
        const bool right_l = end < n && cls[end] == BIDI_L;
        std::fill(cls + i, cls + end, uint8_t(left_l && right_l ? BIDI_L : BIDI_R));
        i = end;
    }
}

} // namespace

// The currency and percent signs are looked up before the marks and kOther, so U+066A is BIDI_ET
// although it lies in the Arabic row. Code points that no table names count as left-to-right
// letters.
int BidiClass(uint32_t cp)
{
    if (cp < 0x80) return AsciiClass(cp);
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) return ClassIn(kLatin1, cp);
    if (int c = ClassIn(kCurrency, cp); c >= 0) return c;
    if (IsMark(cp)) return BIDI_NSM;
    const int c = ClassIn(kOther, cp);
    return c >= 0 ? c : BIDI_L;
}

bool IsMark(uint32_t cp)
{
    for (const Range &r : kMarks)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// Returns the row with the isolated form and join type, or null for a letter without one. The
// pointer leads into a constant table and needs no release.
const ArabicForms *FormsOf(uint32_t cp)
{
    for (const ArabicForms &f : kForms)
        if (f.letter == cp) return &f;
    return nullptr;
}

// Shapes codes in place, in reading order. keep[i] becomes 0 for marks and for an alef merged into
// a lam; joins[i] is 1 when letter i connects to the next kept one. The arrays need room for
// min(n, VQ_LINE_MAX) entries.
void JoinLetters(uint32_t *codes, int n, uint8_t *keep, uint8_t *joins)
{
    n = std::min(n, int(VQ_LINE_MAX));
    uint8_t kind[VQ_LINE_MAX];
    for (int i = 0; i < n; ++i) {
        keep[i] = !IsMark(codes[i]);
        joins[i] = 0;
        const ArabicForms *f = FormsOf(codes[i]);
        kind[i] = codes[i] == 0x0640 || codes[i] == 0x200D ? uint8_t(KIND_CAUSING)
                  : f                                      ? f->type
                                                           : uint8_t(KIND_NONE);
    }
    // Steps over dropped entries, so a mark between two letters does not break their joining.
    auto next_kept = [&](int from) {
        while (from < n && !keep[from])
            ++from;
        return from < n ? from : -1;
    };
    int prev = -1;
    for (int j = next_kept(0); j >= 0; prev = j, j = next_kept(j + 1)) {
        const int next = next_kept(j + 1);
        const ArabicForms *f = FormsOf(codes[j]);
        const bool joined_prev = prev >= 0 && JoinsForward(kind[prev]);
        if (kind[j] == KIND_NONE) {
            if (f) codes[j] = f->isolated;
            continue;
        }
        if (codes[j] == kLam && next >= 0) {
            // The alef is still unshaped, because the walk has not reached it. The ligature takes
            // the lam's place, plus 1 for its joined form: U+0627 gives 0xFEFB, or 0xFEFC after a
            // joining letter. It becomes KIND_RIGHT so the next letter does not connect to it, and
            // clearing keep makes the walk skip the alef.
            if (const uint32_t lig = LigatureWith(codes[next])) {
                codes[j] = lig + (joined_prev ? 1 : 0);
                kind[j] = KIND_RIGHT;
                keep[next] = 0;
                continue;
            }
        }
        const bool joins_next = JoinsForward(kind[j]) && next >= 0 &&
                                (JoinsForward(kind[next]) || kind[next] == KIND_RIGHT);
        if (kind[j] != KIND_CAUSING) {
            // The presentation forms follow each other as isolated, final, initial, medial. U+0628
            // between two joining letters gives 0xFE8F + 3 = 0xFE92. KIND_RIGHT letters never join
            // forward, so they stay within their two forms, 0 and 1.
            const int form = joins_next && joined_prev ? 3 : joined_prev ? 1 : joins_next ? 2 : 0;
            codes[j] = f->isolated + uint32_t(form);
        }
        joins[j] = joins_next;
    }
}

// Fills order so that order[j] is the reading index of the letter at place j from the left. mirror
// may be null; otherwise mirror[j] is also indexed by place on screen. Nothing is written when n
// is 0 or less.
void VqText_Order(const uint32_t *codes, int n, int *order, uint8_t *mirror)
{
    n = std::min(n, int(VQ_LINE_MAX));
    if (n <= 0) return;
    uint8_t own[VQ_LINE_MAX], cls[VQ_LINE_MAX], level[VQ_LINE_MAX];
    for (int i = 0; i < n; ++i)
        own[i] = cls[i] = uint8_t(BidiClass(codes[i]));
    // The order of these three calls matters: brackets look at classes the weak rules have
    // settled, and the neutral pass must see brackets that already have a direction.
    ResolveWeak(cls, n);
    ResolveBrackets(codes, n, cls);
    ResolveNeutral(cls, n);
    // After the three passes only L, R, EN and AN remain, so level 2 covers Latin text and numbers
    // of both kinds.
    for (int i = 0; i < n; ++i)
        level[i] = cls[i] == BIDI_R ? 1 : 2;
    for (int i = n - 1; i >= 0 && own[i] == BIDI_WS; --i)
        level[i] = 1;
    for (int i = 0; i < n; ++i)
        order[i] = i;
    for (int i = 0; i < n;) {
        int end = i;
        while (end < n && level[end] == 2)
            ++end;
        // Left-to-right runs are reversed here and again with the whole line below, which restores
        // their own order. Levels 1 2 2 1 go from 0 1 2 3 to 0 2 1 3 and then to 3 1 2 0.
        std::reverse(order + i, order + end);
        i = end > i ? end : i + 1;
    }
    std::reverse(order, order + n);
    if (!mirror) return;
    for (int i = 0; i < n; ++i)
        mirror[i] = level[order[i]] == 1 && Mirrored(codes[order[i]]) != 0;
}

// The language mod decides. Without a positive dispatch result the text runs left to right.
int VqText_RightToLeft(void)
{
    VqTextScriptHook h = {-1, 0, 0};
    return vq_hook_dispatch(VQ_HOOK_TEXT_SCRIPT, &h) > 0 && h.right_to_left != 0;
}

// Resets only the counters; old array entries stay but lie beyond count. Needed before each new
// line, since finishing leaves the letters in screen order.
void VqText_LineStart(VqTextLine *line)
{
    line->count = 0;
    line->width = 0;
    line->squeeze = VQ_SQUEEZE_NONE;
}

static void Append(VqTextLine *line, int font, const VqTextLetter &letter, uint32_t cp,
                   uint32_t tag, uint8_t pending)
{
    // Letters beyond VQ_LINE_MAX are dropped silently, while the readers still report their bytes
    // as used.
    if (line->count >= VQ_LINE_MAX) return;
    const uint32_t i = line->count++;
    line->letters[i] = letter;
    line->tags[i] = tag;
    line->code_points[i] = cp;
    line->fonts[i] = uint8_t(font);
    line->pending[i] = pending;
}

// Stores only the code point. The glyph is looked up in VqText_LineFinish, because the shape
// depends on neighbours not read yet.
static void AppendPending(VqTextLine *line, int font, uint32_t cp, uint32_t tag)
{
    VqTextLetter letter = {};
    letter.code_point = cp;
    Append(line, font, letter, cp, tag, 1);
}

void VqText_LineAdd(VqTextLine *line, int font, const VqTextLetter *letter, uint32_t tag)
{
    Append(line, font, *letter, letter->code_point, tag, 0);
}

// Step 1 of reading into a line: a mod string held as pending code points.
static int LineReadString(VqTextLine *line, int font, const uint8_t *text, int len, uint32_t tag)
{
    // The length test comes first so that a bounded text shorter than 4 bytes is not read past its
    // end; a negative len means unbounded.
    if (!(len < 0 || len >= 4) || text[0] != 0xF1 || text[1] != 0xC6 || text[2] > 239 ||
        text[3] > 239)
        return 0;
    // The number is written in base 240: bytes 1 and 5 give 1 * 240 + 5 = 245.
    VqTextStretchHook h = {text[2] * 240 + text[3], nullptr, 0};
    if (vq_hook_dispatch(VQ_HOOK_TEXT_STRETCH, &h) <= 0) return 0;
    if (!h.code_points && h.count > 0) return 0;
    const int n = std::min(h.count, int(VQ_TEXT_STRING_MAX));
    for (int i = 0; i < n; ++i) {
        const uint32_t cp = h.code_points[i];
        if (cp == VQ_CP_LINE_BREAK) continue;
        if (cp >= VQ_CP_SQUEEZE_FIRST && cp <= VQ_CP_SQUEEZE_LAST) {
            // The mark 0x10FEC0 gives 192, a target of 192/256 of the natural width. With several
            // marks the last one holds; in other fonts they are dropped without effect.
            if (font == VQ_FONT_MENU) line->squeeze = cp - VQ_CP_SQUEEZE_BASE;
            continue;
        }
        AppendPending(line, font, cp, tag);
    }
    if (font == VQ_FONT_MENU) g_TextRenderMode = 0;
    return 4;
}

// Step 2: a two-byte name letter or a paged menu code the language mod maps
// to a code point.
static int LineReadMapped(VqTextLine *line, int font, const uint8_t *text, int len, uint32_t tag)
{
    int code = 0, bytes = 0;
    if (font == VQ_FONT_NAME && text[0] >= 0xFB && text[0] <= 0xFE && (len < 0 || len >= 2) &&
        text[1] <= 249) {
        // 64000 is 250 * 256, so 0xFB 0x00 gives code 256 and 0xFE 0xF9 gives 1273.
        code = text[0] * 256 + text[1] - 64000;
        bytes = 2;
    } else if (font == VQ_FONT_MENU && g_TextRenderMode != 0 && text[0] <= 249 &&
               g_TextRenderMode * 256 + text[0] > VQ_TEXT_MENU_SPRITE_CODE) {
        code = g_TextRenderMode * 256 + text[0];
        bytes = 1;
    } else {
        return 0;
    }
    VqTextLetterHook h = {};
    h.font = font;
    h.letter_code = code;
    h.glyph = -1;
    if (vq_hook_dispatch(VQ_HOOK_TEXT_LETTER, &h) <= 0 || h.code_point == 0) return 0;
    // The page is cleared only once the code is mapped. On the failing return above it stays
    // pending, so VqText_Read can still use it for the same byte.
    if (font == VQ_FONT_MENU) g_TextRenderMode = 0;
    AppendPending(line, font, uint32_t(h.code_point), tag);
    return bytes;
}

// Tries a mod string, then a mapped letter, then the ordinary reader, and returns the bytes used.
// read is not filled when one of the first two takes the code, so callers must not rely on it
// then.
int VqText_LineRead(VqTextLine *line, int font, const uint8_t *text, int len, uint32_t tag,
                    VqTextRead *read)
{
    if (!text || len == 0) return VqText_Read(font, text, len, 1, read);
    if (int used = LineReadString(line, font, text, len, tag)) return used;
    if (int used = LineReadMapped(line, font, text, len, tag)) return used;
    const int used = VqText_Read(font, text, len, 1, read);
    // A control, a missing glyph or a code without letters adds nothing to the line, but the
    // caller still gets the byte count to move on.
    if (used == 0 || read->missing || read->count == 0) return used;
    for (uint32_t i = 0; i < read->count; ++i) {
        VqTextLetter letter = read->letters[i];
        // These cells have no ASCII character in the glyph table, so the mod is asked which one
        // they draw; without it they would be ordered as neutrals.
        if (letter.code_point == 0 && letter.glyph >= 77 && letter.glyph <= 240) {
            VqTextScriptHook h = {letter.glyph, 0, 0};
            if (vq_hook_dispatch(VQ_HOOK_TEXT_SCRIPT, &h) > 0) letter.code_point = h.code_point;
        }
        VqText_LineAdd(line, font, &letter, tag);
    }
    return used;
}

// Leaves the line in screen order with x measured from its left edge and returns its width. Run it
// once per line: a second run would reorder the letters and add the pen offsets again.
int VqText_LineFinish(VqTextLine *line, int b)
{
    int n = int(std::min(line->count, uint32_t(VQ_LINE_MAX)));
    uint32_t codes[VQ_LINE_MAX];
    uint8_t keep[VQ_LINE_MAX], joins[VQ_LINE_MAX];
    // Shaping works on a copy so that the loop below can tell which codes it changed.
    std::memcpy(codes, line->code_points, sizeof(uint32_t) * size_t(n));
    JoinLetters(codes, n, keep, joins);

    // Lay out again what shaping changed or only knew by code point; compact.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        VqTextLetter letter = line->letters[i];
        if ((line->pending[i] || codes[i] != line->code_points[i]) &&
            !VqText_ResolveLetter(line->fonts[i], codes[i], b, &letter))
            continue;
        line->letters[kept] = letter;
        line->code_points[kept] = codes[i];
        line->tags[kept] = line->tags[i];
        line->fonts[kept] = line->fonts[i];
        joins[kept] = joins[i];
        ++kept;
    }
    n = kept;

    int order[VQ_LINE_MAX];
    uint8_t mirror[VQ_LINE_MAX];
    VqText_Order(line->code_points, n, order, mirror);
    for (int j = 0; j < n; ++j) {
        const int i = order[j];
        VqTextLetter mirrored;
        // If the partner has no glyph, the original stays. Only the glyph is replaced; code_points
        // keeps the character as written.
        if (mirror[j] &&
            VqText_ResolveLetter(line->fonts[i], Mirrored(line->code_points[i]), b, &mirrored))
            line->letters[i] = mirrored;
    }

    // Scratch arrays are needed because order jumps around the line, and writing in place would
    // overwrite letters not yet placed.
    VqTextLetter placed[VQ_LINE_MAX];
    uint32_t tags[VQ_LINE_MAX], cps[VQ_LINE_MAX];
    uint8_t fonts[VQ_LINE_MAX], spaces[VQ_LINE_MAX];
    int pen = 0;
    for (int j = 0; j < n; ++j) {
        const int i = order[j];
        const VqTextLetter &l = line->letters[i];
        int a = l.advance;
        // Two joined mod glyphs overlap by one pixel so the stroke is unbroken.
        if (j + 1 < n && order[j + 1] == i - 1 && joins[i - 1] && l.glyph == -1 &&
            line->letters[i - 1].glyph == -1)
            a = std::min(a, l.x + l.w - 1 - line->letters[i - 1].x);
        placed[j] = l;
        placed[j].x = int16_t(l.x + pen);
        placed[j].advance = int16_t(a);
        tags[j] = line->tags[i];
        cps[j] = line->code_points[i];
        fonts[j] = line->fonts[i];
        spaces[j] = cps[j] == ' ';
        pen += a;
    }
    std::memcpy(line->letters, placed, sizeof(VqTextLetter) * size_t(n));
    std::memcpy(line->tags, tags, sizeof(uint32_t) * size_t(n));
    std::memcpy(line->code_points, cps, sizeof(uint32_t) * size_t(n));
    std::memcpy(line->fonts, fonts, size_t(n));
    std::memset(line->pending, 0, size_t(n));
    line->count = uint32_t(n);
    line->width = line->squeeze != VQ_SQUEEZE_NONE
                      ? Squeeze(line->letters, n, spaces, pen, int(line->squeeze))
                      : pen;
    return line->width;
}

// Narrows a placed line toward v/256 of width, taking pixels where they show least, and returns
// the width reached. That can stay above the target when there is no room left. Expects x as line
// positions and width as the sum of the advances.
int Squeeze(VqTextLetter *letters, int n, const uint8_t *spaces, int width, int v)
{
    n = std::min(n, int(VQ_LINE_MAX));
    if (n <= 0) return width;
    int prefix[VQ_LINE_MAX], pixels[VQ_LINE_MAX] = {}, texels[VQ_LINE_MAX] = {};
    int room[VQ_LINE_MAX];
    for (int i = 0, pen = 0; i < n; pen += letters[i].advance, ++i)
        prefix[i] = pen;
    // Rounded to the nearest pixel: width 200 with v 192 gives 38528 >> 8 = 150, so 50 pixels must
    // go. With v at 256 or more nothing is left to remove and the letters stay as they are.
    const int64_t target = (int64_t(width) * v + 128) >> 8;
    int64_t left = int64_t(width) - target;
    for (int phase = 1; phase <= 4 && left > 0; ++phase) {
        for (int i = 0; i < n; ++i) {
            const VqTextLetter &l = letters[i];
            const int rest = l.advance - pixels[i];
            // Spaces first shrink to 4 pixels, then other letters lose the blank columns right of
            // their glyph, then spaces shrink to 2, and last the glyphs themselves are narrowed,
            // down to 1 pixel.
            switch (phase) {
            case 1:
                room[i] = spaces[i] && l.advance >= 5 ? l.advance - 4 : 0;
                break;
            case 2:
                // x already includes the pen, so prefix[i] is added to get back to the letter's
                // own right-hand gap.
                room[i] = spaces[i] ? 0 : std::max(0, prefix[i] + l.advance - l.x - l.w);
                break;
            case 3:
                room[i] = spaces[i] && rest >= 3 ? rest - 2 : 0;
                break;
            default:
                room[i] = !spaces[i] && l.w >= 2 ? l.w - 1 : 0;
                break;
            }
        }
        // Narrowed glyph pixels are counted apart, because they change the drawn width as well as
        // the pen.
        int *given = phase == 4 ? texels : pixels;
        while (left > 0) {
            int c = 0, fewest = 0;
            for (int i = 0; i < n; ++i)
                if (room[i] > 0) fewest = c++ ? std::min(fewest, room[i]) : room[i];
            if (c == 0) break;
            if (left >= c) {
                // Whole rounds where every candidate gives one pixel, taken at once.
                const int rounds = int(std::min<int64_t>(left / c, fewest));
                for (int i = 0; i < n; ++i)
                    if (room[i] > 0) {
                        room[i] -= rounds;
                        given[i] += rounds;
                    }
                left -= int64_t(rounds) * c;
                continue;
            }
            // A last partial round: m pixels spread evenly over the c candidates.
            const int m = int(left);
            for (int i = 0, k = 0; i < n; ++i) {
                if (room[i] <= 0) continue;
                // Picks exactly m of the c candidates: with m = 2 and c = 5 the quotient rises at
                // k = 2 and k = 4.
                if (m * (k + 1) / c > m * k / c) {
                    room[i]--;
                    given[i]++;
                }
                ++k;
            }
            left = 0;
        }
    }
    int pen = 0;
    for (int i = 0; i < n; ++i) {
        VqTextLetter &l = letters[i];
        // Subtracting the old pen position leaves the letter's own offset, which is put on the new
        // pen. advance keeps its old value, so after a squeeze positions must be taken from x, not
        // summed from the advances.
        l.x = int16_t(pen + (l.x - prefix[i]));
        if (texels[i]) l.quad_width = uint8_t(l.w - texels[i]);
        pen += l.advance - texels[i] - pixels[i];
    }
    return pen;
}
