// The subcommands: each has an options record, a setup function that
// declares its arguments and a run function.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/core/edits.h"
#include "editor/core/save_slot.h"
#include "editor/front/cli.h"

namespace cli
{

namespace gui
{
struct Options {
    std::optional<fs::path> path;
};
CLI::App *setup(CLI::App &app, Options &options);
/// The graphical editor; not part of this build.
Status run_gui(const std::optional<fs::path> &path);
} // namespace gui

namespace inspect
{
struct Options {
    std::optional<fs::path> path;
    std::optional<uint64_t> slot;
    bool verbose = false;
};
CLI::App *setup(CLI::App &app, Options &options);
Status cmd_inspect(const fs::path &path, std::optional<uint64_t> slot, bool verbose);
/// Prints one slot's summary (never fails).
void print_slot_summary(const editor::VqSaveSlot &slot, bool verbose);
} // namespace inspect

namespace edit
{
struct EditArgs {
    std::optional<fs::path> path;
    std::optional<uint64_t> slot;
    std::optional<fs::path> disc;
    std::optional<std::string> clear_data; // "true" or "false"
    editor::edits::Edit edit;              // the changes, applied by the core
};
CLI::App *setup(CLI::App &app, EditArgs &args);
Status cmd_edit(const EditArgs &args);
} // namespace edit

namespace transfer
{
struct ImportLumoOptions {
    std::optional<fs::path> source, target_dir;
};
struct ExportCardOptions {
    std::optional<fs::path> source, target_file;
};
struct ExportJsonOptions {
    std::optional<fs::path> source, output;
    std::optional<uint64_t> slot;
};
struct ImportJsonOptions {
    std::optional<fs::path> input, target;
    std::optional<uint64_t> slot;
};
CLI::App *setup_import_lumo(CLI::App &app, ImportLumoOptions &options);
CLI::App *setup_export_card(CLI::App &app, ExportCardOptions &options);
CLI::App *setup_export_json(CLI::App &app, ExportJsonOptions &options);
CLI::App *setup_import_json(CLI::App &app, ImportJsonOptions &options);
Status cmd_import_lumo(const fs::path &source, const fs::path &target_dir);
Status cmd_export_card(const fs::path &source, const fs::path &target_file);
Status cmd_export_json(const fs::path &source, const fs::path &output,
                       std::optional<uint64_t> slot);
Status cmd_import_json(const fs::path &input, const fs::path &target, std::optional<uint64_t> slot);
} // namespace transfer

namespace cards
{
struct Options {
};
CLI::App *setup(CLI::App &app, Options &options);
/// The card report; always succeeds.
Status cmd_cards();
} // namespace cards

namespace catalog
{
struct Options {
    std::optional<std::string> filter;
};
CLI::App *setup(CLI::App &app, Options &options);
Status cmd_list_items(const std::optional<std::string> &filter);
} // namespace catalog

/// One parsed subcommand other than `gui`.
using Command = std::variant<inspect::Options, edit::EditArgs, transfer::ImportLumoOptions,
                             transfer::ExportCardOptions, transfer::ExportJsonOptions,
                             transfer::ImportJsonOptions, cards::Options, catalog::Options>;

/// Runs one subcommand.
Status run_cli_command(const Command &command);

} // namespace cli
