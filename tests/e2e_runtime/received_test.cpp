// A room script shows a received item: the panel opens as the current menu
// node while StateBlockFlags 0x4 is set, and one confirm closes it and clears
// 0x4 again.
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

constexpr uint32_t kConfirm = 0x4000;   // console pad
constexpr unsigned kMenuOpenFlag = 0x4; // "flags"
constexpr int kStep = 4;                // vblanks per control point
constexpr int kCloseWithin = 3;         // control points after the release

bool MenuOpen(const json &line)
{
    return !line["menu"].is_null();
}

bool MenuFlag(const json &line)
{
    return (line["flags"].get<unsigned>() & kMenuOpenFlag) != 0;
}

TEST(ReceivedItemRun, ThePanelOpensAndOneConfirmClosesIt)
{
    const std::string d = vqtest::NewTempDir("received");
    const std::string disc = vqtest::BuildDisc(d + "/r", "--boot --format iso --fixture received");
    ASSERT_FALSE(disc.empty());
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 400), d + "/err.txt");
    ASSERT_TRUE(run.Started());

    // Waiting for the panel, then the confirm held for one control point,
    // released for the next, and the state read after the release.
    enum { kWaiting, kPressed, kReleased, kDone } stage = kWaiting;
    bool opened = false, closed = false;
    int after_release = 0;
    json line;
    while (run.Next(&line) && line["event"] == "control") {
        switch (stage) {
        case kWaiting:
            if (MenuOpen(line) && MenuFlag(line)) {
                opened = true;
                run.Advance(kStep, kConfirm);
                stage = kPressed;
                continue;
            }
            break;
        case kPressed:
            stage = kReleased;
            break;
        case kReleased:
            // The field menu closes in the frame the confirm ends it; allow
            // a few control points for the flag to follow.
            closed = !MenuOpen(line) && !MenuFlag(line);
            if (closed || ++after_release == kCloseWithin) stage = kDone;
            break;
        case kDone:
            break;
        }
        run.Advance(kStep, 0);
    }
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(opened) << "the panel never became the current menu node";
    EXPECT_TRUE(closed) << "one confirm did not close the panel";
}

} // namespace
