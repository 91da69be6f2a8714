// Triangle in a room opens the main menu: list 0 takes the focus at its
// first row while StateBlockFlags 0x4 is set, Down moves its cursor, and
// cancel closes the menu and clears 0x4 again.
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

using nlohmann::json;

constexpr uint32_t kTriangle = 0x1000, kCancel = 0x2000, kDown = 0x40; // console pad
constexpr unsigned kMenuOpenFlag = 0x4;                                // "flags"
constexpr int kSettle = 60; // vblanks in the room before Triangle
constexpr int kStep = 4;    // vblanks per control point

// The focused list's descriptor id and cursor, or -1s while no menu is open.
struct Focus {
    int selection = -1, column = -1, row = -1;
    bool menu_flag = false;
};

Focus Read(const json &line)
{
    Focus f;
    const json &menu = line["menu"];
    if (!menu.is_null()) {
        f.selection = menu["selection"].get<int>();
        f.column = menu["cursor"][0].get<int>();
        f.row = menu["cursor"][1].get<int>();
    }
    f.menu_flag = (line["flags"].get<unsigned>() & kMenuOpenFlag) != 0;
    return f;
}

TEST(MainMenuRun, TriangleOpensTheMainMenuDownMovesAndCancelCloses)
{
    const std::string d = vqtest::NewTempDir("main-menu");
    const std::string disc = vqtest::BuildDisc(d + "/m", "--boot --format iso --fixture inventory");
    ASSERT_FALSE(disc.empty());
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 400), d + "/err.txt");
    ASSERT_TRUE(run.Started());

    // Each press is held for one control point and released for the next;
    // the state is read at the pause after the release.
    const std::vector<uint32_t> presses = {kTriangle, kDown, kDown, kDown, kCancel};
    std::vector<Focus> after; // the state after each press
    size_t next = 0;
    int waited = 0;
    bool released = true;
    json line;
    while (run.Next(&line) && line["event"] == "control") {
        if (!released) {
            run.Advance(kStep, 0);
            released = true;
            continue;
        }
        if (next > after.size()) after.push_back(Read(line));
        if ((waited += kStep) < kSettle || next == presses.size()) {
            run.Advance(kStep, 0);
            continue;
        }
        run.Advance(kStep, presses[next++]);
        released = false;
    }
    EXPECT_EQ(run.Wait(), 0);
    ASSERT_EQ(after.size(), presses.size());

    struct Expect {
        const char *name;
        int selection, column, row;
        bool menu_flag;
    };
    const Expect expected[] = {
        {"Triangle", 0, 0, 0, true}, {"Down", 0, 0, 1, true},       {"Down", 0, 0, 2, true},
        {"Down", 0, 0, 3, true},     {"cancel", -1, -1, -1, false},
    };
    for (size_t i = 0; i < presses.size(); ++i) {
        const Focus &f = after[i];
        const Expect &e = expected[i];
        EXPECT_EQ(f.selection, e.selection) << "after press " << i << " (" << e.name << ")";
        EXPECT_EQ(f.column, e.column) << "after press " << i << " (" << e.name << ")";
        EXPECT_EQ(f.row, e.row) << "after press " << i << " (" << e.name << ")";
        EXPECT_EQ(f.menu_flag, e.menu_flag) << "after press " << i << " (" << e.name << ")";
    }
}

} // namespace
