// Validating a 60 MiB version 4 text file (target: under 300 ms) and placing
// 191 distinct glyphs through the cache in one frame (target: under 1 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "mods/builtin/lang/lang_mod.h"

namespace
{

// Writes v as four little-endian bytes, so Put(b, 4, 4) stores 04 00 00 00. Nothing checks the
// range: the caller must already have sized b to hold at + 4 bytes.
void Put(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Version 4: n entries of two-letter texts, no glyphs, letters or stretches.
std::vector<uint8_t> BigText(uint32_t n)
{
    // Each entry takes 8 bytes in the table and 3 in the text area. With n = 1 the text starts at
    // 120 and ends at 123.
    const size_t head = 112, text_at = head + 8 * size_t(n), end = text_at + 3 * size_t(n);
    // Rounds up to a multiple of four, so an end of 123 gives 124 and a buffer of 128 bytes.
    const size_t index = (end + 3) & ~size_t(3);
    std::vector<uint8_t> b(index + 4, 0);
    memcpy(b.data(), "VQLG", 4);
    Put(b, 4, 4);
    Put(b, 8, n);
    Put(b, 12, uint32_t(text_at));
    memcpy(&b[16], "fr", 2);
    memcpy(&b[32], "F", 1);
    Put(b, 64, uint32_t(end));
    Put(b, 72, 76);
    Put(b, 80, uint32_t(end));
    Put(b, 88, uint32_t(index));
    Put(b, 104, uint32_t(index + 4));
    for (uint32_t i = 0; i < n; ++i) {
        Put(b, head + 8 * size_t(i), i);
        // The text offset counts from text_at, not from the start of the file: entry 2 stores 6.
        Put(b, head + 8 * size_t(i) + 4, 3 * i);
        b[text_at + 3 * size_t(i)] = 48;
        b[text_at + 3 * size_t(i) + 1] = 49;
        b[text_at + 3 * size_t(i) + 2] = 0xFF;
    }
    return b;
}

void ValidateBigText(benchmark::State &state)
{
    // 11 is the 8 table bytes plus the 3 text bytes of one entry, which gives 5,719,505 entries.
    // The header and the last word take the file slightly past 60 MiB.
    const std::vector<uint8_t> bytes = BigText(60u * 1024 * 1024 / 11);
    for (auto _ : state) {
        // The parser takes its buffer; filling a fresh 60 MiB one is the
        // file read's cost (first-touch page faults), not the validation's.
        state.PauseTiming();
        uint8_t *copy = static_cast<uint8_t *>(malloc(bytes.size()));
        memcpy(copy, bytes.data(), bytes.size());
        VqLangPack pack;
        state.ResumeTiming();
        // SkipWithError doesn't leave the loop body, so the free below still runs after a refusal.
        if (vq_lang_pack_parse(&pack, copy, bytes.size()) != 0) state.SkipWithError("refused");
        state.PauseTiming();
        vq_lang_pack_free(&pack);
        state.ResumeTiming();
    }
}
BENCHMARK(ValidateBigText)->Unit(benchmark::kMillisecond);

void Sync(void *) {}
// Does no real upload, so the benchmark times the cache's own work.
int Upload(uint32_t, const uint8_t *, void *)
{
    return 0;
}

void PlaceAFrameOfGlyphs(benchmark::State &state)
{
    const uint32_t glyphs = 400;
    std::vector<uint8_t> b(80 + 76 * size_t(glyphs), 0);
    memcpy(b.data(), "VQLG", 4);
    Put(b, 4, 2);
    Put(b, 12, 80);
    memcpy(&b[16], "zh", 2);
    memcpy(&b[32], "Z", 1);
    Put(b, 64, 80);
    Put(b, 68, glyphs);
    Put(b, 72, 76);
    // Keys rise by one from 0x4E00 to 0x4F8F, and the rest of each 76-byte record stays zero.
    for (uint32_t i = 0; i < glyphs; ++i)
        Put(b, 80 + 76 * size_t(i), 0x4E00 + i);
    uint8_t *copy = static_cast<uint8_t *>(malloc(b.size()));
    memcpy(copy, b.data(), b.size());
    VqLangPack pack;
    if (vq_lang_pack_parse(&pack, copy, b.size()) != 0) state.SkipWithError("refused");
    static uint8_t page[VQ_FONT_PAGE_BYTES];
    static VqLangGlyphCache cache;
    vq_cjk_reset(&cache, &pack, page);
    uint32_t first = 0;
    for (auto _ : state) {
        vq_cjk_frame(&cache);
        // Asking for fewer glyphs than the pack's 400 keeps the indices distinct within a frame,
        // even when the modulo wraps.
        for (uint32_t k = 0; k < VQ_CJK_MAX; ++k) {
            uint32_t cell;
            benchmark::DoNotOptimize(
                vq_cjk_resolve(&cache, (first + k) % glyphs, &cell, Sync, Upload, nullptr));
        }
        // With 191 glyphs a frame, the first asks for 0 to 190 and the second for 97 to 287: 97
        // new ones and 94 repeated.
        first += 97; // mostly new glyphs each frame
    }
    vq_lang_pack_free(&pack);
}
BENCHMARK(PlaceAFrameOfGlyphs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
