// The start of the shell scripts that drive a windowed game under Xvfb.
#pragma once

#include <string>

namespace vqtest
{

// Goes before a windowed game stopped by SIGTERM. Such a run ends as a
// user's quit does: the platform shuts down and the system's D-Bus library
// is left holding buffers that a sanitizer build's leak check reports at
// exit. The game's own memory is leak-checked by its headless runs, which
// end by their frame limit.
inline const char *const kQuitBySignal = "ASAN_OPTIONS=detect_leaks=0 ";

// Starts `program` windowed in the background with `args` (its pid in $game;
// its output in DIR/out.txt and DIR/err.txt, its config home DIR/home) and
// waits until it has reported its presentation rate `reports` times, so its
// window is up and drawing. `wrapper` goes before the program (e.g. "timeout 150 ").
inline std::string WindowedGameStart(const std::string &program, const std::string &dir,
                                     const std::string &args, int reports = 2,
                                     const std::string &wrapper = "")
{
    return "#!/bin/sh\n"
           "env -u LUMO_HEADLESS VQ_CONFIG_HOME='" +
           dir + "/home' SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LUMO_AUDIO_CLOCK=video " +
           wrapper + "'" + program + "' " + args + " </dev/null >'" + dir + "/out.txt' 2>'" + dir +
           "/err.txt' &\n"
           "game=$!\n"
           "for i in $(seq 1 600); do\n"
           "  [ \"$(grep -c 'Presentation FPS' '" +
           dir + "/err.txt')\" -ge " + std::to_string(reports) +
           " ] && break\n"
           "  sleep 0.1\n"
           "done\n";
}

} // namespace vqtest
