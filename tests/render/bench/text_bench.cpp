// Text engine speed: a full right-to-left line of 160 mixed letters (joining,
// ordering, placement and a squeeze) and the letter reader over a page of
// dialogue text. Reported, never asserted.
#include "game/render/text_layout.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void BM_TextLineFinish160Mixed(benchmark::State &state)
{
    // Words of Latin and Arabic letters with brackets and digits between them.
    const uint32_t pattern[] = {'a',    'b', ' ', 0x0628, 0x062A, 0x0644, 0x0627, ' ', '(',
                                0x0633, ')', ' ', '1',    '2',    ',',    '5',    ' ', 0x064E};
    std::vector<VqTextLetter> letters(VQ_LINE_MAX);
    for (int i = 0; i < VQ_LINE_MAX; ++i) {
        VqTextLetter &l = letters[size_t(i)];
        l = {};
        l.w = 10;
        l.h = 12;
        l.advance = 12;
        l.glyph = int16_t(i % 77);
        l.code_point = pattern[size_t(i) % (sizeof pattern / sizeof pattern[0])];
    }
    static VqTextLine line;
    for (auto _ : state) {
        VqText_LineStart(&line);
        line.squeeze = 200;
        for (const VqTextLetter &l : letters)
            VqText_LineAdd(&line, VQ_FONT_DIALOGUE, &l, 0);
        benchmark::DoNotOptimize(VqText_LineFinish(&line, 1));
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextLineFinish160Mixed)->Unit(benchmark::kMicrosecond);

void BM_TextReadDialoguePage(benchmark::State &state)
{
    // Four lines of 30 letters with extra glyphs, as a dialogue page holds them.
    std::vector<uint8_t> page;
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 28; ++i)
            page.push_back(uint8_t(16 + (i * 7) % 60));
        page.insert(page.end(), {0xFB, 0x0A, 0xF7});
    }
    page.push_back(0xFF);
    static VqTextRead read;
    for (auto _ : state) {
        int letters = 0;
        for (size_t at = 0; page[at] != 0xFF;) {
            const int used =
                VqText_Read(VQ_FONT_DIALOGUE, page.data() + at, int(page.size() - at), 1, &read);
            letters += int(read.count);
            at += used > 0 ? size_t(used) : 1;
        }
        benchmark::DoNotOptimize(letters);
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextReadDialoguePage)->Unit(benchmark::kMicrosecond);

} // namespace
