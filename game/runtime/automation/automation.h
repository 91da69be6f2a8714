// The headless automation harness: what the host hands over from the command
// line, the per-vblank poll that carries it out, and the control commands
// read from standard input at each control point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// A scheduled pad event: the active-high console pad word from a vblank on.
struct HostPadEvent {
    uint32_t vblank;
    uint16_t buttons;
    uint16_t reserved;
};
/// A scheduled HP event.
struct HostHealthEvent {
    uint32_t vblank;
    uint16_t expected_hp;
    uint16_t value;
};
static_assert(sizeof(HostPadEvent) == 8 && sizeof(HostHealthEvent) == 8,
              "schedule records are 8 bytes");

// Set by the host before Boot_InitSystem; 0 or null means not set. Game thread.
extern int g_BootHostActive;
extern uint32_t g_BootHostVBlankLimit;
extern uint32_t g_BootHostControlAt;
extern HostPadEvent *g_BootHostPadEvents;
extern uint32_t g_BootHostPadEventCount;
extern HostHealthEvent *g_BootHostHealthEvents;
extern uint32_t g_BootHostHealthEventCount;
extern uint32_t g_BootHostCrashAt;
extern int g_BootHostCrashAbort;
extern uint32_t g_BootHostSaveAt;
extern const char *g_BootHostVramPath;
extern const char *g_BootHostFramePath;
extern const char *g_BootHostAudioPath;
extern void (*g_BootHostGraphicsOptions)(int geometry, int antialiasing, int filtering);
extern void (*g_BootHostHdOptions)(int enabled, const char *folder);
/// The mods panel's rows for the `row` and `rows` commands and the open mod
/// screen for the "mod_screen" member, each printing its JSON to `out`; set
/// by the host under any headless run (null: not offered).
extern void (*g_BootHostRow)(const char *argument, FILE *out);
extern void (*g_BootHostRows)(const char *page, FILE *out);
extern void (*g_BootHostModScreen)(FILE *out);
/// The `key NAME` command: holds the named key for the next advance (0, or
/// -1 for a name it does not know); called with null when that advance ends.
extern int (*g_BootHostKey)(const char *name);
// Host callbacks of the frame loop.
extern void (*g_BootSceneStarted)(void);
extern int (*g_BootTestSave)(void);
extern int (*g_BootMovieSkipConfirm)(void);
/// Called just before the harness ends the run with _Exit (frame limit, end
/// of input, quit, a failed command), so the host can tidy its own files.
extern void (*g_BootHostExit)(void);

// Harness state.
extern uint32_t g_BootHostVBlankCount;
extern uint32_t g_BootHostHealthApplied;
/// The button word the schedule drives pad port 0 with.
extern uint16_t g_BootHostScheduledButtons;

enum { CONTROL_LINE_BYTES = 1024 };

/// A parsed control command.
enum ControlKind {
    CONTROL_ADVANCE,
    CONTROL_GRAPHICS,
    CONTROL_BACKGROUNDS,
    CONTROL_LIGHTING_EXPORT,
    CONTROL_OT_DUMP,
    CONTROL_ROW,
    CONTROL_ROWS,
    CONTROL_KEY,
    CONTROL_QUIT
};
struct ControlCommand {
    ControlKind kind;
    uint32_t frames;  // advance
    uint32_t buttons; // advance
    int values[3];    // graphics: G A F; backgrounds: D
    const char *text; // backgrounds: folder; lighting-export, ot-dump: path; row: path[=value];
                      // rows: page; key: name (all in the line)
};

enum { CONTROL_READ_QUIT = -2 };
/// Reads one command line from `fd` into `line` (CONTROL_LINE_BYTES), cut at
/// its first CR or LF. 1 read, 0 end of input with nothing read,
/// CONTROL_READ_QUIT when a quit was requested while it waited, or -1 with
/// the message to print in *error.
int Boot_ReadControlLine(int fd, char *line, const char **error);
/// Parses a line with `left` vblanks before the frame limit. 0, or -1 with the
/// message to print in *error.
int Boot_ParseControlCommand(const char *line, uint32_t left, ControlCommand *out,
                             const char **error);
/// Reads a button mask as the command line and the control commands take it:
/// a number in automatic base (optional white space and sign, 0x hexadecimal,
/// a leading 0 octal, else decimal), as strtoull with base 0 reads it. Moves
/// *p past it and returns true; false when no number starts there. Sets
/// *overflow when it does not fit 64 bits. The caller bounds the value.
bool Boot_ReadButtonMask(const char **p, uint64_t *out, bool *overflow);
/// VSync callback slot 0: counts, schedules, a quit request, the frame limit
/// and control points.
void Boot_PollHost(void);
/// Prints `message` on standard error, flushes it and ends with status 2.
[[noreturn]] void Boot_HostFail(const char *message);
