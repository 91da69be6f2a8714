// The start of the shell scripts that drive a windowed game under Xvfb.
#pragma once

#include <cstdio>
#include <string>

namespace vqtest
{

// Goes before a windowed game stopped by SIGTERM. Such a run ends as a
// user's quit does: the platform shuts down and the system's D-Bus library
// is left holding buffers that a sanitizer build's leak check reports at
// exit. The game's own memory is leak-checked by its headless runs, which
// end by their frame limit.
inline const char *const kQuitBySignal = "ASAN_OPTIONS=detect_leaks=0 ";

// The interpreter itself: a version manager's "python3" can take seconds to
// start, more than a key sent in time can wait.
inline const std::string &Python(void)
{
    static const std::string path = [] {
        std::string out;
        if (FILE *p = popen("python3 -c 'import sys; print(sys.executable)'", "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out.empty() ? std::string("python3") : out;
    }();
    return path;
}

// The shell command (no line break) that has tools/xscreen.py run `command`
// (sh-quoted, with no double quote, `$`, backquote or backslash). A script's
// first such command starts one `xscreen.py serve` that this and every later
// one talks to through descriptors 7 and 8: one start of the interpreter for
// the whole script, where one for each key or read of the screen took near a
// second on a loaded machine. The fifos leave the folder once both ends are
// open.
inline std::string Xscreen(const std::string &command)
{
    const std::string start =
        "[ -n \"$xs_pid\" ] || { xs_f=\"${TMPDIR:-/tmp}/vq-xs.$$\"; rm -f \"$xs_f.i\" "
        "\"$xs_f.o\"; mkfifo \"$xs_f.i\" \"$xs_f.o\" && { '" +
        Python() +
        "' '" VQ_SOURCE_DIR
        "/tools/xscreen.py' serve <\"$xs_f.i\" >\"$xs_f.o\" & xs_pid=$!; exec 7>\"$xs_f.i\" "
        "8<\"$xs_f.o\"; rm -f \"$xs_f.i\" \"$xs_f.o\"; }; }; ";
    return "{ " + start + "printf '%s\\n' \"" + command +
           "\" >&7 && read xs_rc <&8 && [ \"$xs_rc\" = 0 ]; }";
}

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
