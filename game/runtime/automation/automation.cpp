// The automation harness: per-vblank counting, test crashes, pad and HP
// schedules, the frame limit and control points with their commands.
#include "game/runtime/automation/automation.h"

#include "game/runtime/automation/diagnostics.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/automation/lighting_export.h"
#include "game/runtime/automation/ot_dump.h"
#include "platform/lumo_platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int g_BootHostActive;
uint32_t g_BootHostVBlankLimit;
uint32_t g_BootHostControlAt;
HostPadEvent *g_BootHostPadEvents;
uint32_t g_BootHostPadEventCount;
HostHealthEvent *g_BootHostHealthEvents;
uint32_t g_BootHostHealthEventCount;
uint32_t g_BootHostCrashAt;
int g_BootHostCrashAbort;
uint32_t g_BootHostSaveAt;
const char *g_BootHostVramPath;
const char *g_BootHostFramePath;
const char *g_BootHostAudioPath;
void (*g_BootHostGraphicsOptions)(int, int, int);
void (*g_BootHostHdOptions)(int, const char *);
void (*g_BootHostRow)(const char *, FILE *);
void (*g_BootHostRows)(const char *, FILE *);
void (*g_BootHostModScreen)(FILE *);
int (*g_BootHostKey)(const char *);
void (*g_BootSceneStarted)(void);
int (*g_BootTestSave)(void);
int (*g_BootMovieSkipConfirm)(void);
void (*g_BootHostExit)(void);

uint32_t g_BootHostVBlankCount;
uint32_t g_BootHostHealthApplied;
uint16_t g_BootHostScheduledButtons;

namespace
{

// The address the test crash writes to, read at run time so that the
// compiler cannot see the null pointer: the write is a real one, and the
// crash report can name the access. The sanitizers let it through.
uint8_t *volatile s_crash_address = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToAddressZero(void)
{
    *s_crash_address = 1;
}

// The control lines are the run's whole result: when they did not reach
// standard output (a full disk, a closed pipe) the run must not pass for
// one that ended well. True, after one line on stderr, when output failed.
bool OutputFailed(void)
{
    static bool s_told;
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) return false;
    if (!s_told) {
        // The write that failed may lie behind: one line feed more, which
        // breaks no line, asks the output for its reason again.
        int error = errno;
        if (error == 0 && write(STDOUT_FILENO, "\n", 1) < 0) error = errno;
        std::fprintf(stderr, "Cannot write to standard output: %s\n",
                     error ? std::strerror(error) : "output error");
        std::fflush(stderr);
    }
    s_told = true;
    return true;
}

[[noreturn]] void EndRun(int status)
{
    if (OutputFailed() && status == 0) status = 2;
    if (g_BootHostExit) g_BootHostExit();
    std::_Exit(status);
}

// A run whose lines are lost ends at once instead of going on unread.
void EndRunIfOutputFailed(void)
{
    if (OutputFailed()) EndRun(2);
}

uint32_t s_next_pad_event;
uint32_t s_next_health_event;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Unsigned number in `base` from *p; false without digits or on overflow past `limit`.
bool ReadNumber(const char **p, int base, uint64_t limit, uint64_t *out, bool *overflow)
{
    const char *s = *p;
    uint64_t v = 0;
    bool any = false;
    for (;; ++s) {
        int d;
        if (IsDigit(*s))
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            break;
        if (d >= base) break;
        any = true;
        if (v > (limit - uint64_t(d)) / uint64_t(base))
            *overflow = true;
        else
            v = v * uint64_t(base) + uint64_t(d);
    }
    *p = s;
    *out = v;
    return any;
}

void SkipSpace(const char **p)
{
    while (IsSpace(**p))
        ++*p;
}

bool StartsWith(const char *line, const char *word)
{
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

int ParseAdvance(const char *s, uint32_t left, ControlCommand *out, const char **error)
{
    bool overflow = false;
    uint64_t frames = 0, buttons = 0;
    if (!ReadNumber(&s, 10, UINT32_MAX, &frames, &overflow) || (*s && !IsSpace(*s))) {
        *error = "Invalid control duration\n";
        return -1;
    }
    if (!Boot_ReadButtonMask(&s, &buttons, &overflow)) {
        *error = "Missing control buttons\n";
        return -1;
    }
    SkipSpace(&s);
    if (*s) {
        *error = "Missing control buttons\n";
        return -1;
    }
    if (overflow || frames == 0 || frames > left || buttons >= 0x10000) {
        *error = "Invalid control advance/buttons\n";
        return -1;
    }
    out->kind = CONTROL_ADVANCE;
    out->frames = uint32_t(frames);
    out->buttons = uint32_t(buttons);
    return 0;
}

bool HostControlAllowed(bool callback, uint32_t left)
{
    const char *headless = std::getenv("LUMO_HEADLESS");
    return headless && std::strcmp(headless, "gpu") == 0 && callback && left > 8;
}

int ParseGraphics(const char *s, uint32_t left, ControlCommand *out, const char **error)
{
    *error = "Invalid graphics control command\n";
    for (int i = 0; i < 3; ++i) {
        SkipSpace(&s);
        const bool negative = *s == '-';
        if (*s == '-' || *s == '+') ++s;
        bool overflow = false;
        uint64_t v;
        if (!ReadNumber(&s, 10, UINT32_MAX, &v, &overflow) || overflow || (*s && !IsSpace(*s)))
            return -1;
        if (v > 1 || (negative && v != 0)) return -1;
        out->values[i] = int(v);
    }
    SkipSpace(&s);
    if (*s || !HostControlAllowed(g_BootHostGraphicsOptions != nullptr, left)) return -1;
    out->kind = CONTROL_GRAPHICS;
    return 0;
}

int ParseBackgrounds(const char *s, uint32_t left, ControlCommand *out, const char **error)
{
    *error = "Invalid backgrounds control command\n";
    if ((s[0] != '0' && s[0] != '1') || s[1] != ' ' || s[2] == '\0') return -1;
    if (!HostControlAllowed(g_BootHostHdOptions != nullptr, left)) return -1;
    out->kind = CONTROL_BACKGROUNDS;
    out->values[0] = s[0] - '0';
    out->text = s + 2;
    return 0;
}

// The player's lit mesh; the run goes on and stops again at the next vblank.
void ExportLighting(const char *path)
{
    const FieldActor *player = g_PlayerEntity;
    if (!player || Boot_ExportLitMesh(&player->render, player->position,
                                      *g_GameAreas.g_RenderNormalTable, path) < 0)
        Boot_HostFail("Lighting model export failed\n");
    g_BootHostControlAt = g_BootHostVBlankCount + 1;
}

// The frame last drawn; the run goes on and stops again at the next vblank.
void DumpOrderingTable(const char *path)
{
    if (Boot_DumpOrderingTable(path) < 0) Boot_HostFail("Ordering table dump failed\n");
    g_BootHostControlAt = g_BootHostVBlankCount + 1;
}

// Panel rows print their line and the next command follows at once: two
// presses with no frame between them.
void ReadAndRunCommand(void)
{
    for (;;) {
        char line[CONTROL_LINE_BYTES];
        const char *error = nullptr;
        const int got = Boot_ReadControlLine(STDIN_FILENO, line, &error);
        if (got == CONTROL_READ_QUIT) std::exit(OutputFailed() ? 2 : 0);
        if (got < 0) Boot_HostFail(error);
        if (got == 0) EndRun(0);
        const uint32_t left = g_BootHostVBlankLimit > g_BootHostVBlankCount
                                  ? g_BootHostVBlankLimit - g_BootHostVBlankCount
                                  : 0;
        ControlCommand c{};
        if (Boot_ParseControlCommand(line, left, &c, &error) < 0) Boot_HostFail(error);
        switch (c.kind) {
        case CONTROL_ADVANCE:
            g_BootHostScheduledButtons = uint16_t(c.buttons);
            g_BootHostControlAt = g_BootHostVBlankCount + c.frames;
            return;
        case CONTROL_GRAPHICS:
            g_BootHostGraphicsOptions(c.values[0], c.values[1], c.values[2]);
            g_BootHostControlAt = g_BootHostVBlankCount + 8;
            return;
        case CONTROL_BACKGROUNDS:
            g_BootHostHdOptions(c.values[0], c.text);
            g_BootHostControlAt = g_BootHostVBlankCount + 8;
            return;
        case CONTROL_LIGHTING_EXPORT:
            ExportLighting(c.text);
            return;
        case CONTROL_OT_DUMP:
            DumpOrderingTable(c.text);
            return;
        case CONTROL_ROW:
            g_BootHostRow(c.text, stdout);
            EndRunIfOutputFailed();
            break;
        case CONTROL_ROWS:
            g_BootHostRows(c.text, stdout);
            EndRunIfOutputFailed();
            break;
        case CONTROL_KEY:
            if (g_BootHostKey(c.text) < 0) Boot_HostFail("Invalid control key\n");
            break;
        case CONTROL_QUIT:
            EndRun(0);
        }
    }
}

void RunHealthSchedule(void)
{
    while (s_next_health_event < g_BootHostHealthEventCount &&
           g_BootHostHealthEvents[s_next_health_event].vblank <= g_BootHostVBlankCount) {
        const HostHealthEvent &e = g_BootHostHealthEvents[s_next_health_event];
        int hp = -1, max_hp = -1;
        const bool record = Entity_PlayerCombatHp(&hp, &max_hp) == 0;
        if (e.vblank != g_BootHostVBlankCount || !record || hp != e.expected_hp ||
            max_hp < e.value) {
            std::fprintf(stderr,
                         "Diagnostic HP precondition failed at frame %u (expected %u, actual %d, "
                         "value %u)\n",
                         g_BootHostVBlankCount, unsigned(e.expected_hp), record ? hp : -1,
                         unsigned(e.value));
            std::fflush(stderr);
            EndRun(2);
        }
        Entity_SetPlayerCombatHp(e.value);
        ++g_BootHostHealthApplied;
        ++s_next_health_event;
        std::printf("{\"event\":\"diagnostic_hp\",\"vblank\":%u,\"expected\":%u,\"value\":%u}\n",
                    e.vblank, unsigned(e.expected_hp), unsigned(e.value));
        EndRunIfOutputFailed();
    }
}

} // namespace

bool Boot_ReadButtonMask(const char **p, uint64_t *out, bool *overflow)
{
    errno = 0;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(*p, &end, 0);
    if (end == *p) return false;
    if (errno == ERANGE) *overflow = true;
    *p = end;
    *out = value;
    return true;
}

void Boot_HostFail(const char *message)
{
    std::fputs(message, stderr);
    std::fflush(stderr);
    EndRun(2);
}

int Boot_ReadControlLine(int fd, char *line, const char **error)
{
    static char s_error[160];
    size_t n = 0;
    for (;;) {
        if (n == CONTROL_LINE_BYTES - 1) {
            *error = "Control command too long\n";
            return -1;
        }
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            // A quit signal interrupts the wait; any other signal does not.
            if (Lumo_QuitRequested()) return CONTROL_READ_QUIT;
            continue;
        }
        if (got < 0) {
            std::snprintf(s_error, sizeof s_error, "Cannot read control command: %s\n",
                          std::strerror(errno ? errno : EIO));
            *error = s_error;
            return -1;
        }
        if (got == 0) {
            if (n == 0) return 0;
            break;
        }
        if (c == '\n') break;
        line[n++] = c;
    }
    line[n] = '\0';
    line[std::strcspn(line, "\r\n")] = '\0';
    return 1;
}

int Boot_ParseControlCommand(const char *line, uint32_t left, ControlCommand *out,
                             const char **error)
{
    if (StartsWith(line, "advance ")) return ParseAdvance(line + 8, left, out, error);
    if (StartsWith(line, "graphics ")) return ParseGraphics(line + 9, left, out, error);
    if (StartsWith(line, "backgrounds ")) return ParseBackgrounds(line + 12, left, out, error);
    if (StartsWith(line, "lighting-export ")) {
        out->kind = CONTROL_LIGHTING_EXPORT;
        out->text = line + 16;
        return 0;
    }
    if (StartsWith(line, "ot-dump ")) {
        out->kind = CONTROL_OT_DUMP;
        out->text = line + 8;
        return 0;
    }
    // The panel's rows need only the mod host, not the GPU run.
    if (StartsWith(line, "row ") && line[4] && g_BootHostRow) {
        out->kind = CONTROL_ROW;
        out->text = line + 4;
        return 0;
    }
    if (StartsWith(line, "rows ") && line[5] && g_BootHostRows) {
        out->kind = CONTROL_ROWS;
        out->text = line + 5;
        return 0;
    }
    if (StartsWith(line, "key ") && line[4] && g_BootHostKey) {
        out->kind = CONTROL_KEY;
        out->text = line + 4;
        return 0;
    }
    if (std::strcmp(line, "quit") == 0) {
        out->kind = CONTROL_QUIT;
        return 0;
    }
    *error = "Invalid control command\n";
    return -1;
}

void Boot_PollHost(void)
{
    const uint32_t count = ++g_BootHostVBlankCount;
    if (g_BootHostCrashAt != 0 && count == g_BootHostCrashAt) {
        if (g_BootHostCrashAbort) {
            std::fprintf(stderr, "Test crash: abort at VBlank %u\n", count);
            std::fflush(stderr);
            std::abort();
        }
        std::fprintf(stderr, "Test crash: write to address 0 at VBlank %u\n", count);
        std::fflush(stderr);
        WriteToAddressZero();
    }
    while (s_next_pad_event < g_BootHostPadEventCount &&
           g_BootHostPadEvents[s_next_pad_event].vblank <= count)
        g_BootHostScheduledButtons = g_BootHostPadEvents[s_next_pad_event++].buttons;
    RunHealthSchedule();
    // A quit request (Ctrl+C, SIGTERM) ends the run through the normal exit,
    // whose clean-up leaves no capture or temporary file half-written.
    if (Lumo_QuitRequested()) std::exit(OutputFailed() ? 2 : 0);
    // Headless runs are read through their control points; a windowed one
    // reports a won fight's experience when it counts in.
    static const bool s_windowed = std::getenv("LUMO_HEADLESS") == nullptr;
    if (g_BootHostVBlankLimit != 0 && s_windowed) Boot_PrintHostProgressJson();
    if (g_BootHostVBlankLimit != 0 && count >= g_BootHostVBlankLimit) {
        Boot_WriteHostCaptures();
        Boot_PrintHostDiagnosticJson(1);
        EndRun(0);
    }
    if (g_BootHostControlAt != 0 && count >= g_BootHostControlAt) {
        // Keys held by `key` last for one advance.
        if (g_BootHostKey) g_BootHostKey(nullptr);
        Boot_WriteHostCaptures();
        Boot_PrintHostDiagnosticJson(0);
        EndRunIfOutputFailed();
        ReadAndRunCommand();
    }
}
