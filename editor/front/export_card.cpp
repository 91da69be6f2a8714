// The export-card subcommand: every save of a container into a new card image.
#include "editor/front/commands.h"

namespace cli::transfer
{

// Opens the source container, lets it write itself as a card image and reports the number of
// active slots. Either step can fail, and its error is returned before the success line is
// printed.
Status cmd_export_card(const fs::path &source, const fs::path &target_file)
{
    Result<MemoryCardContainer> c = open_container(source);
    if (!c) return c.error();
    // Counted in the opened source, not in the written image; a count of 0 does not stop the
    // command here.
    const size_t count = c->active_slot_indices().size();
    if (Status s = c->export_to_console_card_image(target_file); !s) return s;
    out("Exported " + std::to_string(count) + " Vantor Qel save slot(s) from " + source.string() +
        " to Console memory card image " + target_file.string() + ".\n");
    return editor::Ok{};
}

CLI::App *setup_export_card(CLI::App &app, ExportCardOptions &o)
{
    CLI::App *sub = app.add_subcommand(
        "export-card", "Export a Lumo directory (`bu00`/`bu10`) or save into a 128 KB "
                       "Console memory card image (`.srm`/`.mcr`)");
    // Both paths are required, which the dispatcher relies on when it dereferences them.
    add_path(sub, "SOURCE", o.source, "Source Lumo directory (e.g. `./bu00`) or save file")
        ->required();
    add_path(sub, "TARGET_FILE", o.target_file, "Target `.srm` or `.mcr` file path")->required();
    return sub;
}

} // namespace cli::transfer
