// The travel map's start-up: entry destination, story presets, pack loading
// with its offset checks, the screen fade and the next scene at the exit.
#include "game/runtime/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_scene.h"
#include "travel_pack_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Archive reads seen by the loader; each fills the buffer from `s_disc`.
struct Read {
    uint32_t sector, count;
};
std::vector<Read> s_reads;
std::vector<uint8_t> s_disc; // sector 0 of the archive onward
int s_read_result = 1;
int s_poll_result = 0;
} // namespace

extern "C" int __wrap__Z24CdRom_ReadSectorsFromLbajPvj(uint32_t sector, void *buffer,
                                                       uint32_t count)
{
    s_reads.push_back({sector, count});
    uint64_t from = uint64_t(sector - g_GameState.archive_lba) * 2048;
    std::memset(buffer, 0, size_t(count) * 2048);
    if (from < s_disc.size())
        std::memcpy(buffer, s_disc.data() + from,
                    std::min<size_t>(size_t(count) * 2048, s_disc.size() - size_t(from)));
    return s_read_result;
}
extern "C" int __wrap__Z15CdRom_PollReadyv()
{
    return s_poll_result;
}

namespace
{
std::vector<uint8_t> ScenePack()
{
    return travel_test::Table({{1, 2, 3}, {4, 5, 6}, travel_test::PathTable({}), {0, 0, 0, 0}});
}

std::vector<uint8_t> ModelPack(int model3_triangles = 2)
{
    const int none[8] = {};
    const int some[8] = {1, 0, 0, 0, model3_triangles, 0, 0, 1};
    std::vector<std::vector<uint8_t>> models(
        TRAVEL_MODEL_COUNT, travel_test::Model(none, g_TravelModelRecordSizes, 40));
    models[3] = travel_test::Model(some, g_TravelModelRecordSizes, 40);
    return travel_test::Table(
        {travel_test::Table(models), travel_test::Model(some, g_TravelPolyRecordSizes, 0)});
}

// Lays the scene pack at sector 10 and the model pack at sector 20 (and 30).
void LayOutDisc(const std::vector<uint8_t> &scene, const std::vector<uint8_t> &models)
{
    s_disc.assign(40 * 2048, 0);
    std::memcpy(s_disc.data() + 10 * 2048, scene.data(), std::min<size_t>(scene.size(), 10 * 2048));
    std::memcpy(s_disc.data() + 20 * 2048, models.data(),
                std::min<size_t>(models.size(), 10 * 2048));
    std::memcpy(s_disc.data() + 30 * 2048, models.data(),
                std::min<size_t>(models.size(), 10 * 2048));
}

void SetRanges(uint16_t t76, uint16_t t77, uint16_t t78, uint16_t t79)
{
    g_VqImageSectorTable[76] = t76;
    g_VqImageSectorTable[77] = t77;
    g_VqImageSectorTable[78] = t78;
    g_VqImageSectorTable[79] = t79;
}
} // namespace

TEST(TravelScene, EntryDestinationFromTheRoomLeft)
{
    struct Case {
        uint32_t room;
        int destination;
    };
    const Case cases[] = {{290, 5}, {183, 0}, {161, 1}, {260, 3}, {125, 4}, {58, 8},
                          {374, 8}, {93, 2},  {96, 2},  {191, 9}, {192, 9}, {117, 7},
                          {103, 7}, {46, 7},  {377, 6}, {24, 6},  {431, 7}, {0, 7}};
    for (const Case &c : cases)
        EXPECT_EQ(FxCommon_EntryDestination(c.room), c.destination) << "room " << c.room;
}

TEST(TravelScene, StoryStagePresets)
{
    struct Case {
        uint32_t stage;
        int32_t start, auto_play, auto_variant, confirm, confirm_variant;
    };
    const Case cases[] = {
        {128, 0, -1, -1, -1, -1}, {520, 7, -1, -1, -1, -1}, {184, -1, -1, -1, 1, 9},
        {328, -1, -1, -1, 1, 9},  {192, -1, 1, 9, -1, -1},  {352, -1, 1, 9, -1, -1},
        {208, -1, -1, -1, 1, 7},  {376, -1, -1, -1, 1, 7},  {216, -1, 1, 7, -1, -1},
        {384, -1, 1, 7, -1, -1},  {224, -1, -1, -1, 1, 8},  {228, -1, 1, 8, -1, -1},
        {448, -1, -1, -1, 1, 4},  {456, -1, 1, 4, -1, -1},  {300, -1, -1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        g_FxCommonStartPreset = g_FxCommonAutoPlay = g_FxCommonConfirmExit = 5;
        FxCommon_ApplyStoryPresets(c.stage);
        EXPECT_EQ(g_FxCommonStartPreset, c.start) << c.stage;
        EXPECT_EQ(g_FxCommonAutoPlay, c.auto_play) << c.stage;
        EXPECT_EQ(g_FxCommonAutoVariant, c.auto_variant) << c.stage;
        EXPECT_EQ(g_FxCommonConfirmExit, c.confirm) << c.stage;
        EXPECT_EQ(g_FxCommonConfirmExitVariant, c.confirm_variant) << c.stage;
    }
}

TEST(TravelScene, LoaderRefusesBadSectorRangesBeforeAnyRead)
{
    struct Case {
        const char *name;
        uint16_t t[4];
        uint8_t night;
        uint32_t base;
    };
    const Case cases[] = {
        {"empty scene range", {10, 10, 20, 30}, 0, 100},
        {"falling scene range", {11, 10, 20, 30}, 0, 100},
        {"129 scene sectors", {10, 139, 140, 150}, 0, 100},
        {"empty model range", {10, 20, 30, 30}, 0, 100},
        {"129 night model sectors", {10, 20, 149, 150}, 1, 100},
        {"past 2^32", {10, 20, 30, 40}, 0, 0xFFFFFFF0u},
    };
    for (const Case &c : cases) {
        SetRanges(c.t[0], c.t[1], c.t[2], c.t[3]);
        g_FxCommonNight = c.night;
        g_GameState.archive_lba = c.base;
        s_reads.clear();
        EXPECT_EQ(FxCommon_LoadEffectSectors(), -5) << c.name;
        EXPECT_TRUE(s_reads.empty()) << c.name;
    }
    // 128 sectors is still allowed.
    SetRanges(10, 138, 139, 140);
    g_FxCommonNight = 0;
    g_GameState.archive_lba = 0;
    s_reads.clear();
    LayOutDisc(ScenePack(), ModelPack());
    FxCommon_LoadEffectSectors();
    ASSERT_EQ(s_reads.size(), 2u);
    EXPECT_EQ(s_reads[0].count, 128u);
}

TEST(TravelScene, LoaderReadsTheDayOrNightModelSet)
{
    struct Case {
        const char *name;
        uint8_t night;
        uint32_t model_sector, model_count;
    };
    const Case cases[] = {{"day reads [78, 79)", 0, 500 + 30, 5},
                          {"night reads [77, 78)", 1, 500 + 20, 10}};
    LayOutDisc(ScenePack(), ModelPack());
    for (const Case &c : cases) {
        SetRanges(10, 20, 30, 35);
        g_FxCommonNight = c.night;
        g_GameState.archive_lba = 500;
        s_reads.clear();
        EXPECT_EQ(FxCommon_LoadEffectSectors(), 0) << c.name;
        ASSERT_EQ(s_reads.size(), 2u) << c.name;
        EXPECT_EQ(s_reads[0].sector, 510u) << c.name;
        EXPECT_EQ(s_reads[0].count, 10u) << c.name;
        EXPECT_EQ(s_reads[1].sector, c.model_sector) << c.name;
        EXPECT_EQ(s_reads[1].count, c.model_count) << c.name;
        EXPECT_EQ(g_FxCommonScenePack.size, 10u * 2048) << c.name;
    }
}

TEST(TravelScene, LoaderReportsReadFailuresAndBadOffsets)
{
    g_GameState.archive_lba = 0;
    g_FxCommonNight = 0;
    SetRanges(10, 20, 30, 40);
    struct Case {
        const char *name;
        std::vector<uint8_t> scene, models;
        int read_result, poll_result;
        int expected;
    };
    auto scene = ScenePack();
    auto models = ModelPack();
    // Hostile packs: an entry offset past the bytes read, a path whose points
    // run past the table, a model group whose records run past the table.
    auto far_entry = scene;
    far_entry[8] = 0xFF, far_entry[9] = 0xFF, far_entry[10] = 0x01; // path table at 0x1FFFF
    std::vector<std::vector<uint8_t>> paths(80,
                                            travel_test::Path({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    paths[9][6] = 0x30, paths[9][7] = 0x75; // 30000 points
    auto long_path = travel_test::Table({{1}, {2}, travel_test::Table(paths), {0}});
    auto big_group = ModelPack(0x7000); // model 3 with 0x7000 textured triangles
    const Case cases[] = {
        {"scene read fails", scene, models, -1, 0, -1},
        {"scene poll fails", scene, models, 1, -1, -2},
        {"far entry", far_entry, models, 1, 0, -6},
        {"long path", long_path, models, 1, 0, -6},
        {"big model group", scene, big_group, 1, 0, -6},
        {"good packs", scene, models, 1, 0, 0},
    };
    for (const Case &c : cases) {
        LayOutDisc(c.scene, c.models);
        s_read_result = c.read_result;
        s_poll_result = c.poll_result;
        EXPECT_EQ(FxCommon_LoadEffectSectors(), c.expected) << c.name;
        if (c.expected != 0) {
            EXPECT_EQ(g_FxCommonScenePack.data, nullptr) << c.name;
        }
    }
    s_read_result = 1;
    s_poll_result = 0;
}

TEST(TravelScene, ScreenFadeLevels)
{
    // A fade-in from 0xFFFF draws 254, 238, ..., 14, then 0: 17 frames.
    std::vector<int> expected;
    for (int level = 254; level >= 14; level -= 16)
        expected.push_back(level);
    expected.push_back(0);
    ASSERT_EQ(expected.size(), 17u);
    uint16_t fade = 0xFFFF;
    std::vector<int> drawn;
    for (int frame = 0; frame < 18; ++frame)
        drawn.push_back(FxCommon_StepScreenFade(&fade));
    expected.push_back(-1); // then nothing
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(fade, 0);
    // A fade-out from 1 draws 1, 17, ..., 241, then stays at 255.
    fade = 1;
    for (int level = 1; level <= 241; level += 16)
        EXPECT_EQ(FxCommon_StepScreenFade(&fade), level);
    EXPECT_EQ(FxCommon_StepScreenFade(&fade), 255);
    EXPECT_EQ(FxCommon_StepScreenFade(&fade), 255);
    EXPECT_EQ(fade, 257);
}

TEST(TravelScene, NextSceneTokens)
{
    struct Case {
        uint32_t stage;
        int32_t exit;
        uint32_t variable3;
        uint32_t token;
        int music_stopped;
    };
    const Case cases[] = {
        {120, 3, 0, SceneToken("M0036I"), 0},      {128, 5, 0, SceneToken("M0351I"), 1},
        {520, 0, 0, SceneToken("M0035I"), 0},      {528, 0, 0, SceneToken("M0191I"), 1},
        {528, 0, 0x2000, SceneToken("M0192I"), 1}, {300, 0, 0, SceneToken("M0183I"), 1},
        {300, 1, 0, SceneToken("M0161I"), 1},      {300, 2, 0, SceneToken("M0096I"), 1},
        {300, 3, 0, SceneToken("M0260I"), 1},      {448, 4, 0, SceneToken("M0039I"), 0},
        {300, 4, 0, SceneToken("M0331I"), 1},      {300, 4, 0x2000, SceneToken("M0125I"), 1},
        {300, 5, 0, SceneToken("M0290I"), 1},      {300, 6, 0, SceneToken("M0024I"), 1},
        {208, 7, 0, SceneToken("M0037I"), 0},      {376, 7, 0, SceneToken("M0037I"), 0},
        {384, 7, 0, SceneToken("M0103I"), 1},      {519, 7, 0, SceneToken("M0103I"), 1},
        {300, 7, 0, SceneToken("M0046I"), 1},      {224, 8, 0, SceneToken("M0039I"), 0},
        {295, 8, 0, SceneToken("M0374I"), 1},      {296, 8, 0, SceneToken("M0058I"), 1},
        {184, 9, 0, SceneToken("M0038I"), 0},      {328, 9, 0, SceneToken("M0038I"), 0},
        {300, 9, 0, SceneToken("M0191I"), 1},      {300, 9, 0x2000, SceneToken("M0192I"), 1},
        {300, 10, 0, SceneToken("M5000I"), 1},
    };
    for (const Case &c : cases) {
        int stopped = -1;
        EXPECT_EQ(FxCommon_NextSceneToken(c.stage, c.exit, c.variable3, &stopped), c.token)
            << "stage " << c.stage << " exit " << c.exit;
        EXPECT_EQ(stopped, c.music_stopped) << "stage " << c.stage << " exit " << c.exit;
    }
}
