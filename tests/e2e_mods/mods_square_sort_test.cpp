// Square in the item menu's bag through the whole program: the first visit of
// the bag shows the tip once, and Square opens the game's sort options there
// (not in the item list).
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

// Pad bits as Press() takes them. The values on the next line are what the control line's menu
// "selection" holds in each part of the menu.
constexpr uint32_t kTriangle = 0x1000, kSquare = 0x8000, kCancel = 0x2000; // console pad
constexpr int kItemList = 0, kBag = 1, kSortOptions = 58;

// Counts matches from each position on, so overlapping ones count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Square is tried first in the item list, where it must change nothing, and last in the bag, where
// it must open the sort options.
TEST(ModsSquareSort, SquareInTheBagOpensTheSortOptions)
{
    const Folders f = Prepare("mods-square");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();

    line = Press(run, kTriangle);
    ASSERT_TRUE(line.is_object() && !line["menu"].is_null()) << run.Err();
    ASSERT_EQ(line["menu"]["selection"], kItemList);
    line = Press(run, kSquare);
    EXPECT_EQ(line["menu"]["selection"], kItemList) << "Square does nothing in the item list";

    const std::string tip = "toast: Tip: Square sorts the bag.";
    // Confirm enters the bag and cancel goes back to the item list. Two visits are needed to show
    // that the tip is not repeated, and the loop ends in the item list, where the next confirm
    // expects to start.
    for (int visit = 0; visit < 2; visit++) {
        line = Press(run, kConfirm);
        ASSERT_TRUE(line.is_object()) << run.Err();
        ASSERT_EQ(line["menu"]["selection"], kBag);
        line = Press(run, kCancel);
        ASSERT_EQ(line["menu"]["selection"], kItemList);
    }
    EXPECT_EQ(Count(vqtest::ReadFile(f.d + "/home/vq_mods.log"), tip), 1u) << "one tip per run";

    line = Press(run, kConfirm);
    ASSERT_EQ(line["menu"]["selection"], kBag);
    line = Press(run, kSquare);
    ASSERT_TRUE(line.is_object()) << run.Err();
    EXPECT_EQ(line["menu"]["selection"], kSortOptions) << line["menu"];
    EXPECT_EQ(run.Quit(), 0);
}

} // namespace
