// The gui subcommand: hands the optional path to the graphical editor.
#include "editor/front/commands.h"
#include "editor/front/gui/app.h"

namespace cli::gui
{

Status run_gui(const std::optional<fs::path> &path)
{
    return ::gui::run_gui(path);
}

CLI::App *setup(CLI::App &app, Options &options)
{
    CLI::App *sub = app.add_subcommand(
        "gui", "Launch the graphical Save Editor (default when run without arguments)");
    add_path(sub, "PATH", options.path,
             "Optional path to a Lumo directory (`bu00`/`bu10`), raw slot file, or Console card "
             "(`.srm`/`.mcr`/`.gme`)");
    return sub;
}

} // namespace cli::gui
