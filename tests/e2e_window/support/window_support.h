// Shared by the window tests: running a test again inside Xvfb, reading its
// screen back and typing keys into it (tools/xscreen.py).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace windowtest
{

/// tools/xscreen.py.
extern const std::string kTool;

/// The interpreter itself: a version manager's "python3" can take seconds to
/// start, more than a key sent in time can wait.
const std::string &Python(void);

/// The folder under the build tree where every screen read is kept.
std::string Screens(void);

/// `xvfb-run` with a 1280 x 960 screen kept as a file in `fbdir`.
std::string XvfbCommand(const std::string &fbdir);

/// Runs the current test again inside Xvfb, for at most `seconds`; the
/// inner run finds VQ_XVFB_FBDIR set.
void RunInsideXvfb(int seconds = 300);

/// The screen as RGB888 rows, kept as a PNG named `name`.
std::vector<uint8_t> Capture(const std::string &fbdir, const std::string &name);

/// The shell line that types `keysym` into the window titled `window`.
std::string KeyLine(const char *keysym, const char *window);

/// Shell lines that wait up to 120 s for the shell test `test` to hold; else
/// they stop the game started as $game and exit with `code`.
std::string PollLines(const std::string &test, int code);

/// Shell lines that press Return and x in the window titled `window`, past
/// the logo, the movie and the title into a new game, until the game's
/// standard error in `err` says a room's background is loading; then
/// PollLines on that with `code`. A press only goes out while nothing came
/// for a while, so none lands in the running room.
std::string IntoRoomLines(const std::string &err, const char *window, int code);

/// The home `dir`/home of a run that drives the mods panel (first-start setup
/// done, every mod on) and a boot disc of the field fixture under `dir`/f;
/// returns the disc's path, empty when it could not be built.
std::string ModsFieldHome(const std::string &dir);

} // namespace windowtest
