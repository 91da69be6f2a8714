// The cards subcommand: where the game keeps its card folders.
#include "editor/core/card_location.h"
#include "editor/front/commands.h"

namespace cli::cards
{

namespace loc = editor::card_location;

// Reports in two independent parts, so old folders are still listed when no settings folder is
// found. That case is printed as a result, and the command still returns Ok.
Status cmd_cards()
{
    if (std::optional<fs::path> settings = loc::settings_dir()) {
        out("Game settings folder: " + settings->string() + "\n");
        const loc::Cards cards = loc::cards_in(*settings);
        // Pointers into the local cards pair let one loop handle both; index 0 is cards.first and
        // prints as card 1.
        const fs::path *folders[2] = {&cards.first, &cards.second};
        for (int i = 0; i < 2; ++i) {
            std::error_code ec;
            // With the error_code overload a failed check returns false instead of throwing, so an
            // unreadable path also prints "not created yet", and save_count runs only on an
            // existing directory.
            const std::string count =
                fs::is_directory(*folders[i], ec)
                    ? std::to_string(loc::save_count(*folders[i])) + " save(s)"
                    : "not created yet";
            out("  card " + std::to_string(i + 1) + ": " + folders[i]->string() + " (" + count +
                ")\n");
        }
    } else {
        out("Game settings folder: unknown (no VQ_CONFIG_HOME, APPDATA or HOME)\n");
    }
    const std::vector<fs::path> old = loc::legacy_cards();
    if (!old.empty()) {
        out("Old card folders (before 0.7; the game imports new saves from them at start):\n");
        for (const fs::path &folder : old)
            out("  " + folder.string() + " (" + std::to_string(loc::save_count(folder)) +
                " save(s))\n");
    }
    return editor::Ok{};
}

CLI::App *setup(CLI::App &app, Options &)
{
    // Registers no flags or arguments, so the Options parameter stays unnamed.
    return app.add_subcommand(
        "cards",
        "Show where the game keeps its memory cards (and old pre-0.7 folders), with save counts");
}

} // namespace cli::cards
