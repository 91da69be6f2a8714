// Movie bitstream decoding against frames made by tools/fixtures/movie_build.py: the
// run-length words of both bitstream versions, resuming at a limit, the
// table's DC and end-of-block entries, and the ends of the output and of the
// bitstream.
#include "game/title/movie_decode.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Runs the tool on `blocks_json`; "bitstream" or "words".
std::vector<uint8_t> Tool(const std::string &what, const std::string &blocks_json, int version)
{
    vqtest::TempDir dir("movie");
    std::ofstream(dir.file("in.json")) << blocks_json;
    const std::string cmd = "python3 '" VQ_SOURCE_DIR "/tools/fixtures/movie_build.py' " + what +
                            " --version " + std::to_string(version) + " --qscale 5 '" +
                            dir.file("in.json") + "' '" + dir.file("out") + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadAll(dir.file("out"));
}

struct Table {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(MOVIE_CODE_TABLE_BYTES);
    Table() { MdecDiag_ExpandDecoderTable(bytes.data()); }
};
const Table &SharedTable()
{
    static const Table t;
    return t;
}

// Two macroblocks: short codes, long codes (eight leading 0 bits), escapes,
// negative levels and DC values of both signs (multiples of 4 for version 3).
const char *kBlocks = "[[400,[[0,1],[1,-1],[0,2],[2,1],[0,-7],[31,1]]],[-100,[[0,40],[1,-18]]],"
                      "[12,[[6,3],[16,-2],[27,1]]],[1020,[]],[0,[[40,3],[0,200],[0,-300]]],"
                      "[-512,[[0,16],[1,8],[0,1],[0,1],[0,1],[0,1]]],"
                      "[8,[[0,1]]],[8,[]],[-4,[[3,3]]],[508,[[10,2]]],[0,[]],[4,[[26,1]]]]";

uint32_t Word32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

struct Decoded {
    int result;
    std::vector<uint16_t> words; // after the command word
};

Decoded Decode(const std::vector<uint8_t> &bits, size_t bytes, size_t capacity_words = 4096)
{
    std::vector<uint16_t> out(capacity_words, 0xAAAA);
    Decoded d{DecDCTvlc2(bits.data(), out.data(), SharedTable().bytes.data(), bytes), {}};
    const uint16_t size = uint16_t(bits[0] | bits[1] << 8);
    EXPECT_EQ(out[0] | uint32_t(out[1]) << 16, Word32(bits, 0)) << "command word copied";
    d.words.assign(out.begin() + 2, out.begin() + 2 + 2 * size);
    EXPECT_EQ(out[2 + 2 * size], 0xAAAA) << "nothing written past the output end";
    return d;
}

std::vector<uint16_t> Halfwords(const std::vector<uint8_t> &b)
{
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        w.push_back(uint16_t(b[i] | b[i + 1] << 8));
    return w;
}

TEST(MovieDecode, BothVersionsGiveTheEncodedWords)
{
    std::vector<uint16_t> expected = Halfwords(Tool("words", kBlocks, 2));
    ASSERT_FALSE(expected.empty());
    if (expected.size() % 2) expected.push_back(0xFE00); // filled to the output end
    for (int version : {2, 3}) {
        const std::vector<uint8_t> bits = Tool("bitstream", kBlocks, version);
        ASSERT_GT(bits.size(), 8u);
        const Decoded d = Decode(bits, bits.size());
        EXPECT_EQ(d.result, 0) << "version " << version;
        EXPECT_EQ(d.words, expected) << "version " << version;
    }
}

TEST(MovieDecode, ResumingAtTheLimitGivesTheSameWords)
{
    const std::vector<uint8_t> bits = Tool("bitstream", kBlocks, 3);
    const Decoded whole = Decode(bits, bits.size());
    ASSERT_EQ(whole.result, 0);
    DecDCTvlcSize2(2);
    std::vector<uint16_t> out(4096, 0xAAAA);
    int calls = 1, r = DecDCTvlc2(bits.data(), out.data(), SharedTable().bytes.data(), bits.size());
    while (r == 1 && calls < 100) {
        r = DecDCTvlc2(nullptr, nullptr, SharedTable().bytes.data(), 0);
        ++calls;
    }
    EXPECT_EQ(DecDCTvlcSize2(0), 4) << "2 x n halfwords";
    EXPECT_EQ(r, 0);
    EXPECT_GT(calls, 2);
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + 2, out.begin() + 2 + whole.words.size()),
              whole.words);
    EXPECT_EQ(DecDCTvlc2(nullptr, nullptr, SharedTable().bytes.data(), 0), -1) << "nothing saved";
}

TEST(MovieDecode, TableEntries)
{
    const uint8_t *t = SharedTable().bytes.data();
    // Luminance DC "100": 3 bits, no difference bits.
    EXPECT_EQ(t[4 * 0x80], 3);
    EXPECT_EQ(t[4 * 0x80 + 2], 0);
    // Chrominance DC "11111110": size 8.
    EXPECT_EQ(t[MOVIE_CODE_CHROMA_AT + 4 * 0xFE], 8);
    EXPECT_EQ(t[MOVIE_CODE_CHROMA_AT + 4 * 0xFE + 2], 8);
    // Main table "10" (end of block): 0xFE00, 2 bits, nothing packed after it.
    const uint8_t *e = t + MOVIE_CODE_MAIN_AT + 8 * (0x2u << 11);
    EXPECT_EQ(e[0] & 31, 2);
    EXPECT_EQ(e[2] | e[3] << 8, 0xFE00);
    EXPECT_EQ(e[4] | e[5] | e[6] | e[7], 0);
    // "11 0" "11 1" "10": three words from one lookup.
    e = t + MOVIE_CODE_MAIN_AT + 8 * (0xDEu << 5); // 11011110 then zeros
    EXPECT_EQ(e[0] & 31, 8);
    EXPECT_EQ(e[2] | e[3] << 8, 0x0001);
    EXPECT_EQ(e[4] | e[5] << 8, 0x03FF);
    EXPECT_EQ(e[6] | e[7] << 8, 0xFE00);
    // Eight 0 bits: a long code.
    EXPECT_EQ(t[MOVIE_CODE_MAIN_AT + 8 * 0x1F], 0);
}

TEST(MovieDecode, OutputAndBitstreamEnds)
{
    // Six blocks of two halfwords: the words end exactly at the output end.
    const char *even = "[[4,[]],[8,[]],[12,[]],[16,[]],[20,[]],[24,[]]]";
    const std::vector<uint8_t> bits = Tool("bitstream", even, 2);
    Decoded d = Decode(bits, bits.size());
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.words.size(), 12u);
    EXPECT_EQ(d.words.back(), 0xFE00);

    struct Case {
        const char *name;
        int size_change;  // to the run-length size
        size_t bytes_cut; // from the bitstream's length
        int result;
    };
    const Case cases[] = {
        {"output one word short", -1, 0, -1},
        {"stream cut before its end marker", 0, 2, -1},
        {"stream cut to its header", 0, bits.size() - 8, -1},
        {"stream cut inside the codes", 0, bits.size() / 2, -1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> b = bits;
        b[0] = uint8_t(b[0] + c.size_change);
        EXPECT_EQ(Decode(b, b.size() - c.bytes_cut).result, c.result) << c.name;
    }
    std::vector<uint16_t> out(64);
    EXPECT_EQ(DecDCTvlc2(bits.data(), out.data(), nullptr, bits.size()), -1) << "no table";
    EXPECT_EQ(DecDCTvlc2(bits.data(), nullptr, SharedTable().bytes.data(), bits.size()), -1);
}

} // namespace
