// Scene set-up of the task-program class: texture pages, the six shared
// models of the start-up block and effect image 0 in VRAM.
#include "fx_bench.h"
#include "temp_dir.h"

#include "game/effects/field_fx.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fxtest
{
namespace
{

class EffectResources : public EffectsTest
{
  protected:
    void TearDown() override
    {
        std::memset(g_StartupResourceBlob, 0, sizeof g_StartupResourceBlob);
        g_GameState.startup_tables[0] = nullptr;
        EffectsTest::TearDown();
    }
};

TEST_F(EffectResources, PagesModelsAndImage)
{
    // Four of the six models, and image 0 as 64 x 256 pixels of x + 64 y.
    KeyedBlock block;
    block.Add(0x6DEAE684, std::vector<uint8_t>(8, 1));
    block.Add(0x8AB5B684, std::vector<uint8_t>(8, 2));
    block.Add(0x5AB32104, std::vector<uint8_t>(8, 3));
    block.Add(0x57E8EB04, std::vector<uint8_t>(8, 4));
    std::vector<uint8_t> image(64 * 256 * 2);
    for (int i = 0; i < 64 * 256; ++i) {
        image[2 * i] = uint8_t(i);
        image[2 * i + 1] = uint8_t(i >> 8);
    }
    block.Add(0x57D40D84, image);
    const size_t size = block.Write(g_StartupResourceBlob, sizeof g_StartupResourceBlob);
    ASSERT_GT(size, 0u);
    // The block's layout by hand: header 8, directory 12, table 5 x 12,
    // then each entry's data at the next multiple of 8.
    const size_t data0 = 80;
    g_GameState.startup_tables[0] = g_StartupResourceBlob + data0 + 4 * 8;
    g_FieldFxLoadedTexturePage = 1;

    ASSERT_EQ(FieldFx_InitEffectResources(), 0);
    // Page words: 4-bit, rate 0; x / 64 in bits 0-3, y 256 in bit 4, 8-bit in bit 7.
    const uint16_t pages[4] = {0x1E, 0x1D, 0x9E, 0x9D};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_FieldFxTpageTable[i], pages[i]) << i;
    const uint8_t *base = g_StartupResourceBlob + data0;
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(g_FieldFxModel6DEAE684), base);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(g_FieldFxSpinModel), base + 8);
    EXPECT_EQ(g_FieldFxTwinModelA, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(g_FieldFxTwinModelB), base + 16);
    EXPECT_EQ(g_FieldFxModel83ACD504, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(g_FieldFxGlintModel), base + 24);
    EXPECT_EQ(g_FieldFxLoadedTexturePage, 0);

    const Rect r = {896, 256, 64, 256};
    std::vector<uint16_t> vram(64 * 256);
    StoreImage(&r, vram.data());
    for (int i : {0, 1, 63, 64, 64 * 255 + 63})
        EXPECT_EQ(vram[i], uint16_t(i)) << "pixel " << i;
}

TEST_F(EffectResources, ImageRunningPastTheBlockIsLeftOut)
{
    const Rect r = {896, 256, 64, 256};
    std::vector<uint16_t> before(64 * 256), after(64 * 256);
    StoreImage(&r, before.data());
    g_GameState.startup_tables[0] = g_StartupResourceBlob + sizeof g_StartupResourceBlob - 100;
    ASSERT_EQ(FieldFx_InitEffectResources(), 0);
    StoreImage(&r, after.data());
    EXPECT_EQ(before, after);
    EXPECT_EQ(g_FieldFxModel6DEAE684, nullptr) << "an empty block has no models";
}

// The boot disc's own start-up block (archive entry 3, as tools/fixtures/boot_disc.py
// writes it), loaded as the scene start-up loads it: each of the six shared
// models is found inside the block, none of them the same.
TEST_F(EffectResources, TheBootDiscsSixSharedModelsAreFound)
{
    vqtest::TempDir dir("boot-models");
    const std::string archive = dir.file("archive.bin");
    const std::string command =
        "python3 '" VQ_SOURCE_DIR "/tools/fixtures/boot_disc.py' '" + archive + "'";
    FILE *tool = popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    std::vector<long> table; // the first sector of each entry
    for (long sector; std::fscanf(tool, "%ld", &sector) == 1;)
        table.push_back(sector);
    ASSERT_EQ(pclose(tool), 0) << command;
    ASSERT_GT(table.size(), 4u);
    std::ifstream in(archive, std::ios::binary);
    in.seekg(table[3] * 2048);
    const long bytes = std::min<long>((table[4] - table[3]) * 2048, sizeof g_StartupResourceBlob);
    in.read(reinterpret_cast<char *>(g_StartupResourceBlob), bytes);
    ASSERT_EQ(in.gcount(), bytes);

    ASSERT_EQ(FieldFx_InitEffectResources(), 0);
    const FieldFxModel *const models[6] = {g_FieldFxModel6DEAE684, g_FieldFxSpinModel,
                                           g_FieldFxTwinModelA,    g_FieldFxTwinModelB,
                                           g_FieldFxModel83ACD504, g_FieldFxGlintModel};
    std::set<const FieldFxModel *> seen;
    for (int i = 0; i < 6; ++i) {
        const auto *at = reinterpret_cast<const uint8_t *>(models[i]);
        ASSERT_NE(at, nullptr) << "model " << i;
        EXPECT_GE(at, g_StartupResourceBlob) << "model " << i;
        EXPECT_LT(at, g_StartupResourceBlob + bytes) << "model " << i;
        seen.insert(models[i]);
    }
    EXPECT_EQ(seen.size(), 6u);
}

} // namespace
} // namespace fxtest
