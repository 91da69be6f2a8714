// Test fixtures: synthetic discs made by tools/disc_build.py.
#pragma once

#include "temp_dir.h"

#include <string>
#include <utility>
#include <vector>

namespace vqtest
{

/// Runs the disc builder; returns the image path it printed ("" on failure).
/// Discs are kept under the build folder by arguments, stem and the
/// builder's files, and copied beside `out_base` for each caller.
std::string BuildDisc(const std::string &out_base, const std::string &args);
/// A disc built with `args` once per test program and shared by every caller
/// that only reads it (a test that changes a disc builds its own); the image
/// path, its builder's side files beside it with the same stem.
const std::string &SharedDisc(const std::string &args);
/// Runs tools/`tool`.py's main() once per (first argument, further arguments
/// for the shell) pair in one Python process (its start-up is most of a small
/// fixture's cost): the line each run prints, in order ("" for one that failed).
std::vector<std::string> RunToolBatch(const std::string &tool,
                                      const std::vector<std::pair<std::string, std::string>> &runs);
/// Builds several discs in one run of the builder (RunToolBatch): one image
/// path per (out_base, args) pair, in order ("" for one that failed).
std::vector<std::string> BuildDiscs(const std::vector<std::pair<std::string, std::string>> &discs);
/// Builds disc 1 and disc 2 of a two-disc fixture as `dir`/d1 and `dir`/d2
/// with `args`; the two image paths ("" for one that failed).
std::pair<std::string, std::string> BuildDiscPair(const std::string &dir, const std::string &args);
/// Whole file contents ("" when missing).
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
/// Runs a shell command, capturing stdout and stderr; returns the exit status.
int Run(const std::string &command, std::string *out = nullptr, std::string *err = nullptr);

} // namespace vqtest
