// The stock battle effects in a whole game: the 23 stock programs created
// one after another on the player end when their command lists say, the
// point sprite burst plays or ends at once by its value, the weapon glow
// ends after its finishing shot, the diamond outlines of program 101
// draw their lines in front of everything, and program 91 changes the
// picture.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

using nlohmann::json;

constexpr int kStep = 10;     // vblanks per control point
constexpr int kFrames = 9000; // the run's limit: far past the whole sequence

constexpr int kFramesInto91 = 8; // when the picture inside program 91 is kept

// Ends once the glow has ended, with a dump taken inside program 101; keeps
// the frame last drawn before the first program as before.ppm and the one
// kFramesInto91 frames into program 91 as during.ppm.
vqtest::PlayedRun Play(const std::string &dir, const std::string &disc, const json &facts)
{
    const json &vars = facts["variables"];
    const int running = vars["running"], frames_seen = int(facts["probes"]) + 2;
    enum { kBefore, kInside, kDumped } dump = kBefore;
    bool kept = false;
    const auto keep = [&](const char *name) {
        std::filesystem::copy_file(dir + "/f.ppm", dir + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const auto judge = [&](const json &line) {
        const json &v = line["script_variables"];
        if (v[int(vars["started"])] == 1 && v[running] == 0) keep("before.ppm");
        if (!kept && v[running] == 91 && v[frames_seen] >= kFramesInto91) {
            keep("during.ppm");
            kept = true;
        }
        // One vblank at a time from program 90 on, to land on that frame.
        if (!kept && (v[running] == 90 || v[running] == 91)) return 1;
        if (dump != kInside && v[int(vars["glow_done"])] == 1) return -1;
        if (dump == kBefore && v[int(vars["running"])] == 101) {
            // Twelve to twenty-one frames into the program.
            dump = kInside;
            return 12;
        }
        if (dump == kInside) {
            dump = kDumped;
            return 0;
        }
        return kStep;
    };
    return vqtest::PlayControlled(dir,
                                  vqtest::TitlePassedRunCommand(dir, disc, kFrames) +
                                      " --dump-frame '" + dir + "/f.ppm'",
                                  judge);
}

TEST(StockEffects, ProgramsAndClassesEndWhenTheirScriptsSay)
{
    const std::string d = vqtest::NewTempDir("stock-effects");
    const std::string disc = vqtest::BuildDisc(d + "/s", "--boot --format iso --fixture fx-stock");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/s.fixture.json"));
    const json &vars = facts["variables"];

    const vqtest::PlayedRun played = Play(d, disc, facts);
    ASSERT_FALSE(played.ended.is_null())
        << "the sequence never finished: " << vqtest::ReadFile(d + "/err.txt");
    const json &v = played.ended["script_variables"];

    // The update in which each program reaches its end, worked out by hand
    // from its command list and its tasks' lifetimes.
    const int ends[] = {45, 42, 42, 26, 40, 47, 47, 72, 72,  79,  82, 66,
                        98, 76, 76, 83, 88, 65, 75, 92, 142, 143, 115};
    const int results = vars["results"];
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR(int(v[results + i]), ends[i], 2) << "program " << 85 + i;

    const int probes = facts["probes"], words = facts["probe_words"];
    const auto ended = [&](int k) { return int(v[probes + words * k + 3]); };
    EXPECT_GE(ended(1), 60) << "the burst plays out";
    EXPECT_LE(ended(1), 95);
    EXPECT_GE(ended(2), 1) << "value 1 ends it at once";
    EXPECT_LE(ended(2), 3);
    EXPECT_GE(ended(3), 45) << "the glow ends after its finishing shot";
    EXPECT_LE(ended(3), 60);

    // The diamond outlines: flat lines from the effect packet buffer, linked
    // only at entry 4, four to an outline.
    ASSERT_FALSE(played.dump.empty());
    std::istringstream dump(played.dump);
    int lines = 0, elsewhere = 0, offset = -1;
    for (std::string row; std::getline(dump, row);) {
        std::istringstream in(row);
        std::string kind;
        in >> kind;
        if (kind == "offset") in >> offset;
        if (kind != "ot") continue;
        int entry, in_buffer;
        std::string code;
        in >> entry >> code >> in_buffer;
        const int c = std::stoi(code, nullptr, 16);
        if (in_buffer != 1 || c < 0x40 || c > 0x43) continue;
        ++lines;
        elsewhere += entry != 4;
    }
    EXPECT_GE(lines, 8) << played.dump;
    EXPECT_EQ(lines % 4, 0);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset, 57344);

    // Program 91 on the screen: many pixels differ from the room before it.
    const vqtest::Frame before = vqtest::ReadPpm(vqtest::ReadFile(d + "/before.ppm"));
    const vqtest::Frame during = vqtest::ReadPpm(vqtest::ReadFile(d + "/during.ppm"));
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(during.width, before.width);
    ASSERT_EQ(during.height, before.height);
    int changed = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            changed += std::memcmp(before.At(x, y), during.At(x, y), 3) != 0;
    EXPECT_GE(changed, 2000) << "pixels changed " << kFramesInto91 << " frames into program 91";
}

} // namespace
