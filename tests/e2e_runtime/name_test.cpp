// A room script opens the name entry for the player: the letter grid has the
// focus; three cancels delete the default name, three letters from the
// grid, Start and confirm on the finish command end the menu, and the test
// save then holds the new name as the save editor reads it.
#include "title_pass.h"
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

using nlohmann::json;

// Console pad bits of the automation.
constexpr uint32_t kStart = 0x8, kRight = 0x20, kCancel = 0x2000, kConfirm = 0x4000;
constexpr unsigned kMenuOpenFlag = 0x4; // "flags"
constexpr int kGridSelection = 17;
constexpr int kStep = 4; // vblanks per control point
constexpr uint32_t kSaveAt = 3000, kLimit = 3100;

TEST(NameRun, ThePlayerNamedFromTheGridIsInTheTestSave)
{
    const std::string d = vqtest::NewTempDir("name-entry");
    const std::string disc = vqtest::BuildDisc(d + "/n", "--boot --format iso --fixture name");
    ASSERT_FALSE(disc.empty());
    vqtest::ControlledRun run(
        "cd '" + d + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc + "' " + vqtest::PassTitleArgs() + "--control-at " + vqtest::After(40) +
            " --test-save-after " + vqtest::After(kSaveAt) + " --frame-limit " +
            vqtest::After(kLimit),
        d + "/err.txt");
    ASSERT_TRUE(run.Started());

    // Each press is held for one control point and released for the next.
    const std::vector<uint32_t> presses = {kCancel,  kCancel, kCancel,  kConfirm, kRight,
                                           kConfirm, kRight,  kConfirm, kStart,   kConfirm};
    bool grid_seen = false, closed_after = false;
    size_t next = 0;
    bool released = true;
    json line;
    while (run.Next(&line) && line["event"] == "control") {
        const json &menu = line["menu"];
        const bool open = !menu.is_null() && (line["flags"].get<unsigned>() & kMenuOpenFlag);
        if (!released) {
            run.Advance(kStep, 0);
            released = true;
            continue;
        }
        if (!grid_seen) {
            // Wait for the script to open the screen.
            if (open && menu["selection"].get<int>() == kGridSelection) grid_seen = true;
            if (!grid_seen) {
                run.Advance(kStep, 0);
                continue;
            }
        }
        if (next < presses.size()) {
            run.Advance(kStep, presses[next++]);
            released = false;
            continue;
        }
        closed_after = menu.is_null() && !(line["flags"].get<unsigned>() & kMenuOpenFlag);
        // On to the test save and the frame limit.
        run.Advance(int(vqtest::kTitleShift + kLimit - line["vblanks"].get<unsigned>()), 0);
    }
    EXPECT_EQ(run.Wait(), 0) << vqtest::ReadFile(d + "/err.txt");
    EXPECT_TRUE(grid_seen) << "the letter grid had the focus";
    EXPECT_EQ(next, presses.size());
    EXPECT_TRUE(closed_after) << "finish ends the menu";

    std::string out, err;
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                              "/home' timeout 60 '" VQ_BINARY_DIR "/vq_save_editor' inspect bu00",
                          &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("Ezu Name     : \"ABC\""), std::string::npos) << out;
}

} // namespace
