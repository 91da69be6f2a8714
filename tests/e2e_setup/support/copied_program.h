// A first start of a copy of the program under Xvfb: the copy and its boot
// disc in a folder of their own, the disc the file dialog's only answer,
// and the shell script that starts the copy and drives its windows.
#pragma once

#include "support/fixtures.h"

#include <filesystem>
#include <string>

namespace setuptest
{

struct CopiedProgram {
    std::string dir;  // game/ (the copy and boot.iso), home/, xdg/, fb/ (the screen)
    std::string game; // dir/game
    std::string fb;   // dir/fb
    std::string disc; // empty when the disc could not be built
};

/// A new folder named after `tag` with a copy of the program and its boot
/// disc; dialogs.txt answers the file dialog with the disc.
inline CopiedProgram CopyProgram(const std::string &tag)
{
    CopiedProgram c;
    c.dir = vqtest::NewTempDir(tag);
    c.game = c.dir + "/game";
    c.fb = c.dir + "/fb";
    for (const char *sub : {"/game", "/home", "/xdg", "/fb"})
        std::filesystem::create_directories(c.dir + sub);
    std::filesystem::copy_file(VQ_BINARY_DIR "/VantorQel", c.game + "/VantorQel");
    std::filesystem::permissions(c.game + "/VantorQel", std::filesystem::perms::owner_all);
    c.disc = vqtest::BuildDisc(c.game + "/boot", "--boot --format iso");
    if (!c.disc.empty()) vqtest::WriteFile(c.dir + "/dialogs.txt", c.disc + "\n");
    return c;
}

/// The script's start: the copy runs in the background ($game) with `args`
/// for at most `seconds`, on the folder's home, its output in out.txt and
/// err.txt. `wrapper` goes before it (e.g. vqtest::kQuitBySignal).
inline std::string StartCopy(const CopiedProgram &c, const std::string &args, int seconds,
                             const std::string &wrapper = "")
{
    return "#!/bin/sh\n"
           "env -u LUMO_HEADLESS -u VQ_CONFIG_HOME HOME='" +
           c.dir + "/home' XDG_DATA_HOME='" + c.dir + "/xdg' SDL3L_FILE_DIALOG_SCRIPT='" + c.dir +
           "/dialogs.txt' SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LUMO_AUDIO_CLOCK=video " +
           wrapper + "timeout " + std::to_string(seconds) + " '" + c.game + "/VantorQel' " + args +
           " </dev/null >'" + c.dir + "/out.txt' 2>'" + c.dir +
           "/err.txt' &\n"
           "game=$!\n";
}

/// Runs `script` (kept as run.sh) under Xvfb, the screen kept in fb/ and the
/// server's own messages in xvfb.txt; the script's exit status. The server's
/// key is kept in the folder too: xvfb-run's own temporary folder is removed
/// after the script, and a failure there would replace the script's status.
inline int RunUnderXvfb(const CopiedProgram &c, const std::string &script, std::string *out,
                        std::string *err)
{
    vqtest::WriteFile(c.dir + "/run.sh", script);
    return vqtest::Run("xvfb-run -a -e '" + c.dir + "/xvfb.txt' -f '" + c.dir +
                           "/Xauthority' -s '-screen 0 1280x960x24 -fbdir " + c.fb + "' sh '" +
                           c.dir + "/run.sh'",
                       out, err);
}

/// What a failed run leaves to read: the script's and the game's standard
/// error and the server's messages.
inline std::string RunOutput(const CopiedProgram &c, const std::string &script_err)
{
    return "script: " + script_err + "\ngame: " + vqtest::ReadFile(c.dir + "/err.txt") +
           "\nXvfb: " + vqtest::ReadFile(c.dir + "/xvfb.txt");
}

} // namespace setuptest
