// The host's preferences record and its file "vantor-qel.toml".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SDL_Window;

enum { HOST_PATH_MAX = 4096, HOST_BUTTON_COUNT = 21, HOST_CONTROL_COUNT = 44 };

/// Binding indices (host_button_names): the 16 pad buttons, then the host actions.
constexpr int HOST_BUTTON_PAD_COUNT = 16;
constexpr int HOST_BUTTON_SPEED = 16;
constexpr int HOST_BUTTON_SCREENSHOT = 17;
constexpr int HOST_BUTTON_SETTINGS = 18;
constexpr int HOST_BUTTON_SETTINGS2 = 19;
constexpr int HOST_BUTTON_MODS = 20;
static_assert(HOST_BUTTON_MODS + 1 == int(HOST_BUTTON_COUNT), "21 bindings");

/// Indices into HostOptions::controls.
constexpr int HOST_CONTROL_RUN_THRESHOLD = 0; // field_run_threshold
constexpr int HOST_CONTROL_KEYS = 1;          // 21 keyboard bindings (SDL scancodes, 0 none)
constexpr int HOST_CONTROL_PADS = 22;         // 21 controller bindings (-1 none)
constexpr int HOST_CONTROL_AUTO_UPLOAD = 43;  // screenshots auto_upload
static_assert(HOST_CONTROL_PADS == HOST_CONTROL_KEYS + int(HOST_BUTTON_COUNT), "keys then pads");
static_assert(HOST_CONTROL_AUTO_UPLOAD == HOST_CONTROL_PADS + int(HOST_BUTTON_COUNT),
              "pads then upload");

struct HostOptions {
    int32_t internal_resolution;
    int32_t volume;
    int32_t square_pixels;
    int32_t disable_dithering;
    int32_t geometry_correction;
    int32_t frame_interpolation;
    int32_t antialiasing;
    int32_t model_filtering;
    int32_t widescreen;
    int32_t dynamic_lighting;
    int32_t effect_geometry_correction;
    int32_t hd_backgrounds;
    int32_t fullscreen;
    int32_t speed;
    int32_t speed_toggle;
    int32_t controls[HOST_CONTROL_COUNT]; // by HOST_CONTROL_*
    char upload_url[HOST_PATH_MAX];
    char disc1[HOST_PATH_MAX];
    char disc2[HOST_PATH_MAX];
    char preferences_path[HOST_PATH_MAX];
    int32_t loaded; // interactive flag of the last Host_InitOptions; 0 = never written
};

/// How a preference's value is read, checked and written.
enum HostPreferenceKind {
    HOST_PREF_BOOL,    // 0..1, written as true/false
    HOST_PREF_NUMBER,  // min..max
    HOST_PREF_SCALE,   // 1..8, odd values above 1 rounded up to the next even one
    HOST_PREF_TEXT,    // a quoted string of at most HOST_PATH_MAX - 2 bytes
    HOST_PREF_KEYS,    // one line per action name: keyboard bindings
    HOST_PREF_BUTTONS, // one line per action name: controller bindings
};

/// Settings overlay pages, in tab order.
enum HostSettingsPage {
    HOST_PAGE_NONE = -1,
    HOST_PAGE_GRAPHICS,
    HOST_PAGE_CONTROLS,
    HOST_PAGE_AUDIO,
    HOST_PAGE_DISCS,
    HOST_PAGE_MODS,
};

/// One key of the preferences file: where it lives in the file and in the
/// record, what it accepts, its default and where the settings overlay
/// shows it. The reader, the writer and the defaults all run off this table.
struct HostPreference {
    const char *section;
    const char *key; // null for the binding sections: one key per action name
    HostPreferenceKind kind;
    size_t offset;         // of the int32 field, the first binding or the text in HostOptions
    int32_t min, max;      // accepted numbers (bindings: see Host_BindingRange)
    int32_t fallback;      // default (bindings: of the host actions; pad buttons take Lumo's)
    HostSettingsPage page; // overlay page, or HOST_PAGE_NONE
    const char *label;     // overlay row label, or null
};

/// Every key, in the order the writer puts them in the file.
extern const HostPreference host_preferences[];
extern const int host_preference_count;
/// The accepted values of binding `button` of a binding kind (KEYS or BUTTONS);
/// for the keyboard, Escape (41) is refused on top of the range.
void Host_BindingRange(HostPreferenceKind kind, int button, int32_t *min, int32_t *max);

/// The one preferences record. Game thread.
extern HostOptions host_options;
/// The 21 action names of the bindings, pad buttons 0 to 15 first.
extern const char *const host_button_names[HOST_BUTTON_COUNT];

/// Defaults, then (interactive) the preference files, the preferences path and the card folders.
void Host_InitOptions(int interactive);
/// Reads one file into the record; a missing file is skipped silently, one
/// that is not a regular file, cannot be read or whose path is too long with
/// one line on stderr. A user file that exists but cannot be read is never
/// written over by Host_SaveOptions in that run.
void Host_LoadOptions(const char *path);
/// Replaces the preferences file through a ".tmp" sibling. 1 replaced, 0 otherwise.
int Host_SaveOptions(void);
/// Parses a quoted value into `out` (4096 bytes). 1 parsed, 0 refused (a
/// string of 4095 or more characters is refused).
int Host_String(const char *text, char *out);
/// Writes `text` as a double-quoted string with escapes.
void Host_WriteString(FILE *file, const char *text);
/// Pushes the record into Lumo's video, audio and input settings. Game thread.
void Host_ApplyOptions(SDL_Window *window);
/// Installs the settings overlay's hooks, once per process. Game thread.
void Host_InstallSettingsOverlay(void);
/// The program's folder with a trailing separator, or null when unknown.
const char *Host_BasePath(void);
/// The per-user preferences folder with a trailing separator (created), or null.
const char *Host_PrefPath(void);
/// Keeps `folder`, the working folder as the program found it, before portable
/// storage makes the program's folder the working one: paths the user typed
/// are relative to where they typed them. Null forgets it.
void Host_SetStartFolder(const char *folder);
/// A relative `path` joined to the start folder in `out` (HOST_PATH_MAX bytes);
/// `path` itself when it is absolute, empty or null, when no start folder is
/// known, or when the joined path would not fit.
const char *Host_FromStartFolder(const char *path, char *out);
