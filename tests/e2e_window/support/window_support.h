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

} // namespace windowtest
