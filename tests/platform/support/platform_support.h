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
