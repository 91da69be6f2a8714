// The import-json subcommand: a slot read from a JSON file into a container.
#include <algorithm>

#include "editor/core/charset.h"
#include "editor/core/file_read.h"
#include "editor/front/commands.h"

namespace cli::transfer
{

namespace
{
// Far above any exported slot (its hexadecimal block, records and companion).
constexpr uint64_t kMaxJsonBytes = 16u << 20;
} // namespace

// The JSON is read, checked and parsed before the target is opened, so a bad input file returns
// its error with the container untouched. The container changes in memory first, and save() comes
// last.
Status cmd_import_json(const fs::path &input, const fs::path &target, std::optional<uint64_t> slot)
{
    // Runs before the read, so a path it refuses is never opened by read_file_limited.
    if (Status s = editor::refuse_special_file(input); !s) return s;
    Result<std::vector<uint8_t>> bytes = editor::read_file_limited(input, kMaxJsonBytes);
    if (!bytes) return bytes.error().context("Failed to read JSON file " + input.string());
    const std::string text(bytes->begin(), bytes->end());
    if (!editor::charset::utf8_code_points(text))
        return Error("stream did not contain valid UTF-8")
            .context("Failed to read JSON file " + input.string());
    Result<editor::VqSaveSlot> parsed = editor::VqSaveSlot::deserialize(text);
    if (!parsed)
        return parsed.error().context("Failed to parse VqSaveSlot JSON from " + input.string());

    Result<MemoryCardContainer> c = open_container(target);
    if (!c) return c.error();
    size_t index = 0;
    if (slot) {
        // The range check must come before the subtraction: slot 0 would wrap to a huge unsigned
        // index. Slot 1 gives index 0 and slot 15 gives index 14.
        if (*slot < 1 || *slot > 15) return Error("Slot must be 1..=15");
        index = static_cast<size_t>(*slot - 1);
    } else {
        // Without an override the zero-based index from the JSON is used, capped at the last slot:
        // 20 becomes 14, reported as Slot 15.
        index = std::min<size_t>(parsed->slot_index, 14);
    }
    parsed->slot_index = index;
    // Runs after the new index is set and before the move, because parsed is moved from on the
    // next line.
    parsed->to_bytes();
    c->slots[index] = std::move(*parsed);
    if (Status s = c->save(); !s) return s;
    out("Imported JSON save into Slot " + std::to_string(index + 1) + " of " + target.string() +
        "\n");
    return editor::Ok{};
}

CLI::App *setup_import_json(CLI::App &app, ImportJsonOptions &o)
{
    CLI::App *sub = app.add_subcommand(
        "import-json",
        "Import a JSON save slot back into a container (`bu00`, `.srm`, `.mcr`, or raw slot)");
    add_path(sub, "INPUT", o.input, "Input `.json` file path")->required();
    add_path(sub, "TARGET", o.target, "Target container (`bu00`, `.srm`, `.mcr`, or raw slot)")
        ->required();
    // The option takes the full unsigned range, so "--slot 0" or "--slot 16" gets past this limit
    // and is rejected by cmd_import_json with its own message.
    add_unsigned(sub, "-s,--slot", o.slot, 0, UINT64_MAX,
                 "Optional 1-based target slot override (1..=15)")
        ->type_name("<SLOT>");
    return sub;
}

} // namespace cli::transfer
