// The gui subcommand. The graphical editor is built separately; this
// program reports that it is missing instead of pretending to start it.
#include "editor/front/commands.h"

namespace cli::gui
{

Status run_gui(const std::optional<fs::path> &)
{
    return Error(
        "The graphical Save Editor is not part of this build; use a subcommand (see --help)");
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
