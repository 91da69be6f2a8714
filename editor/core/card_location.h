// Where the game keeps its card folders, which files are saves, and the
// old card folders that older versions of the game kept beside the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "editor/core/error.h"

namespace editor::card_location
{

namespace fs = std::filesystem;

struct Cards {
    fs::path first;  // memory-cards/bu00
    fs::path second; // memory-cards/bu10
};

/// The game's settings folder, or none.
std::optional<fs::path> settings_dir();
/// The two card folders inside a settings folder.
Cards cards_in(const fs::path &settings);
/// A regular 8192-byte file (after links) whose 20-byte UTF-8 name starts
/// with the game's save prefix.
bool is_save_file(const fs::path &path);
/// Save files directly in a folder; 0 when it cannot be listed.
size_t save_count(const fs::path &folder);

struct GameCard {
    fs::path folder;
    bool second = false;
};
struct OldCard {
    fs::path folder;
};
/// The first folder to show: a game card, an old card folder, or nothing.
using StartChoice = std::variant<std::monostate, GameCard, OldCard>;
StartChoice start_card(const std::optional<Cards> &cards, const std::vector<fs::path> &old_folders);

/// Old card folders found in ".", ".." and the executable's folder.
std::vector<fs::path> legacy_cards();

/// Shows a folder in the system's file browser, without waiting.
Status reveal(const fs::path &folder);

/// What importing an old card folder would do; nothing changes on disk.
struct ImportPlan {
    std::vector<std::pair<fs::path, fs::path>> copies;        // (source save, target path)
    std::vector<std::string> present;                         // names the target has already
    std::vector<std::pair<std::string, std::string>> skipped; // (name, reason)
};

/// Plans copying the saves of `source` into the card folder `target`.
Result<ImportPlan> plan_import(const fs::path &source, const fs::path &target);
/// Copies the planned saves with their companions, never replacing a save;
/// returns how many were copied.
Result<size_t> run_import(const ImportPlan &plan);

/// The folder holding the running executable, when it can be found.
std::optional<fs::path> executable_dir();

} // namespace editor::card_location
