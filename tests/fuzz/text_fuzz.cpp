// The text engine on hostile text: the game's byte text (from translation
// packs and saves) read in each font, collected into right-to-left lines and
// measured, with a language mod whose answers come from the input too: its
// strings are the input's UTF-8 (decoded loosely, so private-use marks and
// stray bytes get through) and its glyphs are whatever the code points say.
//
// Input: flags byte, UTF-8 length byte, the UTF-8, then the byte text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/render/credits_font.h"
#include "game/render/text_encoding.h"
#include "game/render/text_layout.h"
#include "game/runtime/loading/resident.h"
#include "fuzz_host.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

struct Answers {
    std::vector<uint32_t> string;
    bool right_to_left = false;
    bool glyph_escape = false;
};
Answers s_answers;

int OnGlyph(void *payload, void *)
{
    auto *h = static_cast<VqTextGlyphHook *>(payload);
    if (!s_answers.glyph_escape) return 0;
    h->bytes_used = h->text[2] % 7; // 0 means 4; others cover 1..6 bytes
    h->advance = int32_t(h->text[3]) - 100;
    h->u = h->text[2];
    h->v = h->text[3];
    return 1;
}

int OnStretch(void *payload, void *)
{
    auto *h = static_cast<VqTextStretchHook *>(payload);
    if (h->number % 3 == 2) return 0;
    h->code_points = s_answers.string.data();
    // Claims more than it holds only when the number says so; never past it.
    h->count = int32_t(s_answers.string.size());
    if (h->number % 3 == 1) h->count = h->count ? 1 : 0;
    return 1;
}

int OnLetter(void *payload, void *)
{
    auto *h = static_cast<VqTextLetterHook *>(payload);
    const uint32_t key = uint32_t(h->code_point) ^ uint32_t(h->letter_code) * 2654435761u;
    if (key % 5 == 0) return 0;
    if (h->letter_code) h->code_point = int32_t(key % 0x700) + (key % 11 == 0 ? 0x600 : 0);
    h->glyph = int32_t(key % 700) - 200;
    h->u = uint8_t(key >> 3);
    h->v = uint8_t(key >> 11);
    h->advance = int32_t(key % 41) - 8;
    h->width = uint8_t(key >> 19);
    return 1;
}

int OnScript(void *payload, void *)
{
    auto *h = static_cast<VqTextScriptHook *>(payload);
    h->right_to_left = s_answers.right_to_left;
    if (h->code != -1) h->code_point = uint32_t(0x0600 + h->code);
    return 1;
}

void StartHostOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    FuzzStartHost("text");
    vq_hook_add(VQ_HOOK_TEXT_GLYPH, OnGlyph, nullptr, 0, nullptr);
    vq_hook_add(VQ_HOOK_TEXT_STRETCH, OnStretch, nullptr, 0, nullptr);
    vq_hook_add(VQ_HOOK_TEXT_LETTER, OnLetter, nullptr, 0, nullptr);
    vq_hook_add(VQ_HOOK_TEXT_SCRIPT, OnScript, nullptr, 0, nullptr);

    // Menu metrics of every ink width and offset.
    std::vector<uint8_t> pack(48 + 28 + VQ_TEXT_MENU_CELLS, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            pack[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    for (int t = 1; t <= 4; ++t)
        put32(48 + 4 * size_t(t), uint32_t(20 + 2 * (t - 1)));
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k)
        put32(4 * size_t(k), k == 1 ? 48 : k == 11 ? uint32_t(pack.size()) : 76);
    for (int c = 0; c < VQ_TEXT_MENU_CELLS; ++c)
        pack[76 + size_t(c)] = uint8_t(c * 37);
    std::memcpy(g_ResidentDataPack, pack.data(), pack.size());
    if (Resident_Validate(pack.size()) != 0) std::abort();
}

// Loose UTF-8: sequences of up to four bytes whatever their continuation
// bits say, stray bytes as themselves.
std::vector<uint32_t> Decode(const uint8_t *p, size_t n)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        const size_t len = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (len == 1 || i + len > n) {
            out.push_back(b);
            ++i;
            continue;
        }
        uint32_t cp = b & (0x7Fu >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

void CheckRead(const VqTextRead &r, int used, int len)
{
    if (r.count > VQ_TEXT_READ_MAX || used < 0 || used > len || int(r.bytes_used) != used)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    StartHostOnce();
    const uint8_t flags = data[0];
    const size_t utf8 = std::min<size_t>(data[1], size - 2);
    s_answers.string = Decode(data + 2, utf8);
    s_answers.right_to_left = flags & 4;
    s_answers.glyph_escape = flags & 64;
    const uint8_t *text = data + 2 + utf8;
    const int len = int(size - 2 - utf8);
    const int font = (flags & 3) == 3 ? 1 : flags & 3;
    g_TextboxKernGlyph0F = (flags >> 3) & 1;
    g_TextboxGlyphCount = flags & 16 ? 40 : VQ_TEXT_DEFAULT_CELLS;
    g_TextRenderMode = 0;

    static VqTextRead read;
    static VqTextLine line;
    VqText_LineStart(&line);
    for (int at = 0; at < len;) {
        const int rest = len - at;
        int used;
        if (flags & 128) {
            if (VqText_LineBreakAt(text + at, rest)) {
                VqText_LineFinish(&line, 1);
                if (line.count > VQ_LINE_MAX) std::abort();
                VqText_LineStart(&line);
                at += 4;
                continue;
            }
            used = VqText_LineRead(&line, font, text + at, rest, 0, &read);
        } else {
            used = VqText_Read(font, text + at, rest, 1, &read);
            CheckRead(read, used, rest);
        }
        if (used < 0 || used > rest) std::abort();
        at += used > 0 ? used : 1;
    }
    VqText_LineFinish(&line, 1);
    if (line.count > VQ_LINE_MAX) std::abort();

    // Texts ending at 0xFF and credits lines ending at 0, as the game hands them over.
    std::vector<uint8_t> ended(text, text + len);
    ended.push_back(VQ_TEXT_END);
    g_TextRenderMode = 0;
    VqText_MeasureMenu(ended.data());
    for (int n = 0; n < 4; ++n)
        VqText_NthLetter(ended.data(), n * 3);

    std::vector<int> order(s_answers.string.size());
    VqText_Order(s_answers.string.data(), int(s_answers.string.size()), order.data(), nullptr);

    std::string credits(reinterpret_cast<const char *>(text), size_t(len));
    credits = credits.c_str();
    CreditLineState state = {uint16_t(flags & 7), 0};
    VqTextLetter letter;
    for (size_t i = 0; i < credits.size(); ++i)
        VqText_ReadCredit(&state, credits.c_str() + i, &letter);
    return 0;
}
