// A new game entering a room whose actor asks the randomised map order for
// the next map: the order starts on its first floor and the run goes on in
// the map the entrance names. Judged by the last JSON line against the facts
// the disc builder wrote.
#include "title_pass.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace
{

using nlohmann::json;

TEST(Floors, TheFirstFloorsEntranceLeadsOn)
{
    const std::string d = vqtest::NewTempDir("floors");
    const std::string disc =
        vqtest::BuildDisc(d + "/floors", "--boot --format iso --fixture floors");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/floors.fixture.json"));
    std::string out, err;
    const int status =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        disc + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                        vqtest::After(300) + " </dev/null",
                    &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    json last;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') last = json::parse(line);
    ASSERT_TRUE(last.is_object()) << out;
    EXPECT_EQ(last["event"], "frame_limit");
    EXPECT_NE(last["scene"], facts["scene"]) << "the run went on in another map";
    const json &g = last["glyph_selection"];
    const json &want = facts["glyph_selection"];
    EXPECT_EQ(g["active"], want["active"]);
    EXPECT_EQ(g["code_index"], want["code_index"]);
    EXPECT_EQ(g["selected"], want["selected"]);
    const long seed = g["seed"].get<long>();
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 32766);
    ASSERT_TRUE(g["table"].is_object()) << g;
    EXPECT_EQ(g["table"]["codes"], want["codes"]);
}

} // namespace
