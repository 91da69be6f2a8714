// Quick saves and warps through the whole program: in room 431 the quick
// save key is refused; once the script has gone on to M0002I it saves a
// checkpoint, a warp goes to the Finale's scene with its story stage, and the
// quick load key brings M0002I back. The "No random battles" row sets the
// game's own flag.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

constexpr uint32_t kRoom2 = 0xA8000148u, kFinale = 0xA8000348u;

// Advances 10 vblanks at a time until the scene is `scene`; the control
// line, or null after `limit` steps.
json AdvanceTo(GameRun &run, uint32_t scene, int limit = 60)
{
    for (int i = 0; i < limit; i++) {
        const json line = run.Advance(10);
        if (!line.is_object() || line["scene"] == scene) return line;
    }
    return json();
}

// The mod log's text after `from` characters.
std::string LogSince(const Folders &f, size_t from)
{
    const std::string all = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    return all.size() > from ? all.substr(from) : std::string();
}

size_t LogSize(const Folders &f)
{
    return vqtest::ReadFile(f.d + "/home/vq_mods.log").size();
}

TEST(ModsQuickWarp, QuickSaveWarpAndQuickLoad)
{
    const Folders f = Prepare("mods-quick", "leave");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    ASSERT_EQ(line["scene"], kField);

    // Room 431 holds quick saves back.
    size_t mark = LogSize(f);
    run.Key("F10");
    line = run.Advance(2);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_NE(LogSince(f, mark).find("toast: Quick save: start or load a game first"),
              std::string::npos)
        << LogSince(f, mark);
    EXPECT_FALSE(std::filesystem::exists(f.d + "/home/quicksave_0.vqc"));

    line = AdvanceTo(run, kRoom2);
    ASSERT_TRUE(line.is_object()) << run.Err();
    line = run.Advance(30);
    const uint32_t stage = line["story_stage"].get<uint32_t>();

    mark = LogSize(f);
    run.Key("F10");
    line = run.Advance(2);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_NE(LogSince(f, mark).find("toast: Quick saved to slot 0"), std::string::npos)
        << LogSince(f, mark);
    EXPECT_EQ(vqtest::ReadFile(f.d + "/home/quicksave_0.vqc").substr(0, 4), "VQCP");

    const json to = run.Send("row Warp/Warp to=40");
    EXPECT_EQ(to["ok"], true) << to;
    EXPECT_EQ(to["text"], "Finale");
    EXPECT_EQ(run.Send("row Warp/Warp")["ok"], true);
    line = AdvanceTo(run, kFinale);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_EQ(line["story_stage"], 0xE2);
    EXPECT_NE(
        vqtest::ReadFile(f.d + "/home/vq_play.log").find("cheat_warp token=A8000348 story=0xE2"),
        std::string::npos);

    mark = LogSize(f);
    run.Key("F11");
    line = AdvanceTo(run, kRoom2);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_NE(LogSince(f, mark).find("toast: Quick loaded slot 0"), std::string::npos)
        << LogSince(f, mark);
    EXPECT_EQ(line["story_stage"], stage);
    EXPECT_EQ(run.Quit(), 0) << run.Err();
}

TEST(ModsQuickWarp, NoRandomBattlesSetsTheScriptFlag)
{
    const Folders f = Prepare("mods-encounters");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_EQ(line["script_variables"][10].get<uint32_t>() & 0x80000000u, 0u);
    const json set = run.Send("row VI Zevovudadiri/Combat/No random battles=1");
    EXPECT_EQ(set["ok"], true) << set;
    EXPECT_EQ(set["text"], "On");
    line = run.Advance(2);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_NE(line["script_variables"][10].get<uint32_t>() & 0x80000000u, 0u);
    EXPECT_EQ(run.Quit(), 0) << run.Err();
}

} // namespace
