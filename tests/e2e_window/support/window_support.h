// Shared by the window tests: running a test again inside Xvfb, reading its
// screen back and typing keys into it (tools/xscreen.py).
#pragma once

#include "windowed_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace windowtest
{

/// tools/xscreen.py.
extern const std::string kTool;

using vqtest::Python;
using vqtest::Xscreen;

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

/// Ends a shell step's line: when the step failed, the game started as $game
/// is stopped and the script exits with `code`.
std::string OrExit(int code);

/// Shell lines that wait up to 120 s for the shell test `test` to hold; else
/// they stop the game started as $game and exit with `code`.
std::string PollLines(const std::string &test, int code);

/// Shell lines that press Return and x in the window titled `window`, past
/// the logo, the movie and the title into a new game, until the game's
/// standard error in `err` says a room's background is loading; then
/// PollLines on that with `code`. A press only goes out while nothing came
/// for a while, so none lands in the running room.
std::string IntoRoomLines(const std::string &err, const char *window, int code);

/// The game window's title while the mod host runs.
inline const char *const kModsWindow = "Vantor Qel (Mods) - F1: Mods";

/// Builds the lines of a run script that drives the game window (started as
/// $game) through keys and screen reads. A step that fails stops the game
/// and exits with its code.
class WindowScript
{
  public:
    /// Screens read from `fbdir` go to `dir`; the kept pictures are named
    /// `prefix`_NAME.png.
    WindowScript(const std::string &fbdir, const std::string &dir, const std::string &prefix,
                 const char *window = kModsWindow);
    /// Types `keysym` `n` times.
    std::string Keys(const char *keysym, int n = 1) const;
    /// Holds `keysym` down for `seconds`, for keys read once a frame.
    std::string Hold(const char *keysym, const char *seconds = "0.2") const;
    /// Keeps the screen as `prefix`_`name`.png.
    std::string Capture(const std::string &name) const;
    /// Reads the screen into `dir`/`raw` until it passes tools/xscreen.py's
    /// grab-when `checks`, for up to 120 s; else exits with `code`.
    std::string Screen(const std::string &raw, const std::string &checks, int code) const;
    /// The command (no line break) that reads the screen once into `dir`/`raw`.
    std::string Grab(const std::string &raw) const;
    /// Waits up to `seconds` for the window; else exits with `code`.
    std::string WaitWindow(int seconds, int code) const;
    /// Stops the game and ends the script.
    static std::string Stop(void);

  private:
    std::string fbdir_, dir_, prefix_, window_;
};

/// The home `dir`/home of a run that drives the mods panel (first-start setup
/// done, every mod on) and a boot disc of the field fixture under `dir`/f;
/// returns the disc's path, empty when it could not be built.
std::string ModsFieldHome(const std::string &dir);

} // namespace windowtest
