// Preferences: defaults, the reader of the small TOML subset, the writer and
// the push of the record into Lumo.
#include "host/host_options.h"

#include "game/runtime/pad.h"
#include "host/host_cards.h"
#include "mods/host/vq_menu.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

HostOptions host_options;
const char *const host_button_names[HOST_BUTTON_COUNT] = {
    "L2", "R2", "L1", "R1", "Triangle", "Circle", "Cross", "Square", "Select", "L3", "R3",
    "Start", "Up", "Right", "Down", "Left", "Speed", "Screenshot", "Settings", "Settings2", "Mods"};

namespace {

enum { kPadButtons = 16, kLineBuffer = 9000, kSectionMax = 64 };

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char *trim(char *s)
{
    while (is_space(*s)) ++s;
    size_t n = std::strlen(s);
    while (n > 0 && is_space(s[n - 1])) s[--n] = '\0';
    return s;
}

// "true"/"false" or a decimal in -1..INT32_MAX, each optionally followed by a comment.
bool parse_number(const char *text, long long *out)
{
    for (const char *word : {"true", "false"}) {
        const size_t n = std::strlen(word);
        if (std::strncmp(text, word, n) == 0 && (text[n] == '\0' || is_space(text[n]) || text[n] == '#')) {
            *out = word[0] == 't' ? 1 : 0;
            return true;
        }
    }
    const char *p = text;
    if (*p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno == ERANGE || v < -1 || v > INT32_MAX) return false;
    while (is_space(*end)) ++end;
    if (*end != '\0' && *end != '#') return false;
    *out = v;
    return true;
}

int find_button(const char *key)
{
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        if (std::strcmp(key, host_button_names[i]) == 0) return i;
    return -1;
}

struct FlagKey {
    const char *name;
    int32_t HostOptions::*field;
};
const FlagKey kGraphicsFlags[] = {
    {"fullscreen", &HostOptions::fullscreen},
    {"square_pixels", &HostOptions::square_pixels},
    {"disable_dithering", &HostOptions::disable_dithering},
    {"geometry_correction", &HostOptions::geometry_correction},
    {"frame_interpolation", &HostOptions::frame_interpolation},
    {"antialiasing", &HostOptions::antialiasing},
    {"model_filtering", &HostOptions::model_filtering},
    {"widescreen", &HostOptions::widescreen},
    {"dynamic_lighting", &HostOptions::dynamic_lighting},
    {"effect_geometry_correction", &HostOptions::effect_geometry_correction},
};

bool in_range(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

// Stores one key; false makes the line invalid.
bool store(const char *section, const char *key, const char *value)
{
    HostOptions &o = host_options;
    if (std::strcmp(section, "discs") == 0) {
        const bool d1 = std::strcmp(key, "disc1") == 0, d2 = std::strcmp(key, "disc2") == 0;
        if (!d1 && !d2) return true;
        char text[HOST_PATH_MAX];
        if (!Host_String(value, text)) return false;
        std::strcpy(d1 ? o.disc1 : o.disc2, text);
        return true;
    }
    if (std::strcmp(section, "screenshots") == 0 && std::strcmp(key, "upload_url") == 0) {
        char text[HOST_PATH_MAX];
        if (!Host_String(value, text)) return false;
        std::strcpy(o.upload_url, text);
        return true;
    }
    long long v = 0;
    if (!parse_number(value, &v)) return false;
    const bool controller = std::strcmp(section, "controller") == 0;
    const int button = find_button(key);
    if (v < 0 && !(controller && button >= kPadButtons)) return false;

    if (std::strcmp(section, "controls") == 0) {
        if (std::strcmp(key, "field_run_threshold") != 0) return true;
        if (!in_range(v, 0, 100)) return false;
        o.controls[0] = int32_t(v);
    } else if (std::strcmp(section, "graphics") == 0) {
        if (std::strcmp(key, "internal_resolution") == 0) {
            if (!in_range(v, 1, 8)) return false;
            o.internal_resolution = int32_t(v == 1 || v % 2 == 0 ? v : v + 1);
            return true;
        }
        for (const FlagKey &f : kGraphicsFlags) {
            if (std::strcmp(key, f.name) != 0) continue;
            if (!in_range(v, 0, 1)) return false;
            o.*f.field = int32_t(v);
        }
    } else if (std::strcmp(section, "mods") == 0 && std::strcmp(key, "hd_backgrounds") == 0) {
        if (!in_range(v, 0, 1)) return false;
        o.hd_backgrounds = int32_t(v);
    } else if (std::strcmp(section, "screenshots") == 0 && std::strcmp(key, "auto_upload") == 0) {
        if (!in_range(v, 0, 1)) return false;
        o.controls[43] = int32_t(v);
    } else if (std::strcmp(section, "audio") == 0 && std::strcmp(key, "volume") == 0) {
        if (!in_range(v, 0, 100)) return false;
        o.volume = int32_t(v);
    } else if (std::strcmp(section, "game") == 0 && std::strcmp(key, "speed") == 0) {
        if (!in_range(v, 2, 4)) return false;
        o.speed = int32_t(v);
    } else if (std::strcmp(section, "game") == 0 && std::strcmp(key, "speed_toggle") == 0) {
        if (!in_range(v, 0, 1)) return false;
        o.speed_toggle = int32_t(v);
    } else if (std::strcmp(section, "keyboard") == 0 && button >= 0) {
        const bool host_action = button >= kPadButtons;
        if (v == 41 || v > 511 || (v == 0 && !host_action)) return false;
        o.controls[1 + button] = int32_t(v);
    } else if (controller && button >= 0) {
        const bool host_action = button >= kPadButtons;
        if (v > 27 || (v < 0 && !host_action)) return false;
        o.controls[22 + button] = int32_t(v);
    }
    return true;
}

} // namespace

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
        if (uint8_t(c) < 0x20) return 0;
        if (quote == '"' && c == '\\') {
            switch (*++p) {
            case '"': c = '"'; break;
            case '\\': c = '\\'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default: return 0;
            }
        }
        if (n >= HOST_PATH_MAX - 1) return 0;
        out[n++] = c;
    }
    ++p;
    while (is_space(*p)) ++p;
    if (*p != '\0' && *p != '#') return 0;
    out[n] = '\0';
    return 1;
}

void Host_WriteString(FILE *file, const char *text)
{
    std::fputc('"', file);
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '"': std::fputs("\\\"", file); break;
        case '\\': std::fputs("\\\\", file); break;
        case '\t': std::fputs("\\t", file); break;
        case '\r': std::fputs("\\r", file); break;
        case '\n': std::fputs("\\n", file); break;
        default: std::fputc(*p, file); break;
        }
    }
    std::fputc('"', file);
}

void Host_LoadOptions(const char *path)
{
    FILE *file = std::fopen(path, "r");
    if (!file) return;
    static char s_line[kLineBuffer];
    char section[kSectionMax] = "";
    unsigned line_number = 0;
    while (std::fgets(s_line, sizeof s_line, file)) {
        ++line_number;
        char *line = trim(s_line);
        if (*line == '\0' || *line == '#') continue;
        bool valid = true;
        if (*line == '[') {
            const char *close = static_cast<const char *>(std::memchr(line, ']', std::strlen(line)));
            if (!close || close - line > kSectionMax) {
                valid = false;
            } else {
                char name[kSectionMax + 1];
                std::memcpy(name, line + 1, size_t(close - line - 1));
                name[close - line - 1] = '\0';
                const char *t = trim(name);
                std::snprintf(section, sizeof section, "%s", t);
            }
        } else {
            char *eq = std::strchr(line, '=');
            if (!eq) {
                valid = false;
            } else {
                *eq = '\0';
                valid = store(section, trim(line), trim(eq + 1));
            }
        }
        if (!valid) std::fprintf(stderr, "%s:%u: invalid preference\n", path, line_number);
    }
    std::fclose(file);
}

void Host_InitOptions(int interactive)
{
    HostOptions &o = host_options;
    std::memset(&o, 0, sizeof o);
    o.internal_resolution = 1;
    o.volume = 100;
    o.geometry_correction = 1;
    o.hd_backgrounds = 1;
    o.speed = 2;
    o.controls[0] = 85;
    o.controls[43] = 1;
    o.loaded = interactive;
    Boot_InitHostBindings();
    for (int i = 0; i < kPadButtons; ++i) {
        o.controls[1 + i] = Lumo_GetKeyboardBinding_SDL3(i);
        o.controls[22 + i] = Lumo_GetGamepadBinding_SDL3(i);
    }
    for (int i = kPadButtons; i < HOST_BUTTON_COUNT; ++i) o.controls[22 + i] = -1;
    if (!interactive) return;

    char path[HOST_PATH_MAX * 2];
    const char *base = Host_BasePath();
    if (base) {
        std::snprintf(path, sizeof path, "%svantor-qel.toml", base);
        Host_LoadOptions(path);
        if (std::strstr(base, ".app/Contents/Resources/")) {
            std::snprintf(path, sizeof path, "%s../../../vantor-qel.toml", base);
            Host_LoadOptions(path);
        }
    }
    if (!base || std::strcmp(base, "./") != 0) Host_LoadOptions("vantor-qel.toml");

    const char *home = std::getenv("VQ_CONFIG_HOME");
    int n = -1;
    if (home && *home) {
        mkdir(home, 0755);
        n = std::snprintf(path, sizeof path, "%s/vantor-qel.toml", home);
    } else if (const char *pref = Host_PrefPath()) {
        n = std::snprintf(path, sizeof path, "%svantor-qel.toml", pref);
    }
    if (n > 0 && n < HOST_PATH_MAX) {
        std::strcpy(o.preferences_path, path);
        Host_LoadOptions(o.preferences_path);
        Host_PrepareCards();
    }
}

int Host_SaveOptions(void)
{
    const HostOptions &o = host_options;
    if (!o.loaded || !o.preferences_path[0]) return 0;
    char tmp[HOST_PATH_MAX + 8];
    std::snprintf(tmp, sizeof tmp, "%s.tmp", o.preferences_path);
    FILE *f = std::fopen(tmp, "w");
    if (!f) return 0;
    auto flag = [](int32_t v) { return v ? "true" : "false"; };
    std::fprintf(f, "# Vantor Qel desktop preferences\n[graphics]\ninternal_resolution = %d\n", o.internal_resolution);
    std::fprintf(f, "fullscreen = %s\nsquare_pixels = %s\ndisable_dithering = %s\ngeometry_correction = %s\n",
                 flag(o.fullscreen), flag(o.square_pixels), flag(o.disable_dithering), flag(o.geometry_correction));
    std::fprintf(f, "frame_interpolation = %s\nantialiasing = %s\nmodel_filtering = %s\nwidescreen = %s\n",
                 flag(o.frame_interpolation), flag(o.antialiasing), flag(o.model_filtering), flag(o.widescreen));
    std::fprintf(f, "dynamic_lighting = %s\neffect_geometry_correction = %s\n\n", flag(o.dynamic_lighting),
                 flag(o.effect_geometry_correction));
    std::fprintf(f, "[audio]\nvolume = %d\n\n[game]\nspeed = %d\nspeed_toggle = %s\n\n", o.volume, o.speed,
                 flag(o.speed_toggle));
    std::fprintf(f, "[controls]\nfield_run_threshold = %d\n\n[discs]\ndisc1 = ", o.controls[0]);
    Host_WriteString(f, o.disc1);
    std::fputs("\ndisc2 = ", f);
    Host_WriteString(f, o.disc2);
    std::fprintf(f, "\n\n[mods]\nhd_backgrounds = %s\n\n[screenshots]\nauto_upload = %s\nupload_url = ",
                 flag(o.hd_backgrounds), flag(o.controls[43]));
    Host_WriteString(f, o.upload_url);
    std::fputs("\n\n[keyboard]\n", f);
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i) std::fprintf(f, "%s = %d\n", host_button_names[i], o.controls[1 + i]);
    std::fputs("\n[controller]\n", f);
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i) std::fprintf(f, "%s = %d\n", host_button_names[i], o.controls[22 + i]);
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written || std::rename(tmp, o.preferences_path) != 0) {
        std::remove(tmp);
        return 0;
    }
    return 1;
}

void Host_ApplyOptions(SDL_Window *window)
{
    HostOptions &o = host_options;
    g_FieldAnalogRunThreshold = o.controls[0];
    vq_mod_panel_set_open_binding(o.controls[1 + 20], o.controls[22 + 20]);
    Lumo_VideoSetInternalResolution(o.internal_resolution);
    Lumo_VideoSetAspectMode(o.widescreen ? 0 : o.square_pixels);
    Lumo_VideoSetDitheringMode(o.disable_dithering);
    Lumo_GpuSetFrameInterpolation(o.frame_interpolation);
    Lumo_VideoSetGeometryCorrection(o.geometry_correction ? 1 : 0);
    Lumo_VideoSetAntialiasing(o.antialiasing ? 1 : 0);
    Lumo_VideoSetModelFiltering(o.model_filtering ? 1 : 0);
    Lumo_VideoSetDynamicLighting(o.dynamic_lighting ? 1 : 0);
    Lumo_VideoSetEffectGeometryCorrection(o.effect_geometry_correction ? 1 : 0);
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
    for (int i = 0; i < kPadButtons; ++i) {
        Lumo_SetKeyboardBinding_SDL3(i, o.controls[1 + i]);
        Lumo_SetGamepadBinding_SDL3(i, o.controls[22 + i]);
    }
    if (window) Lumo_SetFullscreen_SDL3(o.fullscreen);
}
