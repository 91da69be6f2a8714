// Test helpers: the fixture builders under tools/, files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/core/definitions.h"
#include "editor/core/disc.h"

namespace editor_test
{

namespace fs = std::filesystem;

/// The Python interpreter the fixture builders run under, quoted for a shell.
const std::string &Python();

/// Runs tools/<script> with python3 and the given arguments; fails the test on error.
void RunTool(const std::string &script, const std::string &args);

/// Copies to `to` what `tools/<script> <verb> '<out>' <options>` writes at
/// <out> (a file or a folder named as `to` is), running the builder only on
/// the first call with these arguments in this program: the built copy is
/// read-only afterwards.
void CopyOfToolOutput(const std::string &script, const std::string &verb, const fs::path &to,
                      const std::string &options = "");

std::vector<uint8_t> ReadFile(const fs::path &path);
void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes);

/// Bytes as lower-case hexadecimal text (the builders' "hex" fields).
std::string HexText(const std::vector<uint8_t> &bytes);

/// An 8192-byte block with the "SC" header, zero elsewhere.
std::vector<uint8_t> BlankSave();

/// Runs tools/fixtures/save_modtail.py over a JSON layout (its "save" key is set to a
/// file in `dir`) and returns the save it wrote.
std::vector<uint8_t> BuildModSave(const fs::path &dir, const std::string &spec_json);

/// BuildModSave for a table of layouts in one run of the builder.
std::vector<std::vector<uint8_t>> BuildModSaves(const fs::path &dir,
                                                const std::vector<std::string> &spec_jsons);

/// BuildModSaves over the `layout` of each case of a table.
template <typename Case, size_t N>
std::vector<std::vector<uint8_t>> BuildModSaves(const fs::path &dir, const Case (&cases)[N])
{
    std::vector<std::string> layouts;
    for (const Case &c : cases)
        layouts.push_back(c.layout);
    return BuildModSaves(dir, layouts);
}

/// The game data of the resident pack tools/fixtures/editor_disc.py builds; built
/// once per program and shared read-only.
editor::disc::GameDataRef ToolGameData();

/// Replaces the process-wide game data for one test and puts back what was
/// there when the test ends.
class GameDataGuard
{
  public:
    explicit GameDataGuard(editor::disc::GameDataRef replacement = editor::disc::game_data())
        : saved_(editor::disc::game_data())
    {
        editor::disc::set_game_data(std::move(replacement));
    }
    ~GameDataGuard() { editor::disc::set_game_data(saved_); }
    GameDataGuard(const GameDataGuard &) = delete;
    GameDataGuard &operator=(const GameDataGuard &) = delete;

  private:
    editor::disc::GameDataRef saved_;
};

} // namespace editor_test

/// For a test that needs the built-in tables alone: a pack installs only in a
/// child process, so one installed here was left behind by another test.
#define VQ_REQUIRE_NO_PACK()                                                                       \
    ASSERT_EQ(editor::definitions::installed(), nullptr)                                           \
        << "a definition pack is installed in the test program"
