// The game's command line: disc paths, one-run choices, graphics overrides
// and the automation settings handed to the game runtime.
#pragma once

#include <cstdint>

struct HostCommandLine {
    const char *disc1;   // Disc 1 wanted (from --game, --disc or --disc-env)
    const char *disc2;   // Disc 2 wanted
    int disc1_from_game; // the first path came from --game
    int choose_discs;
    int internal_resolution; // 1..8, 0 when not given
    unsigned graphics_mask;  // 1 geometry ... 64 effect geometry
    int headless_option;     // --headless or --headless-gpu seen
    int help;                // --help: usage printed
};

enum { HOST_PARSE_OK = 0, HOST_PARSE_ERROR = 1, HOST_PARSE_HELP = 2 };

/// Parses argv[1..argc-1] (after --portable was removed). Graphics values go
/// into host_options; automation settings into the runtime's globals. Prints
/// any error to standard error. HOST_PARSE_OK, _ERROR or _HELP (usage printed).
int Host_ParseCommandLine(int argc, char **argv, HostCommandLine *out);
/// Checks the combination of options once the disc paths are settled. 0, or 1 after printing.
int Host_CheckCommandLine(const HostCommandLine *cmd);
/// Appends one "VBLANK:BUTTON_MASK" pad event. 1, or 0 after printing an error.
int Host_ParsePadEventArg(const char *text, uint32_t capacity);
/// Appends one "VBLANK:EXPECTED_HP:VALUE" event. 1, or 0 after printing an error.
int Host_ParseHealthEventArg(const char *text, uint32_t capacity);
/// Frees both schedules and zeroes their counts and the applied counter.
void Host_FreeSchedules(void);
