// Command-line parsing, the automation schedules and the combination checks.
#include "host/host_cmdline.h"

#include "game/runtime/automation/automation.h"
#include "host/host_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Reads the program arguments into a HostCommandLine, host_options and the g_BootHost settings,
// then checks that the choices fit together. Host_ParseCommandLine judges options one at a time
// and stops at the first bad one; Host_CheckCommandLine runs afterwards, because limits, captures
// and schedules can be given in any order. Many duplicate tests rely on a setting still being zero
// or null, so a parse expects those globals to be unset. The pad and HP schedules grow in global
// arrays until Host_FreeSchedules releases them.
const char kUsageLines[] =
    "--download-backgrounds / --verify-backgrounds manage the optional HD pack without opening a "
    "window.\n"
    "--portable or portable.txt beside the application keeps settings, cards and mods in its "
    "userdata directory. "
    "VQ_CONFIG_HOME overrides this location.\n"
    "--game works like --disc for Disc 1 but keeps a saved Disc 2, so one launch argument is "
    "enough for a two-disc "
    "setup.\n"
    "Without --disc, opens a native multi-select CUE/BIN/CHD dialog. --choose-discs selects new "
    "images. ESC opens "
    "desktop settings.\n"
    "--setup opens the setup wizard (every settings page and the Mods menu) before the game "
    "starts, as on the first "
    "launch.\n"
    "--headless uses native-resolution software rendering; --headless-gpu keeps the actual GPU "
    "window hidden and "
    "supports internal scaling.\n"
    "--dump-frame writes the rendered display as RGB888 PPM at each control/terminal boundary.\n"
    "--dump-audio writes stereo 44100 Hz signed-16-bit little-endian PCM; requires headless and "
    "LUMO_AUDIO_CLOCK=video.\n"
    "Headless editor capture: lighting-export PATH writes the original posed Ezu mesh and "
    "PATH.vram (requires --dump-vram).\n"
    "Headless control: --control-at N pauses for stdin commands: advance FRAMES BUTTON_MASK, "
    "graphics PGXP AA FILTER "
    "(0/1; advances 8 blanks), or quit (requires --frame-limit).\n"
    "Headless fixtures only: --diagnostic-hp-at VBLANK:EXPECTED_HP:VALUE (requires --frame-limit; "
    "output is marked "
    "coverage-only)\n"
    "--test-crash-after N / --test-abort-after N crash on purpose at VBlank N to check the crash "
    "report (its path is "
    "printed).\n"
    "--test-save-after N saves to memory card 1, slot 1 at the first free field frame from VBlank "
    "N, as the save menu "
    "does (the file is printed).\n";

// Ties an option name to its bit in graphics_mask and to the host_options field it sets. The
// parser walks the table, so a further switch of this kind needs a row with a bit of its own; the
// usage text is kept separately.
struct GraphicsOption {
    const char *name;
    unsigned mask;
    int32_t HostOptions::*field;
};
const GraphicsOption kGraphics[] = {
    {"--geometry-correction", 1, &HostOptions::geometry_correction},
    {"--antialiasing", 2, &HostOptions::antialiasing},
    {"--model-filtering", 4, &HostOptions::model_filtering},
    {"--widescreen", 8, &HostOptions::widescreen},
    {"--frame-interpolation", 16, &HostOptions::frame_interpolation},
    {"--dynamic-lighting", 32, &HostOptions::dynamic_lighting},
    {"--effect-geometry-correction", 64, &HostOptions::effect_geometry_correction},
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal, the whole text, 1..2147483647.
bool parse_count(const char *text, uint32_t *out)
{
    // strtoull would accept leading spaces and a sign, and would turn "-1" into a huge number, so
    // the first character must be a digit. A null text, as from an option at the end of the line,
    // is refused here too.
    if (!text || !is_digit(*text)) return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // Zero is refused because the frame settings use 0 for "not set". Leading zeros pass: "007"
    // gives 7.
    if (errno == ERANGE || *end != '\0' || v < 1 || v > 2147483647ull) return false;
    *out = uint32_t(v);
    return true;
}

// Returns the error code so that a caller can print and leave in one statement.
int error(const char *message)
{
    std::fputs(message, stderr);
    return HOST_PARSE_ERROR;
}

// A decimal number of at most `limit`, read from *p; moves *p past it.
bool read_decimal(const char **p, unsigned long long limit, unsigned long long *out)
{
    // At least one digit is required, so an empty field as in ":5" fails.
    if (!is_digit(**p)) return false;
    unsigned long long v = 0;
    while (is_digit(**p)) {
        v = v * 10 + unsigned(**p - '0');
        // Tested after each digit, so v stays small enough that the next multiplication cannot
        // overflow with the limits used here. With a limit of 65535, "65536" fails at its last
        // digit. On failure *p may stand in the middle of the number and callers give up.
        if (v > limit) return false;
        ++*p;
    }
    *out = v;
    return true;
}

// Whether two capture paths name one file: the same text, the same existing
// file, or the same name in one folder reached two ways ("x" and "./x", a
// relative and an absolute path). One capture would overwrite the other.
bool same_file(const char *a, const char *b)
{
    // A null path is an option that was not given, and it clashes with nothing.
    if (!a || !b) return false;
    if (std::strcmp(a, b) == 0) return true;
    struct stat sa, sb;
    // When both exist, device and inode settle it, which also sees through links. Otherwise at
    // least one file has yet to be created, and the names and folders are compared instead.
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    const char *name_a = std::strrchr(a, '/'), *name_b = std::strrchr(b, '/');
    name_a = name_a ? name_a + 1 : a;
    name_b = name_b ? name_b + 1 : b;
    if (std::strcmp(name_a, name_b) != 0) return false;
    char folder_a[PATH_MAX], folder_b[PATH_MAX], real_a[PATH_MAX], real_b[PATH_MAX];
    // The folder part keeps its slash and is empty for a bare name. For "x" and "./x" the parts
    // are "" and "./"; the first is resolved as ".", so both give the working folder.
    std::snprintf(folder_a, sizeof folder_a, "%.*s", int(name_a - a), a);
    std::snprintf(folder_b, sizeof folder_b, "%.*s", int(name_b - b), b);
    // realpath returns null for a folder that does not exist, and the paths then count as
    // different.
    return realpath(folder_a[0] ? folder_a : ".", real_a) &&
           realpath(folder_b[0] ? folder_b : ".", real_b) && std::strcmp(real_a, real_b) == 0;
}

// The path options made absolute (disc 1, disc 2, VRAM, frame and audio
// captures): the working folder may change before they are opened.
enum { kPathDisc1, kPathDisc2, kPathVram, kPathFrame, kPathAudio, kPathSlots };
// One buffer for each path option, so that resolving one path does not overwrite another. The
// three ways to name disc 1 share a slot, and the parser lets just one of them through.
char s_paths[kPathSlots][HOST_PATH_MAX];

} // namespace

// Reads VBLANK:BUTTON_MASK and appends it to the pad schedule. Returns 1 on success and 0 on
// failure. The array is allocated once, with the first call's capacity, so later calls must not
// pass a larger one.
int Host_ParsePadEventArg(const char *text, uint32_t capacity)
{
    const char *p = text;
    unsigned long long vblank = 0;
    if (!read_decimal(&p, 2147483647ull, &vblank) || vblank < 1 || *p != ':') {
        std::fputs("Invalid input frame\n", stderr);
        return 0;
    }
    ++p;
    uint64_t mask = 0;
    bool overflow = false;
    // The mask must use up the rest of the text and fit the 16 bits it is stored in. Frames may
    // repeat but not go back: after 100, another 100 is accepted and 99 is refused.
    // Host_CheckCommandLine relies on this order when it looks at the last event alone.
    if (!Boot_ReadButtonMask(&p, &mask, &overflow) || *p != '\0' || overflow || mask >= 0x10000 ||
        (g_BootHostPadEventCount > 0 &&
         vblank < g_BootHostPadEvents[g_BootHostPadEventCount - 1].vblank)) {
        std::fputs("Invalid input buttons/order\n", stderr);
        return 0;
    }
    // Allocated at the first valid event, so a run without a schedule holds no memory for one.
    if (!g_BootHostPadEvents) {
        g_BootHostPadEvents =
            static_cast<HostPadEvent *>(std::calloc(capacity, sizeof(HostPadEvent)));
        if (!g_BootHostPadEvents) {
            std::fputs("Cannot allocate input schedule\n", stderr);
            return 0;
        }
    }
    if (g_BootHostPadEventCount >= capacity) return 0;
    g_BootHostPadEvents[g_BootHostPadEventCount++] = {uint32_t(vblank), uint16_t(mask), 0};
    return 1;
}

// Reads VBLANK:EXPECTED_HP:VALUE, with both HP numbers at most 65535. As with the pad schedule,
// the first call's capacity fixes the size of the array.
int Host_ParseHealthEventArg(const char *text, uint32_t capacity)
{
    const char *p = text;
    unsigned long long vblank = 0, expected = 0, value = 0;
    // The && chain runs from left to right and stops at the first mismatch, so p steps over a
    // colon just after the number before it was read.
    const bool shape = read_decimal(&p, 2147483647ull, &vblank) && vblank >= 1 && *p++ == ':' &&
                       read_decimal(&p, 0xFFFF, &expected) && *p++ == ':' &&
                       read_decimal(&p, 0xFFFF, &value) && *p == '\0';
    if (!shape) {
        std::fputs("Invalid diagnostic HP event\n", stderr);
        return 0;
    }
    // Stricter than the pad schedule: a second event on the same frame is refused too, so a frame
    // has one HP change at most.
    if (g_BootHostHealthEventCount > 0 &&
        vblank <= g_BootHostHealthEvents[g_BootHostHealthEventCount - 1].vblank) {
        std::fputs("Diagnostic HP events must have strictly increasing frames\n", stderr);
        return 0;
    }
    if (!g_BootHostHealthEvents) {
        g_BootHostHealthEvents =
            static_cast<HostHealthEvent *>(std::calloc(capacity, sizeof(HostHealthEvent)));
        if (!g_BootHostHealthEvents) {
            std::fputs("Cannot allocate diagnostic HP schedule\n", stderr);
            return 0;
        }
    }
    if (g_BootHostHealthEventCount >= capacity) return 0;
    g_BootHostHealthEvents[g_BootHostHealthEventCount++] = {uint32_t(vblank), uint16_t(expected),
                                                            uint16_t(value)};
    return 1;
}

// Resets the pointers and the counts together. The order checks read entry count - 1, so a count
// left over without its array would make them read through null.
void Host_FreeSchedules(void)
{
    std::free(g_BootHostPadEvents);
    std::free(g_BootHostHealthEvents);
    g_BootHostPadEvents = nullptr;
    g_BootHostHealthEvents = nullptr;
    g_BootHostPadEventCount = 0;
    g_BootHostHealthEventCount = 0;
    g_BootHostHealthApplied = 0;
}

int Host_ParseCommandLine(int argc, char **argv, HostCommandLine *out)
{
    // Zero and null mean "not given", and the duplicate tests below depend on that start.
    std::memset(out, 0, sizeof *out);
    // An event takes up two arguments, the option and its value, so argc entries are more than
    // either schedule can need. The 1 covers an argc of zero.
    const uint32_t capacity = argc > 0 ? uint32_t(argc) : 1;
    bool game_seen = false, crash_seen = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // `value` looks ahead without moving on, while take() consumes the argument. A branch that
        // checks `value` first must still call take(), or the value would be read as the next
        // option.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto take = [&]() { return i + 1 < argc ? argv[++i] : nullptr; };
        auto take_path = [&](int slot) { return Host_FromStartFolder(take(), s_paths[slot]); };
        if (std::strcmp(arg, "--help") == 0) {
            std::printf(
                "Usage: %s [--game <USA Disc 1 CUE/BIN/CHD>] [--disc <USA Disc 1 CUE/BIN/CHD>] "
                "[--disc2 <USA Disc 2 "
                "CUE/BIN/CHD>] [--choose-discs] [--geometry-correction 0|1] [--antialiasing 0|1] "
                "[--model-filtering "
                "0|1] [--widescreen 0|1] [--frame-interpolation 0|1] [--dynamic-lighting 0|1] "
                "[--effect-geometry-correction 0|1] [--headless | --headless-gpu] "
                "[--internal-resolution 1..8] "
                "[--frame-limit N] [--control-at N] [--dump-vram PATH] [--dump-frame PATH] "
                "[--dump-audio PATH] "
                "[--pad-at VBLANK:BUTTON_MASK ...] [--test-crash-after N | --test-abort-after N] "
                "[--test-save-after N]\n%s",
                argc > 0 ? argv[0] : "VantorQel", kUsageLines);
            out->help = 1;
            return HOST_PARSE_HELP;
        }
        if (std::strcmp(arg, "--choose-discs") == 0) {
            out->choose_discs = 1;
        } else if (std::strcmp(arg, "--setup") == 0) {
            // Acted on at start-up.
        } else if (std::strcmp(arg, "--headless") == 0 || std::strcmp(arg, "--headless-gpu") == 0) {
            // One flag covers both spellings, so --headless with --headless-gpu is refused like a
            // repeat.
            if (out->headless_option) return error("Duplicate or conflicting headless mode\n");
            out->headless_option = 1;
            // "--headless" is ten characters long, so index 10 is its end, or the '-' of "-gpu".
            // The mode goes into the environment, where Host_CheckCommandLine reads it back.
            if (setenv("LUMO_HEADLESS", arg[10] == '\0' ? "1" : "gpu", 1) != 0)
                return HOST_PARSE_ERROR;
        } else if (std::strcmp(arg, "--internal-resolution") == 0) {
            if (out->internal_resolution || !value)
                return error("Missing or duplicate internal resolution\n");
            take();
            uint32_t n = 0;
            // The first-digit test refuses leading zeros, which parse_count would let through:
            // "03" is an error here, not 3.
            if (value[0] < '1' || value[0] > '9' || !parse_count(value, &n) || n > 8)
                return error("Invalid internal resolution\n");
            out->internal_resolution = int(n);
        } else if (std::strcmp(arg, "--frame-limit") == 0) {
            // A repeated --frame-limit is not refused; the last one counts.
            if (!parse_count(take(), &g_BootHostVBlankLimit)) return error("Invalid frame limit\n");
        } else if (std::strcmp(arg, "--control-at") == 0) {
            // parse_count does not yield 0, so a non-zero value shows that the option was already
            // given.
            if (g_BootHostControlAt || !parse_count(take(), &g_BootHostControlAt))
                return error("Invalid control boundary\n");
        } else if (std::strcmp(arg, "--test-crash-after") == 0 ||
                   std::strcmp(arg, "--test-abort-after") == 0) {
            // The crash and abort options share one frame setting, so one flag rules out a second
            // use of either.
            if (crash_seen || !parse_count(take(), &g_BootHostCrashAt))
                return error("Invalid or duplicate test crash VBlank\n");
            crash_seen = true;
            // "--test-" is seven characters long, so index 7 is the 'a' of abort or the 'c' of
            // crash.
            g_BootHostCrashAbort = arg[7] == 'a' ? 1 : 0;
        } else if (std::strcmp(arg, "--test-save-after") == 0) {
            if (g_BootHostSaveAt || !parse_count(take(), &g_BootHostSaveAt))
                return error("Invalid or duplicate test save VBlank\n");
        } else if (std::strcmp(arg, "--dump-vram") == 0) {
            // `value` is tested before take_path, so the path resolver does not receive a null
            // from a missing argument.
            if (g_BootHostVramPath || !value) return error("Missing or duplicate capture path\n");
            g_BootHostVramPath = take_path(kPathVram);
        } else if (std::strcmp(arg, "--dump-frame") == 0) {
            if (g_BootHostFramePath || !value)
                return error("Missing or duplicate rendered capture path\n");
            g_BootHostFramePath = take_path(kPathFrame);
        } else if (std::strcmp(arg, "--dump-audio") == 0) {
            if (g_BootHostAudioPath || !value)
                return error("Missing or duplicate audio capture path\n");
            g_BootHostAudioPath = take_path(kPathAudio);
        } else if (std::strcmp(arg, "--pad-at") == 0) {
            if (!value) return error("Invalid input schedule\n");
            if (!Host_ParsePadEventArg(take(), capacity)) return HOST_PARSE_ERROR;
        } else if (std::strcmp(arg, "--diagnostic-hp-at") == 0) {
            if (!value) return error("Invalid diagnostic HP schedule\n");
            if (!Host_ParseHealthEventArg(take(), capacity)) return HOST_PARSE_ERROR;
        } else if (std::strcmp(arg, "--disc-env") == 0) {
            // The argument is the name of an environment variable, and the disc path is that
            // variable's content. An unset or empty variable counts as a missing image.
            const char *env = value ? std::getenv(value) : nullptr;
            if (out->disc1 || !env || !*env) return error("Missing image environment variable\n");
            take();
            out->disc1 = Host_FromStartFolder(env, s_paths[kPathDisc1]);
        } else if (std::strcmp(arg, "--game") == 0) {
            // Refused after --disc or --disc-env as well, since they fill the same field.
            // disc1_from_game then records which option supplied the path.
            if (game_seen || out->disc1 || !value)
                return error("Missing or duplicate image argument\n");
            out->disc1 = take_path(kPathDisc1);
            out->disc1_from_game = 1;
            game_seen = true;
        } else if (std::strcmp(arg, "--disc") == 0) {
            if (out->disc1 || !value) return error("Missing or duplicate image argument\n");
            out->disc1 = take_path(kPathDisc1);
        } else if (std::strcmp(arg, "--disc2") == 0) {
            if (out->disc2 || !value) return error("Missing or duplicate image argument\n");
            out->disc2 = take_path(kPathDisc2);
        } else {
            // Whatever matched no option above is looked up among the graphics switches, and an
            // argument unknown there too ends the parse.
            const GraphicsOption *g = nullptr;
            for (const GraphicsOption &o : kGraphics)
                if (std::strcmp(arg, o.name) == 0) g = &o;
            if (!g) {
                std::fprintf(stderr, "Unknown argument: %s\n", arg);
                return HOST_PARSE_ERROR;
            }
            // Just "0" and "1" are valid, so "01" or "on" fails. The bit is needed to spot a
            // repeat, because 0 is a real choice and the field cannot show that it was set.
            if ((out->graphics_mask & g->mask) || !value ||
                (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0))
                return error("Missing, invalid or duplicate graphics effect (use 0 or 1)\n");
            take();
            out->graphics_mask |= g->mask;
            // Written to host_options at once through the table's member pointer, so the change
            // stays even if a later argument ends the parse with an error.
            host_options.*g->field = value[0] - '0';
        }
    }
    return HOST_PARSE_OK;
}

// Tests the finished settings against each other and reports the first conflict. It reads
// host_options, the schedules and the environment, so they must be complete before the call.
int Host_CheckCommandLine(const HostCommandLine *cmd)
{
    // Read from the environment and not from headless_option, so a mode set outside the program is
    // held to the same rules. "1" is software rendering and "gpu" the hidden window; other values
    // count as not headless.
    const char *headless = std::getenv("LUMO_HEADLESS");
    const bool software = headless && std::strcmp(headless, "1") == 0;
    const bool headless_mode = software || (headless && std::strcmp(headless, "gpu") == 0);
    const char *clock = std::getenv("LUMO_AUDIO_CLOCK");
    // The command line wins over the stored option, and 0 there means that it was not given.
    const int resolution =
        cmd->internal_resolution ? cmd->internal_resolution : host_options.internal_resolution;
    const bool limit = g_BootHostVBlankLimit != 0;

    if (!cmd->disc1 && !cmd->disc2)
        return error("Supply --disc or --disc2 with a USA CUE/BIN or CHD image\n");
    // These effects may come from stored options as well as from arguments, so the test looks at
    // host_options and not at graphics_mask.
    if ((host_options.antialiasing || host_options.model_filtering) && software)
        return error("Graphics enhancements require --headless-gpu\n");
    if (resolution > 1 && software)
        return error("Software headless supports only internal resolution 1; use --headless-gpu\n");
    if (g_BootHostVramPath && !limit) return error("VRAM capture requires --frame-limit\n");
    if (g_BootHostFramePath && !limit) return error("Rendered capture requires --frame-limit\n");
    // Together with the two audio comparisons below, this covers the three possible pairs of
    // captures. Paths that were not given compare as different.
    if (same_file(g_BootHostVramPath, g_BootHostFramePath))
        return error("Capture paths must differ\n");
    if (g_BootHostAudioPath &&
        (!limit || !headless_mode || !clock || std::strcmp(clock, "video") != 0))
        return error(
            "Audio capture requires headless mode, --frame-limit and LUMO_AUDIO_CLOCK=video\n");
    if (same_file(g_BootHostAudioPath, g_BootHostVramPath) ||
        same_file(g_BootHostAudioPath, g_BootHostFramePath))
        return error("Capture paths must differ\n");
    // The pause must come strictly before the limit: control at 100 needs a limit of at least 101.
    if (g_BootHostControlAt &&
        (!headless_mode || !limit || g_BootHostControlAt >= g_BootHostVBlankLimit))
        return error("Control requires headless mode and a later frame limit\n");
    // Pad events are in frame order, so the last one speaks for the whole schedule. An event on
    // the control frame itself is still accepted.
    if (g_BootHostControlAt && g_BootHostPadEventCount > 0 &&
        g_BootHostPadEvents[g_BootHostPadEventCount - 1].vblank > g_BootHostControlAt)
        return error("Input schedule extends beyond control boundary\n");
    // Accepts software rendering alone, so --headless-gpu is not enough here. The limit may equal
    // the last event's frame: an event at 300 passes with a limit of 300 and fails with 299.
    if (g_BootHostHealthEventCount > 0 &&
        (!software || !limit ||
         g_BootHostVBlankLimit < g_BootHostHealthEvents[g_BootHostHealthEventCount - 1].vblank))
        return error("Diagnostic HP schedule requires headless mode and a frame limit covering "
                     "every event\n");
    return HOST_PARSE_OK;
}
