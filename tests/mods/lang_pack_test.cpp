// Translation packs as the pack builder tool writes them: the text file's
// validation and lookups, bundles, picture patches and the selection file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods/builtin/lang/lang_pack.h"
#include "temp_dir.h"

namespace langtest
{

// Runs the pack builder on a JSON description; the file's bytes.
std::vector<uint8_t> Build(const std::string &json)
{
    // One folder serves all calls in the process, and each call writes over the files of the one
    // before. The bytes are therefore read and returned before the next call.
    static const std::string dir = vqtest::NewTempDir("vqlang");
    const std::string desc = dir + "/desc.json", out = dir + "/out.vqlang";
    // The temporary stream closes at the end of the statement, so the description is complete on
    // disk before the tool starts.
    std::ofstream(desc) << json;
    const std::string cmd =
        "python3 " VQ_SOURCE_DIR "/tools/vqlang_build.py " + desc + " " + out + " > /dev/null";
    // EXPECT and not ASSERT, as ASSERT needs a function that returns void. A failed run marks the
    // test as failed and the code goes on.
    EXPECT_EQ(system(cmd.c_str()), 0) << json;
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The same for many descriptions in one run of the tool.
std::vector<std::vector<uint8_t>> BuildAll(const std::vector<std::string> &jsons)
{
    static const std::string dir = vqtest::NewTempDir("vqlang-all");
    // The descriptions are joined into one JSON array. Given an array, the tool takes the second
    // path as a folder and writes 0.vqlang, 1.vqlang and so on into it, in the array's order.
    std::string list = "[";
    for (size_t i = 0; i < jsons.size(); ++i)
        list += (i ? "," : "") + jsons[i];
    list += "]";
    const std::string desc = dir + "/packs.json", out = dir + "/out";
    std::ofstream(desc) << list;
    const std::string cmd =
        "python3 " VQ_SOURCE_DIR "/tools/vqlang_build.py " + desc + " " + out + " > /dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::vector<std::vector<uint8_t>> all;
    // The result keeps the order of jsons, and callers rely on it: they pick packs by index.
    for (size_t i = 0; i < jsons.size(); ++i) {
        std::ifstream in(out + "/" + std::to_string(i) + ".vqlang", std::ios::binary);
        all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// Parses text.bin bytes; 0 or -1 as the parser answers.
int Parse(VqLangPack *pack, const std::vector<uint8_t> &bytes)
{
    // The parser gets a heap copy that is not freed here; vq_lang_pack_free releases the pack
    // later. The extra byte keeps the request above zero for empty input.
    uint8_t *copy = static_cast<uint8_t *>(malloc(bytes.size() + 1));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
    return vq_lang_pack_parse(pack, copy, bytes.size());
}

std::string Head(int version)
{
    // This gives fields without the braces, so a caller can add its own after a comma. The c with
    // cedilla is a JSON escape, which keeps the description plain ASCII.
    return "\"version\":" + std::to_string(version) +
           ",\"code\":\"fr\",\"name\":\"Fran\\u00e7ais\"";
}

} // namespace langtest

using namespace langtest;

namespace
{

// A JSON list of n times value, with other at index at: Numbers(4, 0, 3, 65) gives [0,0,0,65]. The
// default -1 matches no index, so the list is then uniform.
std::string Numbers(int n, int value, int at = -1, int other = 0)
{
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(i == at ? other : value);
    return s + "]";
}

TEST(LangText, ValidationCases)
{
    // The entries are stored in the order of their hashes, so the smaller of the two is the key of
    // the first entry.
    const uint32_t h0 = vq_lang_hash("sys/000"), h1 = vq_lang_hash("sys/001");
    const uint32_t first_key = h0 < h1 ? h0 : h1;
    // This record is shaped for version 4, which adds a base; the version 3 cases above all leave
    // it out.
    const std::string letter0 = R"({"cp":48,"code":0,"advance":5,"base":255})";
    const std::string two = R"("texts":{"sys/000":"30ff","sys/001":"31ff"})";
    // The patches rest on a 64-byte header and 8-byte entries of key and offset: the first entry's
    // offset is at 68 and the second's key at 72, so writing first_key there makes a duplicate.
    // Version 4 letters start at a multiple of 4: 3 text bytes need 1 byte of padding, 1 needs 3,
    // and 4 need none, so a padding of 4 is refused. Name slots count from 0, and 503 and 753 must
    // stay clear; the accepted list has 753 numbers, so it ends at slot 752.
    const struct {
        const char *name;
        std::string json;
        int expected;
    } cases[] = {
        {"64-byte empty version 1", "{" + Head(1) + "}", 0},
        {"version 5", "{" + Head(1) + R"(,"patch":[{"at":4,"u32":5}]})", -1},
        {"version 3 letters end one byte short",
         "{" + Head(3) + R"(,"letters":[{"cp":233,"code":83,"advance":5}],"append":"00"})", -1},
        {"version 3 letters end at the end",
         "{" + Head(3) + R"(,"letters":[{"cp":233,"code":83,"advance":5}]})", 0},
        {"version 4 padding 1",
         "{" + Head(4) + R"(,"texts":{"sys/000":"3031ff"},"letters":[)" + letter0 + "]}", 0},
        {"version 4 padding 3",
         "{" + Head(4) + R"(,"texts":{"sys/000":"ff"},"letters":[)" + letter0 + "]}", 0},
        {"version 4 padding 4",
         "{" + Head(4) + R"(,"texts":{"sys/000":"303132ff"},"letters":[)" + letter0 +
             R"(],"letter_pad":4})",
         -1},
        {"name slot 503 set", "{" + Head(4) + ",\"name_letters\":" + Numbers(504, 0, 503, 65) + "}",
         -1},
        {"name slot 753 set", "{" + Head(4) + ",\"name_letters\":" + Numbers(754, 0, 753, 65) + "}",
         -1},
        {"name slots 503 and 753 clear",
         "{" + Head(4) + ",\"name_letters\":" + Numbers(753, 65, 503, 0) + "}", 0},
        {"stretch of 96", "{" + Head(4) + ",\"stretches\":[" + Numbers(96, 65) + "]}", 0},
        {"stretch of 97", "{" + Head(4) + ",\"stretches\":[" + Numbers(97, 65) + "]}", -1},
        {"two entries", "{" + Head(1) + "," + two + "}", 0},
        {"duplicate key",
         "{" + Head(1) + "," + two + R"(,"patch":[{"at":72,"u32":)" + std::to_string(first_key) +
             "}]}",
         -1},
        {"first offset 1", "{" + Head(1) + "," + two + R"(,"patch":[{"at":68,"u32":1}]})", -1},
        {"bytes after 0xFF", "{" + Head(1) + R"(,"texts":{"sys/000":"30ff31ff"}})", -1},
        {"F9 FF at the end", "{" + Head(1) + R"(,"texts":{"sys/000":"30f9ff"}})", 0},
        {"no end", "{" + Head(1) + R"(,"texts":{"sys/000":"3031"}})", -1},
        {"glyph 0 of 1",
         "{" + Head(2) + R"(,"glyphs":[{"cp":20013}],"texts":{"sys/000":"f1c50000ff"}})", 0},
        {"glyph operand 240",
         "{" + Head(2) + R"(,"glyphs":[{"cp":20013}],"texts":{"sys/000":"f1c500f0ff"}})", -1},
        {"glyph past the count",
         "{" + Head(2) + R"(,"glyphs":[{"cp":20013}],"texts":{"sys/000":"f1c50001ff"}})", -1},
        {"name letter of a zero slot in sys/030",
         "{" + Head(4) + R"(,"name_letters":[65,0],"texts":{"sys/030":"fb02ff"}})", -1},
        {"name letter of a set slot in sys/030",
         "{" + Head(4) + R"(,"name_letters":[65,0],"texts":{"sys/030":"fb01ff"}})", 0},
        {"the same text without name letters", "{" + Head(4) + R"(,"texts":{"sys/030":"fb02ff"}})",
         0},
    };
    std::vector<std::string> jsons;
    for (const auto &c : cases)
        jsons.push_back(c.json);
    // All the cases are built in one run of the tool; built[i] belongs to cases[i], so both loops
    // must keep the table's order.
    const auto built = BuildAll(jsons);
    size_t i = 0;
    for (const auto &c : cases) {
        VqLangPack pack;
        EXPECT_EQ(Parse(&pack, built[i++]), c.expected) << c.name;
        // After a refusal the caller must not find a pointer to use, and vq_lang_pack_free is
        // still called on the pack below.
        if (c.expected != 0) {
            EXPECT_EQ(pack.data, nullptr) << c.name << ": no partial pack";
        }
        vq_lang_pack_free(&pack);
    }
}

TEST(LangText, CountsWrapNotIn64Bits)
{
    // 0x20000000 entries of 8 bytes wrap to 0 in 32 bits.
    VqLangPack pack;
    // Offset 8 holds the entry count, and 536870912 is 0x20000000. Wrapped to 0, the table would
    // seem to fit in the file; the 64-bit product is far past its end and is refused.
    EXPECT_EQ(Parse(&pack, Build("{" + Head(1) + R"(,"patch":[{"at":8,"u32":536870912}]})")), -1);
}

TEST(LangText, LettersAndNameLetters)
{
    VqLangPack pack;
    // Code 0 is both the digit zero's cell and the mark of a letter without a code. The place
    // decides: U+0030 with code 0 is coded when it comes first and uncoded anywhere else.
    const std::string letters =
        R"("letters":[{"cp":224,"code":77,"advance":5},{"cp":48,"code":0,"advance":5}])";
    ASSERT_EQ(Parse(&pack, Build("{" + Head(4) + "," + letters + "}")), 0);
    EXPECT_EQ(pack.coded_count, 1u) << "U+0030 in second place is uncoded";
    EXPECT_EQ(pack.uncoded_count, 1u);
    // The index counts among the uncoded letters, so the one at place 1 of the list is 0 here.
    EXPECT_EQ(vq_lang_pack_extra_index(&pack, '0'), 0);
    vq_lang_pack_free(&pack);

    ASSERT_EQ(
        Parse(&pack, Build("{" + Head(4) + R"(,"letters":[{"cp":48,"code":0,"advance":5}]})")), 0);
    EXPECT_EQ(pack.coded_count, 1u) << "U+0030 in first place redraws the digit zero";
    vq_lang_pack_free(&pack);

    ASSERT_EQ(Parse(&pack, Build("{" + Head(4) + R"(,"name_letters":[1047,1048]})")), 0);
    // The lookup takes the two bytes as one number less 64000: FB 01 is 64257, so 257, which
    // stands for slot 0. FB 03 is slot 2, and this pack has two letters.
    EXPECT_EQ(vq_lang_pack_name_letter(&pack, 0xFB00 - 64000), 0u) << "FB 00 has no slot";
    EXPECT_EQ(vq_lang_pack_name_letter(&pack, 0xFB01 - 64000), 1047u) << "FB 01 is slot 0";
    EXPECT_EQ(vq_lang_pack_name_letter(&pack, 0xFB03 - 64000), 0u) << "past the count";
    vq_lang_pack_free(&pack);
}

TEST(LangText, PagesByBankCrc)
{
    VqLangPack pack;
    // The bank name text holds 20 letters; 15 of them name the bank.
    ASSERT_EQ(Parse(&pack, Build("{" + Head(1) +
                                 R"(,"texts":{"bank/0000abcd":)"
                                 R"("3031323334353637383930313233343536373839ff",)"
                                 R"("dlg/012345678901234/005":"31ff"}})")),
              0);
    // The lookup takes two steps. The checksum 0xabcd leads to the text bank/0000abcd, whose first
    // 15 bytes, read as ASCII, are 012345678901234; with page 5 that makes the key
    // dlg/012345678901234/005.
    const uint8_t *t = vq_lang_pack_page(&pack, 0xabcd, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0x31);
    EXPECT_EQ(vq_lang_pack_page(&pack, 0xabcd, 6), nullptr);
    // No text names a bank for this checksum, so the first step already ends the lookup.
    EXPECT_EQ(vq_lang_pack_page(&pack, 0xabce, 5), nullptr);
    vq_lang_pack_free(&pack);
}

TEST(LangText, BankSizeStaysInsideItsLimit)
{
    // The first message runs from 0xFE at offset 0 to 0xFF at offset 4, the second from offset 5
    // through the 0xF9 at 11. The 0x00 after it starts no message, so the size is 12.
    const uint8_t bank[] = {0xFE, 1, 30, 31, 0xFF, 0xFE, 2, 0xFB, 7, 1, 32, 0xF9, 0x00};
    EXPECT_EQ(vq_lang_bank_size(bank, sizeof bank), 12u);
    // A limit of 8 ends inside the second message. The answer is 0 for the whole bank, not the 5
    // bytes of the complete first message.
    EXPECT_EQ(vq_lang_bank_size(bank, 8), 0u) << "a message cut by the limit";
    EXPECT_EQ(vq_lang_bank_size(bank + 1, sizeof bank - 1), 0u) << "no 0xFE first";
}

TEST(LangText, KnownCheckValues)
{
    // The usual check value of the CRC-32 that zip files use.
    EXPECT_EQ(vq_lang_crc32(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(vq_lang_crc32(nullptr, 0), 0u);
    EXPECT_EQ(vq_lang_hash(""), 0x811C9DC5u);
    // This is 32-bit FNV-1a: 0x811C9DC5 xor 0x61, times 0x01000193, cut to 32 bits. Stored keys
    // depend on it, so another hash would find no text in existing packs.
    EXPECT_EQ(vq_lang_hash("a"), 0xE40C292Cu);
}

// A zip member's uncompressed size, stated anew in both headers.
void StateSize(std::vector<uint8_t> &zip, uint32_t size)
{
    // A local header has its uncompressed size at offset 22, a central directory entry at 24. The
    // bound of 30 keeps the four bytes written at offset 24 inside the vector.
    for (size_t i = 0; i + 30 < zip.size(); ++i) {
        size_t at = 0;
        if (memcmp(&zip[i], "PK\x03\x04", 4) == 0) at = i + 22;
        if (memcmp(&zip[i], "PK\x01\x02", 4) == 0) at = i + 24;
        // Zip numbers are little-endian and memcpy writes the host's order, so this needs a
        // little-endian host.
        if (at) memcpy(&zip[at], &size, 4);
    }
}

TEST(LangBundle, ErrorCodes)
{
    // The closing brace is left off, so that each description can add its own fields.
    const std::string text = "{" + Head(1) + R"(,"texts":{"sys/000":"30ff"})";
    const std::string picture = R"([{"sector":3,"offset":0,"old":"00","new":"01"}])";
    const auto b = BuildAll({
        text + "}",
        text + R"(,"zip":true})",
        text + ",\"pictures\":" + picture + "}",
        text + R"(,"zip":{"text":"lang/text.bin"}})",
        text + R"(,"zip":{"text":"Text.bin"}})",
        text + ",\"pictures\":" + picture + R"(,"pictures_patch":[{"at":4,"u32":2}]})",
        text + ",\"pictures\":" + picture + R"(,"pictures_patch":[{"at":12,"u32":36}]})",
        text + R"(,"zip":{"stored":true}})",
        "{" + Head(1) + R"(,"texts":{"sys/000":"30"},"zip":true})",
    });
    // b[7] holds its text uncompressed. Both headers are changed alike, so they still agree with
    // each other, and what gives the file away is that the member's data is shorter than 200
    // bytes.
    std::vector<uint8_t> lying = b[7];
    StateSize(lying, 200);
    // The codes tell the stages apart: 1 for nothing to read, 3 for the zip or its text.bin
    // member, 4 for the text and 5 for the pictures. The member's name must match exactly, without
    // a folder and in lower case. One picture piece puts the data at 16 + 16 * 1 = 32, so the
    // patched 36 is refused.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int code;
        uint32_t pieces;
    } cases[] = {
        {"raw", b[0], 0, 0},
        {"zip without pictures", b[1], 0, 0},
        {"zip with pictures", b[2], 0, 1},
        {"text.bin in a folder", b[3], 3, 0},
        {"Text.bin", b[4], 3, 0},
        {"pictures version 2", b[5], 5, 0},
        {"pictures data offset not 16 + 16n", b[6], 5, 0},
        {"a member longer than it inflates", lying, 3, 0},
        {"stored zip", b[7], 0, 0},
        {"bad text in a zip", b[8], 4, 0},
        {"3-byte raw", {1, 2, 3}, 4, 0},
        {"damaged zip", {'P', 'K', 3, 4, 0, 0}, 3, 0},
        {"empty", {}, 1, 0},
    };
    for (const auto &c : cases) {
        VqLangPack pack;
        EXPECT_EQ(vq_lang_bundle_parse(&pack, c.bytes.data(), c.bytes.size()), c.code) << c.name;
        // The pack is not initialised before the call, so the parser has to set the count on a
        // refusal as well.
        EXPECT_EQ(pack.pictures.count, c.pieces) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(pack.data, nullptr) << c.name;
        }
        vq_lang_pack_free(&pack);
    }
    EXPECT_STREQ(vq_lang_bundle_error(5), "its pictures are damaged or in a newer format");
    EXPECT_STREQ(vq_lang_bundle_error(6), "unknown error");
}

TEST(LangBundle, OnlyRegularFilesAreRead)
{
    vqtest::TempDir dir("vqlang-fifo");
    const std::string fifo = dir.file("fifo.vqlang");
    // Opening a pipe for reading normally waits for a writer, and none comes here: a loader that
    // blocks would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    VqLangPack pack;
    EXPECT_EQ(vq_lang_bundle_load(&pack, fifo.c_str()), 1) << "opened without blocking";
    EXPECT_EQ(vq_lang_bundle_load(&pack, dir.path().c_str()), 1) << "a folder";
    EXPECT_EQ(vq_lang_bundle_load(&pack, dir.file("missing.vqlang").c_str()), 1);
    unlink(fifo.c_str());
}

TEST(LangBundle, PicturesPatchOnlyTheirOwnBytes)
{
    // Pieces in sectors 100, 105, 109 and 110; a read of sectors 100 to 109.
    const std::string piece = R"({"sector":%d,"offset":%d,"old":"aabb","new":"1122"})";
    std::string pieces = "[";
    // The piece at offset 2046 covers the last two bytes of its sector, the furthest place where
    // two bytes fit.
    const int at[4][2] = {{100, 0}, {105, 2046}, {109, 7}, {110, 0}};
    for (int i = 0; i < 4; ++i) {
        char one[96];
        snprintf(one, sizeof one, piece.c_str(), at[i][0], at[i][1]);
        pieces += (i ? "," : "") + std::string(one);
    }
    pieces += "]";
    VqLangPack pack;
    const std::vector<uint8_t> bytes = Build("{" + Head(1) + ",\"pictures\":" + pieces + "}");
    ASSERT_EQ(vq_lang_bundle_parse(&pack, bytes.data(), bytes.size()), 0);
    // The buffer has 11 sectors although 10 are passed as read, so that the bytes of sector 110
    // exist and can be seen to stay unchanged.
    std::vector<uint8_t> read(11 * 2048, 0);
    for (int i = 0; i < 4; ++i) {
        // The old bytes are put where each piece expects them, as a piece is applied only where
        // they match. Sector 105, offset 2046 is byte 5 * 2048 + 2046 = 12286 of the buffer.
        read[size_t(at[i][0] - 100) * 2048 + size_t(at[i][1])] = 0xAA;
        read[size_t(at[i][0] - 100) * 2048 + size_t(at[i][1]) + 1] = 0xBB;
    }
    EXPECT_EQ(vq_lang_pictures_apply(&pack.pictures, 100, 10, read.data()), 3u);
    EXPECT_EQ(read[5 * 2048 + 2046], 0x11);
    EXPECT_EQ(read[10 * 2048], 0xAA) << "sector 110 lies past the read";
    // The first call put 11 22 in place of AA BB, so no piece finds its old bytes and the count is
    // 0.
    EXPECT_EQ(vq_lang_pictures_apply(&pack.pictures, 100, 10, read.data()), 0u)
        << "already patched";
    EXPECT_EQ(read[9 * 2048 + 7], 0x11);
    vq_lang_pack_free(&pack);
}

TEST(LangSelection, FileRoundTripAndRefusals)
{
    vqtest::TempDir dir("vqlang-selection");
    const std::string path = dir.file("vq_lang_selection.dat");
    // The zeros matter: memcmp below compares the whole struct, with the bytes behind the ends of
    // both strings.
    VqLangSelection s = {}, back;
    strcpy(s.code, "fr");
    strcpy(s.name, "Fran\xc3\xa7"
                   "ais");
    ASSERT_EQ(vq_lang_selection_save(path.c_str(), &s), 0);
    ASSERT_EQ(vq_lang_selection_load(path.c_str(), &back), 0);
    EXPECT_EQ(memcmp(&s, &back, sizeof s), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 52);

    // No field has a terminating zero, so the save refuses it, and it does so before it touches
    // the file already there.
    VqLangSelection unended;
    memset(&unended, 'x', sizeof unended);
    EXPECT_EQ(vq_lang_selection_save(path.c_str(), &unended), -1);
    ASSERT_EQ(vq_lang_selection_load(path.c_str(), &back), 0) << "the old file stays";

    // A file of any other size than 52 bytes is refused, and the result is cleared, so a caller
    // that ignores the error finds no language code.
    std::ofstream(path, std::ios::app) << 'x';
    EXPECT_EQ(vq_lang_selection_load(path.c_str(), &back), -3) << "53 bytes";
    EXPECT_EQ(back.code[0], 0);

    VqLangPack packs[2] = {};
    strcpy(packs[1].code, "fr");
    strcpy(packs[1].name, s.name);
    // The answer counts from 1 like the language choice: packs[1] gives 2, and 0 means that no
    // pack matches. An empty code must give 0, although packs[0] has an empty code as well.
    EXPECT_EQ(vq_lang_selection_find(&s, packs, 2), 2);
    VqLangSelection none = {};
    EXPECT_EQ(vq_lang_selection_find(&none, packs, 2), 0);
    // Of these four calls, the one with 0 first and both others set answers 1; changing any single
    // argument turns it to 0.
    EXPECT_EQ(vq_lang_selection_ask(0, 1, 1), 1);
    EXPECT_EQ(vq_lang_selection_ask(1, 1, 1), 0);
    EXPECT_EQ(vq_lang_selection_ask(0, 0, 1), 0);
    EXPECT_EQ(vq_lang_selection_ask(0, 1, 0), 0);
}

TEST(LangSelection, OnlyARegularFileIsRead)
{
    // A pipe at the selection's place must not hold the game's start.
    vqtest::TempDir dir("vqlang-selection-fifo");
    const std::string path = dir.file("vq_lang_selection.dat");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    VqLangSelection back;
    // A missing file gives -1, but something there that is not a regular file gives -2, so the two
    // can be told apart.
    EXPECT_EQ(vq_lang_selection_load(path.c_str(), &back), -2) << "refused without blocking";
    EXPECT_EQ(back.code[0], 0);
    unlink(path.c_str());
    EXPECT_EQ(vq_lang_selection_load(dir.path().c_str(), &back), -2) << "a folder";
    EXPECT_EQ(vq_lang_selection_load(dir.file("none.dat").c_str(), &back), -1) << "no file";
}

TEST(LangTextHelpers, EncodeUtf8)
{
    // size counts the end byte, result does not: with a size of 1 only 0xFF fits and the result is
    // 0. What cannot be read becomes 44, the question mark. The overlong slash gives one for each
    // of its two bytes, while the three bytes of the surrogate give one together, and the z after
    // them is still read.
    const struct {
        const char *name, *text;
        size_t size;
        std::vector<uint8_t> bytes;
        size_t result;
    } cases[] = {
        {"a and the euro sign", "a\xe2\x82\xac", 8, {48, 186, 0xFF}, 2},
        {"size 1", "a\xe2\x82\xac", 1, {0xFF}, 0},
        {"unknown letters", "~\xe4\xb8\xad", 8, {15, 44, 0xFF}, 2},
        {"overlong slash", "\xc0\xaf", 8, {44, 44, 0xFF}, 2},
        {"a surrogate", "\xed\xa0\x80z", 8, {44, 73, 0xFF}, 2},
    };
    for (const auto &c : cases) {
        uint8_t out[16];
        // The fill shows that the end byte compared below was written by the call and was not
        // there before.
        memset(out, 0xAA, sizeof out);
        EXPECT_EQ(vq_lang_text_encode(nullptr, out, c.size, c.text), c.result) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes) << c.name;
    }
}

TEST(LangTextHelpers, Utf8OfPackTexts)
{
    VqLangPack pack;
    // 20013 is U+4E2D. The stretch holds U+0639, a private-use mark and U+0627. In the texts, F1
    // C5 and F1 C6 are followed by two bytes that number a glyph or a stretch.
    ASSERT_EQ(Parse(&pack, Build("{" + Head(4) +
                                 R"(,"glyphs":[{"cp":20013}],"stretches":[[1593,1113728,1575]],)"
                                 R"("texts":{"mod/ui/1":"3031f1c50000ff","mod/ui/2":"f1c60000ff",)"
                                 R"("mod/ui/3":"30f7ff","mod/ui/4":"0cff"}})")),
              0);
    EXPECT_STREQ(vq_lang_text_utf8(&pack, "mod/ui/1"), "ab\xe4\xb8\xad");
    // For char pointers EXPECT_EQ compares the addresses, so this checks that the second call
    // returns the same string and not an equal copy.
    EXPECT_EQ(vq_lang_text_utf8(&pack, "mod/ui/1"), vq_lang_text_utf8(&pack, "mod/ui/1"))
        << "made once";
    EXPECT_STREQ(vq_lang_text_utf8(&pack, "mod/ui/2"), "\xd8\xb9\xd8\xa7") << "no squeeze mark";
    EXPECT_EQ(vq_lang_text_utf8(&pack, "mod/ui/3"), nullptr) << "a control";
    EXPECT_EQ(vq_lang_text_utf8(&pack, "mod/ui/4"), nullptr) << "a code without a letter";
    uint8_t out[8];
    // A glyph takes four bytes, F1 C5 and its number, and the end byte makes five. With a size of
    // 4 nothing of it is written, as half an escape could not be read back.
    EXPECT_EQ(vq_lang_text_encode(&pack, out, 8, "\xe4\xb8\xad"), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0xF1, 0xC5, 0, 0, 0xFF}));
    EXPECT_EQ(vq_lang_text_encode(&pack, out, 4, "\xe4\xb8\xad"), 0u) << "the escape does not fit";
    vq_lang_pack_free(&pack);
}

TEST(LangTextHelpers, GridBlankAndDirection)
{
    const uint8_t grid[] = {16, 93, 0xFB, 0x01, 200, 15, 0xFF, 93};
    uint8_t out[sizeof grid];
    // 93 and 200 become the blank 15 and make the count of 2. FB 01 is one letter of two bytes and
    // is copied whole. The 93 after 0xFF is not counted, as the grid has ended.
    EXPECT_EQ(vq_lang_grid_blank(grid, out, sizeof grid), 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7),
              (std::vector<uint8_t>{16, 15, 0xFB, 0x01, 15, 15, 0xFF}));
    // The first 6 bytes stop just before the 0xFF.
    EXPECT_EQ(vq_lang_grid_blank(grid, out, 6), -1) << "no end within the size";

    // A script part in the code decides for a language that can be written both ways: az-Arab is
    // right to left, az and az-Latn are not. Upper case and an underscore as separator are
    // accepted.
    const struct {
        const char *code;
        int rtl;
    } codes[] = {{"ar", 1}, {"fa-IR", 1}, {"ckb", 1}, {"az-Arab", 1}, {"az-Latn", 0},
                 {"az", 0}, {"HE", 1},    {"en", 0},  {"sr_Hebr", 1}};
    for (const auto &c : codes)
        EXPECT_EQ(vq_lang_code_rtl(c.code), c.rtl) << c.code;
}

} // namespace
