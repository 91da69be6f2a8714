// A new game's inventory and character as the JSON line shows them, and a
// room whose player script runs the script inventory commands. The expected
// values come from the disc builder's facts, worked out by hand from its
// tables.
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
using vqtest::JsonLines;

constexpr int kRecordHex = 64; // one 32-byte record as hexadecimal text

// Builds the boot disc (with `fixture` when given) and runs a new game for
// 300 frames; the facts and the last JSON line.
void RunNewGame(const std::string &tag, const std::string &fixture, json *facts, json *line)
{
    const std::string d = vqtest::NewTempDir(tag);
    const std::string disc = vqtest::BuildDisc(d + "/b", "--boot --format iso --fixture inventory");
    ASSERT_FALSE(disc.empty());
    *facts = json::parse(vqtest::ReadFile(d + "/b.fixture.json"));
    std::string image = disc;
    if (fixture.empty()) {
        image = vqtest::BuildDisc(d + "/plain", "--boot --format iso");
        ASSERT_FALSE(image.empty());
    }
    std::string out, err;
    const int status = vqtest::Run("env VQ_CONFIG_HOME='" + d +
                                       "' SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                                       "/VantorQel' --headless --disc '" +
                                       image + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                                       vqtest::After(300),
                                   &out, &err);
    ASSERT_EQ(status, 0) << err;
    const std::vector<json> lines = JsonLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    *line = lines.back();
    ASSERT_EQ(line->value("event", ""), "frame_limit");
}

TEST(Inventory, NewGameInventoryAndCharacter)
{
    json facts, line;
    RunNewGame("inventory", "", &facts, &line);
    if (HasFatalFailure()) return;
    const json &inv = line["inventory"];
    const std::vector<int> first = {256, 257, 63, 1, 6};
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(inv["slots"][i], first[i]) << "bag slot " << i;
    for (size_t i = first.size(); i < 50; ++i)
        EXPECT_EQ(inv["slots"][i], 0) << "bag slot " << i;
    EXPECT_EQ(inv["weapon_slot"], 0);
    EXPECT_EQ(inv["armor_slot"], 1);
    const std::string records = inv["equipment_records"];
    EXPECT_EQ(records.substr(0, kRecordHex), facts["records"]["68"]);
    EXPECT_EQ(records.substr(kRecordHex, kRecordHex), facts["records"]["150"]);
    EXPECT_EQ(inv["special_storage"][0], 515);
    EXPECT_TRUE(inv["special_records"].is_string());

    const json &ch = line["character"];
    EXPECT_EQ(ch["level"], 1);
    EXPECT_EQ(ch["saved_hp"], facts["level0"]);
    EXPECT_EQ(ch["saved_max_hp"], facts["level0"]);
    EXPECT_EQ(ch["spell_flags"], 1);
    EXPECT_EQ(ch["stat_allocation"], facts["thresholds"]);
}

TEST(Inventory, ScriptInventoryCommands)
{
    json facts, line;
    RunNewGame("inventory_cmds", "inventory", &facts, &line);
    if (HasFatalFailure()) return;
    EXPECT_EQ(line["scene"], facts["scene"]);
    for (const auto &[var, value] : facts["vars"].items())
        EXPECT_EQ(line["script_variables"][std::stoi(var)], value) << "variable " << var;
    EXPECT_EQ(line["character"]["new_game_count"], 1);
}

} // namespace
