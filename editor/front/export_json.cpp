// The export-json subcommand: one slot as a JSON file.
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "editor/core/safe_write.h"
#include "editor/front/commands.h"

namespace cli::transfer
{

Status cmd_export_json(const fs::path &source, const fs::path &output, std::optional<uint64_t> slot)
{
    Result<MemoryCardContainer> c = open_container(source);
    if (!c) return c.error();
    Result<size_t> index = resolve_slot_index(*c, slot);
    if (!index) return index.error();
    // Compared by identity, so a link to a save of the card is refused too.
    if (c->holds_file(output))
        return Error("Refusing to write JSON to " + output.string() + ": it is a file of " +
                     source.string() + ", the card being exported");
    const std::string text = c->slots[*index]->serialize();
    // The export goes where the user points, into a folder that exists: the
    // safe write would create a missing one.
    const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    if (struct stat st{}; ::stat(folder.c_str(), &st) != 0)
        return Error(std::strerror(errno)).context("Failed to write JSON to " + output.string());
    // Through a temporary file and a rename: the old export stays whole until
    // the new one is, and a FIFO or a device there is refused, not waited on.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(text.data()),
                                         text.size());
    if (Status s =
            editor::companion::write_through_temporary(output, bytes, true, "JSON read-back failed")
                .status;
        !s)
        return s.error().context("Failed to write JSON to " + output.string());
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
