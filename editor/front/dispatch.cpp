// Runs one parsed subcommand.
#include "editor/front/commands.h"

namespace cli
{

namespace
{
// Picks the command function by the type held in the variant and returns its status. Visitor
// merges one lambda per options type into a single overloaded callable, so a new alternative in
// Command does not compile until it gets a lambda here.
template <class... F> struct Visitor : F... {
    using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces.
template <class... F> Visitor(F...) -> Visitor<F...>;
} // namespace

Status run_cli_command(const Command &command)
{
    return std::visit(
        Visitor{
            [](const inspect::Options &o) {
                // Starred paths are dereferenced unchecked, so parsing must have filled them; the
                // optional slot is passed on as it is.
                return inspect::cmd_inspect(*o.path, o.slot, o.verbose);
            },
            [](const edit::EditArgs &a) { return edit::cmd_edit(a); },
            [](const transfer::ImportLumoOptions &o) {
                return transfer::cmd_import_lumo(*o.source, *o.target_dir);
            },
            [](const transfer::ExportCardOptions &o) {
                return transfer::cmd_export_card(*o.source, *o.target_file);
            },
            [](const transfer::ExportJsonOptions &o) {
                return transfer::cmd_export_json(*o.source, *o.output, o.slot);
            },
            [](const transfer::ImportJsonOptions &o) {
                return transfer::cmd_import_json(*o.input, *o.target, o.slot);
            },
            [](const cards::Options &) { return cards::cmd_cards(); },
            [](const catalog::Options &o) { return catalog::cmd_list_items(o.filter); },
        },
        command);
}

} // namespace cli
