// The settings overlay's rows and actions: the page tables, the small value
// functions behind them, the one entry that turns a gesture into a change,
// and the disc-image request.
#include "host/settings_overlay.h"

#include "game/runtime/loading/game_disc.h"
#include "host/hd_pack.h"
#include "host/host_options.h"
#include "host/settings_rows.h"
#include "host/native_dialog.h"
#include "host/setup.h"
#include "lumo/kernel.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

SettingsOverlayState g_SettingsOverlay;
unsigned char host_open_mods_panel;
unsigned char host_rerun_setup;
unsigned char host_settings_startup;
int host_setup_pending;
DiscImage *host_disc_images;
char host_executable[4096];
int host_speed = 1;

namespace
{

// Maps any stored scale to a row index, so values outside the list still show a name: 3 gives
// index 2 (4x), 5 gives index 3 (6x), and anything below 2 gives index 0. The five values SetScale
// stores map back to their own index.
int GetScale()
{
    const int r = host_options.internal_resolution;
    return r < 2 ? 0 : r == 2 ? 1 : r <= 4 ? 2 : r <= 6 ? 3 : 4;
}
void SetScale(int i)
{
    static const int kScales[5] = {1, 2, 4, 6, 8};
    host_options.internal_resolution = kScales[std::clamp(i, 0, 4)];
}
// Two flags encode three choices. Widescreen is tested first, so it wins if both flags happen to
// be set.
int GetAspect()
{
    return host_options.widescreen ? 2 : host_options.square_pixels ? 1 : 0;
}
// Writing both flags on each call keeps at most one of them set; index 0 clears both.
void SetAspect(int i)
{
    host_options.widescreen = i == 2;
    host_options.square_pixels = i == 1;
}
// Rounds the stored percentage to the nearest step of 5: 42 gives index 8 (40%), 43 gives index 9
// (45%). The clamp keeps the result inside the 21 entries of kVolumeNames.
int GetVolume()
{
    return std::clamp((host_options.volume + 2) / 5, 0, 20);
}
// Has no range check of its own; Host_ApplySettingsAction clamps the index to 0..20 before calling
// it.
void SetVolume(int i)
{
    host_options.volume = i * 5;
}

// The two-valued rows: 1 when the field is set; the setter stores the index.
#define VQ_SWITCH_ROW(Name, field)                                                                 \
    int Get##Name()                                                                                \
    {                                                                                              \
        return host_options.field != 0;                                                            \
    }                                                                                              \
    void Set##Name(int i)                                                                          \
    {                                                                                              \
        host_options.field = i;                                                                    \
    }
// Each name must match the Get and Set pair used in kGraphics. Dither stores a "disable" flag, so
// its index 1 means dithering is off.
VQ_SWITCH_ROW(Fullscreen, fullscreen)
VQ_SWITCH_ROW(Dither, disable_dithering)
VQ_SWITCH_ROW(GeometryCorrection, geometry_correction)
VQ_SWITCH_ROW(Antialiasing, antialiasing)
VQ_SWITCH_ROW(ModelFiltering, model_filtering)
VQ_SWITCH_ROW(FrameInterpolation, frame_interpolation)
VQ_SWITCH_ROW(DynamicLighting, dynamic_lighting)
VQ_SWITCH_ROW(EffectGeometryCorrection, effect_geometry_correction)
#undef VQ_SWITCH_ROW

const char *const kScaleNames[] = {"1x", "2x", "4x", "6x", "8x"};
const char *const kSwitchNames[] = {"Off", "On"};
const char *const kAspectNames[] = {"Classic 4:3", "Square pixels", "Widescreen"};
// Order is the reverse of kSwitchNames because index 1 sets disable_dithering.
const char *const kDitherNames[] = {"Original", "Off"};
const char *const kAntialiasNames[] = {"Off", "4x SSAA"};
const char *const kFilterNames[] = {"Original", "Bilinear"};
const char *const kFrameRateNames[] = {"30 Hz (original)", "60 Hz (interpolated)"};
// The entry at index i must read i * 5 percent, since GetVolume and SetVolume convert with that
// step.
const char *const kVolumeNames[] = {"Off", "5%",  "10%", "15%", "20%", "25%", "30%",
                                    "35%", "40%", "45%", "50%", "55%", "60%", "65%",
                                    "70%", "75%", "80%", "85%", "90%", "95%", "100%"};

// Indexed by page. The first and third entries must equal the lengths of kGraphics and kAudio, and
// the others must agree with the row numbers tested in ControlsAction, DiscsAction and ModsAction.
// The two fixed rows start right after these, so a wrong count would shift them too.
constexpr int kContentRows[SETTINGS_PAGE_COUNT] = {10, 24, 1, 3, 4};

const char *const kBindingHelp =
    "Press Enter or South button to rebind. Duplicate bindings swap automatically.";
const char *const kSettingsChordHelp =
    "Open this menu: hold both together (one if the other is unbound). Esc always works.";

} // namespace

// The position in this table is the row number on page 0. Each count must equal the length of its
// name table, because the wrap in Host_ApplySettingsAction relies on it to keep the index valid.
const HostSettingsRow kGraphics[10] = {
    {"Picture detail", "Higher values increase image detail and GPU load.", 5, kScaleNames,
     GetScale, SetScale},
    {"Fullscreen", "Switch between windowed and fullscreen display.", 2, kSwitchNames,
     GetFullscreen, SetFullscreen},
    {"Aspect ratio",
     "Classic 4:3 matches the console. Wide draws extra room geometry, with bars at room edges. "
     "Zezovi0.8 HD side art covers limited rooms. Unsupported frames use classic output.",
     3, kAspectNames, GetAspect, SetAspect},
    {"Dithering", "Console 15-bit color dithering on shaded polygons.", 2, kDitherNames, GetDither,
     SetDither},
    {"Geometry correction", "Subpixel vertex precision and perspective-correct 3D textures.", 2,
     kSwitchNames, GetGeometryCorrection, SetGeometryCorrection},
    {"Antialiasing",
     "Smoother edges: twice each axis, four samples per pixel. Uses more GPU time and memory.", 2,
     kAntialiasNames, GetAntialiasing, SetAntialiasing},
    {"Model textures",
     "Bilinear filtering for 3D models; backgrounds and text keep original sampling.", 2,
     kFilterNames, GetModelFiltering, SetModelFiltering},
    {"Gameplay display",
     "Interpolate models and scrolling between original game frames. Game speed and input "
     "timing stay original.",
     2, kFrameRateNames, GetFrameInterpolation, SetFrameInterpolation},
    {"Dynamic lighting", "Smooth 3D directional lighting on characters and monsters.", 2,
     kSwitchNames, GetDynamicLighting, SetDynamicLighting},
    {"Effect geometry", "Subpixel vertex precision for spell and particle effects.", 2,
     kSwitchNames, GetEffectGeometryCorrection, SetEffectGeometryCorrection},
};
const HostSettingsRow kAudio[1] = {
    {"Master volume", "Overall SPU music, voice and sound effect volume.", 21, kVolumeNames,
     GetVolume, SetVolume},
};
const char *const kPageNames[5] = {"Graphics", "Controls", "Audio", "Discs", "Mods"};
const char *const kModsRowLabels[4] = {"HD backgrounds", "Background pack", "Integrity check",
                                       "Mods menu"};

int Host_SettingsContentRows(int page)
{
    return page >= 0 && page < SETTINGS_PAGE_COUNT ? kContentRows[page] : 2;
}

// The two extra rows sit after the content: row count resumes the game, row count + 1 closes it.
// On the Graphics page those are rows 10 and 11.
int Host_SettingsRowCount(int page)
{
    return Host_SettingsContentRows(page) + 2;
}

// Keyboard and controller mark an empty binding differently, 0 for keys and -1 for pads, so
// callers must compare against the value written to unbound.
int *Host_DeviceBindings(int device, int *unbound)
{
    *unbound = device ? -1 : 0;
    // Points straight into host_options, so a write through the result changes the live bindings.
    return &host_options.controls[device ? HOST_CONTROL_PADS : HOST_CONTROL_KEYS];
}

// Picks the text from the device currently shown on the Controls page: an unassigned button comes
// first, then toggle mode, then hold mode.
const char *Host_SpeedRowHelp(void)
{
    int unbound = 0;
    const int *bindings = Host_DeviceBindings(g_SettingsOverlay.device, &unbound);
    if (bindings[HOST_BUTTON_SPEED] == unbound)
        return "No fast-forward button assigned. Enter/South: choose a binding. Left/Right: 2x-4x.";
    if (host_options.speed_toggle)
        return "Press to speed up, again for normal. Left/Right: 2x-4x. Enter/South binds; "
               "Del/West unbinds.";
    return "Hold to speed up. Left/Right: 2x-4x. Enter/South binds; Del/West unbinds.";
}

// The preview state is named only while HD backgrounds are enabled; otherwise the row reads "Off"
// in either state.
const char *Host_HdRowValue(void)
{
    if (Host_HdPackState() == HOST_HD_LOCAL_PREVIEW)
        return host_options.hd_backgrounds ? "Local preview" : "Off";
    return host_options.hd_backgrounds ? "On" : "Off";
}

const char *Host_SettingsRowHelp(int page, int row)
{
    const int count = Host_SettingsContentRows(page);
    // The fixed rows are handled before the switch because their numbers depend on the page; the
    // cases below then see content rows only.
    if (row == count)
        return host_settings_startup ? "Start the game with these settings. Esc or the Settings "
                                       "button changes them later."
                                     : "Return to the game.";
    if (row == count + 1) return "Close the game.";
    switch (page) {
    case 0:
        return row >= 0 && row < 10 ? kGraphics[row].help : "";
    case 2:
        return kAudio[0].help;
    case 1:
        if (row == 0) return "Choose whether to inspect and rebind keyboard or controller inputs.";
        if (row >= 1 && row <= 16) return kBindingHelp;
        if (row == 17) return Host_SpeedRowHelp();
        if (row == 18)
            return "Capture a screenshot with note & background ID. Enter/South binds; Del/West "
                   "unbinds.";
        if (row == 19 || row == 20) return kSettingsChordHelp;
        if (row == 21)
            return "Open or close the Mods menu, like F1 or the Guide button. Del/West unbinds.";
        if (row == 22)
            return "Left-stick deflection needed to run in the field. Lower values start running "
                   "sooner.";
        // Reached by row 23, the hold or toggle choice, once the earlier rows have returned.
        return "Hold: fast while the speed button is held. Toggle: each press switches it on or "
               "off.";
    case 3:
        if (row == 2) return "Restart the game into setup: storage, discs, settings and mods.";
        // Rows 0 and 1 are discs 1 and 2, so the row number is also the volume index.
        return g_CdImageVolumes[row] ? "This disc image is validated and mounted."
                                     : "Press Enter to select a Vantor Qel (USA) CUE or BIN disc "
                                       "image.";
    case 4:
        return row == 3 ? "Open the Mods menu (F1, Guide or the Mods button) to turn mods on or "
                          "off and set their options."
                        : "";
    }
    return "";
}

void Host_ForceSpeedOne(void)
{
    Host_ResetInputLatches();
    // Both the local copy and Lumo's own speed are checked, so a mismatch between the two is also
    // brought back to 1.
    if (host_speed != 1 || Lumo_VideoGetSpeed() != 1) {
        host_speed = 1;
        Lumo_VideoSetSpeed(1);
    }
}

namespace
{

void Apply(SettingsOverlayState *state, SDL_Window *window)
{
    state->repaint = 1;
    Host_ApplyOptions(window);
}

// Branch order matters for row 17: activation is caught by the capture branch, while a plain left
// or right falls through to the speed factor. Rows 0 and 23 flip on any gesture, whatever the
// direction.
void ControlsAction(SettingsOverlayState *state, int delta, int activate, SDL_Window *window)
{
    const int row = state->row;
    if (row == 0) {
        state->device = !state->device;
        Apply(state, window);
    } else if (row == 22) {
        int32_t &threshold = host_options.controls[HOST_CONTROL_RUN_THRESHOLD];
        // Moves in steps of 5 and stops at the ends: 98 plus one step becomes 100, not 103.
        threshold = std::clamp(threshold + delta * 5, 0, 100);
        Apply(state, window);
    } else if (row == 23) {
        host_options.speed_toggle = !host_options.speed_toggle;
        // Drops any speed-up started under the previous mode, so it cannot carry on after the
        // meaning of the button changes.
        Host_ForceSpeedOne();
        Apply(state, window);
    } else if (row >= 1 && row <= 21 && activate) {
        // Only starts the wait for an input; no binding changes here. Clearing the message lets
        // the row's help show again.
        state->capturing = 1;
        state->message = nullptr;
        Apply(state, window);
    } else if (row == 17) {
        const int speed = host_options.speed + delta;
        // A step outside 2..4 is ignored instead of wrapping: at 4, right gives 5 and nothing is
        // stored or repainted.
        if (speed >= 2 && speed <= 4) {
            host_options.speed = speed;
            Apply(state, window);
        }
    }
}

void DiscsAction(SettingsOverlayState *state, SDL_Window *window)
{
    if (state->row == 2) {
        // Running setup again needs the game to end, so the request is left in the flag while quit
        // and open stop the overlay.
        host_rerun_setup = 1;
        state->quit = 1;
        state->open = 0;
        return;
    }
    if (g_CdImageVolumes[state->row]) {
        state->message = "This image is already available.";
    } else {
        // Passing 0 for required lets the user cancel the file choice and come back to this page.
        state->message =
            Host_AddImage(state->row + 1, 0) ? "Image added and remembered." : "No image added.";
    }
    Apply(state, window);
}

// Row 0 responds to any gesture, rows 1 and 2 act only on activation, and row 3 closes the overlay
// to hand over to the mods panel. For rows 0 to 2 the status line is refreshed even when no action
// ran.
void ModsAction(SettingsOverlayState *state, int activate)
{
    const int row = state->row;
    if (row == 3) {
        if (!activate) return;
        host_open_mods_panel = 1;
        state->open = 0;
        return;
    }
    if (row == 0 || activate) Host_HdAction(row);
    // Static because state->message keeps pointing at it after the return. The next call
    // overwrites the text, and anything past 319 characters is cut.
    static char line[320];
    const char *status = Host_HdStatus();
    std::snprintf(line, sizeof line, "%s", status && *status ? status : Host_HdHint());
    state->message = line;
    state->repaint = 1;
}

} // namespace

void Host_ApplySettingsAction(SettingsOverlayState *state, int delta, int activate,
                              SDL_Window *window)
{
    const int count = Host_SettingsContentRows(state->page);
    // The fixed rows ignore left and right. Activating either one closes the overlay, and the last
    // one also asks to quit.
    if (state->row >= count) {
        if (!activate) return;
        if (state->row == count + 1) state->quit = 1;
        state->open = 0;
        return;
    }
    switch (state->page) {
    case 0:
    case 2: {
        const HostSettingsRow &row = state->page == 0 ? kGraphics[state->row] : kAudio[0];
        int v = row.get() + delta;
        // Volume stops at its ends, so one step past 100% cannot jump to silence. The other rows
        // wrap; adding count first keeps the remainder from going negative: index 0 of 5 going
        // left gives (-1 + 5) % 5 = 4.
        if (state->page == 2)
            v = std::clamp(v, 0, row.count - 1);
        else
            v = (v + row.count) % row.count;
        row.set(v);
        Apply(state, window);
        break;
    }
    case 1:
        ControlsAction(state, delta, activate, window);
        break;
    case 3:
        if (activate) DiscsAction(state, window);
        break;
    case 4:
        ModsAction(state, activate);
        break;
    }
}

namespace
{

// Opens and validates `path` into `image`; true when it is disc `disc`.
bool TryImage(DiscImage *image, const char *path, int disc)
{
    // On success the image stays open and belongs to the caller's record. On failure nothing is
    // left open, so the same record can be tried again.
    if (!vq_disc_open(image, path)) return false;
    int found = 0;
    // A valid image of the other disc is rejected too: asking for disc 1 and finding 2 fails.
    if (Asset_ValidateVqImage(image, &found) == 0 && found == disc) return true;
    vq_disc_close(image);
    return false;
}

} // namespace

int Host_AddImage(int disc, int required)
{
    if ((disc != 1 && disc != 2) || !host_disc_images) return 0;
    // A disc already mounted counts as success without showing a dialog or pausing anything.
    if (g_CdImageVolumes[disc - 1]) return 1;

    Lumo_PauseHostClock_SDL3(1);
    // Read before pausing, so audio that was already paused stays paused at the end.
    const int audio_was_paused = Lumo_AudioIsPaused();
    Lumo_AudioPause();

    char title[80], text[300];
    std::snprintf(title, sizeof title, "Vantor Qel - Disc %u required", unsigned(disc));
    std::snprintf(text, sizeof text,
                  "Select the Vantor Qel (USA) Disc %u CUE or BIN image. The current image will "
                  "remain mounted.",
                  unsigned(disc));
    SDL_Window *window = Lumo_GetWindow_SDL3();
    if (required) Host_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, window);

    int result = 0;
    // Repeats until a matching image is mounted, an optional request is cancelled, or the user
    // declines a required one. Each exit is a break, so the clock and audio are restored below.
    for (;;) {
        static char path[HOST_PATH_MAX];
        if (Host_SelectImage(disc, path) <= 0) {
            if (!required) break;
            char warning[300];
            std::snprintf(warning, sizeof warning,
                          "Vantor Qel (USA) Disc %u is needed to continue. Choose its image, or "
                          "quit the game. Unsaved progress is lost if you quit.",
                          unsigned(disc));
            static const SDL_MessageBoxButtonData kButtons[2] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Choose image"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit game"},
            };
            const SDL_MessageBoxData box = {
                SDL_MESSAGEBOX_WARNING, window, title, warning, 2, kButtons, nullptr};
            int pressed = -1;
            // A box that fails to show, or closes without a button, leaves pressed at -1 and
            // counts as "Quit game". The function then returns 0 and the caller has to act on it.
            if (!Host_ShowMessageBox(&box, &pressed) || pressed != 1) break;
            continue;
        }
        // Takes the first record without an open file, so record order need not follow disc
        // number; g_CdImageVolumes holds the real mapping. The file test on the next line keeps an
        // image already open in the second record from being overwritten.
        DiscImage *image = host_disc_images[0].file ? &host_disc_images[1] : &host_disc_images[0];
        if (!image->file && TryImage(image, path, disc)) {
            // Published only after validation, so a non-null volume entry set here always refers
            // to an open image of the right disc.
            g_CdImageVolumes[disc - 1] = image;
            std::snprintf(disc == 1 ? host_options.disc1 : host_options.disc2, HOST_PATH_MAX, "%s",
                          path);
            Host_SaveOptions();
            result = 1;
            break;
        }
        char error[300];
        std::snprintf(error, sizeof error,
                      "This is not a valid Vantor Qel (USA) Disc %u image. Please select Disc %u.",
                      unsigned(disc), unsigned(disc));
        Host_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, error, window);
    }

    // Key releases may go to the native dialog instead of the game, so held keys are cleared
    // before play resumes.
    SDL_ResetKeyboard();
    Lumo_PauseHostClock_SDL3(0);
    if (!audio_was_paused) Lumo_AudioUnpause();
    return result;
}
