// Phone calls in a whole run on the plain field: the call files of the
// vq_calls folder are read at start with their mistakes logged, "Play it
// now" plays a call in the game's dialogue box page by page as confirm is
// pressed, and the test save carries the heard record.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

// Counted in vblanks: the game gets it as --test-save-after, and the test later compares it with
// the control line's "vblanks". The call has to be over before then, as the saved heard record is
// checked at the end.
constexpr int kSaveAt = 3000;
constexpr int kOurPage = 32513;

// Tells the call's box from other dialogue by its page number, and counts it only in state 2. A
// line without "dialogue" reads as no box, but the line itself must be an object, because value()
// throws on anything else; the loops below therefore test is_object() first.
bool BoxShown(const json &line)
{
    for (const json &b : line.value("dialogue", json::array()))
        if (b.value("state", 0) == 2 && b.value("page", 0) == kOurPage) return true;
    return false;
}

TEST(ModsPhone, CallFilesAndAPlayedCall)
{
    const Folders f = Prepare("mods-phone");
    ASSERT_FALSE(f.disc.empty());
    const std::string calls = f.d + "/home/vq_calls";
    std::filesystem::create_directories(calls);
    std::ofstream(calls + "/mine.txt") << "[mine/hello]\ncaller = Vell\ntone = serious\n"
                                          "mood = cheerful\nthem: Hello, {name}.\nezu: Hi.\n";
    // 600 * 1024 is 614400 bytes, past the 512 KB (524288 bytes) named in the log message.
    std::ofstream(calls + "/big.txt") << std::string(600 * 1024, '#');
    const std::string play_log = f.d + "/home/vq_play.log";
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        const std::string mods = vqtest::ReadFile(f.d + "/home/vq_mods.log");
        EXPECT_NE(mods.find("vq_phone: calls: "), std::string::npos) << mods;
        // One file and two problems: mine.txt loads in spite of its unknown setting, and big.txt
        // is left out, which makes the second problem.
        EXPECT_NE(mods.find(" loaded from the built-in vq1.txt and 1 file(s), 2 problem(s)"),
                  std::string::npos)
            << mods;
        EXPECT_NE(mods.find("vq_phone: mine.txt line 4: unknown setting \"mood\" (ignored)"),
                  std::string::npos)
            << mods;
        EXPECT_NE(mods.find("vq_phone: big.txt: over 512 KB, left out"), std::string::npos) << mods;

        const json r = run.Send("row Phone Calls/Writing calls/Play it now");
        EXPECT_EQ(r.value("ok", false), true) << r;
        // The box needs some frames to come up after the row is run, so this polls every 2
        // vblanks, for 40 at the most.
        for (int i = 0; i < 20 && line.is_object() && !BoxShown(line); i++)
            line = run.Advance(2);
        ASSERT_TRUE(line.is_object());
        ASSERT_TRUE(BoxShown(line)) << line["dialogue"];
        std::string play = vqtest::ReadFile(play_log);
        EXPECT_NE(play.find("phone_call key="), std::string::npos) << play;
        // Each turn holds confirm for 2 vblanks and then runs 4 without it, so the next turn
        // counts as a new press. The limit of 60 turns keeps a call that never ends from hanging
        // the test.
        for (int i = 0; i < 60 && line.is_object() && BoxShown(line); i++) {
            run.Advance(2, kConfirm);
            line = run.Advance(4);
        }
        ASSERT_TRUE(line.is_object());
        EXPECT_FALSE(BoxShown(line)) << line["dialogue"];
        play = vqtest::ReadFile(play_log);
        EXPECT_NE(play.find("phone_call end=done key="), std::string::npos) << play;

        // Runs on until 10 vblanks past the save point. Steps of 100 may overshoot, which does no
        // harm: only having passed the point matters.
        for (json l = line; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    std::string inspect;
    // The card is inspected after the block above has ended the run, when the save is complete.
    ASSERT_TRUE(InspectSlotA(f, &inspect)) << inspect;
    EXPECT_NE(inspect.find("vq_phone.heard"), std::string::npos) << inspect;
}

} // namespace
