// The subcommands: each has an options record, a setup function that
// declares its arguments and a run function.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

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
    std::vector<std::string> stack_quantity;
    std::optional<fs::path> path;
    std::optional<uint64_t> slot;
    std::optional<uint64_t> level;
    std::optional<uint64_t> hp;
    std::optional<uint64_t> max_hp;
    std::optional<uint64_t> exp;
    std::optional<uint64_t> bp;
    std::optional<uint64_t> slots;
    std::optional<fs::path> disc;
    std::optional<int64_t> day;
    std::optional<int64_t> map;
    std::optional<uint64_t> ex_round;
    std::optional<std::string> clear_data; // "true" or "false"
    std::optional<std::string> ezu_name;
    std::optional<uint64_t> ammo_9mm;
    std::optional<uint64_t> ammo_rocket;
    std::optional<uint64_t> ammo_dna;
    std::vector<std::string> add_item;
    bool repair_equipment_types = false;
    bool sort_bag = false;
    bool sort_diraz = false;
    bool max_ezu = false;
    bool unlock_all_vq = false;
    bool max_ammo = false;
    bool max_gear = false;
    bool ultimate_loadout = false;
};
CLI::App *setup(CLI::App &app, EditArgs &args);
Status cmd_edit(const EditArgs &args);
/// An item id given as "0x36", "54" or "+54" (white space trimmed).
Result<uint8_t> parse_item_id(const std::string &value);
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
