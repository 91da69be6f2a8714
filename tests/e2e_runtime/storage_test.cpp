// A field script opens the storage screen: the transfer row, then item 63
// on the bag view's first row moved (its action submenu's first row) onto
// the storage's first entry; the inventory line then holds 63 in the
// storage and no longer in the bag.
#include "title_pass.h"
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

constexpr uint32_t kConfirm = 0x4000, kRight = 0x20; // console pad
constexpr int kStep = 4;                             // vblanks per control point

bool Holds(const json &list, int item)
{
    return std::find(list.begin(), list.end(), json(item)) != list.end();
}

TEST(StorageRun, AnItemMovesFromTheBagIntoTheStorage)
{
    const std::string d = vqtest::NewTempDir("storage");
    const std::string disc = vqtest::BuildDisc(d + "/s", "--boot --format iso --fixture storage");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/s.fixture.json"));
    const int item = facts["first_item"].get<int>();
    vqtest::ControlledRun run("cd '" + d + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                                  "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR
                                  "/VantorQel' --headless --disc '" +
                                  disc + "' " + vqtest::PassTitleArgs() + "--control-at " +
                                  vqtest::After(40) + " --frame-limit " + vqtest::After(600),
                              d + "/err.txt");
    ASSERT_TRUE(run.Started());

    // The transfer row, the item's submenu, its move row, the storage, the
    // storage's first entry. Each press is held for one control point and
    // released for the next; presses start once the command list has the focus.
    const std::vector<uint32_t> presses = {kConfirm, kConfirm, kConfirm, kRight, kConfirm};
    size_t next = 0;
    bool released = true, opened = false, bag_before = false;
    json line, last;
    while (run.Next(&line) && line["event"] == "control") {
        last = line;
        if (!released) {
            run.Advance(kStep, 0);
            released = true;
            continue;
        }
        const json &menu = line["menu"];
        if (!opened && !menu.is_null() &&
            menu["selection"].get<int>() == facts["commands"].get<int>()) {
            opened = true;
            bag_before = Holds(line["inventory"]["slots"], item);
        }
        if (!opened || next == presses.size()) {
            run.Advance(kStep, 0);
            continue;
        }
        run.Advance(kStep, presses[next++]);
        released = false;
    }
    EXPECT_EQ(run.Wait(), 0);
    ASSERT_TRUE(opened) << "the storage screen's command list never had the focus";
    EXPECT_EQ(next, presses.size());
    EXPECT_TRUE(bag_before) << item << " starts in the bag";
    const json &inv = last["inventory"];
    EXPECT_TRUE(Holds(inv["storage"], item)) << inv["storage"];
    EXPECT_FALSE(Holds(inv["slots"], item)) << inv["slots"];
    ASSERT_FALSE(last["menu"].is_null()) << "a script's visit goes on after a transfer";
    EXPECT_EQ(last["menu"]["selection"], facts["storage"]);
}

} // namespace
