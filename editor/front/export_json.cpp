// The export-json subcommand: one slot as a JSON file.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "editor/front/commands.h"

namespace cli::transfer
{

Status cmd_export_json(const fs::path &source, const fs::path &output, std::optional<uint64_t> slot)
{
    Result<MemoryCardContainer> c = open_container(source);
    if (!c) return c.error();
    Result<size_t> index = resolve_slot_index(*c, slot);
    if (!index) return index.error();
    // The JSON is written in place, so it must never land on the save it describes.
    if (c->holds_file(output))
        return Error("Refusing to write JSON to " + output.string() + ": it is a save file of " +
                     source.string());
    const std::string text = c->slots[*index]->serialize();
    {
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (file) file.close();
        if (!file) {
            const int err = errno;
            return Error(std::strerror(err ? err : EIO))
                .context("Failed to write JSON to " + output.string());
        }
    }
    out("Exported Slot " + std::to_string(*index + 1) + " (" + c->slots[*index]->filename +
        ") to " + output.string() + "\n");
    return editor::Ok{};
}

CLI::App *setup_export_json(CLI::App &app, ExportJsonOptions &o)
{
    CLI::App *sub =
        app.add_subcommand("export-json", "Export a save slot to a human-readable JSON file");
    add_path(sub, "SOURCE", o.source, "Source container (`bu00`, `.srm`, `.mcr`, or raw slot)")
        ->required();
    add_path(sub, "OUTPUT", o.output, "Output `.json` file path")->required();
    add_unsigned(sub, "-s,--slot", o.slot, 0, UINT64_MAX,
                 "1-based slot number (1..=15). Defaults to the first active slot")
        ->type_name("<SLOT>");
    return sub;
}

} // namespace cli::transfer
