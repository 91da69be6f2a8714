// The CHD reader against images made by chdman from synthetic discs.
#include "host/disc/chd/chd.h"
#include "game/runtime/loading/game_disc.h"
#include "host/disc/chd/chd_internal.h"
#include "host/disc/disc_image.h"
#include "support/chd_writer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct Chd {
    FILE *file = nullptr;
    chd_file *chd = nullptr;
    ~Chd()
    {
        chd_close(chd);
        if (file) fclose(file);
    }
};

// Every frame's 2352 data bytes must equal the BIN chdman was given.
void ExpectSameSectors(const std::string &chd_path, const std::string &bin)
{
    Chd c;
    c.file = fopen(chd_path.c_str(), "rb");
    ASSERT_NE(c.file, nullptr);
    ASSERT_EQ(chd_open_file(c.file, CHD_OPEN_READ, nullptr, &c.chd), CHDERR_NONE);
    const chd_header *h = chd_get_header(c.chd);
    ASSERT_EQ(h->unitbytes, 2448u);
    std::vector<uint8_t> hunk(h->hunkbytes);
    const size_t frames = bin.size() / 2352;
    const uint32_t per_hunk = h->hunkbytes / 2448;
    for (size_t f = 0; f < frames; ++f) {
        if (f % per_hunk == 0) {
            ASSERT_EQ(chd_read(c.chd, uint32_t(f / per_hunk), hunk.data()), CHDERR_NONE) << f;
        }
        ASSERT_EQ(std::memcmp(hunk.data() + (f % per_hunk) * 2448, bin.data() + f * 2352, 2352), 0)
            << "frame " << f;
    }
    char meta[256] = {};
    uint32_t len = 0;
    ASSERT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 0, meta, sizeof meta - 1, &len,
                               nullptr, nullptr),
              CHDERR_NONE);
    EXPECT_NE(std::strstr(meta, "TYPE:MODE2_RAW"), nullptr);
    EXPECT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 1, meta, sizeof meta, &len,
                               nullptr, nullptr),
              CHDERR_METADATA_NOT_FOUND);
}

TEST(Chd, EveryChdmanCodecGivesTheSourceSectors)
{
    const std::string dir = vqtest::NewTempDir("chd");
    const std::string cue = vqtest::BuildDisc(dir + "/d1", "--disc 1 --format cue");
    ASSERT_FALSE(cue.empty());
    const std::string bin = vqtest::ReadFile(dir + "/d1.bin");
    for (const char *codec :
         {"cdlz", "cdzl", "cdfl", "cdlz,cdzl,cdfl", "lzma", "zlib", "huff", "flac", "none"}) {
        SCOPED_TRACE(codec);
        const std::string chd = dir + "/d1-" + std::string(codec) + ".chd";
        ASSERT_EQ(vqtest::Run("chdman createcd -f -i '" + cue + "' -o '" + chd + "' -c " + codec +
                              " >/dev/null"),
                  0);
        ExpectSameSectors(chd, bin);
    }
}

// chdman here cannot write zstd hunks; the test-side writer makes them.
TEST(Chd, ZstdHunksFromTheTestWriter)
{
    const std::string dir = vqtest::NewTempDir("chdzs");
    const std::string cue = vqtest::BuildDisc(dir + "/d2", "--disc 2 --format cue");
    ASSERT_FALSE(cue.empty());
    const std::string bin = vqtest::ReadFile(dir + "/d2.bin");
    for (const char *codec : {"zstd", "cdzs"}) {
        SCOPED_TRACE(codec);
        const std::string chd = dir + "/d2-" + std::string(codec) + ".chd";
        ASSERT_EQ(vqtest::WriteZstdChd(bin, codec, chd), "");
        ExpectSameSectors(chd, bin);

        DiscImage image{};
        ASSERT_EQ(vq_disc_open(&image, chd.c_str()), 1) << image.error;
        int bits = 0;
        EXPECT_EQ(Asset_ValidateVqImage(&image, &bits), 0) << image.error;
        EXPECT_EQ(bits, 2);
        vq_disc_close(&image);

        // A byte changed inside the first hunk is caught, never returned as data.
        std::string bytes = vqtest::ReadFile(chd);
        const uint64_t map_offset = uint64_t(uint8_t(bytes[44])) << 24 |
                                    uint64_t(uint8_t(bytes[45])) << 16 |
                                    uint64_t(uint8_t(bytes[46])) << 8 | uint8_t(bytes[47]);
        uint64_t first_hunk = 0;
        for (int i = 0; i < 6; ++i)
            first_hunk = first_hunk << 8 | uint8_t(bytes[map_offset + 4 + i]);
        bytes[first_hunk + 40] = char(bytes[first_hunk + 40] ^ 0x5A);
        vqtest::WriteFile(chd, bytes);
        Chd c;
        c.file = fopen(chd.c_str(), "rb");
        ASSERT_NE(c.file, nullptr);
        ASSERT_EQ(chd_open_file(c.file, CHD_OPEN_READ, nullptr, &c.chd), CHDERR_NONE);
        std::vector<uint8_t> hunk(chd_get_header(c.chd)->hunkbytes);
        EXPECT_EQ(chd_read(c.chd, 0, hunk.data()), CHDERR_DECOMPRESSION_ERROR);
        EXPECT_EQ(chd_read(c.chd, 1, hunk.data()), CHDERR_NONE);
    }
}

// CRC-16 with polynomial 0x1021 and register 0xFFFF, a bit at a time.
uint16_t BitwiseCrc16(const uint8_t *data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool feedback = ((crc >> 15) ^ (data[i] >> bit)) & 1;
            crc = uint16_t(crc << 1);
            if (feedback) crc ^= 0x1021;
        }
    return crc;
}

TEST(Chd, HunkCrcMatchesTheBitwiseDefinition)
{
    // Bytes that are neither all alike nor aligned to a pattern of eight.
    std::vector<uint8_t> bytes(8 * 2448 + 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 131 + (i >> 7) * 17) ^ 0x5A);
    // Long runs are folded 16 bytes at a time, four blocks in flight, before
    // the tables finish: the lengths step over each of those boundaries.
    const struct {
        const char *name;
        size_t offset, length;
    } cases[] = {
        {"empty", 0, 0},
        {"one byte", 5, 1},
        {"seven bytes", 1, 7},
        {"eight bytes", 0, 8},
        {"nine bytes", 3, 9},
        {"one block", 2, 16},
        {"one byte short of four blocks", 1, 63},
        {"four blocks", 0, 64},
        {"four blocks and a byte", 7, 65},
        {"five blocks", 4, 80},
        {"seven blocks and fifteen bytes", 9, 127},
        {"eight blocks", 0, 128},
        {"eleven blocks and a half", 6, 184},
        {"a map group (64 entries)", 1, 768},
        {"one hunk", 3, 8 * 2448},
    };
    for (const auto &c : cases) {
        const uint16_t expected = BitwiseCrc16(bytes.data() + c.offset, c.length);
        EXPECT_EQ(chd_crc16(bytes.data() + c.offset, c.length), expected) << c.name;
        // The same bytes given in two pieces, split at a byte that is not a
        // block boundary.
        const size_t split = c.length / 3;
        const uint16_t first = chd_crc16_update(chd_crc16_begin(), bytes.data() + c.offset, split);
        EXPECT_EQ(chd_crc16_update(first, bytes.data() + c.offset + split, c.length - split),
                  expected)
            << c.name << " in two pieces";
    }
    // Bytes of all ones and all zeros, where a register folded in the wrong
    // place shows at once.
    for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
        const std::vector<uint8_t> same(200, fill);
        EXPECT_EQ(chd_crc16(same.data(), same.size()), BitwiseCrc16(same.data(), same.size()))
            << int(fill);
    }
    // The catalogue's check value of this CRC.
    EXPECT_EQ(chd_crc16(reinterpret_cast<const uint8_t *>("123456789"), 9), 0x29B1);
    EXPECT_EQ(chd_crc16(nullptr, 0), 0xFFFF);
}

// Raw LZMA streams (lc 3, lp 0, pb 2) from another encoder, Python's lzma
// module, which ends each stream with an end marker the hunk never reaches.
const char kLzmaScript[] = R"(
import lzma, random, sys
rng = random.Random(7)
words = b' '.join(rng.choice([b'sword', b'tower', b'of', b'the', b'crystal']) for _ in range(4000))
noise = rng.randbytes(9000)
payloads = {
    'one byte': b'x',
    'text': words[:18816],
    'already compressed': rng.randbytes(18816),
    'zeros': bytes(18816),
    'mixed': (words[:5000] + noise + bytes(700) + words[100:2000] + noise[:3000])[:19584],
    # Matches that overlap what they copy, at short distances and long.
    'repeats': (b'xy' * 300 + b'abc' * 200 + bytes(range(17)) * 60 + b'k' * 500 + noise[:64] * 40
                + bytes(range(5)) * 900)[:18816],
}
filters = [{'id': lzma.FILTER_LZMA1, 'lc': 3, 'lp': 0, 'pb': 2, 'dict_size': 1 << 16}]
for i, name in enumerate(sorted(payloads)):
    data = payloads[name]
    open('%s/%d.name' % (sys.argv[1], i), 'w').write(name)
    open('%s/%d.raw' % (sys.argv[1], i), 'wb').write(data)
    open('%s/%d.lzma' % (sys.argv[1], i), 'wb').write(
        lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters))
)";

TEST(Chd, LzmaStreamsFromAnotherEncoder)
{
    const std::string dir = vqtest::NewTempDir("chd-lzma");
    vqtest::WriteFile(dir + "/make.py", kLzmaScript);
    ASSERT_EQ(vqtest::Run("python3 '" + dir + "/make.py' '" + dir + "'"), 0);
    ChdLzma *lzma = chd_lzma_new();
    ASSERT_NE(lzma, nullptr);
    for (int i = 0; i < 6; ++i) {
        const std::string base = dir + "/" + std::to_string(i);
        SCOPED_TRACE(vqtest::ReadFile(base + ".name"));
        const std::string raw = vqtest::ReadFile(base + ".raw");
        const std::string text = vqtest::ReadFile(base + ".lzma");
        ASSERT_FALSE(raw.empty());
        // Each stream sits in a buffer of its own size, so a read past it
        // shows up under the address sanitizer.
        const std::vector<uint8_t> stream(text.begin(), text.end());
        std::vector<uint8_t> out(raw.size());
        ASSERT_EQ(chd_lzma_decode(lzma, stream.data(), stream.size(), out.data(), out.size()), 0);
        EXPECT_EQ(std::string(out.begin(), out.end()), raw);

        const struct {
            const char *name;
            size_t length; // bytes of the stream given
            size_t wanted; // bytes asked for
        } refused[] = {
            {"no stream", 0, raw.size()},
            {"the first five bytes", 5, raw.size()},
            {"cut in half", stream.size() / 2, raw.size()},
            {"one byte more than the stream holds", stream.size(), raw.size() + 1},
        };
        for (const auto &r : refused) {
            std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(r.length));
            std::vector<uint8_t> big(r.wanted);
            EXPECT_EQ(chd_lzma_decode(lzma, cut.data(), cut.size(), big.data(), big.size()), -1)
                << r.name;
        }
        std::vector<uint8_t> marked = stream;
        marked[0] = 1; // the range coder's first byte is always zero
        EXPECT_EQ(chd_lzma_decode(lzma, marked.data(), marked.size(), out.data(), out.size()), -1);
    }
    chd_lzma_free(lzma);
}

// A map far larger than one read of it (4000 hunks of one frame: the map is
// read a window at a time) gives every hunk, read in order and then in an
// order that jumps between the groups the map is decoded in.
TEST(Chd, LargeMapsGiveEveryHunkInAnyOrder)
{
    const std::string dir = vqtest::NewTempDir("chd-big-map");
    const std::string cue = vqtest::BuildDisc(dir + "/big", "--format cue --fill 4000");
    ASSERT_FALSE(cue.empty());
    const std::string bin = vqtest::ReadFile(dir + "/big.bin");
    const std::string chd = dir + "/big.chd";
    ASSERT_EQ(
        vqtest::Run("chdman createcd -f -i '" + cue + "' -o '" + chd + "' -hs 2448 >/dev/null"), 0);
    ExpectSameSectors(chd, bin);

    Chd c;
    c.file = fopen(chd.c_str(), "rb");
    ASSERT_NE(c.file, nullptr);
    ASSERT_EQ(chd_open_file(c.file, CHD_OPEN_READ, nullptr, &c.chd), CHDERR_NONE);
    const chd_header *h = chd_get_header(c.chd);
    ASSERT_EQ(h->hunkbytes, 2448u);
    const uint32_t frames = uint32_t(bin.size() / 2352);
    ASSERT_GE(frames, 4000u);
    std::vector<uint8_t> hunk(h->hunkbytes);
    // Steps of 977 (prime to the count) visit every frame once, far apart.
    for (uint32_t i = 0, f = 0; i < frames; ++i, f = (f + 977) % frames) {
        ASSERT_EQ(chd_read(c.chd, f, hunk.data()), CHDERR_NONE) << f;
        ASSERT_EQ(std::memcmp(hunk.data(), bin.data() + size_t(f) * 2352, 2352), 0)
            << "frame " << f;
    }
}

// Maps that are wrong in one place are refused when the image is opened,
// wherever the fault lies in the map.
TEST(Chd, DamagedMapsAreRefusedAtOpen)
{
    const std::string dir = vqtest::NewTempDir("chd-bad-map");
    const std::string cue = vqtest::BuildDisc(dir + "/d", "--disc 1 --format cue --fill 1500");
    ASSERT_FALSE(cue.empty());
    const std::string good = dir + "/good.chd";
    ASSERT_EQ(
        vqtest::Run("chdman createcd -f -i '" + cue + "' -o '" + good + "' -hs 2448 >/dev/null"),
        0);
    const std::string bytes = vqtest::ReadFile(good);
    uint64_t map = 0;
    for (int i = 40; i < 48; ++i)
        map = map << 8 | uint8_t(bytes[size_t(i)]);
    uint32_t map_bytes = 0;
    for (int i = 0; i < 4; ++i)
        map_bytes = map_bytes << 8 | uint8_t(bytes[map + i]);
    ASSERT_GT(map_bytes, 2000u); // several windows of the map
    const size_t bits = size_t(map) + 16;
    const struct {
        const char *name;
        size_t at;      // byte changed
        uint8_t flip;   // bits flipped in it
        chd_error open; // what opening gives
    } cases[] = {
        {"unchanged", 0, 0x00, CHDERR_NONE},
        {"map checksum", size_t(map) + 11, 0x01, CHDERR_INVALID_FILE},
        {"map bytes fewer than its codes", size_t(map) + 2, 0xFF, CHDERR_INVALID_FILE},
        {"length fields of 33 bits", size_t(map) + 12, uint8_t(0x21 ^ uint8_t(bytes[map + 12])),
         CHDERR_INVALID_FILE},
        {"first hunk past the file's end", size_t(map) + 4, 0x80, CHDERR_INVALID_FILE},
        {"a length or checksum early in the map", bits + 40, 0x10, CHDERR_INVALID_FILE},
        {"a length or checksum in the map's middle", bits + map_bytes / 2, 0x04,
         CHDERR_INVALID_FILE},
        {"the map's last byte", bits + map_bytes - 1, 0x80, CHDERR_INVALID_FILE},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        std::string damaged = bytes;
        damaged[k.at] = char(uint8_t(damaged[k.at]) ^ k.flip);
        const std::string path = dir + "/damaged.chd";
        vqtest::WriteFile(path, damaged);
        Chd c;
        c.file = fopen(path.c_str(), "rb");
        ASSERT_NE(c.file, nullptr);
        EXPECT_EQ(chd_open_file(c.file, CHD_OPEN_READ, nullptr, &c.chd), k.open);
        EXPECT_EQ(c.chd != nullptr, k.open == CHDERR_NONE);
    }
}

// Reads through the disc layer that go back and forth between a few hunks
// (a directory, then a file, then the directory again) decode each hunk once;
// only a hunk pushed out by four others since its last use is decoded again.
TEST(Chd, RecentHunksAreKeptAcrossAlternatingReads)
{
    const std::string dir = vqtest::NewTempDir("chd-cache");
    const std::string chd = vqtest::BuildDisc(dir + "/d", "--disc 1 --format chd");
    ASSERT_FALSE(chd.empty());
    const std::string bin = vqtest::ReadFile(dir + "/d.bin");
    const struct {
        const char *name;
        std::vector<uint32_t> hunks; // read in turn, a sector of each
        uint64_t decodes;
    } cases[] = {
        {"directory and data in turns", {0, 5, 0, 5, 0, 5}, 2},
        {"three hunks in turns", {0, 5, 9, 0, 5, 9, 0}, 3},
        {"five hunks push out the first", {10, 11, 12, 13, 14, 10}, 6},
        {"a use keeps a hunk", {10, 11, 12, 13, 10, 14, 10}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DiscImage image{};
        ASSERT_EQ(vq_disc_open(&image, chd.c_str()), 1) << image.error;
        ASSERT_NE(image.chd, nullptr);
        const uint32_t per_hunk = image.chd->units_per_hunk;
        ASSERT_GT(bin.size(), size_t(15 * per_hunk) * 2352);
        const uint64_t before = image.chd->decoded;
        for (size_t i = 0; i < c.hunks.size(); ++i) {
            // A different sector of the hunk each time, read whole.
            const uint64_t sector = uint64_t(c.hunks[i]) * per_hunk + i % per_hunk;
            char raw[2352];
            ASSERT_EQ(read_image(&image, sector * 2352, raw, sizeof raw), 1) << image.error;
            ASSERT_EQ(std::memcmp(raw, bin.data() + sector * 2352, sizeof raw), 0) << sector;
        }
        EXPECT_EQ(image.chd->decoded - before, c.decodes);
        vq_disc_close(&image);
    }
}

// The address space a process uses now, in bytes.
uint64_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kb = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kb) break;
    return kb * 1024;
}

// Opens `path` as a CHD with 200 MB of address space to spare, and exits with
// the reader's result; a disc open of the same file must fail with the CHD text.
// _exit: the forked child must not run the exit handlers that remove the
// test's temporary folders.
[[noreturn]] void OpenWithLittleMemory(const std::string &path)
{
    const rlimit cap = {AddressSpace() + (200u << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &cap);
    FILE *file = fopen(path.c_str(), "rb");
    chd_file *chd = nullptr;
    const chd_error rc = file ? chd_open_file(file, CHD_OPEN_READ, nullptr, &chd) : -1;
    chd_close(chd);
    if (file) fclose(file);
    DiscImage image{};
    if (vq_disc_open(&image, path.c_str()) ||
        std::strcmp(image.error, "Cannot read this CHD image") != 0) {
        std::fprintf(stderr, "disc image: %s\n", image.error);
        _exit(100);
    }
    _exit(rc);
}

// Headers that claim far more hunks than the file or its map hold (a 148-byte
// header and a map of zeros, the file left sparse) are refused from their
// sizes, before anything their size is allocated.
TEST(ChdDeathTest, HostileHeadersAreRefusedBeforeAllocating)
{
    const uint64_t hunk = 8 * 2448, cap = uint64_t(1) << 19;
    struct Case {
        const char *name;
        const char *kind;
        uint64_t size, logical;
        const char *map;
    } cases[] = {
        {"8 MB file, 2^40 logical bytes", "chd-huge", 8 << 20, uint64_t(1) << 40, "flat"},
        {"32 MB file, 2^42 logical bytes", "chd-huge", 32 << 20, uint64_t(1) << 42, "flat"},
        {"plain map the file cannot hold", "chd-plain-huge", 8 << 20, uint64_t(1) << 40, "flat"},
        {"one hunk past the reader's limit", "chd-huge", 8 << 20, (cap + 1) * hunk, "flat"},
        {"limit of hunks, empty code table", "chd-huge", 8 << 20, cap * hunk, "zero"},
        {"limit of hunks, codes of zero-length hunks", "chd-huge", 8 << 20, cap * hunk, "flat"},
        {"map ends after 7,900 of 30,000 hunks", "chd-huge", 4096, 30000 * hunk, "flat"},
    };
    const std::string dir = vqtest::NewTempDir("chd-hostile");
    std::string command =
        "python3 '" + std::string(VQ_SOURCE_DIR) + "/tools/fixtures/hostile_disc.py'";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        command += std::string(i ? " +" : "") + " " + c.kind + " '" + dir + "/h" +
                   std::to_string(i) + ".chd' --size " + std::to_string(c.size) + " --logical " +
                   std::to_string(c.logical) + " --map " + c.map;
    }
    ASSERT_EQ(vqtest::Run(command + " >/dev/null"), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EXIT(OpenWithLittleMemory(dir + "/h" + std::to_string(i) + ".chd"),
                    testing::ExitedWithCode(CHDERR_INVALID_FILE), "");
    }
}

} // namespace
