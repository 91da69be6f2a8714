// A new game entering a walled room whose actors move with the motion
// opcodes: one walks to a point and turns there, one drifts into the wall
// and is held inside at the last step its radius allows, one starts the
// countdown timer and reads it back, asks for an effect class the room lacks
// and counts the touches of another that walks into it; the player runs to
// the wall and slides along it. Judged by the JSON lines against the facts the
// disc builder wrote.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::ActorOfType;
using vqtest::JsonLines;

constexpr long kUnit = 65536;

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
            disc + "' " + vqtest::PassTitleArgs() + "--pad-at " + vqtest::After(20) +
            ":0x20 --control-at " + vqtest::After(150) + " --frame-limit " + vqtest::After(300),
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
    const json &limit_vars = lines[1]["script_variables"];
    for (const auto &[index, value] : facts["variables_at_limit"].items())
        EXPECT_EQ(limit_vars[std::stoi(index)], value) << "variable " << index << " at the limit";

    // The player reached the wall at the control point, then slid along it.
    const json &player = facts["player"];
    const json *p0 = ActorOfType(lines[0], 0);
    const json *p1 = ActorOfType(lines[1], 0);
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    const long wall = facts["wall_x"].get<long>() * kUnit;
    const long x0 = (*p0)["position"][0].get<long>(), z0 = (*p0)["position"][2].get<long>();
    const long x1 = (*p1)["position"][0].get<long>(), z1 = (*p1)["position"][2].get<long>();
    EXPECT_LE(wall - x0, player["near_wall"].get<long>() * kUnit) << x0;
    EXPECT_LT(x0, wall);
    EXPECT_LE(std::labs(x1 - x0), player["slide_x"].get<long>() * kUnit) << x1;
    EXPECT_GE(z1 - z0, player["slide_z"].get<long>() * kUnit) << z1;
    EXPECT_TRUE(lines[1]["move_lock"].get<unsigned>() & player["move_lock"].get<unsigned>());
}

} // namespace
