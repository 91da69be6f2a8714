/*
 * Answers the text hooks from a table the tests fill in, and builds a small resident pack holding
 * menu glyph metrics. StartFakeLanguage() brings up the mod host, registers the four handlers once
 * per process and clears the answers on each call, so a test sets its answers afterwards. The
 * handlers look everything up in the single Lang() object and return 1 when they have an answer, 0
 * otherwise. LoadMenuMetrics() works without the host.
 */
#include "text_fixture.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mod_host_aside.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "temp_dir.h"

namespace vqtest
{

void FakeLanguage::Reset()
{
    *this = FakeLanguage();
}

FakeLanguage &Lang()
{
    static FakeLanguage lang;
    return lang;
}

namespace
{

int OnGlyph(void *payload, void *)
{
    auto *h = static_cast<VqTextGlyphHook *>(payload);
    if (!Lang().glyph_escape) return 0;
    h->bytes_used = Lang().glyph_escape_bytes;
    h->advance = 11;
    h->u = 24;
    h->v = 36;
    return 1;
}

int OnStretch(void *payload, void *)
{
    auto *h = static_cast<VqTextStretchHook *>(payload);
    auto it = Lang().strings.find(h->number);
    if (it == Lang().strings.end()) return 0;
    // The hook receives a pointer into the stored string, so that string must not be changed or
    // removed while the caller still reads it.
    h->code_points = it->second.data();
    h->count = int32_t(it->second.size());
    return 1;
}

int OnLetter(void *payload, void *)
{
    auto *h = static_cast<VqTextLetterHook *>(payload);
    // Counted before the lookup, so calls that find no glyph are included.
    Lang().hook51_calls++;
    const FakeGlyph *g = nullptr;
    // A nonzero letter code decides which table is searched; the code point is used only when the
    // code is 0.
    if (h->letter_code != 0) {
        auto it = Lang().letter_codes.find(h->letter_code);
        if (it != Lang().letter_codes.end()) g = &it->second;
    } else {
        auto it = Lang().code_points.find(uint32_t(h->code_point));
        if (it != Lang().code_points.end()) g = &it->second;
    }
    if (!g) return 0;
    // Only a lookup by letter code has to supply the code point; in the other case it was the
    // caller's input.
    if (h->letter_code != 0) h->code_point = g->code_point;
    h->glyph = g->glyph;
    h->u = g->u;
    h->v = g->v;
    h->advance = g->advance;
    h->width = g->width;
    return 1;
}

int OnScript(void *payload, void *)
{
    auto *h = static_cast<VqTextScriptHook *>(payload);
    // The direction is written before the lookup, so it is set even when the handler returns 0.
    // Code -1 asks for nothing else.
    h->right_to_left = Lang().right_to_left ? 1 : 0;
    if (h->code == -1) return 1;
    auto it = Lang().dialogue_glyphs.find(h->code);
    if (it == Lang().dialogue_glyphs.end()) return 0;
    h->code_point = uint32_t(it->second);
    return 1;
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

void StartFakeLanguage()
{
    SetModHostAsideAfterEachTest();
    static bool started = false;
    if (started) {
        // The handlers are not added again here, as a second registration would be redundant with
        // the first.
        ASSERT_EQ(vq_host_init(nullptr), 0); // back from where the last test set it aside
    } else {
        static const std::string home = NewTempDir("text");
        ASSERT_FALSE(home.empty());
        setenv("VQ_CONFIG_HOME", home.c_str(), 1);
        static const VqModDescriptor *const none[] = {nullptr};
        vq_host_set_mods(none);
        const std::string prefs = home + "/prefs.toml";
        VqHostConfig config = {0, prefs.c_str()};
        ASSERT_EQ(vq_host_init(&config), 0);
        ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_GLYPH, OnGlyph, nullptr, 0, nullptr), 0);
        ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_STRETCH, OnStretch, nullptr, 0, nullptr), 0);
        ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_LETTER, OnLetter, nullptr, 0, nullptr), 0);
        ASSERT_EQ(vq_hook_add(VQ_HOOK_TEXT_SCRIPT, OnScript, nullptr, 0, nullptr), 0);
        // Set last because a failed ASSERT returns from the function early, and the next call then
        // goes through the setup again.
        started = true;
    }
    Lang().Reset();
    g_TextboxGlyphWidths = g_TextboxGlyphSpacing;
    g_TextboxGlyphCount = VQ_TEXT_DEFAULT_CELLS;
    g_TextboxKernGlyph0F = 0;
    g_TextRenderMode = 0;
    g_FieldFontTextureState = kFieldFontStartState;
}

void LoadMenuMetrics(uint8_t fill, const std::map<int, uint8_t> &cells)
{
    // Eleven offset words; four empty text tables; section 10 the metrics.
    std::vector<uint8_t> b(48, 0);
    std::vector<uint8_t> text(20 + 4 * 2, 0);
    // Five words precede the tables, the first left zero. The tables start at 20, 22, 24 and 26,
    // each with two zero bytes.
    for (int t = 1; t <= 4; ++t)
        Put32(text, 4 * t, uint32_t(20 + 2 * (t - 1)));
    std::vector<uint8_t> metrics(VQ_TEXT_MENU_CELLS, fill);
    // The cell numbers index directly, so they must lie below VQ_TEXT_MENU_CELLS.
    for (const auto &[cell, m] : cells)
        metrics[size_t(cell)] = m;
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        // The offset is taken before anything is appended. Section 1 starts at 48 and its text
        // takes 28 bytes, so sections 2 to 10 all start at 76; the empty ones simply share the
        // next start.
        Put32(b, 4 * k, uint32_t(b.size()));
        if (k == 1) b.insert(b.end(), text.begin(), text.end());
        if (k == 10) b.insert(b.end(), metrics.begin(), metrics.end());
    }
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    ASSERT_EQ(Resident_Validate(b.size()), 0);
}

} // namespace vqtest
