// vq_save_editor: the save editor's entry point. Parses the command line,
// loads the optional definition pack, then runs one subcommand (or the GUI).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "editor/core/card_location.h"
#include "editor/core/definitions.h"
#include "editor/front/commands.h"

namespace
{

// Returned when a command or the final write to standard output fails; bad command lines and
// unknown help topics return kExitUsage instead.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Holds the option values the parser fills in. In main it is declared before the CLI::App, so it
// outlives the options bound to its fields.
struct Parsed {
    std::optional<cli::fs::path> definitions;
    std::optional<cli::fs::path> path;
    cli::gui::Options gui;
    cli::inspect::Options inspect;
    cli::edit::EditArgs edit;
    cli::transfer::ImportLumoOptions import_lumo;
    cli::transfer::ExportCardOptions export_card;
    cli::transfer::ExportJsonOptions export_json;
    cli::transfer::ImportJsonOptions import_json;
    cli::cards::Options cards;
    cli::catalog::Options list_items;
    std::optional<std::string> help_topic;
};

// Loads the definition pack first, so that the GUI or command starts with it in place, then
// dispatches. A pack that fails to load ends the run before any command starts.
editor::Status Run(const Parsed &p, CLI::App *chosen, CLI::App *guiApp,
                   const std::vector<std::pair<CLI::App *, cli::Command>> &commands)
{
    const std::optional<cli::fs::path> exe = editor::card_location::executable_dir();
    if (!exe) return editor::Error("Cannot find the path of the running executable");
    const cli::fs::path defaultPack = *exe / "editor-definitions.json";
    std::optional<cli::fs::path> pack = p.definitions;
    std::error_code ec;
    // The default pack is optional: with the error_code overload, a missing or unreadable file
    // counts as no pack instead of throwing. A path given with --definitions skips this test, so a
    // failure to load it is reported.
    if (!pack && cli::fs::is_regular_file(defaultPack, ec)) pack = defaultPack;
    if (pack) {
        if (editor::Status s = editor::definitions::load(*pack); !s) return s;
    }
    if (!chosen) return cli::gui::run_gui(p.path);
    // A path given after the gui subcommand wins over the top-level PATH.
    if (chosen == guiApp) return cli::gui::run_gui(p.gui.path ? p.gui.path : p.path);
    // Commands are found by the address of their CLI::App, so the pointers must be those returned
    // when the subcommands were set up.
    for (const auto &[app, command] : commands)
        if (app == chosen) return cli::run_cli_command(command);
    return editor::Error("Unknown subcommand");
}

} // namespace

// Sets up the options, parses, answers help itself, then passes the chosen subcommand to Run and
// turns the result into an exit code.
int main(int argc, char **argv)
{
    Parsed p;
    const std::string program =
        argc > 0 ? cli::fs::path(argv[0]).filename().string() : "vq_save_editor";
    CLI::App app(
        "Vantor Qel (VEDZ-049.13 / PC Port) Save Editor & Lumo Memory Card Manager (GUI + CLI)",
        program);
    app.set_version_flag("-V,--version", "vq1-save-editor 0.1.0");
    // Must precede the options and subcommands below, which take these defaults when they are
    // created. A repeated option is then an error instead of one value silently winning.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.require_subcommand(0, 1);

    const std::string definitionsHelp =
        "Data-only custom item/effect definitions, independent of installed game mods";
    cli::add_path(&app, "--definitions", p.definitions, definitionsHelp)
        ->type_name("<DEFINITIONS>");
    cli::add_path(&app, "PATH", p.path,
                  "Optional path to open directly in GUI when no subcommand is provided (e.g. "
                  "`bu00`, `.srm`, `.mcr`)");

    CLI::App *guiApp = cli::gui::setup(app, p.gui);
    // The order matters: the commands table below pairs subs[0] to subs[7] with their options by
    // position, so a new entry must be added in both places.
    std::vector<CLI::App *> subs = {
        cli::inspect::setup(app, p.inspect),
        cli::edit::setup(app, p.edit),
        cli::transfer::setup_import_lumo(app, p.import_lumo),
        cli::transfer::setup_export_card(app, p.export_card),
        cli::transfer::setup_export_json(app, p.export_json),
        cli::transfer::setup_import_json(app, p.import_json),
        cli::cards::setup(app, p.cards),
        cli::catalog::setup(app, p.list_items),
    };
    CLI::App *helpApp =
        app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
    cli::add_text(helpApp, "COMMAND", p.help_topic, "The subcommand whose help to print");
    // The global option is accepted after the subcommand name as well.
    guiApp->fallthrough();
    for (CLI::App *sub : subs)
        sub->fallthrough();
    // Positionals after a subcommand belong to it alone.
    app.positionals_at_end(false);

    try {
        // The help and version exceptions derive from ParseError, so their handlers must come
        // first; otherwise asking for help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // Called for the message it prints; its own return value is dropped in favour of
        // kExitUsage.
        app.exit(e);
        return kExitUsage;
    }

    // Handled before Run, so help works without loading a definition pack. With no topic it prints
    // the help of the whole program.
    if (helpApp->parsed()) {
        CLI::App *topic = &app;
        if (p.help_topic) {
            try {
                // get_subcommand throws OptionNotFound for an unknown name, which becomes a usage
                // error here.
                topic = app.get_subcommand(*p.help_topic);
            } catch (const CLI::OptionNotFound &) {
                std::cerr << "error: unrecognized subcommand '" << *p.help_topic << "'\n";
                return kExitUsage;
            }
        }
        std::cout << topic->help();
        return 0;
    }

    // Built after parsing, when the options hold their final values. The gui and help subcommands
    // have no entry because they are handled separately.
    const std::vector<std::pair<CLI::App *, cli::Command>> commands = {
        {subs[0], p.inspect},     {subs[1], p.edit},        {subs[2], p.import_lumo},
        {subs[3], p.export_card}, {subs[4], p.export_json}, {subs[5], p.import_json},
        {subs[6], p.cards},       {subs[7], p.list_items},
    };
    CLI::App *chosen = nullptr;
    // get_subcommands returns the subcommands that were parsed, at most one by the limit set
    // above. With none, chosen stays null and Run opens the GUI.
    for (CLI::App *sub : app.get_subcommands())
        chosen = sub;
    editor::Status result = Run(p, chosen, guiApp, commands);
    // A report that did not reach its file (a full disk) is a failed run.
    errno = 0;
    // The flush comes first in the condition, so it runs even after a failed command, while the
    // test of result keeps that earlier error from being replaced. If ferror reports an older
    // failure and the flush sets no errno, the generic text is used.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && result) {
        const int err = errno;
        result = editor::Error(err ? std::strerror(err) : "output error")
                     .context("Cannot write to standard output");
    }
    if (!result) {
        std::cerr << cli::error_report(result.error());
        return kExitFailure;
    }
    return 0;
}
