// Shared by the platform tests: starting the platform in a chosen run mode,
// and the log lines it writes.
#pragma once

#include <string>
#include <vector>

namespace vqtest
{

/// Stops whatever runs, sets LUMO_HEADLESS (null: unset) and starts again;
/// InitPlatform's result.
int StartPlatform(const char *headless);

/// A display `width` x `height` with the default ranges (256 dots, 240
/// lines, NTSC): aspect 4/3. Resets the video settings.
void SetDisplay(int width, int height);

/// Collects the log lines written while it lives.
class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    /// The lines that contain `text`.
    std::vector<std::string> Lines(const std::string &text) const;
    int Count(const std::string &text) const { return int(Lines(text).size()); }
    void Clear();
};

} // namespace vqtest
