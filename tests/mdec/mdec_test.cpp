// MDEC decoding: a round trip through a small test-side encoder, the default
// tables and the exact-value edge cases.
#include "lumo/kernel.h"
#include "lumo/mdec.h"
#include "lumo/mdec_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{

// The standard zig-zag order, written out.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Globals, because the callbacks take no argument that could carry a counter.
int g_in_done, g_out_done;
void InDone(void)
{
    g_in_done++;
}
void OutDone(void)
{
    g_out_done++;
}

// The kernel keeps DMA callbacks for the whole process (a reset leaves them):
// each test puts back the two it installs.
struct Mdec : ::testing::Test {
    // Resets first and zeroes the counters before installing the callbacks, so each test counts
    // only its own completions.
    void SetUp() override
    {
        DecDCTReset(0);
        g_in_done = g_out_done = 0;
        m_in_before = DMACallback(0, InDone);
        m_out_before = DecDCToutCallback(OutDone);
        // Fails when something earlier left an output callback installed.
        EXPECT_EQ(m_out_before, nullptr);
    }
    void TearDown() override
    {
        DMACallback(0, m_in_before);
        DecDCToutCallback(m_out_before);
    }
    KernelCallback m_in_before = nullptr;
    KernelCallback m_out_before = nullptr;
};

// --- Test-side encoder ---

struct Stream {
    std::vector<uint16_t> halves;

    // Forward DCT (orthonormal), quantised with scale q and `table` (zig-zag order).
    void Block(const double pixels[64], int q, const uint8_t table[64])
    {
        double f[64];
        for (int v = 0; v < 8; v++)
            for (int u = 0; u < 8; u++) {
                // Plain quadruple loop straight from the definition. A flat block of value p gives
                // f[0] = 0.25 * 0.5 * 64 * p = 8p and zero elsewhere.
                double s = 0;
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        s += pixels[y * 8 + x] * std::cos((2 * y + 1) * v * std::numbers::pi / 16) *
                             std::cos((2 * x + 1) * u * std::numbers::pi / 16);
                const double cu = u ? 1 : 1 / std::numbers::sqrt2,
                             cv = v ? 1 : 1 / std::numbers::sqrt2;
                f[v * 8 + u] = 0.25 * cu * cv * s;
            }
        // The DC value is divided by its table entry alone; q applies to the other 63
        // coefficients.
        const int dc = (int)std::lround(f[0] / table[0]);
        // q goes above a 10-bit two's complement value: q 1 with DC -3 gives 0x0400 | 0x3FD =
        // 0x07FD.
        halves.push_back((uint16_t)(q << 10 | (dc & 0x3FF)));
        int run = 0;
        for (int k = 1; k < 64; k++) {
            // The step is q * table / 8: with q 1 and table entry 16, a coefficient of 10 becomes
            // 10 * 8 / 16 = 5. The table is indexed by zig-zag position k, the coefficients by
            // raster position.
            const int c = (int)std::lround(f[kZigZag[k]] * 8 / (q * table[k]));
            if (c == 0) {
                run++;
                continue;
            }
            // The run is the number of zeros skipped before this value: two zeros and then -1 give
            // 0x0800 | 0x3FF = 0x0BFF.
            halves.push_back((uint16_t)(run << 10 | (c & 0x3FF)));
            run = 0;
        }
        // Ends the block, so zeros after the last written coefficient need no code of their own.
        halves.push_back(0xFE00);
    }

    // Command word + payload words.
    std::vector<uint32_t> Words(uint32_t command)
    {
        // Pads to a whole word with one more end code, which the decoder skips when it looks for a
        // block.
        if (halves.size() & 1) halves.push_back(0xFE00);
        // The count leaves out the command word itself: 30 halves give a count of 15 and a vector
        // of 16 words.
        std::vector<uint32_t> w{command | (uint32_t)(halves.size() / 2)};
        // The earlier half goes into the low 16 bits.
        for (size_t i = 0; i < halves.size(); i += 2)
            w.push_back((uint32_t)halves[i] | (uint32_t)halves[i + 1] << 16);
        return w;
    }
};

struct Rgb {
    int r, g, b;
};

// Smooth ramps that stay inside 0..255 without clipping: red 60 to 180, green 110 to 200, blue 100
// to 190.
Rgb Pixel(int x, int y)
{
    return {60 + 8 * x, 200 - 6 * y, 100 + 3 * (x + y)};
}

// A colour macroblock of the known 16x16 image.
std::vector<uint32_t> EncodeImage(uint32_t command)
{
    DecDctEnv env;
    DecDCTGetEnv(&env);
    double ys[4][64], cr[64] = {}, cb[64] = {};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const Rgb p = Pixel(x, y);
            // Moves 0..255 to a range centred on zero, the form the transform works on.
            const double r = p.r - 128, g = p.g - 128, b = p.b - 128;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // Picks one of four 8x8 blocks and the pixel in it: x 9, y 3 lands in block 1 at 3 * 8
            // + 1 = 25.
            ys[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8] = luma;
            // Four pixels share one chroma sample, so each adds a quarter and the sum is their
            // average.
            cr[(y / 2) * 8 + x / 2] += (r - luma) / 1.402 / 4;
            cb[(y / 2) * 8 + x / 2] += (b - luma) / 1.772 / 4;
        }
    Stream s;
    // The order is fixed: Cr, Cb, then the four luma blocks from top left to bottom right.
    s.Block(cr, 1, env.iq_c);
    s.Block(cb, 1, env.iq_c);
    for (const double *y : ys)
        s.Block(y, 1, env.iq_y);
    return s.Words(command);
}

TEST_F(Mdec, ColourMacroblockRoundTrip24Bit)
{
    std::vector<uint32_t> data = EncodeImage(0x38000000);
    DecDCTin(data.data(), 1, data.size());
    EXPECT_EQ(DecDCToutSync(0), 0);
    EXPECT_EQ(g_in_done, 1);
    uint8_t out[768];
    // One macroblock at three bytes a pixel: 16 * 16 * 3 = 768 bytes, or 192 words.
    DecDCTout(reinterpret_cast<uint32_t *>(out), 192);
    EXPECT_EQ(g_out_done, 1);
    int worst = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const Rgb p = Pixel(x, y);
            const uint8_t *o = out + (y * 16 + x) * 3;
            worst =
                std::max({worst, std::abs(o[0] - p.r), std::abs(o[1] - p.g), std::abs(o[2] - p.b)});
        }
    // Chroma subsampling and quantisation: within 6 levels of 255.
    EXPECT_LE(worst, 6);
    // Nothing more was decoded.
    DecDCTout(reinterpret_cast<uint32_t *>(out), 1);
    // Asking for even one word beyond the decoded data is reported as a failure.
    EXPECT_EQ(DecDCToutSync(0), -1);
}

TEST_F(Mdec, ColourMacroblockRoundTrip15BitWithMask)
{
    std::vector<uint32_t> data = EncodeImage(0x38000000);
    DecDCTin(data.data(), 2, data.size()); // 15-bit, mask bit
    // DecDCTin writes the output mode into the command word of the caller's buffer: 0x38 in the
    // top byte becomes 0x3A.
    EXPECT_EQ(data[0] & 0x1A000000u, 0x1A000000u);
    uint16_t out[256];
    DecDCTout(reinterpret_cast<uint32_t *>(out), 128);
    ASSERT_EQ(DecDCToutSync(0), 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const Rgb p = Pixel(x, y);
            const uint16_t v = out[y * 16 + x];
            EXPECT_TRUE(v & 0x8000);
            // One 5-bit step is 8 levels. A red of 60 gives 7.5, so decoded values from 6 to 9
            // pass.
            EXPECT_NEAR(v & 31, p.r / 8.0, 1.5) << x << "," << y;
            EXPECT_NEAR(v >> 5 & 31, p.g / 8.0, 1.5) << x << "," << y;
            EXPECT_NEAR(v >> 10 & 31, p.b / 8.0, 1.5) << x << "," << y;
        }
    DecDCTout(reinterpret_cast<uint32_t *>(out), 1);
    EXPECT_EQ(DecDCToutSync(0), -1);
}

TEST_F(Mdec, InputStopsAtTheWordsGiven)
{
    // One whole 24-bit macroblock; its command word counts every word after it.
    const std::vector<uint32_t> encoded = EncodeImage(0x38000000);
    const uint32_t count = encoded[0] & 0xFFFF;
    // The rows below are built from this count, so it must match the buffer exactly before they
    // mean anything.
    ASSERT_EQ(count, encoded.size() - 1);
    struct Case {
        const char *name;
        uint32_t count; // the command word's count
        size_t words;   // what the caller says its buffer holds
        int status, in_done;
    } cases[] = {
        {"count matches the buffer", count, encoded.size(), 0, 1},
        {"buffer larger than the count", count, encoded.size() + 8, 0, 1},
        {"count one word past the buffer", count + 1, encoded.size(), -1, 0},
        {"count far past the buffer", 0xFFFF, encoded.size(), -1, 0},
        {"buffer cut one word short", count, encoded.size() - 1, -1, 0},
        {"only the command word", count, 1, -1, 0},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row, because DecDCTin rewrites the command word.
        std::vector<uint32_t> data = encoded;
        // Only grows the buffer, filling it with end codes. In the short rows the data is still
        // there and just the size passed to the call is smaller, so reading past that size would
        // show as a wrong status.
        data.resize(std::max(data.size(), c.words), 0xFE00FE00u);
        data[0] = (data[0] & 0xFFFF0000u) | c.count;
        // Clears the status left by the row before; the callbacks survive it.
        DecDCTReset(1);
        g_in_done = 0;
        DecDCTin(data.data(), 1, c.words);
        EXPECT_EQ(DecDCToutSync(0), c.status) << c.name;
        EXPECT_EQ(g_in_done, c.in_done) << c.name;
        std::vector<uint32_t> out(192);
        DecDCTout(out.data(), 192);
        EXPECT_EQ(DecDCToutSync(0), c.status) << c.name << ": 192 words decoded or none";
    }
    // No words at all: not even the command word is read or rewritten.
    uint32_t word = 0x38000000;
    // With a size of 0 the call must fail without touching the buffer, so the word keeps its value
    // without mode bits.
    DecDCTin(&word, 1, 0);
    EXPECT_EQ(DecDCToutSync(0), -1);
    EXPECT_EQ(word, 0x38000000u);
}

TEST_F(Mdec, DefaultTables)
{
    DecDctEnv env;
    EXPECT_EQ(DecDCTGetEnv(&env), &env);
    EXPECT_EQ(env.iq_y[0], 2);
    EXPECT_EQ(env.iq_y[1], 16);
    EXPECT_EQ(env.iq_c[63], 83);
    for (int n = 0; n < 8; n++)
        EXPECT_EQ(env.dct[n], 23170) << n;
    // Cosines of odd multiples of pi/16, scaled by 32768 and rounded down: 6392.7 gives 6392, and
    // -6392.7 gives -6393.
    const int16_t row1[5] = {32138, 27245, 18204, 6392, -6393};
    for (int n = 0; n < 5; n++)
        EXPECT_EQ(env.dct[8 + n], row1[n]) << n;
    // The encoder orders its coefficients by kZigZag, so the round trips depend on the decoder
    // scanning in the same order.
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(g_mdec_scan[k], kZigZag[k]) << k;
}

// The words are all consumed, so input completes and its callback runs, but no block was decoded.
// The output request then fails, leaves the buffer alone and does not run the output callback.
TEST_F(Mdec, OnlyEndWordsGiveNoOutput)
{
    uint32_t data[4] = {0x38000003, 0xFE00FE00, 0xFE00FE00, 0xFE00FE00};
    DecDCTin(data, 1, 4);
    EXPECT_EQ(g_in_done, 1);
    EXPECT_EQ(DecDCToutSync(0), 0);
    uint32_t out = 0x12345678;
    DecDCTout(&out, 1);
    EXPECT_EQ(DecDCToutSync(0), -1);
    EXPECT_EQ(out, 0x12345678u);
    EXPECT_EQ(g_out_done, 0);
}

TEST_F(Mdec, CoefficientsBeforeTheTransform)
{
    DecDctEnv env;
    DecDCTGetEnv(&env);
    int32_t block[64];
    // In the first row q is 0, so 5 is just doubled to 10. In the second, 0x0403 skips one place
    // and stores 3 * 2 = 6 at raster position 2. With q 63 and table entry 16, 24 gives (63 * 16 *
    // 24 + 4) >> 3 = 3024 before the clamp.
    const struct {
        const char *name;
        std::vector<uint16_t> halves;
        // The result is 1 for a block, 0 when there are only end codes and -1 when the input stops
        // inside a block.
        int result, pos;
        int32_t value;
    } cases[] = {
        {"q 0, DC 5", {0x0005, 0xFE00}, 1, 0, 10},
        {"q 0 stores raster, no table", {0x0000, 0x0403, 0xFE00}, 1, 2, 6},
        {"DC times table", {0x0400 | 100, 0xFE00}, 1, 0, 200},
        {"3024 clamps to 1023", {0xFC00, 24, 0xFE00}, 1, 1, 1023},
        {"-3024 clamps to -1024", {0xFC00, 0x3FF & -24, 0xFE00}, 1, 1, -1024},
        {"zig-zag position", {0x0400, 0x0401, 0xFE00}, 1, 8, (16 * 1 + 4) >> 3},
        {"leading end words skipped", {0xFE00, 0xFE00, 0x0007, 0xFE00}, 1, 0, 14},
        {"no block", {0xFE00}, 0, 0, 0},
        {"ran out mid-block", {0x0400, 0x0001}, -1, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes;
        // Split low byte first, the order in which the reader takes each half from memory.
        for (uint16_t h : c.halves) {
            bytes.push_back((uint8_t)h);
            bytes.push_back((uint8_t)(h >> 8));
        }
        const uint8_t *p = bytes.data();
        EXPECT_EQ(Mdec_ReadBlock(&p, p + bytes.size(), block, env.iq_y), c.result) << c.name;
        // Position and value mean nothing in the rows that give no block.
        if (c.result == 1) {
            EXPECT_EQ(block[c.pos], c.value) << c.name;
        }
    }
}

TEST_F(Mdec, TransformWrapsToNineBitsThenClamps)
{
    // q 0: block[0] = 1022, block[1] = 994. By hand: first pass 361 and 351,
    // then column 0 = (2896 x 361 + 4017 x 351 + 4095) >> 13 = 300 (wraps to
    // -212, clamps to -128) and column 7 = -45.
    uint32_t data[3] = {0x28000002, 0x01FF | 497u << 16, 0xFE00FE00};
    // The size here leaves out the command word, while the one given to DecDCTin includes it.
    MDEC_in(data, 2);
    uint8_t out[64];
    DecDCTout(reinterpret_cast<uint32_t *>(out), 16);
    ASSERT_EQ(DecDCToutSync(0), 0);
    // Only the first two coefficients of the top row are set, so nothing varies downwards and all
    // eight rows are equal.
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(out[r * 8 + 0], 0) << r;
        // Unsigned output adds 128 to the signed result, so -45 becomes 83.
        EXPECT_EQ(out[r * 8 + 7], 128 - 45) << r;
    }
    // Signed 4-bit output of the same block: -128 -> 0x8, -45 -> 0xD.
    data[0] = 0x24000002;
    MDEC_in(data, 2);
    // 64 pixels at four bits each are 32 bytes, or 8 words.
    DecDCTout(reinterpret_cast<uint32_t *>(out), 8);
    ASSERT_EQ(DecDCToutSync(0), 0);
    EXPECT_EQ(out[0] & 0x0F, 0x8);
    // The earlier pixel of a pair sits in the low four bits, so pixel 7 is the high half of byte
    // 3. There -45 >> 4 = -3, which is 0xD.
    EXPECT_EQ(out[3] >> 4, 0xD);
}

TEST_F(Mdec, DepthFollowsTheInputMode)
{
    std::vector<uint32_t> data = EncodeImage(0x38000000);
    // Copied before the first call writes its mode into the command word.
    std::vector<uint32_t> copy = data;
    // One word more than a 24-bit macroblock yields, so the first request has to fail.
    std::vector<uint32_t> out(193);
    DecDCTin(data.data(), 1, data.size());
    DecDCTout(out.data(), 193);
    EXPECT_EQ(DecDCToutSync(0), -1); // 24-bit: 192 words
    DecDCTin(copy.data(), 0, copy.size());
    DecDCTout(out.data(), 128);
    EXPECT_EQ(DecDCToutSync(0), 0); // 15-bit: 128 words
    // Mode 0 leaves the mask bit clear in both pixels of the word.
    EXPECT_EQ(out[0] & 0x80008000u, 0u);
}

TEST_F(Mdec, TruncatedInputAndTableCommands)
{
    // Five blocks only: the colour macroblock is incomplete.
    Stream s;
    double flat[64] = {};
    DecDctEnv env;
    DecDCTGetEnv(&env);
    // A colour macroblock takes six blocks, so decoding runs out while looking for the last one.
    for (int b = 0; b < 5; b++)
        s.Block(flat, 1, env.iq_y);
    std::vector<uint32_t> data = s.Words(0x38000000);
    DecDCTin(data.data(), 1, data.size());
    EXPECT_EQ(DecDCToutSync(0), -1);
    EXPECT_EQ(g_in_done, 0);

    // Command 3 with a zero IDCT table: every pixel 0 (128 unsigned).
    std::vector<uint32_t> idct(33, 0);
    // The command word is followed by 32 words, which hold the 64 16-bit entries of the table.
    idct[0] = 0x60000000;
    MDEC_in(idct.data(), 32);
    EXPECT_EQ(DecDCToutSync(0), 0);
    // The first completion in this test: the truncated macroblock must not have counted.
    EXPECT_EQ(g_in_done, 1);
    uint32_t mono[3] = {0x28000002, 0x0400 | 100u, 0xFE00FE00};
    MDEC_in(mono, 2);
    uint8_t out[64];
    DecDCTout(reinterpret_cast<uint32_t *>(out), 16);
    // The DC value is 100 * 2 = 200, yet the zero table turns the whole block into 0, which is 128
    // in unsigned output.
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[63], 128);

    // Command 2 short of its 32 words with the chrominance bit.
    std::vector<uint32_t> quant(17, 0);
    // The low bit asks for a second table of 64 bytes, so 32 words are needed and the 16 given
    // hold just one.
    quant[0] = 0x40000001;
    MDEC_in(quant.data(), 16);
    EXPECT_EQ(DecDCToutSync(0), -1);
    // Input without a single word fails even with a null pointer.
    MDEC_in(nullptr, 0);
    EXPECT_EQ(DecDCToutSync(0), -1);

    DecDCTReset(1);
    // A reset with mode 1 clears the failure left by the calls above.
    EXPECT_EQ(DecDCToutSync(0), 0);
    DecDCTReset(7);
    // Mode 7 is not accepted, and the refusal shows in the same status.
    EXPECT_EQ(DecDCToutSync(0), -1);
}

} // namespace
