// The travel map's start-up: entry destination, story presets, pack loading
// with its offset checks, the screen fade and the next scene at the exit;
// and whole runs of its frame loop with scripted buttons.
#include "game/render/view_state.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/title/travel_map.h"
#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_scene.h"
#include "game/title/travel_map_step.h"
#include "held_buttons.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"
#include "travel_pack_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Archive reads seen by the loader; each fills the buffer from `s_disc`.
struct Read {
    // The sector is absolute on the disc, with the archive's start already added. The count is in
    // sectors of 2048 bytes.
    uint32_t sector, count;
};
// The list grows across tests, so a test that counts reads clears it first.
std::vector<Read> s_reads;
std::vector<uint8_t> s_disc; // sector 0 of the archive onward
// These two are returned as they stand by the replacements below. A test that changes them has to
// restore 1 and 0, or later loads would fail.
int s_read_result = 1;
int s_poll_result = 0;
} // namespace

// The linker's wrap option sends calls to the `__wrap_` name, which is that prefix followed by the
// mangled C++ symbol. The mangled part encodes the parameter types, so a changed signature needs a
// new name here.
extern "C" int __wrap__Z24CdRom_ReadSectorsFromLbajPvj(uint32_t sector, void *buffer,
                                                       uint32_t count)
{
    s_reads.push_back({sector, count});
    // Taking off the archive's base turns the disc sector into an offset in `s_disc`: sector 510
    // with a base of 500 gives byte 20480.
    uint64_t from = uint64_t(sector - g_GameState.archive_lba) * 2048;
    // The buffer is zeroed first, so sectors past the end of `s_disc` read as zeros and a partly
    // covered read has a defined tail.
    std::memset(buffer, 0, size_t(count) * 2048);
    if (from < s_disc.size())
        std::memcpy(buffer, s_disc.data() + from,
                    std::min<size_t>(size_t(count) * 2048, s_disc.size() - size_t(from)));
    // The bytes are copied even when the result is a failure, so a loader that ignored the result
    // would find a usable pack.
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
    // Entry 2 is the path table and entry 3 the sound pack. After 16 bytes of offsets and two
    // entries of 3 bytes, the path table starts at byte 22, which is not a multiple of four.
    return travel_test::Table({{1, 2, 3}, {4, 5, 6}, travel_test::PathTable({}), {0, 0, 0, 0}});
}

std::vector<uint8_t> ModelPack(int model3_triangles = 2)
{
    const int none[8] = {};
    // Groups 0, 4 and 7 hold records and the rest are empty, so the offset checks meet both kinds.
    // The argument sets group 4, in model 3 as well as in the polygon model.
    const int some[8] = {1, 0, 0, 0, model3_triangles, 0, 0, 1};
    std::vector<std::vector<uint8_t>> models(
        TRAVEL_MODEL_COUNT, travel_test::Model(none, g_TravelModelRecordSizes, 40));
    models[3] = travel_test::Model(some, g_TravelModelRecordSizes, 40);
    // The second entry uses the same counts with another table of record sizes, so its group
    // offsets differ from those of model 3.
    return travel_test::Table(
        {travel_test::Table(models), travel_test::Model(some, g_TravelPolyRecordSizes, 0)});
}

// Lays the scene pack at sector 10 and the model pack at sector 20 (and 30).
void LayOutDisc(const std::vector<uint8_t> &scene, const std::vector<uint8_t> &models)
{
    // Assigning 40 fresh sectors wipes the packs of the previous case.
    s_disc.assign(40 * 2048, 0);
    // Each copy is cut at ten sectors, so an oversized pack cannot spill into the next one. The
    // cut also makes its records run past the bytes that are read.
    std::memcpy(s_disc.data() + 10 * 2048, scene.data(), std::min<size_t>(scene.size(), 10 * 2048));
    std::memcpy(s_disc.data() + 20 * 2048, models.data(),
                std::min<size_t>(models.size(), 10 * 2048));
    std::memcpy(s_disc.data() + 30 * 2048, models.data(),
                std::min<size_t>(models.size(), 10 * 2048));
}

// Neighbouring entries bound a range: the scene pack is [t76, t77), the night models [t77, t78)
// and the day models [t78, t79). One changed value therefore moves the end of one range and the
// start of the next.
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
    // Several rooms can share a destination, as 58 and 374 do with 8, and room 0 still gets one.
    // The loop tests depend on the first case: they start from room 290 and so from destination 5.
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
        // A value of -1 means the stage sets nothing there. Stages 184 and 192 carry the same
        // variant 9, the first for a confirmed exit and the second for auto play.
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
        // No case expects 5 in these three, so a match proves the call wrote them, even for stage
        // 300, which presets nothing. The two variants carry over from the previous case, so 456's
        // variant 4 has to be cleared for 300.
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
    // The sizes are differences of entries: 139 - 10 = 129 scene sectors, and 149 - 20 = 129 for
    // the night models. In the last case the scene starts at 0xFFFFFFF0 + 10 = 0xFFFFFFFA, and ten
    // sectors from there pass 2^32.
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
        // No read at all may be seen, even where the scene range is good and the model range is
        // bad, so both ranges have to be checked before the first read.
        EXPECT_TRUE(s_reads.empty()) << c.name;
    }
    // 128 sectors is still allowed.
    SetRanges(10, 138, 139, 140);
    g_FxCommonNight = 0;
    g_GameState.archive_lba = 0;
    s_reads.clear();
    LayOutDisc(ScenePack(), ModelPack());
    // The result is not looked at: the model range starts at sector 139, beyond the 40 laid out,
    // and reads as zeros. The size of the first read is what matters here.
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
    // A read starts at the archive's base plus the table entry. Day runs from 30 to 35, which is 5
    // sectors at 530, and night from 20 to 30, which is 10 at 520.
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
        // The recorded size is what was read, 20480 bytes in whole sectors, and not the shorter
        // length of the pack itself.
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
    // Bytes 8 to 11 are slot 2 of the offset table, low byte first. The new offset lies far beyond
    // the 20480 bytes of the ten-sector range.
    far_entry[8] = 0xFF, far_entry[9] = 0xFF, far_entry[10] = 0x01; // path table at 0x1FFFF
    std::vector<std::vector<uint8_t>> paths(80,
                                            travel_test::Path({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // Bytes 6 and 7 of a path hold its point count, low byte first: 0x7530 is 30000. At 8 bytes a
    // point that claims 240000 bytes, while three points are there.
    paths[9][6] = 0x30, paths[9][7] = 0x75; // 30000 points
    auto long_path = travel_test::Table({{1}, {2}, travel_test::Table(paths), {0}});
    // 0x7000 is 28672 records, more than the 20480 bytes of the model range could hold even at one
    // byte each.
    auto big_group = ModelPack(0x7000); // model 3 with 0x7000 textured triangles
    // The code tells the stage that failed: -1 the read, -2 the poll, -6 an offset check. The good
    // packs come last, so they also show that earlier failures leave nothing behind that blocks a
    // load.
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
            // After a failure the pack's pointer has to be null, so that later code cannot use
            // bytes that were read but did not pass the checks.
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
    // From 254 down to 14 in steps of 16 there are 16 levels; the 0 added after the loop makes the
    // seventeenth.
    for (int level = 254; level >= 14; level -= 16)
        expected.push_back(level);
    expected.push_back(0);
    ASSERT_EQ(expected.size(), 17u);
    uint16_t fade = 0xFFFF;
    std::vector<int> drawn;
    // One call more than the fade has frames: the eighteenth finds the fade finished and returns
    // -1, which differs from the level 0 drawn just before it.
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
    // Sixteen steps of 16 take the value from 1 to 257. It stops there while the drawn level is
    // capped at 255, so further calls cannot wrap it round.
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
    // The story stage can override the exit: exit 7 leads to M0037I at stage 208 but to M0046I at
    // 300. Bit 0x2000 of variable 3 picks between two rooms, as for exit 9 at stage 300: M0191I
    // when clear, M0192I when set. Exit 8 changes room between stages 295 and 296.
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
        // Starting from -1, which no case expects, shows that the call writes the flag on the path
        // of each case, for 0 as well as for 1.
        int stopped = -1;
        EXPECT_EQ(FxCommon_NextSceneToken(c.stage, c.exit, c.variable3, &stopped), c.token)
            << "stage " << c.stage << " exit " << c.exit;
        EXPECT_EQ(stopped, c.music_stopped) << "stage " << c.stage << " exit " << c.exit;
    }
}

// Whole runs of the frame loop. The pad read, the soft reset's shutdown and
// the sound commands are replaced: the run's buttons come from a script of
// frames, and the shutdown and the sounds are recorded.
namespace
{
struct Buttons {
    // A pressed button also counts as held in the pad replacement, so a script entry for a single
    // press can leave `held` at 0.
    uint32_t held, pressed;
};
std::map<int, Buttons> s_script; // by frame (the pad read's count, from 0)
int s_frame = 0;
int s_shutdowns = 0;
struct SoundCall {
    // This is the number of pad reads so far. The count goes up within the read, so sounds of the
    // first frame carry 1 while the script calls that frame 0.
    int frame;
    char command; // 'P' play, 'V' volume, 'N' pan
    // The meaning depends on the command: for 'P' these hold the pan and the volume, for 'V' and
    // 'N' the handle and the new value.
    uint32_t handle, value;
};
std::vector<SoundCall> s_sounds;
constexpr int kSceneSoundHandle = 7;
} // namespace

// Null by default as a global, so the pad replacement tests it before calling.
uint32_t (*titletest::g_ExtraHeld)(void);

extern "C" void __wrap__Z27Field_HandleStateTransitionv()
{
    const auto it = s_script.find(s_frame);
    g_FieldPadBits = it == s_script.end() ? 0 : it->second.held | it->second.pressed;
    // Extra buttons join the held bits alone; they never show up as newly pressed.
    if (titletest::g_ExtraHeld) g_FieldPadBits |= titletest::g_ExtraHeld();
    g_FieldPadPressed = it == s_script.end() ? 0 : it->second.pressed;
    // The count rises after the lookup, so script frame 0 is the first read, and after the run
    // `s_frame` is the number of frames played.
    ++s_frame;
}
extern "C" void __wrap__Z13Boot_Shutdownv()
{
    // Counting and returning lets the frame loop finish normally, so the test can look at the
    // state it leaves.
    ++s_shutdowns;
}
extern "C" int __wrap__Z11Orvo_Cmd_24PKhjjj(const uint8_t *, uint32_t, uint32_t pan,
                                            uint32_t volume)
{
    s_sounds.push_back({s_frame, 'P', pan, volume});
    // The fixed handle lets a test check that later volume and pan commands go to the sound that
    // was started.
    return kSceneSoundHandle;
}
extern "C" int __wrap__Z11Orvo_Cmd_A0jjj(uint32_t handle, uint32_t, uint32_t volume)
{
    s_sounds.push_back({s_frame, 'V', handle, volume});
    return 0;
}
extern "C" int __wrap__Z11Orvo_Cmd_A2jjj(uint32_t handle, uint32_t, uint32_t pan)
{
    s_sounds.push_back({s_frame, 'N', handle, pan});
    return 0;
}

namespace
{
using travel_test::Point;

// A sound pack whose list 11 holds entry `id`: 8 bytes of effect data.
std::vector<uint8_t> SoundTable(int id)
{
    std::vector<uint8_t> out;
    travel_test::Put32(out, 0);
    travel_test::Put32(out, 8); // the directory: 13 words
    // The header takes 8 bytes and the 13 directory words 52, so the record starts at byte 60. It
    // is 12 bytes long, which puts the effect data at 72.
    const uint32_t records = 8 + 13 * 4, data = records + 12;
    // Word 11 combines a 1 at bit 22 with the record's offset, 60, in the low bits. The other
    // twelve lists stay 0.
    for (int w = 0; w < 13; ++w)
        travel_test::Put32(out, w == 11 ? (1u << 22) | records : 0);
    travel_test::Put32(out, 8);
    travel_test::Put32(out, data);
    travel_test::Put16(out, 0);
    travel_test::Put16(out, id);
    for (int b : {0x4F, 0x52, 0x56, 0x4F, 0, 0, 0xFF, 0xFF}) // "ORVO", streams
        out.push_back(uint8_t(b));
    return out;
}

// The packs of a whole run: ten destinations on a circle, the camera of
// every preview path looking at the centre from above, flyers on a ring;
// `models` the model pack.
void LayOutRun(const std::vector<uint8_t> &models)
{
    std::vector<Point> ring;
    for (int k = 0; k < 10; ++k)
        ring.push_back({int16_t(k * 300 - 1500), 0, int16_t(k % 2 ? 1500 : -1500)});
    std::vector<std::pair<int, std::vector<Point>>> set = {{0, ring}};
    // Paths go in pairs from 10 to 49: the even one holds the camera's positions and the odd one
    // after it the points it looks at.
    for (int n = 10; n < 50; n += 2) {
        set.push_back({n, {{0, -2000, -4000}, {0, -2000, -3900}, {0, -2000, -3800}}});
        set.push_back({n + 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    }
    set.push_back(
        {62, {{0, -3000, -5000}, {0, -3000, -4900}, {0, -3000, -4800}, {0, -3000, -4700}}});
    for (int n = 76; n <= 77; ++n)
        set.push_back({n, {{-2000, -800, 0}, {0, -800, 2000}, {2000, -800, 0}, {0, -800, -2000}}});
    set.push_back({78, {{0, -2500, -6000}, {0, -2500, -5900}, {0, -2500, -5800}}});
    const auto scene =
        travel_test::Table({{0xFF}, {0xFF}, travel_test::PathTable(set), SoundTable(2750)});
    LayOutDisc(scene, models);
    // These ranges have to match where LayOutDisc puts the packs. The models lie at both 20 and
    // 30, so a run gets the same set by day or night.
    SetRanges(10, 20, 30, 40);
    g_GameState.archive_lba = 0;
}

// The game areas call through function pointers, so the two hooks need a real function even though
// a run does not use the screen offset.
void NoOffset() {}

struct LoopRun {
    // The game state keeps raw pointers to this area and both ordering tables, so the LoopRun has
    // to live until the loop has returned. The area holds two packet areas in one block.
    std::vector<uint8_t> area = std::vector<uint8_t>(2 * TRAVEL_PACKET_AREA);
    std::vector<PrimTag> ot0 = std::vector<PrimTag>(TRAVEL_OT_ENTRIES);
    std::vector<PrimTag> ot1 = std::vector<PrimTag>(TRAVEL_OT_ENTRIES);

    // A run from room 290 at story stage `stage` with every destination.
    explicit LoopRun(uint32_t stage, const std::vector<uint8_t> &models = ModelPack())
    {
        // The loop draws and waits for vertical blanks: a headless platform.
        ResetGraph(0);
        Platform_ForgetStart();
        // A constructor cannot use googletest's fatal assertions, so a failed start is reported
        // but the test still goes on.
        EXPECT_EQ(InitPlatform(), 1);
        // The positional sound reads the field's view through the game areas.
        g_GameAreas.g_GeomScroll = &g_GeomScroll;
        g_GameAreas.Render_SetGteScreenOffset = NoOffset;
        g_GameAreas.Render_ResetGteScreenOffset = NoOffset;
        LayOutRun(models);
        g_GameState.work_areas.room_background = area.data();
        g_GameState.work_areas.ordering_tables[0] = ot0.data();
        g_GameState.work_areas.ordering_tables[1] = ot1.data();
        g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN] = 290;
        // The mask sets bits 14 to 23, one for each of the ten destinations, so all of them are
        // available.
        g_ScriptVariableBank[3] = 0xFFC000;
        g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] = stage;
        // A token that no exit produces, so a test can tell whether the end sequence chose a
        // scene.
        g_SceneDispatchToken = SceneToken("M0000I");
        g_FxCommonExitRequested = 0;
        // Scripts and records are shared by all runs. Clearing them here keeps the buttons of one
        // test from reaching the next, so a test fills `s_script` after it builds its run.
        s_script.clear();
        s_sounds.clear();
        s_frame = 0;
        s_shutdowns = 0;
    }
};
} // namespace

TEST(TravelLoop, SoftResetEndsTheSceneWithoutTheEndSequence)
{
    LoopRun run(300);
    s_script[3] = {0xF000006, 0};
    EXPECT_EQ(FxCommon_RunFrameLoop(), 0);
    // Script frame 3 is the fourth pad read, so a count of 4 means that no fading frames followed
    // the reset.
    EXPECT_EQ(s_frame, 4) << "the frame of the reset is the last";
    EXPECT_EQ(s_shutdowns, 1);
    // The end sequence would have set variable 1 to 999 and chosen M0290I.
    EXPECT_EQ(g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN], 290u);
    EXPECT_EQ(g_SceneDispatchToken, SceneToken("M0000I"));
}

TEST(TravelLoop, ConfirmTwiceLeavesForTheDestinationAndTheSceneSoundPansFromFlyerA)
{
    LoopRun run(300);
    s_script[2] = {0, TRAVEL_BUTTON_CIRCLE};   // the preview of destination 5
    s_script[150] = {0, TRAVEL_BUTTON_CIRCLE}; // confirmed
    EXPECT_EQ(FxCommon_RunFrameLoop(), 0);
    // The pad read of frame 150 brings the count to 151, and 15 more frames of fading make 166.
    EXPECT_EQ(s_frame, 150 + 16) << "the confirm's frame and 15 more of fading";
    EXPECT_EQ(g_SceneDispatchToken, SceneToken("M0290I"));
    EXPECT_EQ(g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN], 999u);
    EXPECT_EQ(s_shutdowns, 0);
    // Sound 2750 starts on the first frame at pan 128, volume 1; every later
    // frame sets the volume and the pan of its handle from flyer A.
    ASSERT_FALSE(s_sounds.empty());
    EXPECT_EQ(s_sounds[0].command, 'P');
    EXPECT_EQ(s_sounds[0].frame, 1);
    EXPECT_EQ(s_sounds[0].handle, 128u);
    EXPECT_EQ(s_sounds[0].value, 1u);
    std::map<uint32_t, int> pans;
    int volumes = 0;
    // The walk starts after the play command, so a second 'P' later in the run would fail as a
    // restarted sound.
    for (size_t i = 1; i < s_sounds.size(); ++i) {
        const SoundCall &c = s_sounds[i];
        EXPECT_NE(c.command, 'P') << "frame " << c.frame;
        EXPECT_EQ(c.handle, uint32_t(kSceneSoundHandle)) << "frame " << c.frame;
        if (c.command == 'N') {
            EXPECT_LE(c.value, 255u);
            ++pans[c.value];
        }
        if (c.command == 'V') {
            EXPECT_GE(c.value, 16u) << "the range's minimum volume";
            EXPECT_LE(c.value, 64u) << "the range's maximum volume";
            ++volumes;
        }
    }
    // The volume is set once in each frame after the first, fading included: 165 commands for 166
    // frames.
    EXPECT_EQ(volumes, s_frame - 1);
    EXPECT_GT(pans.size(), 1u) << "the flyer moves: the pan follows it";
}

TEST(TravelLoop, StageOneTwentyEightFliesTheWholeIntroToM0351I)
{
    LoopRun run(128);
    // Buttons do nothing in the intro flight.
    s_script[100] = {0, TRAVEL_BUTTON_CIRCLE};
    s_script[200] = {TRAVEL_BUTTON_LEFT, TRAVEL_BUTTON_SELECT};
    EXPECT_EQ(FxCommon_RunFrameLoop(), 0);
    // Tick 1200 is frame 1201's: it starts the countdown, whose 16th frame
    // (as after a confirm) is the last.
    EXPECT_EQ(s_frame, 1200 + 16);
    EXPECT_EQ(g_SceneDispatchToken, SceneToken("M0351I"));
    EXPECT_EQ(g_FxCommonViewMode, TRAVEL_VIEW_INTRO);
    // The pan stops once the flight is ending.
    int last_pan = 0;
    for (const SoundCall &c : s_sounds)
        if (c.command == 'N') last_pan = c.frame;
    // Sound records count frames from 1, so the last pan falls in the frame just before number
    // 1201, where the countdown starts.
    EXPECT_EQ(last_pan, 1200);
}

TEST(TravelLoop, StartPresetSevenFliesTheStartPathAndCircleLeavesAtOnce)
{
    LoopRun run(520);
    s_script[5] = {0, TRAVEL_BUTTON_LEFT};   // auto play: ignored
    s_script[6] = {0, TRAVEL_BUTTON_SELECT}; // ignored
    // One press is enough here, with no preview in between: the run ends at 10 + 16 = 26 frames,
    // the same countdown as after a confirmed destination.
    s_script[10] = {0, TRAVEL_BUTTON_CIRCLE};
    EXPECT_EQ(FxCommon_RunFrameLoop(), 0);
    EXPECT_EQ(g_FxCommonRoomVariant, 9);
    EXPECT_EQ(g_FxCommonViewMode, TRAVEL_VIEW_MAP);
    EXPECT_EQ(s_frame, 10 + 16);
    EXPECT_EQ(g_SceneDispatchToken, SceneToken("M0035I"));
}

TEST(TravelLoop, AFullPacketAreaEndsTheLoopWithMinusTwo)
{
    // Every model is 400 facing triangles: the destinations and their
    // mirrored copies need more than a frame's 144000 bytes.
    std::vector<std::vector<uint8_t>> tris(400, travel_test::GouraudTriangle(40, false));
    const auto model = travel_test::TriangleModel(tris);
    std::vector<uint8_t> table;
    // All slots point at one shared copy. A model of 400 records of 36 bytes plus its 52-byte
    // header is 14452 bytes, so even two copies would not fit in the ten sectors of the range.
    for (int n = 0; n < TRAVEL_MODEL_COUNT; ++n)
        travel_test::Put32(table, uint32_t(4 * TRAVEL_MODEL_COUNT));
    table.insert(table.end(), model.begin(), model.end());
    const int none[8] = {};
    LoopRun run(300,
                travel_test::Table({table, travel_test::Model(none, g_TravelPolyRecordSizes, 0)}));
    EXPECT_EQ(FxCommon_RunFrameLoop(), -2);
    EXPECT_EQ(s_frame, 1);
    // The frame records -1 for the lack of space and the loop turns that into its own result, -2,
    // within the first frame.
    EXPECT_EQ(g_FxCommonActiveBuffer->error, -1);
    // The packet that does not fit has to be refused before it is written, so the cursor may reach
    // the end but not pass it.
    EXPECT_LE(g_FxCommonActiveBuffer->cursor, g_FxCommonActiveBuffer->end);
}
