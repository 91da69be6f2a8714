/*
 * Builds test data for the sound code: SPU ADPCM blocks, raw CD sectors of XA audio, and a cleared
 * SPU state. The SPU decoder here works out expected samples separately from the mixer. Both the
 * decoder and the XA encoder carry their history in the caller's variables, so blocks and sectors
 * must be passed in playing order.
 */
#include "sound_fixtures.h"

#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Uses filter 0 only, so a block decodes the same whatever came before it.
std::vector<uint8_t> SpuEncodeBlock(const int16_t *samples, uint8_t flags)
{
    int32_t peak = 0;
    for (int i = 0; i < 28; i++)
        peak = std::max(peak, std::abs(static_cast<int32_t>(samples[i])));
    int shift = 12; // sample = nibble << (12 - shift)
    // Lowers the shift until the peak fits in a nibble. A peak of 15000 ends at shift 1, where the
    // step is 2048 and 15000 >> 11 is 7.
    while (shift > 0 && (peak >> (12 - shift)) > 7)
        shift--;
    std::vector<uint8_t> block(16, 0);
    block[0] = static_cast<uint8_t>(shift);
    block[1] = flags;
    for (int i = 0; i < 28; i++) {
        const double scaled = samples[i] / static_cast<double>(1 << (12 - shift));
        // Rounding can still go one past the range the shift was chosen for: 16000 / 2048 rounds
        // to 8 and is held at 7.
        const int n = Clamp(static_cast<int32_t>(std::lround(scaled)), -8, 7);
        block[2 + i / 2] |= static_cast<uint8_t>((n & 15) << ((i & 1) * 4));
    }
    return block;
}

void SpuDecodeBlockRef(const uint8_t *block, int32_t *old, int32_t *older, int16_t *out)
{
    static const int kPos[5] = {0, 60, 115, 98, 122};
    static const int kNeg[5] = {0, 0, -52, -55, -60};
    const int shift = block[0] & 15;
    // Header shifts 13 to 15 give a step of 512, the same as shift 3.
    const int k = shift > 12 ? 9 : 12 - shift;
    const int f = std::min((block[0] >> 4) & 7, 4);
    for (int i = 0; i < 28; i++) {
        int n = (block[2 + i / 2] >> ((i & 1) * 4)) & 15;
        if (n >= 8) n -= 16;
        // Each product is rounded down on its own before adding. With filter 2 and both old
        // samples at -1 this gives 0 + -2 = -2, while rounding the sum would give -1.
        const double predicted =
            std::floor(kNeg[f] * *older / 64.0) + std::floor(kPos[f] * *old / 64.0);
        const int32_t s = Clamp(static_cast<int32_t>(predicted) + n * (1 << k), -32768, 32767);
        *older = *old;
        *old = s;
        out[i] = static_cast<int16_t>(s);
    }
}

static const int kXaK0[4] = {0, 60, 115, 98};
static const int kXaK1[4] = {0, 0, -52, -55};

// Encodes one 28-sample unit with filter `filter`, tracking the decoder's
// unclamped history exactly.
static void XaEncodeUnit(uint8_t *group, int unit, int filter, const int16_t *src, int stride,
                         int32_t *hist)
{
    // Pick the range from a trial run: the smallest shift whose residuals fit.
    int range = 0;
    for (; range < 12; range++) {
        // The trial runs on copies, so the caller's history moves only once the range is settled.
        int32_t h0 = hist[0], h1 = hist[1];
        bool fits = true;
        for (int j = 0; j < 28 && fits; j++) {
            const int32_t pred = static_cast<int32_t>(
                std::trunc((kXaK0[filter] * h0 + kXaK1[filter] * h1 + 32) / 64.0));
            const double n =
                std::round((src[j * stride] - pred) / static_cast<double>(1 << (12 - range)));
            if (n < -8 || n > 7) fits = false;
            const int32_t s =
                static_cast<int32_t>(Clamp(static_cast<int32_t>(n), -8, 7)) * (1 << (12 - range)) +
                pred;
            h1 = h0;
            h0 = s;
        }
        if (fits) break;
    }
    group[4 + unit] = static_cast<uint8_t>((filter << 4) | range);
    for (int j = 0; j < 28; j++) {
        const int32_t pred = static_cast<int32_t>(
            std::trunc((kXaK0[filter] * hist[0] + kXaK1[filter] * hist[1] + 32) / 64.0));
        const int32_t n =
            Clamp(static_cast<int32_t>(std::round((src[j * stride] - pred) /
                                                  static_cast<double>(1 << (12 - range)))),
                  -8, 7);
        // The eight units are interleaved: sample j of every unit shares four bytes, two units to
        // a byte, the even one in the low nibble. Unit 5, sample 2 goes to the high nibble of byte
        // 26.
        group[16 + j * 4 + (unit >> 1)] |= static_cast<uint8_t>((n & 15) << ((unit & 1) * 4));
        hist[1] = hist[0];
        hist[0] = n * (1 << (12 - range)) + pred;
    }
}

std::vector<uint8_t> XaEncodeSector(const XaSectorSpec &sector, const int16_t *samples,
                                    int32_t hist[2][2])
{
    std::vector<uint8_t> raw(2352, 0);
    raw[0] = 0;
    std::memset(&raw[1], 0xFF, 10);
    raw[15] = 2; // mode 2
    for (int copy = 0; copy < 2; copy++) {
        raw[16 + copy * 4] = sector.file;
        raw[17 + copy * 4] = sector.channel;
        raw[18 + copy * 4] = sector.audio ? 0x64 : 0x08;
        raw[19 + copy * 4] = sector.stereo ? 0x01 : 0x00;
    }
    // A data sector ends here with an empty body, and neither `samples` nor `hist` is touched.
    if (!sector.audio) return raw;
    for (int g = 0; g < 18; g++) {
        uint8_t *group = &raw[24 + g * 128];
        for (int unit = 0; unit < 8; unit++) {
            // Rotating the filter makes every group use all four.
            const int filter = (g + unit) & 3;
            if (sector.stereo) {
                const int c = unit & 1;
                // A stereo group takes 112 frames, and each pair of units covers the same 28
                // frames, left then right. Group 1, unit 3 starts at index (112 + 28) * 2 + 1 =
                // 281.
                const int16_t *src = samples + (g * 112 + (unit >> 1) * 28) * 2 + c;
                XaEncodeUnit(group, unit, filter, src, 2, hist[c]);
            } else {
                XaEncodeUnit(group, unit, filter, samples + g * 224 + unit * 28, 1, hist[0]);
            }
        }
        for (int i = 0; i < 4; i++) { // the parameter bytes are stored twice
            group[i] = group[4 + i];
            group[12 + i] = group[8 + i];
        }
    }
    return raw;
}

void SoundTest_ResetSpu(void)
{
    Spu_BuildGaussTable();
    std::memset(&g_Spu, 0, sizeof g_Spu);
    std::memset(spu_RXX, 0, sizeof spu_RXX);
    // Has to follow the memset, which would clear it.
    g_Spu.initialised = 1;
}
