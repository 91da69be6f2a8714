// The game timers in a whole run: a new game's timers 0, 1 and 2 run, count
// every vertical blank of the running stretches and stand still while Start
// has paused the game; the scripts' timer 3 is never started.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

using nlohmann::json;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

TEST(Timers, RunWhileTheGameRunsAndStandStillWhilePaused)
{
    const std::string d = vqtest::NewTempDir("timers");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    // Run 30, press Start for 2 (pause), 30 paused, Start again, run 30.
    const std::string input = "advance 30 0\\nadvance 2 0x8\\nadvance 30 0\\nadvance 2 0x8\\n"
                              "advance 30 0\\n";
    std::string out, err;
    ASSERT_EQ(vqtest::Run("printf '" + input + "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                              "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                              kProgram + "' --headless --disc '" + disc + "' " +
                              vqtest::PassTitleArgs() + "--control-at " + vqtest::After(300) +
                              " --frame-limit " + vqtest::After(900),
                          &out, &err),
              0)
        << err;
    std::vector<json> lines;
    for (const json &line : vqtest::JsonLines(out))
        if (line["event"] == "control") lines.push_back(line);
    ASSERT_GE(lines.size(), 6u) << out;

    for (const json &line : lines) {
        const json &timers = line["timers"];
        ASSERT_EQ(timers.size(), 4u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(timers[i]["flags"], 1) << "timer " << i << " runs, counting up";
        EXPECT_EQ(timers[0]["limit"], 21600000);
        EXPECT_EQ(timers[1]["limit"], 0);
        EXPECT_EQ(timers[2]["limit"], 0);
        EXPECT_EQ(timers[3]["flags"], 0);
        EXPECT_EQ(timers[3]["current"], 0) << "the scripts' timer is never started";
    }
    // The 30-frame stretches: before the first Start, between the two
    // presses (paused), after the second.
    const struct Stretch {
        const char *name;
        size_t from;
        bool paused;
        int ticks;
    } stretches[] = {
        {"running", 0, false, 30}, {"paused", 2, true, 0}, {"running again", 4, false, 30}};
    for (const Stretch &s : stretches) {
        const json &a = lines[s.from], &b = lines[s.from + 1];
        EXPECT_EQ((a["flags"].get<unsigned>() & 1) != 0, s.paused) << s.name;
        EXPECT_EQ((b["flags"].get<unsigned>() & 1) != 0, s.paused) << s.name;
        EXPECT_EQ(b["vblanks"].get<long>() - a["vblanks"].get<long>(), 30) << s.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b["timers"][i]["current"].get<long>() - a["timers"][i]["current"].get<long>(),
                      s.ticks)
                << s.name << ", timer " << i;
    }
    EXPECT_GT(lines[0]["timers"][2]["current"].get<long>(), 0)
        << "play time ran before the control";
}

} // namespace
