// Play time in the game window, where the picture is paced by real time and a
// slow frame (the fight drawn by a software GPU) lets vblanks pass while the
// game's logic runs: the show disc is played into its fight to a frame limit,
// and the play time is compared with the vblank count, never with the wall
// clock, so a loaded machine does not fail it.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

using namespace windowtest;

constexpr int kPlayTimer = 2;

TEST(PlayTimeWindow, PlayTimeCountsEveryVblankOfTheGameCounter)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(400);
    const std::string d = vqtest::NewTempDir("play_time_window");
    const std::string disc = vqtest::BuildDisc(d + "/show", "--boot --format iso --fixture show");
    ASSERT_FALSE(disc.empty());
    std::filesystem::create_directories(d + "/home");
    // Any preferences file skips the first-start setup.
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "[keyboard]\nScreenshot = 69\n");
    const WindowScript w(fbdir, d, "play_time");
    const std::string err = d + "/err.txt";
    // The title takes under a thousand vblanks; the rest is the room, its
    // dialogue and the fight, confirmed every half second.
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 3600", 2,
        std::string(vqtest::kQuitBySignal) + "timeout 360 ");
    script += IntoRoomLines(err, kModsWindow, 80);
    script += "while kill -0 $game 2>/dev/null; do\n  " + w.Keys("x") + "  sleep 0.5\ndone\n";
    script += "wait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(err);
    ASSERT_NE(rc, 80) << "the room never came\n" << game_err;

    // The first state line in the room (the new game's timers just reset)
    // and the one at the frame limit.
    nlohmann::json first, room, end;
    std::istringstream lines(vqtest::ReadFile(d + "/out.txt"));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json l = nlohmann::json::parse(line, nullptr, false);
        if (!l.is_object() || !l.contains("event")) continue;
        if (first.is_null()) first = l;
        if (room.is_null() && l["scene"] != first["scene"]) room = l;
        if (l["event"] == "frame_limit") end = l;
    }
    ASSERT_FALSE(room.is_null()) << "no state line in the room\n" << game_err;
    ASSERT_FALSE(end.is_null()) << "the run never reached its frame limit\n" << game_err;
    EXPECT_EQ(end["scene"], room["scene"]) << "the run stayed in the room";
    EXPECT_EQ(end["flags"].get<unsigned>() & 1u, 0u) << "not paused";

    const int vblanks = end["vblanks"].get<int>() - room["vblanks"].get<int>();
    const int play = end["timers"][kPlayTimer]["current"].get<int>() -
                     room["timers"][kPlayTimer]["current"].get<int>();
    const int frames = end["game_frame"].get<int>() - room["game_frame"].get<int>();
    ASSERT_GT(frames, 500) << "the room ran long enough to tell";
    EXPECT_EQ(play, vblanks) << "play time counts each vblank the harness counts";
    // Each of the room's frames waits for two vblanks of the game's counter
    // (more when the frame was late): every one of them is counted, also
    // those that went by while a slow frame was being made.
    EXPECT_GE(vblanks, 2 * frames - 1) << vblanks << " vblanks counted in " << frames << " frames";
}

} // namespace
