// Test fixtures: synthetic discs made by tools/disc_build.py.
#pragma once

#include "temp_dir.h"

#include <string>
#include <utility>
#include <vector>

namespace vqtest
{

/// Runs the disc builder; returns the image path it printed ("" on failure).
std::string BuildDisc(const std::string &out_base, const std::string &args);
/// Builds disc 1 and disc 2 of a two-disc fixture as `dir`/d1 and `dir`/d2
/// with `args`; the two image paths ("" for one that failed).
std::pair<std::string, std::string> BuildDiscPair(const std::string &dir, const std::string &args);
/// Whole file contents ("" when missing).
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
/// Runs a shell command, capturing stdout and stderr; returns the exit status.
int Run(const std::string &command, std::string *out = nullptr, std::string *err = nullptr);

} // namespace vqtest
