// Helpers for the Lumo tests: capture of log lines and a fresh working folder.
#pragma once

#include "temp_dir.h"

#include <string>
#include <vector>

struct CapturedLog {
    int priority; // SDL log priority
    std::string text;
};

/// Routes SDL log output into a list while alive.
class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    std::vector<CapturedLog> Lines() const;
    /// Lines whose text contains `needle`.
    int Count(const std::string &needle) const;
};

/// Makes a fresh temporary folder the working folder while alive.
class TempWorkDir
{
  public:
    TempWorkDir();
    ~TempWorkDir();
    /// The folder; empty when it could not be made or entered.
    const std::string &Path() const { return path_; }

  private:
    vqtest::TempDir dir_{"lumo"};
    std::string path_;
    std::string previous_;
};

/// Writes `bytes` to `path` (relative to the working folder).
void WriteTestFile(const std::string &path, const std::string &bytes);
/// The file's bytes, or "<missing>".
std::string ReadTestFile(const std::string &path);
