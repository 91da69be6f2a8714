// A fake language mod for the text engine's tests (hooks 42, 50, 51 and 52)
// and a resident pack whose menu-font metrics the tests choose.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/render/text_encoding.h"

namespace vqtest
{

/// A mod glyph the fake hands out for a code point or a letter code.
struct FakeGlyph {
    int32_t glyph = -1; // >= 0: a game cell or menu code
    uint8_t u = 0, v = 0;
    int32_t advance = 12;
    uint8_t width = 0;
    int32_t code_point = 0; // answer for letter-code questions
};

/// What the fake language mod answers; Reset() before each test.
struct FakeLanguage {
    bool right_to_left = false;
    std::map<int, std::vector<uint32_t>> strings; // hook 50 by string number
    std::map<uint32_t, FakeGlyph> code_points;    // hook 51, code point in
    std::map<int32_t, FakeGlyph> letter_codes;    // hook 51, letter code in
    std::map<int32_t, int32_t> dialogue_glyphs;   // hook 52, glyph 77..240 -> code point
    bool glyph_escape = false;                    // hook 42 answers
    int glyph_escape_bytes = 0;
    int hook51_calls = 0;
    void Reset();
};

/// The fake's answers; its handlers are added once per process.
FakeLanguage &Lang();

/// Starts the mod host (once per process) with no mods and the fake's
/// handlers, resets the fake and the text engine's globals.
void StartFakeLanguage();

/// Loads a resident pack whose menu metrics byte is `fill` for every cell
/// except the given ones.
void LoadMenuMetrics(uint8_t fill, const std::map<int, uint8_t> &cells);

} // namespace vqtest
