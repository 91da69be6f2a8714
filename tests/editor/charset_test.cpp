// Letter codes and the Shift-JIS title.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/core/charset.h"

using namespace editor::charset;

namespace
{

// The full-width Shift-JIS bytes of an ASCII text of digits, letters and - / : space.
std::vector<uint8_t> FullWidth(const std::string &text)
{
    // Builds the expected bytes without the code under test, so an error there can't hide in both
    // sides of a comparison.
    std::vector<uint8_t> out;
    for (char c : text) {
        if (c == ' ') {
            out.insert(out.end(), {0x81, 0x40});
        } else if (c == '-') {
            out.insert(out.end(), {0x81, 0x7C});
        } else if (c == '/') {
            out.insert(out.end(), {0x81, 0x5E});
        } else if (c == ':') {
            out.insert(out.end(), {0x81, 0x46});
        } else if (c >= 'a' && c <= 'z') {
            // 'a' is 0x61, and adding 32 gives 0x81. Small letters need one more than the other
            // characters because the code skips trail byte 0x7F.
            out.insert(out.end(), {0x82, static_cast<uint8_t>(c + 32)});
        } else {
            // One offset serves digits and capitals: '0' becomes 0x4F and 'A' becomes 0x60. Other
            // characters would get wrong bytes here, so a full stop must not be passed in.
            out.insert(out.end(), {0x82, static_cast<uint8_t>(c + 31)});
        }
    }
    // Zeros fill the text up to the 64 bytes of a title.
    out.resize(64, 0);
    return out;
}

std::vector<uint8_t> Vec(const TitleBytes &t)
{
    return std::vector<uint8_t>(t.begin(), t.end());
}

} // namespace

TEST(Charset, LetterCodesDecode)
{
    // 0xFF ends the text, so the 0x20 after it is not decoded.
    const uint8_t a[] = {0x10, 0x3E, 0x32, 0xFF, 0x20};
    EXPECT_EQ(vq_decode(a, sizeof a), "Aoc");
    const uint8_t b[] = {0x01, 0x4E, 0x0F, 0xFE, 0x4D, 0x2D, 0x2E};
    EXPECT_EQ(vq_decode(b, sizeof b), "1 /\"'");
}

TEST(Charset, LetterCodesEncode)
{
    uint8_t field[8];
    // The underscore has no code and is dropped without leaving a gap. The unused rest of the
    // field is filled with 0xFF.
    vq_encode_fixed("Ezu_1", field, 8, 7);
    const uint8_t expected[8] = {0x14, 0x49, 0x44, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(field, expected, 8));

    uint8_t name[13];
    // At most 12 of the 13 letters fit, so 'M' is lost and the last byte stays 0xFF as the end
    // mark. Capitals count up from 0x10, which puts 'L' at 0x10 + 11 = 0x1B.
    vq_encode_fixed("ABCDEFGHIJKLM", name, 13, 12);
    EXPECT_EQ(name[11], 0x1B); // 'L'
    EXPECT_EQ(name[12], 0xFF);
    EXPECT_EQ(vq_decode(name, 13), "ABCDEFGHIJKL");

    uint8_t save[8];
    // The brackets and both bytes of the accented letter are dropped, while the space is kept.
    vq_encode_fixed("Ezu (1)\xC3\xA9", save, 8, 7);
    EXPECT_EQ(vq_decode(save, 8), "Ezu 1");
}

TEST(Charset, TitleBytes)
{
    struct Case {
        const char *name;
        // Clamped to 1 through 99, so 0 shows as 01 and 150 as 99.
        int slot;
        // 3725 is 1 hour, 2 minutes and 5 seconds. Hours wrap at 100, so 360000 shows as 00:00:00,
        // and a negative time counts as zero.
        int32_t seconds;
        // Clamped to a single digit from 1 to 9.
        int day;
        // No location and an empty one give the same title, which keeps the space after the day.
        std::optional<std::string_view> location;
        // When set, "Clear Data" replaces both the day and the location.
        bool clear;
        const char *text;
    } cases[] = {
        {"example", 1, 3725, 2, "Oaks", false, "VQ-01/01:02:05/DAY2 Oaks"},
        {"hours wrap", 3, 360000, 1, "Oaks", false, "VQ-03/00:00:00/DAY1 Oaks"},
        {"negative time", 1, -5, 1, std::nullopt, false, "VQ-01/00:00:00/DAY1 "},
        {"day 0", 1, 0, 0, "Subway", false, "VQ-01/00:00:00/DAY1 Subway"},
        {"day 12", 1, 0, 12, "", false, "VQ-01/00:00:00/DAY9 "},
        {"slot 0", 0, 0, 1, std::nullopt, false, "VQ-01/00:00:00/DAY1 "},
        {"slot 150", 150, 0, 1, std::nullopt, false, "VQ-99/00:00:00/DAY1 "},
        {"clear", 15, 3661, 4, "Oaks", true, "VQ-15/01:01:01/Clear Data"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Vec(format_sjis_title_bytes(c.slot, c.seconds, c.day, c.location, c.clear)),
                  FullWidth(c.text))
            << c.name;

    // The 20 characters before the location take two bytes each, so it starts at byte 40. The full
    // stop is checked by hand because FullWidth can't produce it.
    TitleBytes dots = format_sjis_title_bytes(1, 0, 1, "M.C.P.D.", false);
    EXPECT_EQ(dots[40], 0x82);
    EXPECT_EQ(dots[41], 0x6C); // 'M'
    EXPECT_EQ(dots[42], 0x81);
    EXPECT_EQ(dots[43], 0x44); // '.'
}

TEST(Charset, TitleKeepsAtMost31Characters)
{
    // 31 characters fill 62 of the 64 bytes, which leaves a zero pair to end the title.
    TitleBytes t = encode_ascii_as_fullwidth_sjis(std::string(40, 'A'));
    for (size_t i = 0; i < 62; i += 2) {
        EXPECT_EQ(t[i], 0x82);
        EXPECT_EQ(t[i + 1], 0x60);
    }
    EXPECT_EQ(t[62], 0);
    EXPECT_EQ(t[63], 0);
}

TEST(Charset, DecodeTitle)
{
    TitleBytes t = format_sjis_title_bytes(1, 3725, 2, std::nullopt, false);
    DecodedTitle d = decode_sjis_title(t.data(), t.size());
    EXPECT_EQ(d.folded, "VQ-01/01:02:05/DAY2");     // the trailing space is folded away
    EXPECT_EQ(d.text.substr(0, 3), "\xEF\xBC\xB6"); // U+FF36

    // Only the bytes before the first zero count.
    std::vector<uint8_t> cut = FullWidth("VQ-01/01:02:05");
    // Byte 10 is the first byte of the sixth character, so five characters remain.
    cut[10] = 0;
    EXPECT_EQ(decode_sjis_title(cut.data(), 64).folded, "VQ-01");
}

TEST(Charset, DecodeMalformedAndMarked)
{
    // A broken pair gives one U+FFFD. An ASCII trail byte is then read again as its own character,
    // but another bad trail byte is consumed with its lead. A leading byte order mark switches the
    // decoding, and the cut at the first zero byte applies to UTF-16 as well, so a big-endian 'A'
    // gives nothing.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *text;
    } cases[] = {
        {"ascii and half-width katakana", {'A', 0xB1, 0x5C}, "A\xEF\xBD\xB1\\"},
        {"lone lead byte at the end", {'A', 0x82}, "A\xEF\xBF\xBD"},
        {"ASCII trail byte is kept",
         {0x82, 0x31, 'B'},
         "\xEF\xBF\xBD"
         "1B"},
        {"bad trail byte is eaten",
         {0x82, 0xFD, 'C'},
         "\xEF\xBF\xBD"
         "C"},
        {"byte that is never valid", {0xA0, 0xFF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"user-defined area", {0xF0, 0x40}, "\xEE\x80\x80"},
        {"minus sign", {0x81, 0x7C}, "\xE2\x88\x92"},
        {"kanji", {0x88, 0x9F}, "\xE4\xBA\x9C"},
        {"utf-8 mark", {0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}, "h\xC3\xA9"},
        {"utf-16le mark", {0xFF, 0xFE, 0x01, 0x30, 0x41}, "\xE3\x80\x81\xEF\xBF\xBD"},
        {"utf-16be mark", {0xFE, 0xFF, 0x30, 0x01}, "\xE3\x80\x81"},
        {"utf-16 cut at a zero byte", {0xFE, 0xFF, 0x00, 0x41}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode_sjis_title(c.bytes.data(), c.bytes.size()).text, c.text) << c.name;
}

TEST(Charset, FoldFullWidth)
{
    // The full-width hyphen and the minus sign both fold to '-'. Ideographic spaces become plain
    // ones, and only those at the end are trimmed.
    EXPECT_EQ(fullwidth_to_ascii("\xEF\xBC\xA1\xE3\x80\x80\xEF\xBC\x8D\xE2\x88\x92x \xE3\x80\x80"),
              "A --x");
    // Characters with no ASCII counterpart pass through unchanged.
    EXPECT_EQ(fullwidth_to_ascii("\xE4\xBA\x9C"), "\xE4\xBA\x9C");
}
