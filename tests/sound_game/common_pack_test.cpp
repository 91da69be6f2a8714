// The boot disc's common sound pack (archive entry 7), as the disc builder
// writes it, read through the game's archive reader and sound-entry lookup.
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"
#include "host/disc/disc_image.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The recording drive of this program stands in for the disc's sectors, so
// the entry is read from the image file directly.
TEST(CommonSoundPack, HoldsTheTwelveCommonEffects)
{
    const vqtest::TempDir dir;
    const std::string path = vqtest::BuildDisc(dir.path() + "/c", "--format iso --boot");
    ASSERT_FALSE(path.empty());
    DiscImage image{};
    ASSERT_TRUE(vq_disc_open(&image, path.c_str()));
    CdRom_BindImage(&image, nullptr);
    ASSERT_EQ(Asset_OpenVqImage(), 0);
    const int sectors = Archive_EntrySectors(7);
    ASSERT_GE(sectors, 3);
    std::vector<uint8_t> pack(size_t(sectors) * 2048);
    const uint64_t at =
        image.data_start +
        uint64_t(g_GameState.archive_lba + g_VqImageSectorTable[7]) * image.sector_size +
        image.user_offset;
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int s = 0; s < sectors; ++s) {
        ASSERT_EQ(std::fseek(f, long(at + uint64_t(s) * image.sector_size), SEEK_SET), 0);
        ASSERT_EQ(std::fread(pack.data() + size_t(s) * 2048, 1, 2048, f), 2048u);
    }
    std::fclose(f);
    CdRom_BindImage(nullptr, nullptr);
    vq_disc_close(&image);
    // The game keeps the first 5120 bytes.
    pack.resize(WORK_MUSIC_BUFFER);
    for (int id = 1100; id <= 1111; ++id) {
        const uint8_t *entry = Asset_FindSoundEntry(pack.data(), pack.size(), id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry), 4), "ORVO") << id;
    }
    EXPECT_EQ(Asset_FindSoundEntry(pack.data(), pack.size(), 1112), nullptr);
    EXPECT_EQ(Asset_FindSoundEntry(pack.data(), pack.size(), 1099), nullptr);
}
