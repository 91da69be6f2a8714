// Preferences: defaults, the reader of the small TOML subset, the writer and
// the push of the record into Lumo.
#include "host/host_options.h"

#include "game/runtime/pad.h"
#include "host/host_cards.h"
#include "mods/host/panel/vq_menu.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <SDL3/SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

// Holds the host's preferences in one global record and moves them between TOML files, that record
// and Lumo. One table describes each key's section, kind, range, default and place in the record,
// and the defaults, the reader and the writer walk it instead of naming fields. Host_InitOptions
// has to run first: it clears the record, fills in defaults, then reads up to four files, later
// ones overriding earlier ones key by key. Host_ApplyOptions pushes the result into Lumo and,
// given a window, reads some values back. Host_SaveOptions writes to the last path, unless that
// file existed but could not be read.
HostOptions host_options;
const char *const host_button_names[HOST_BUTTON_COUNT] = {
    "L2",     "R2",     "L1",    "R1",         "Triangle", "Circle",    "Cross",
    "Square", "Select", "L3",    "R3",         "Start",    "Up",        "Right",
    "Down",   "Left",   "Speed", "Screenshot", "Settings", "Settings2", "Mods"};

// Both macros give byte offsets into HostOptions, which number_at and text_at add to the record's
// address. VQ_CONTROL(HOST_CONTROL_KEYS) is the offset of controls[1], the first of 21 consecutive
// bindings.
#define VQ_FIELD(name) offsetof(HostOptions, name)
#define VQ_CONTROL(index) (offsetof(HostOptions, controls) + sizeof(int32_t) * (index))
// Rows of one section must stay next to each other, since the writer starts a new header whenever
// the section name changes. Each offset must point at an int32_t, or for HOST_PREF_TEXT at a
// buffer of HOST_PATH_MAX bytes.
const HostPreference host_preferences[] = {
    {"graphics", "internal_resolution", HOST_PREF_SCALE, VQ_FIELD(internal_resolution), 1, 8, 1,
     HOST_PAGE_GRAPHICS, "Picture detail"},
    {"graphics", "fullscreen", HOST_PREF_BOOL, VQ_FIELD(fullscreen), 0, 1, 0, HOST_PAGE_GRAPHICS,
     "Fullscreen"},
    {"graphics", "square_pixels", HOST_PREF_BOOL, VQ_FIELD(square_pixels), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Aspect ratio"},
    {"graphics", "disable_dithering", HOST_PREF_BOOL, VQ_FIELD(disable_dithering), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Dithering"},
    {"graphics", "geometry_correction", HOST_PREF_BOOL, VQ_FIELD(geometry_correction), 0, 1, 1,
     HOST_PAGE_GRAPHICS, "Geometry correction"},
    {"graphics", "frame_interpolation", HOST_PREF_BOOL, VQ_FIELD(frame_interpolation), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Gameplay display"},
    {"graphics", "antialiasing", HOST_PREF_BOOL, VQ_FIELD(antialiasing), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Antialiasing"},
    {"graphics", "model_filtering", HOST_PREF_BOOL, VQ_FIELD(model_filtering), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Model textures"},
    {"graphics", "widescreen", HOST_PREF_BOOL, VQ_FIELD(widescreen), 0, 1, 0, HOST_PAGE_GRAPHICS,
     "Aspect ratio"},
    {"graphics", "dynamic_lighting", HOST_PREF_BOOL, VQ_FIELD(dynamic_lighting), 0, 1, 0,
     HOST_PAGE_GRAPHICS, "Dynamic lighting"},
    {"graphics", "effect_geometry_correction", HOST_PREF_BOOL, VQ_FIELD(effect_geometry_correction),
     0, 1, 0, HOST_PAGE_GRAPHICS, "Effect geometry"},
    {"audio", "volume", HOST_PREF_NUMBER, VQ_FIELD(volume), 0, 100, 100, HOST_PAGE_AUDIO,
     "Master volume"},
    {"game", "speed", HOST_PREF_NUMBER, VQ_FIELD(speed), 2, 4, 2, HOST_PAGE_CONTROLS,
     "Fast forward"},
    {"game", "speed_toggle", HOST_PREF_BOOL, VQ_FIELD(speed_toggle), 0, 1, 0, HOST_PAGE_CONTROLS,
     "Fast-forward button"},
    {"controls", "field_run_threshold", HOST_PREF_NUMBER, VQ_CONTROL(HOST_CONTROL_RUN_THRESHOLD), 0,
     100, 85, HOST_PAGE_CONTROLS, "Field run threshold"},
    {"discs", "disc1", HOST_PREF_TEXT, VQ_FIELD(disc1), 0, 0, 0, HOST_PAGE_DISCS, "Disc 1"},
    {"discs", "disc2", HOST_PREF_TEXT, VQ_FIELD(disc2), 0, 0, 0, HOST_PAGE_DISCS, "Disc 2"},
    {"mods", "hd_backgrounds", HOST_PREF_BOOL, VQ_FIELD(hd_backgrounds), 0, 1, 1, HOST_PAGE_MODS,
     "HD backgrounds"},
    {"screenshots", "auto_upload", HOST_PREF_BOOL, VQ_CONTROL(HOST_CONTROL_AUTO_UPLOAD), 0, 1, 1,
     HOST_PAGE_NONE, nullptr},
    {"screenshots", "upload_url", HOST_PREF_TEXT, VQ_FIELD(upload_url), 0, 0, 0, HOST_PAGE_NONE,
     nullptr},
    {"keyboard", nullptr, HOST_PREF_KEYS, VQ_CONTROL(HOST_CONTROL_KEYS), 0, 511, 0,
     HOST_PAGE_CONTROLS, nullptr},
    {"controller", nullptr, HOST_PREF_BUTTONS, VQ_CONTROL(HOST_CONTROL_PADS), -1, 27, -1,
     HOST_PAGE_CONTROLS, nullptr},
};
#undef VQ_FIELD
#undef VQ_CONTROL
const int host_preference_count = int(sizeof host_preferences / sizeof host_preferences[0]);

// For button 3, a pad button, the keyboard range is 1..511 and the controller range 0..27. For
// button 17, a host action, they are 0..511 and -1..27, where the lowest value means unbound.
void Host_BindingRange(HostPreferenceKind kind, int button, int32_t *min, int32_t *max)
{
    const bool pad = button < HOST_BUTTON_PAD_COUNT;
    if (kind == HOST_PREF_KEYS) {
        *min = pad ? 1 : 0; // a pad button must stay bound; a host action may be none
        *max = 511;
    } else {
        *min = pad ? 0 : -1;
        *max = 27;
    }
}

namespace
{

// The line buffer has room for the longest accepted string with every character escaped: 4094
// characters become 8188, plus the key, quotes and line end.
enum { kLineBuffer = 9000, kSectionMax = 64, kEscape = 41 };

bool in_range(long long v, long long lo, long long hi)
{
    return v >= lo && v <= hi;
}

// Takes a plain char and ignores the locale, so bytes of UTF-8 text above 0x7F are never treated
// as blanks.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Cuts trailing blanks in the caller's buffer and returns a pointer inside it, so the text must be
// writable and outlive the result. A blank line comes back as an empty string.
char *trim(char *s)
{
    while (is_space(*s))
        ++s;
    size_t n = std::strlen(s);
    while (n > 0 && is_space(s[n - 1]))
        s[--n] = '\0';
    return s;
}

// "true"/"false" or a decimal in -1..INT32_MAX, each optionally followed by a comment.
bool parse_number(const char *text, long long *out)
{
    // The character after the word is checked so that a longer word such as "trueish" does not
    // match; it then fails the digit test below.
    for (const char *word : {"true", "false"}) {
        const size_t n = std::strlen(word);
        if (std::strncmp(text, word, n) == 0 &&
            (text[n] == '\0' || is_space(text[n]) || text[n] == '#')) {
            *out = word[0] == 't' ? 1 : 0;
            return true;
        }
    }
    // strtoll would itself skip leading blanks and accept a plus sign, so the first character
    // after an optional minus must be a digit.
    const char *p = text;
    if (*p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // reject a good number.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The upper limit lets store narrow the value to int32_t without loss. The -1 is let through
    // for unbound controller actions, and store refuses it elsewhere.
    if (errno == ERANGE || v < -1 || v > INT32_MAX) return false;
    while (is_space(*end))
        ++end;
    if (*end != '\0' && *end != '#') return false;
    *out = v;
    return true;
}

// The comparison is exact, including case: "L1" gives 2, "l1" gives -1.
int find_button(const char *key)
{
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        if (std::strcmp(key, host_button_names[i]) == 0) return i;
    return -1;
}

// Returns a reference, so the same helper serves reading and writing. The index steps through a
// binding block and is not checked; it must stay below HOST_BUTTON_COUNT for bindings and be 0 for
// other kinds.
int32_t &number_at(HostOptions &o, const HostPreference &p, int index = 0)
{
    return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(&o) + p.offset)[index];
}

char *text_at(HostOptions &o, const HostPreference &p)
{
    return reinterpret_cast<char *>(&o) + p.offset;
}

// Binding rows have a null key and cover a whole section, so callers must test this before using
// p.key.
bool is_binding(const HostPreference &p)
{
    return p.kind == HOST_PREF_KEYS || p.kind == HOST_PREF_BUTTONS;
}

// The entry of `section` and `key` (for a binding section: the action's index
// in *button), or null.
const HostPreference *find_preference(const char *section, const char *key, int *button)
{
    for (int i = 0; i < host_preference_count; ++i) {
        const HostPreference &p = host_preferences[i];
        if (std::strcmp(section, p.section) != 0) continue;
        // A binding row matches on the action name, and *button receives its index. For other rows
        // *button keeps the caller's value.
        if (is_binding(p)) {
            *button = find_button(key);
            if (*button >= 0) return &p;
        } else if (std::strcmp(key, p.key) == 0) {
            return &p;
        }
    }
    return nullptr;
}

// Stores one key; false makes the line invalid.
bool store(const char *section, const char *key, const char *value)
{
    // Values go straight into the global record, so a key read later replaces one read earlier,
    // within a file or across files.
    HostOptions &o = host_options;
    int button = -1;
    const HostPreference *p = find_preference(section, key, &button);
    //! Every other key of [discs] is ignored whatever its value; elsewhere an
    //! unknown key still needs a valid number.
    if (std::strcmp(section, "discs") == 0 && !p) return true;
    if (p && p->kind == HOST_PREF_TEXT) {
        // Host_String fills its output while still checking, so parsing into a local buffer keeps
        // the old setting when the value is refused.
        char text[HOST_PATH_MAX];
        if (!Host_String(value, text)) return false;
        std::strcpy(text_at(o, *p), text);
        return true;
    }
    long long v = 0;
    if (!parse_number(value, &v)) return false;
    // Only a host action in [controller] may be negative: "Mods = -1" unbinds it, while "Cross =
    // -1" makes the line invalid. The test goes by section and key because p may be null here.
    const bool host_action_button =
        std::strcmp(section, "controller") == 0 && find_button(key) >= HOST_BUTTON_PAD_COUNT;
    if (v < 0 && !host_action_button) return false;
    if (!p) return true;

    int32_t min = p->min, max = p->max;
    // The table's range for a binding row is the widest one; the range for this particular button
    // replaces it.
    if (is_binding(*p)) Host_BindingRange(p->kind, button, &min, &max);
    // Escape lies inside 0..511, so the range alone would not keep it from being bound.
    if (!in_range(v, min, max) || (p->kind == HOST_PREF_KEYS && v == kEscape)) return false;
    // Rounds after the range check: 3 becomes 4 and 7 becomes 8, while 1 stays. The maximum of 8
    // is even, so the result cannot leave the range.
    if (p->kind == HOST_PREF_SCALE && v > 1 && v % 2 != 0) ++v;
    number_at(o, *p, is_binding(*p) ? button : 0) = int32_t(v);
    return true;
}

} // namespace

// Accepts double quotes with escapes or single quotes taken literally. On failure `out` may hold a
// partial string without a terminator, so it must be used only after a return of 1.
int Host_String(const char *text, char *out)
{
    const char quote = *text;
    if (quote != '"' && quote != '\'') return 0;
    size_t n = 0;
    const char *p = text + 1;
    for (;; ++p) {
        if (*p == '\0') return 0; // unterminated
        if (*p == quote) break;
        char c = *p;
        // The cast matters where char is signed: without it, UTF-8 bytes would be negative and be
        // refused as control characters.
        if (uint8_t(c) < 0x20) return 0;
        if (quote == '"' && c == '\\') {
            // Steps onto the character after the backslash. If the text ends there, the terminator
            // lands in the default case and the loop never runs past it.
            switch (*++p) {
            case '"':
                c = '"';
                break;
            case '\\':
                c = '\\';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            default:
                return 0;
            }
        }
        if (n + 1 >= HOST_PATH_MAX - 1) return 0; // 4095 characters or more fail
        out[n++] = c;
    }
    ++p;
    // After the closing quote only blanks or a comment may follow, so `"a" b` is refused.
    while (is_space(*p))
        ++p;
    if (*p != '\0' && *p != '#') return 0;
    out[n] = '\0';
    return 1;
}

// Escapes the characters that Host_String decodes, so quotes, backslashes, tabs and line breaks
// survive a save and reload on a single line.
void Host_WriteString(FILE *file, const char *text)
{
    std::fputc('"', file);
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '"':
            std::fputs("\\\"", file);
            break;
        case '\\':
            std::fputs("\\\\", file);
            break;
        case '\t':
            std::fputs("\\t", file);
            break;
        case '\r':
            std::fputs("\\r", file);
            break;
        case '\n':
            std::fputs("\\n", file);
            break;
        default:
            std::fputc(*p, file);
            break;
        }
    }
    std::fputc('"', file);
}

namespace
{

// The user's file when it exists but could not be read whole: writing the
// record over it would put the defaults in place of every setting it holds.
char s_unread_path[HOST_PATH_MAX];

// Host_LoadOptions; false when the file exists but could not be read whole
// (no permission, a read error), after one line on stderr.
bool LoadFile(const char *path)
{
    // A missing file is no error; a folder, FIFO or device of that name is
    // skipped with one line, since reading it could block or never end.
    LumoRegularFailure why = LUMO_REGULAR_OK;
    FILE *file = lumo_fopen_regular(path, &why);
    // Copied at once, because the printing below may change errno before it is examined.
    const int open_error = errno;
    if (why == LUMO_REGULAR_NOT_REGULAR) {
        // Renaming the record over it would put a file where the user has a
        // folder or a FIFO of their own.
        std::fprintf(stderr, "%s: not a regular file, preferences skipped\n", path);
        return false;
    }
    if (why == LUMO_REGULAR_TOO_LONG)
        std::fprintf(stderr, "%s: path too long, preferences skipped\n", path);
    // One that is there but cannot be opened (no permission, say) is reported.
    if (!file && why == LUMO_REGULAR_FAILED && open_error != ENOENT && open_error != ENOTDIR) {
        std::fprintf(stderr, "%s: cannot be read (%s), preferences skipped\n", path,
                     std::strerror(open_error));
        return false;
    }
    // A missing file counts as success, which leaves Host_SaveOptions free to create it.
    if (!file) return true;
    static char s_line[kLineBuffer];
    // Until the first header the section is empty and matches no table row, so keys placed there
    // are checked as numbers but not stored.
    char section[kSectionMax] = "";
    unsigned line_number = 0;
    while (std::fgets(s_line, sizeof s_line, file)) {
        ++line_number;
        char *line = trim(s_line);
        if (*line == '\0' || *line == '#') continue;
        bool valid = true;
        if (*line == '[') {
            const char *close =
                static_cast<const char *>(std::memchr(line, ']', std::strlen(line)));
            // At most 63 characters can stand between the brackets, which fits `section` with its
            // terminator.
            if (!close || close - line > kSectionMax) {
                valid = false;
            } else {
                char name[kSectionMax + 1];
                // For "[ audio ]" the bracket is at index 8, so 7 characters are copied and
                // trimming leaves "audio".
                std::memcpy(name, line + 1, size_t(close - line - 1));
                name[close - line - 1] = '\0';
                const char *t = trim(name);
                std::snprintf(section, sizeof section, "%s", t);
            }
        } else {
            // Splits at the first equals sign, so a value such as a URL may contain more of them.
            char *eq = std::strchr(line, '=');
            if (!eq) {
                valid = false;
            } else {
                *eq = '\0';
                valid = store(section, trim(line), trim(eq + 1));
            }
        }
        // An invalid line is reported and skipped; the lines after it are still read.
        if (!valid) std::fprintf(stderr, "%s:%u: invalid preference\n", path, line_number);
    }
    // fgets returns null both at the end and on an error, and only ferror tells them apart. It
    // must be asked before fclose. Settings already read stay in the record.
    const bool read_whole = !std::ferror(file);
    if (!read_whole)
        std::fprintf(stderr, "%s: read error, the rest of the preferences skipped\n", path);
    std::fclose(file);
    return read_whole;
}

} // namespace

void Host_LoadOptions(const char *path)
{
    // The result is dropped because files loaded this way are not the save target;
    // Host_InitOptions calls LoadFile directly for the one that is.
    LoadFile(path);
}

namespace
{

// The folder that holds the preferences, the cards and the mods' files. One
// that is no folder, or one this user cannot list and write, is said once:
// the run goes on from defaults and leaves it as it is, and each file then
// says what it could not do.
void CheckConfigHome(const char *preferences)
{
    const char *slash = std::strrchr(preferences, '/');
    if (!slash) return;
    const std::string home(preferences, size_t(slash - preferences));
    struct stat st;
    const char *problem = nullptr;
    // The order gives the most precise message: missing first, then wrong type, then access.
    // Saving needs write and search permission on the folder because it creates a sibling
    // temporary file.
    if (stat(home.c_str(), &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        problem = "not a folder";
    else if (access(home.c_str(), R_OK | W_OK | X_OK) != 0)
        problem = std::strerror(errno);
    if (problem)
        std::fprintf(stderr,
                     "Config home %s cannot be used (%s): settings, memory cards and the mods' "
                     "files are not kept there in this run\n",
                     home.c_str(), problem);
}

} // namespace

void Host_InitOptions(int interactive)
{
    HostOptions &o = host_options;
    // Also empties the text settings and preferences_path, which is why the defaults loop can skip
    // HOST_PREF_TEXT rows.
    std::memset(&o, 0, sizeof o);
    // With 0 here Host_SaveOptions refuses to write, so a non-interactive run leaves the user's
    // file alone.
    o.loaded = interactive;
    s_unread_path[0] = '\0';
    // Comes before the loop below, which copies Lumo's current pad bindings into the record as
    // defaults.
    Boot_InitHostBindings();
    for (int i = 0; i < host_preference_count; ++i) {
        const HostPreference &p = host_preferences[i];
        if (p.kind == HOST_PREF_TEXT) continue;
        if (!is_binding(p)) {
            number_at(o, p) = p.fallback;
            continue;
        }
        for (int b = 0; b < HOST_BUTTON_COUNT; ++b) {
            const bool pad = b < HOST_BUTTON_PAD_COUNT;
            // Host actions take the table's fallback, 0 for the keyboard and -1 for the
            // controller, both meaning none. The 16 pad buttons take what Lumo reports.
            number_at(o, p, b) = !pad                       ? p.fallback
                                 : p.kind == HOST_PREF_KEYS ? Lumo_GetKeyboardBinding_SDL3(b)
                                                            : Lumo_GetGamepadBinding_SDL3(b);
        }
    }
    if (!interactive) return;

    // Twice the limit, so an overlong path can be built and then refused by its length instead of
    // being silently cut to HOST_PATH_MAX.
    char path[HOST_PATH_MAX * 2];
    const char *base = Host_BasePath();
    if (base) {
        std::snprintf(path, sizeof path, "%svantor-qel.toml", base);
        Host_LoadOptions(path);
        // Inside a macOS bundle, three steps up from Resources reach the folder that holds the
        // .app, so a file placed beside the application is read and overrides the bundled one.
        if (std::strstr(base, ".app/Contents/Resources/")) {
            std::snprintf(path, sizeof path, "%s../../../vantor-qel.toml", base);
            Host_LoadOptions(path);
        }
    }
    // A base of "./" is the working folder, whose file has just been read.
    if (!base || std::strcmp(base, "./") != 0) Host_LoadOptions("vantor-qel.toml");

    const char *home = std::getenv("VQ_CONFIG_HOME");
    int n = -1;
    if (home && *home) {
        // The result is ignored since the folder usually exists already; CheckConfigHome reports
        // one that cannot be used. Only the last path component is created.
        mkdir(home, 0755);
        n = std::snprintf(path, sizeof path, "%s/vantor-qel.toml", home);
    } else if (const char *pref = Host_PrefPath()) {
        n = std::snprintf(path, sizeof path, "%svantor-qel.toml", pref);
    } else {
        std::fprintf(stderr,
                     "Cannot find or make the config home (%s): settings and memory cards are not "
                     "kept in this run\n",
                     SDL_GetError());
    }
    // n stays -1 when no config home was found. In that case, or when the path is too long,
    // preferences_path stays empty and nothing is saved in this run.
    if (n > 0 && n < HOST_PATH_MAX) {
        std::strcpy(o.preferences_path, path);
        CheckConfigHome(o.preferences_path);
        if (!LoadFile(o.preferences_path)) {
            // Remembering the path makes Host_SaveOptions refuse it, so the defaults now in the
            // record cannot replace settings that could not be read.
            std::strcpy(s_unread_path, o.preferences_path);
            std::fprintf(stderr, "%s: kept as it is; settings changed in this run are not saved\n",
                         o.preferences_path);
        }
        Host_PrepareCards();
    }
}

int Host_SaveOptions(void)
{
    HostOptions &o = host_options;
    if (!o.loaded || !o.preferences_path[0]) return 0;
    // An empty s_unread_path cannot match here, because preferences_path was just found to be
    // non-empty.
    if (std::strcmp(o.preferences_path, s_unread_path) == 0) return 0;
    char *text = nullptr;
    size_t length = 0;
    // The whole text is built in memory first, so a failure while formatting leaves the file on
    // disk untouched.
    FILE *f = open_memstream(&text, &length);
    if (!f) return 0;
    std::fputs("# Vantor Qel desktop preferences\n", f);
    const char *section = nullptr;
    for (int i = 0; i < host_preference_count; ++i) {
        const HostPreference &p = host_preferences[i];
        // A header is written when the section changes, with a blank line before every one but the
        // first.
        if (!section || std::strcmp(section, p.section) != 0)
            std::fprintf(f, "%s[%s]\n", section ? "\n" : "", p.section);
        section = p.section;
        if (is_binding(p)) {
            for (int b = 0; b < HOST_BUTTON_COUNT; ++b)
                std::fprintf(f, "%s = %d\n", host_button_names[b], number_at(o, p, b));
        } else if (p.kind == HOST_PREF_TEXT) {
            std::fprintf(f, "%s = ", p.key);
            Host_WriteString(f, text_at(o, p));
            std::fputc('\n', f);
        } else if (p.kind == HOST_PREF_BOOL) {
            std::fprintf(f, "%s = %s\n", p.key, number_at(o, p) ? "true" : "false");
        } else {
            std::fprintf(f, "%s = %d\n", p.key, number_at(o, p));
        }
    }
    // The error flag has to be read before fclose releases the stream. fclose then flushes, and
    // only after that are `text` and `length` final.
    const bool written = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    char temp[HOST_PATH_MAX + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", o.preferences_path);
    LumoReplace r;
    // Cleared so that the message does not show an error left by an earlier call; EIO stands in
    // when a failing step sets none.
    errno = 0;
    const bool made = written && closed && text;
    // Kept apart from writing and committing so that the message can name the temporary file when
    // opening it was what failed.
    const bool opened = made && lumo_replace_open_reusing(&r, o.preferences_path, temp) == 0;
    // The chain stops at the first failure, so the replacement is committed only after a complete
    // write.
    const bool saved =
        opened && lumo_replace_write(&r, text, length) == 0 && lumo_replace_commit(&r) == 0;
    // Taken before free and fprintf, which could change errno.
    const int error = errno ? errno : EIO;
    // The buffer of a memory stream belongs to the caller once the stream is closed; freeing null
    // is harmless.
    std::free(text);
    if (!saved)
        std::fprintf(stderr, "%s: cannot be saved (%s%s%s); settings of this run are not kept\n",
                     o.preferences_path, made && !opened ? temp : "", made && !opened ? ": " : "",
                     std::strerror(error));
    return saved ? 1 : 0;
}

void Host_ApplyOptions(SDL_Window *window)
{
    HostOptions &o = host_options;
    g_FieldAnalogRunThreshold = o.controls[HOST_CONTROL_RUN_THRESHOLD];
    // The mods action is handed to the panel here because the loop below passes only the 16 pad
    // buttons to Lumo.
    vq_mod_panel_set_open_binding(o.controls[HOST_CONTROL_KEYS + HOST_BUTTON_MODS],
                                  o.controls[HOST_CONTROL_PADS + HOST_BUTTON_MODS]);
    Lumo_VideoSetInternalResolution(o.internal_resolution);
    // Widescreen takes precedence: the aspect mode is then 0 whatever square_pixels says, and the
    // stored choice is kept for when widescreen is turned off.
    Lumo_VideoSetAspectMode(o.widescreen ? 0 : o.square_pixels);
    Lumo_VideoSetDitheringMode(o.disable_dithering);
    Lumo_GpuSetFrameInterpolation(o.frame_interpolation);
    Lumo_VideoSetGeometryCorrection(o.geometry_correction ? 1 : 0);
    Lumo_VideoSetAntialiasing(o.antialiasing ? 1 : 0);
    Lumo_VideoSetModelFiltering(o.model_filtering ? 1 : 0);
    Lumo_VideoSetDynamicLighting(o.dynamic_lighting ? 1 : 0);
    Lumo_VideoSetEffectGeometryCorrection(o.effect_geometry_correction ? 1 : 0);
    // With a window, the values Lumo reports replace the requested ones, so the record and the
    // next save hold what is in effect. Without one, the requests stay as they are.
    if (window) {
        o.internal_resolution = Lumo_VideoGetInternalResolution();
        o.antialiasing = Lumo_VideoGetAntialiasing();
        o.geometry_correction = Lumo_VideoGetGeometryCorrection();
        o.model_filtering = Lumo_VideoGetModelFiltering();
        o.dynamic_lighting = Lumo_VideoGetDynamicLighting();
        o.effect_geometry_correction = Lumo_VideoGetEffectGeometryCorrection();
    }
    Lumo_VideoSetWidescreen(o.widescreen);
    Lumo_AudioSetOutputVolume(o.volume);
    // Host actions, indices 16 to 20, are left out; their bindings stay in the record.
    for (int i = 0; i < HOST_BUTTON_PAD_COUNT; ++i) {
        Lumo_SetKeyboardBinding_SDL3(i, o.controls[HOST_CONTROL_KEYS + i]);
        Lumo_SetGamepadBinding_SDL3(i, o.controls[HOST_CONTROL_PADS + i]);
    }
    if (window) Lumo_SetFullscreen_SDL3(o.fullscreen);
}
