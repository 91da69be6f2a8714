// The CHD reader against images made by chdman from synthetic discs.
#include "host/chd/chd.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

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
        ASSERT_EQ(std::memcmp(hunk.data() + (f % per_hunk) * 2448, bin.data() + f * 2352, 2352), 0) << "frame " << f;
    }
    char meta[256] = {};
    uint32_t len = 0;
    ASSERT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 0, meta, sizeof meta - 1, &len, nullptr, nullptr),
              CHDERR_NONE);
    EXPECT_NE(std::strstr(meta, "TYPE:MODE2_RAW"), nullptr);
    EXPECT_EQ(chd_get_metadata(c.chd, CDROM_TRACK_METADATA2_TAG, 1, meta, sizeof meta, &len, nullptr, nullptr),
              CHDERR_METADATA_NOT_FOUND);
}

TEST(Chd, EveryChdmanCodecGivesTheSourceSectors)
{
    const std::string dir = vqtest::TempDir("chd");
    const std::string cue = vqtest::BuildDisc(dir + "/d1", "--disc 1 --format cue");
    ASSERT_FALSE(cue.empty());
    const std::string bin = vqtest::ReadFile(dir + "/d1.bin");
    for (const char *codec : {"cdlz", "cdzl", "cdfl", "cdlz,cdzl,cdfl", "lzma", "zlib", "huff", "flac", "none"}) {
        SCOPED_TRACE(codec);
        const std::string chd = dir + "/d1-" + std::string(codec) + ".chd";
        ASSERT_EQ(vqtest::Run("chdman createcd -f -i '" + cue + "' -o '" + chd + "' -c " + codec + " >/dev/null"), 0);
        ExpectSameSectors(chd, bin);
    }
}

} // namespace
