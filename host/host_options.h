// The host's preferences record and its file "vantor-qel.toml".
#pragma once

#include <cstdint>
#include <cstdio>

struct SDL_Window;

enum { HOST_PATH_MAX = 4096, HOST_BUTTON_COUNT = 21, HOST_CONTROL_COUNT = 44 };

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
    int32_t controls[HOST_CONTROL_COUNT]; // [0] run threshold, [1..21] keys, [22..42] pads, [43] auto upload
    char upload_url[HOST_PATH_MAX];
    char disc1[HOST_PATH_MAX];
    char disc2[HOST_PATH_MAX];
    char preferences_path[HOST_PATH_MAX];
    int32_t loaded; // interactive flag of the last Host_InitOptions; 0 = never written
};

/// The one preferences record. Game thread.
extern HostOptions host_options;
/// The 21 action names of the bindings, pad buttons 0 to 15 first.
extern const char *const host_button_names[HOST_BUTTON_COUNT];

/// Defaults, then (interactive) the preference files, the preferences path and the card folders.
void Host_InitOptions(int interactive);
/// Reads one file into the record; a file that cannot be opened is skipped.
void Host_LoadOptions(const char *path);
/// Replaces the preferences file through a ".tmp" sibling. 1 replaced, 0 otherwise.
int Host_SaveOptions(void);
/// Parses a quoted value into `out` (4096 bytes). 1 parsed, 0 refused.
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
