// The CHD reader against images made by chdman from synthetic discs.
#include "host/disc/chd/chd.h"
#include "game/runtime/game_disc.h"
#include "host/disc/disc_image.h"
#include "support/chd_writer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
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

} // namespace
