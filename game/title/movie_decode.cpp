// Movie bitstream decoding. The code table is built from the code definitions
// below: the run/level codes of the DCT coefficients (each followed by a sign
// bit), end of block "10", escape "000001" plus a raw 16-bit word, and the DC
// size codes of version 3 frames.
#include "game/title/movie_decode.h"

#include <cstring>

namespace
{

struct RunLevelCode {
    const char *bits;
    uint8_t run;
    uint8_t level;
};

// Without their sign bit.
constexpr RunLevelCode kRunLevelCodes[] = {
    {"11", 0, 1},
    {"011", 1, 1},
    {"0100", 0, 2},
    {"0101", 2, 1},
    {"00101", 0, 3},
    {"00111", 3, 1},
    {"00110", 4, 1},
    {"000110", 1, 2},
    {"000111", 5, 1},
    {"000101", 6, 1},
    {"000100", 7, 1},
    {"0000110", 0, 4},
    {"0000100", 2, 2},
    {"0000111", 8, 1},
    {"0000101", 9, 1},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"00100101", 1, 3},
    {"00100100", 3, 2},
    {"00100111", 10, 1},
    {"00100011", 11, 1},
    {"00100010", 12, 1},
    {"00100000", 13, 1},
    {"0000001010", 0, 7},
    {"0000001100", 1, 4},
    {"0000001011", 2, 3},
    {"0000001111", 4, 2},
    {"0000001001", 5, 2},
    {"0000001110", 14, 1},
    {"0000001101", 15, 1},
    {"0000001000", 16, 1},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"000000011011", 1, 5},
    {"000000010100", 2, 4},
    {"000000011100", 3, 3},
    {"000000010010", 4, 3},
    {"000000011110", 6, 2},
    {"000000010101", 7, 2},
    {"000000010001", 8, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},
    {"0000000010000", 10, 2},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// DC size codes of version 3, index = size of the difference in bits.
constexpr const char *kLumaDcCodes[] = {"100",  "00",    "01",     "101",    "110",
                                        "1110", "11110", "111110", "1111110"};
constexpr const char *kChromaDcCodes[] = {"00",    "01",     "10",      "110",     "1110",
                                          "11110", "111110", "1111110", "11111110"};

// One code as a value and a length, the sign bit not counted.
struct Code {
    uint32_t value;
    int length;
    uint16_t word; // run-length word with a positive level
};

Code MakeCode(const char *bits, uint16_t word)
{
    Code c{0, 0, word};
    for (; bits[c.length]; ++c.length)
        c.value = c.value << 1 | uint32_t(bits[c.length] == '1');
    return c;
}

uint16_t RunLevelWord(int run, int level)
{
    return uint16_t(run << 10 | (level & 0x3FF));
}

// The code of `c` (plus its sign when `signed_code`) at bit `pos` of the
// `width`-bit value `bits`: the word it decodes to and its length, or 0.
int Match(const Code &c, bool signed_code, uint32_t bits, int width, int pos, uint16_t *word)
{
    const int total = c.length + (signed_code ? 1 : 0);
    if (pos + total > width) return 0;
    if (((bits >> (width - pos - c.length)) & ((1u << c.length) - 1)) != c.value) return 0;
    *word = c.word;
    if (signed_code && ((bits >> (width - pos - total)) & 1))
        *word = RunLevelWord(c.word >> 10, -int(c.word & 0x3FF));
    return total;
}

struct CodeSet {
    Code run_level[sizeof(kRunLevelCodes) / sizeof(kRunLevelCodes[0])];
    Code end_of_block;
    Code escape;
};

// The first code at `pos` of `bits`: its length, or 0 when none fits.
int MatchAny(const CodeSet &set, uint32_t bits, int width, int pos, uint16_t *word)
{
    if (int n = Match(set.end_of_block, false, bits, width, pos, word)) return n;
    if (int n = Match(set.escape, false, bits, width, pos, word)) return n;
    for (const Code &c : set.run_level)
        if (int n = Match(c, true, bits, width, pos, word)) return n;
    return 0;
}

void FillDcTable(uint8_t *out, const char *const *codes, int count)
{
    std::memset(out, 0, 1024);
    for (int size = 0; size < count; ++size) {
        const Code c = MakeCode(codes[size], 0);
        const int free_bits = 8 - c.length;
        for (uint32_t low = 0; low < (1u << free_bits); ++low) {
            uint8_t *e = out + 4 * ((c.value << free_bits) | low);
            e[0] = uint8_t(c.length);
            e[2] = uint8_t(size);
        }
    }
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr int kNoLimit = 16777215;
int g_MdecVlc2Limit = kNoLimit; // halfwords one call may write

// What a call that stopped at the limit leaves for the next one.
struct Vlc2State {
    const uint8_t *words; // the code words
    size_t word_count;    // code words the frame holds
    size_t next_word;     // next code word to take into the window
    uint64_t window;      // bits not yet consumed, most significant first
    int valid;            // bits in the window
    uint64_t consumed;    // bits consumed since the first code word
    uint16_t *out;
    uint16_t *end;
    uint16_t scale_bits;
    bool version3;
    int block;        // version 3: 1 Cr, 2 Cb, 3..6 Y
    int predictor[3]; // Cr, Cb, Y
    bool saved;
};
Vlc2State g_MdecVlc2SavedState;

// The window never takes a word past the frame's bitstream: past its end
// zero bits come in, and the consumed count tells the decoder it ran out.
void Refill(Vlc2State &s)
{
    while (s.valid <= 48) {
        uint64_t word = 0;
        if (s.next_word < s.word_count)
            word = uint64_t(s.words[2 * s.next_word]) | uint64_t(s.words[2 * s.next_word + 1]) << 8;
        ++s.next_word;
        s.window |= word << (48 - s.valid);
        s.valid += 16;
    }
}

uint32_t Peek(const Vlc2State &s, int n)
{
    return uint32_t(s.window >> (64 - n));
}

void Consume(Vlc2State &s, int n)
{
    s.window <<= n;
    s.valid -= n;
    s.consumed += uint64_t(n);
}

bool RanOut(const Vlc2State &s)
{
    return s.consumed > uint64_t(s.word_count) * 16;
}

int Fail(Vlc2State &s)
{
    s.saved = false;
    return -1;
}

// One block's DC word.
int DecodeDc(Vlc2State &s, const uint8_t *table)
{
    Refill(s);
    int dc;
    if (!s.version3) {
        dc = int(Peek(s, 10));
        Consume(s, 10);
    } else {
        const uint8_t *e = table + (s.block <= 2 ? MOVIE_CODE_CHROMA_AT : 0) + 4 * Peek(s, 8);
        if (e[0] == 0) return -1;
        Consume(s, e[0]);
        int diff = 0;
        if (const int size = e[2]) {
            const int v = int(Peek(s, size));
            Consume(s, size);
            diff = (v >> (size - 1)) ? v : v - ((1 << size) - 1);
        }
        int &predictor = s.predictor[s.block <= 2 ? s.block - 1 : 2];
        predictor += diff;
        dc = (predictor & 255) * 4;
        s.block = s.block % 6 + 1;
    }
    if (RanOut(s)) return -1;
    return dc;
}

// Decodes run/level codes up to the block's end: 0 at its end, -1 on error.
int DecodeBlockCodes(Vlc2State &s, const uint8_t *table)
{
    for (;;) {
        Refill(s);
        uint16_t words[3];
        int count = 0;
        const uint8_t *e = table + MOVIE_CODE_MAIN_AT + 8 * Peek(s, 13);
        const uint32_t first = Get32(e);
        if (first) {
            const uint32_t second = Get32(e + 4);
            Consume(s, int(first & 31));
            words[count++] = uint16_t(first >> 16);
            if (second & 0xFFFF) words[count++] = uint16_t(second);
            if (second >> 16) words[count++] = uint16_t(second >> 16);
        } else {
            Consume(s, 8);
            const uint32_t lng = Get32(table + MOVIE_CODE_LONG_AT + 4 * Peek(s, 9));
            if ((lng & 31) == 0) return -1;
            Consume(s, int(lng & 31));
            words[count++] = uint16_t(lng >> 16);
        }
        if (RanOut(s)) return -1;
        for (int i = 0; i < count; ++i) {
            if (s.out >= s.end) return -1;
            if (words[i] == MOVIE_RL_ESCAPE) {
                Refill(s);
                *s.out++ = uint16_t(Peek(s, 16));
                Consume(s, 16);
                if (RanOut(s)) return -1;
                continue;
            }
            *s.out++ = words[i];
            if (words[i] == MOVIE_RL_END_OF_BLOCK) return 0;
        }
    }
}

} // namespace

void MdecDiag_ExpandDecoderTable(void *table)
{
    uint8_t *t = static_cast<uint8_t *>(table);
    std::memset(t, 0, MOVIE_CODE_TABLE_BYTES);
    FillDcTable(t, kLumaDcCodes, 9);
    FillDcTable(t + MOVIE_CODE_CHROMA_AT, kChromaDcCodes, 9);

    CodeSet set;
    for (size_t i = 0; i < sizeof(kRunLevelCodes) / sizeof(kRunLevelCodes[0]); ++i)
        set.run_level[i] = MakeCode(kRunLevelCodes[i].bits,
                                    RunLevelWord(kRunLevelCodes[i].run, kRunLevelCodes[i].level));
    set.end_of_block = MakeCode("10", MOVIE_RL_END_OF_BLOCK);
    set.escape = MakeCode("000001", MOVIE_RL_ESCAPE);

    // Main table: up to three whole codes per 13 bits. An end of block or an
    // escape is always the last word, since what follows it is no run/level code.
    for (uint32_t idx = 0; idx < 8192; ++idx) {
        if ((idx >> 5) == 0) continue; // eight 0 bits: a long code
        uint16_t words[3] = {};
        int count = 0, pos = 0;
        while (count < 3) {
            uint16_t word;
            const int n = MatchAny(set, idx, 13, pos, &word);
            if (!n) break;
            words[count++] = word;
            pos += n;
            if (word == MOVIE_RL_END_OF_BLOCK || word == MOVIE_RL_ESCAPE) break;
        }
        if (!count) continue;
        uint8_t *e = t + MOVIE_CODE_MAIN_AT + 8 * idx;
        Put32(e, uint32_t(pos) | uint32_t(words[0]) << 16);
        Put32(e + 4, uint32_t(words[1]) | uint32_t(words[2]) << 16);
    }
    // Long codes: the 9 bits after eight 0 bits.
    for (uint32_t idx = 0; idx < 512; ++idx) {
        uint16_t word;
        const uint32_t bits = idx; // preceded by eight 0 bits
        for (const Code &c : set.run_level) {
            if (c.length < 8 || (c.value >> (c.length - 8)) != 0) continue;
            const Code rest{c.value, c.length - 8, c.word};
            if (const int n = Match(rest, true, bits, 9, 0, &word)) {
                Put32(t + MOVIE_CODE_LONG_AT + 4 * idx, uint32_t(n) | uint32_t(word) << 16);
                break;
            }
        }
    }
}

int DecDCTvlcSize2(int n)
{
    const int previous = g_MdecVlc2Limit;
    g_MdecVlc2Limit = n < 2 ? kNoLimit : 2 * n;
    return previous;
}

int DecDCTvlc2(const void *bitstream, void *output, const void *table, size_t bytes)
{
    Vlc2State &s = g_MdecVlc2SavedState;
    if (!table) return Fail(s);
    const uint8_t *t = static_cast<const uint8_t *>(table);
    bool in_block = false;
    if (!bitstream) {
        if (!s.saved) return -1;
        s.saved = false;
        in_block = true;
    } else {
        if (!output || bytes < 8) return Fail(s);
        const uint8_t *b = static_cast<const uint8_t *>(bitstream);
        const uint32_t size = uint32_t(b[0]) | uint32_t(b[1]) << 8;
        const uint16_t scale = uint16_t(b[4] | b[5] << 8);
        const uint16_t version = uint16_t(b[6] | b[7] << 8);
        s = Vlc2State{};
        s.words = b + 8;
        s.word_count = (bytes - 8) / 2;
        s.out = static_cast<uint16_t *>(output) + 2;
        s.end = static_cast<uint16_t *>(output) + 2 + 2 * size_t(size);
        std::memcpy(output, b, 4);
        s.scale_bits = uint16_t((scale & 63) << 10);
        s.version3 = version > 2;
        s.block = 1;
    }
    const uint16_t *call_start = s.out;
    for (;;) {
        if (!in_block) {
            if (uint64_t(s.word_count) * 16 < s.consumed + 10) return Fail(s);
            Refill(s);
            if (Peek(s, 10) == (s.version3 ? 0x3FFu : 0x1FFu)) {
                while (s.out < s.end)
                    *s.out++ = MOVIE_RL_END_OF_BLOCK;
                s.saved = false;
                return 0;
            }
            if (s.out >= s.end) return Fail(s);
            const int dc = DecodeDc(s, t);
            if (dc < 0) return Fail(s);
            *s.out++ = uint16_t(s.scale_bits | dc);
            if (s.out - call_start >= g_MdecVlc2Limit) {
                s.saved = true;
                return 1;
            }
        }
        if (DecodeBlockCodes(s, t) < 0) return Fail(s);
        in_block = false;
    }
}
