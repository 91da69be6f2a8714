// Test helpers: the fixture builders under tools/, files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/core/definitions.h"

namespace editor_test
{

namespace fs = std::filesystem;

/// Runs tools/<script> with python3 and the given arguments; fails the test on error.
void RunTool(const std::string &script, const std::string &args);

std::vector<uint8_t> ReadFile(const fs::path &path);
void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes);

/// Runs `body` in a child process and expects it to pass there (its failures
/// are printed as they happen): for tests that install a definition pack,
/// which stays until the process ends.
void RunInChildProcess(const std::function<void()> &body);

/// Bytes as lower-case hexadecimal text (the builders' "hex" fields).
std::string HexText(const std::vector<uint8_t> &bytes);

/// An 8192-byte block with the "SC" header, zero elsewhere.
std::vector<uint8_t> BlankSave();

/// Runs tools/save_modtail.py over a JSON layout (its "save" key is set to a
/// file in `dir`) and returns the save it wrote.
std::vector<uint8_t> BuildModSave(const fs::path &dir, const std::string &spec_json);

} // namespace editor_test

/// Skips a test that needs the built-in tables alone when a definition pack
/// is installed in this process (possible only when tests share a process).
#define VQ_REQUIRE_NO_PACK()                                                                       \
    do {                                                                                           \
        if (editor::definitions::installed())                                                      \
            GTEST_SKIP() << "a definition pack is installed in this process";                      \
    } while (0)
