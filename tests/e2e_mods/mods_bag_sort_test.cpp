// The bag sort memory through the whole program: the storage screen a field
// script opens sorts the bag with the game's Sort, the mod logs the captured
// sort, and the test save carries it for the save editor.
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

constexpr int kSaveAt = 3000, kStep = 4;
constexpr uint32_t kDown = 0x40;
constexpr int kCommands = 50; // the storage screen's command list

TEST(ModsBagSort, TheStorageScreensSortIsRememberedAndSaved)
{
    const Folders f = Prepare("mods-bag-sort", "storage");
    ASSERT_FALSE(f.disc.empty());
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        for (int i = 0; i < 50 && line.is_object() &&
                        (line["menu"].is_null() || line["menu"]["selection"] != kCommands);
             i++)
            line = run.Advance(kStep);
        ASSERT_TRUE(line.is_object() && !line["menu"].is_null()) << run.Err();
        ASSERT_EQ(line["menu"]["selection"], kCommands);
        // The Sort row, the first sort order, then the Leave row below Sort;
        // each press released again.
        for (uint32_t press : {kDown, kConfirm, kConfirm, kDown, kConfirm}) {
            run.Advance(kStep, press);
            line = run.Advance(kStep);
        }
        ASSERT_TRUE(line.is_object()) << run.Err();
        EXPECT_TRUE(line["menu"].is_null()) << line["menu"];
        for (json l = line; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("bag_sort auto rank=0x80092440"), std::string::npos) << play;
    std::string inspect;
    ASSERT_TRUE(InspectSlotA(f, &inspect)) << inspect;
    EXPECT_NE(inspect.find("Bag sorting:"), std::string::npos) << inspect;
}

} // namespace
