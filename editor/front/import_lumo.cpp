// The import-lumo subcommand: every save of a container into a card folder.
#include "editor/front/commands.h"

namespace cli::transfer
{

// Opens the source, hands the whole container to export_to_lumo_dir, then reports from the paths
// it returns. Either failure returns before anything is printed, so the report appears only after
// a successful export.
Status cmd_import_lumo(const fs::path &source, const fs::path &target_dir)
{
    Result<MemoryCardContainer> c = open_container(source);
    if (!c) return c.error();
    Result<std::vector<fs::path>> written = c->export_to_lumo_dir(target_dir);
    if (!written) return written.error();
    // The slot count is the number of returned paths, so it agrees with the lines listed below it.
    out("Imported " + std::to_string(written->size()) + " Vantor Qel save slot(s) from " +
        source.string() + " into Lumo directory " + target_dir.string() + ":\n");
    for (const fs::path &p : *written)
        out("  -> " + p.string() + "\n");
    return editor::Ok{};
}

// Both paths are required, so parsing fails before the command runs if one is left out.
CLI::App *setup_import_lumo(CLI::App &app, ImportLumoOptions &o)
{
    CLI::App *sub = app.add_subcommand("import-lumo",
                                       "Import Console memory card saves (`.srm`, `.mcr`, `.mcd`, "
                                       "`.gme`, `.mcs`) into a Lumo `bu00` or `bu10` directory");
    add_path(sub, "SOURCE", o.source, "Source Console memory card or single save file")->required();
    add_path(sub, "TARGET_DIR", o.target_dir, "Target Lumo directory (e.g. `./bu00`)")->required();
    return sub;
}

} // namespace cli::transfer
