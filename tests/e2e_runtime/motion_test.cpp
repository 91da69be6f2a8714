// A new game entering a walled room whose actors move with the motion
// opcodes: one walks to a point and turns there, one drifts into the wall
// and is held inside at the last step its radius allows, one starts the countdown timer and reads
// it back. Judged by the JSON lines against the facts the disc builder wrote.
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::JsonLines;

constexpr long kUnit = 65536;

const json *ActorOfType(const json &line, int type)
{
    for (const json &actor : line["actors"])
        if (actor["type"] == type) return &actor;
    return nullptr;
}

TEST(Motion, ActorsWalkTurnAndStopAtTheWall)
{
    const std::string d = vqtest::NewTempDir("motion");
    const std::string disc =
        vqtest::BuildDisc(d + "/motion", "--boot --format iso --fixture motion");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/motion.fixture.json"));
    std::string out, err;
    const int status = vqtest::Run(
        "printf 'advance 150 0x30\\n' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc +
            "' --pad-at 5:0x8 --pad-at 9:0 --pad-at 20:0x20 --control-at 150 --frame-limit 300",
        &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    const std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0]["event"], "control");
    EXPECT_EQ(lines[1]["event"], "frame_limit");
    for (const json &line : lines) {
        const std::string at = line["event"];
        EXPECT_EQ(line["scene"], facts["scene"]) << at;
        const json &vars = line["script_variables"];
        for (const auto &[index, value] : facts["variables"].items())
            EXPECT_EQ(vars[std::stoi(index)], value) << "variable " << index << " at " << at;

        const json &walker = facts["walker"];
        const json *w = ActorOfType(line, walker["type"]);
        ASSERT_NE(w, nullptr) << at;
        EXPECT_EQ((*w)["position"][0].get<long>(), walker["position"][0].get<long>() * kUnit) << at;
        EXPECT_EQ((*w)["position"][2].get<long>(), walker["position"][1].get<long>() * kUnit) << at;
        EXPECT_EQ((*w)["yaw"], walker["yaw"]) << at;

        const json &blocked = facts["blocked"];
        const json *b = ActorOfType(line, blocked["type"]);
        ASSERT_NE(b, nullptr) << at;
        EXPECT_EQ((*b)["position"][0].get<long>(), blocked["position"][0].get<long>() * kUnit)
            << at;
        EXPECT_EQ((*b)["position"][2].get<long>(), blocked["position"][1].get<long>() * kUnit)
            << at;
        EXPECT_TRUE((*b)["flags"].get<unsigned>() & blocked["flag"].get<unsigned>()) << at;
    }
}

} // namespace
