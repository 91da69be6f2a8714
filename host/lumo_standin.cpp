// STAND-IN implementations of the Lumo calls declared in lumo_standin.h, until
// Lumo's GPU, CD, audio, video and platform parts land. They keep just enough
// state for the host to run headless: settings are stored and read back, the
// card-path mapping follows Lumo's rule, and drawing calls do nothing.
#include "host/lumo_standin.h"

#include <sys/stat.h>

#include <cstring>

namespace {
// Apart from the resolution, which starts at 1, these settings start at 0, and the getters report
// these values until a setter accepts a new one.
int s_resolution = 1, s_geometry, s_antialiasing, s_filtering, s_lighting, s_effect_geometry;
// Both binding tables are indexed 0 to 15, the range their setters and getters enforce.
int s_keys[16] = {30, 31, 20, 8, 6, 29, 27, 25, 43, 58, 59, 40, 82, 79, 81, 80};
int s_pads[16] = {9, 10, 4, 5, 3, 1, 0, 2, 4, 7, 8, 6, 11, 14, 12, 13};
AdjustPathCallback s_adjust;
CdReadCallback s_cd_read;
uint32_t s_vblanks;

// Shared by the on/off setters: a value other than 0 or 1 returns -1 and leaves the stored setting
// as it was.
int flag(int *slot, int on)
{
    if (on != 0 && on != 1) return -1;
    *slot = on;
    return 0;
}
} // namespace

// A negative mode reads the counter without advancing it; any other mode counts one vblank and
// returns 0 at once, with no waiting.
int VSync(int mode) { return mode < 0 ? int(s_vblanks) : (++s_vblanks, 0); }
int SetDispMask(int) { return 0; }
DispEnv *SetDefDispEnv(DispEnv *env, int x, int y, int w, int h)
{
    // Only disp is filled in below, so this is what gives screen and the flag bytes defined
    // values.
    std::memset(env, 0, sizeof *env);
    env->disp = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    return env;
}
DispEnv *PutDispEnv(DispEnv *env) { return env; }
int ClearImage(Rect *, uint8_t, uint8_t, uint8_t) { return 0; }
int DrawSync(int) { return 0; }
int Lumo_GpuSetVramCopy(int) { return 0; }
int Lumo_GpuSetFrameInterpolation(int on) { return (on == 0 || on == 1) ? 0 : -1; }
int Lumo_GpuSetSpriteAtlasesEnabled(int) { return 0; }

int CdControlB(uint8_t, const uint8_t *, uint8_t *) { return 1; }
// Returns the callback just installed, not the one it replaces.
CdReadCallback Lumo_CdSetReadCB(CdReadCallback callback)
{
    s_cd_read = callback;
    return callback;
}

void Lumo_AudioLock(void) {}
void Lumo_AudioUnlock(void) {}
void Lumo_AudioDestroy(void) {}
int Lumo_AudioSetOutputVolume(int volume) { return (volume < 0 || volume > 100) ? -1 : 0; }

AdjustPathCallback Lumo_AdjustPathCB(AdjustPathCallback callback)
{
    s_adjust = callback;
    return callback;
}

// Without a callback, "bu00:SAVE" becomes "bu00/SAVE" and the folder "bu00" is created, relative
// to the working folder.
void Lumo_AdjustPath(char *out, const char *console_path, int out_size)
{
    if (out_size <= 0) return;
    // A registered callback that returns 0 or more has written the path itself; a negative result
    // falls back to the built-in mapping.
    if (!(s_adjust && s_adjust(out, console_path, out_size) >= 0)) {
        std::strncpy(out, console_path, size_t(out_size));
        // strncpy leaves no terminator when the source fills the buffer.
        out[out_size - 1] = '\0';
        if (std::strlen(console_path) > 4 && console_path[0] == 'b' && console_path[1] == 'u' &&
            console_path[4] == ':' && out_size > 4) {
            // Ending the string at the colon for a moment lets mkdir see just the folder name; its
            // result is ignored, so an existing folder is no obstacle.
            out[4] = '\0';
            mkdir(out, 0755);
            out[4] = '/';
            // A wildcard such as "bu00:*" is reduced to the folder, "bu00/".
            if (out[5] == '*') out[5] = '\0';
        }
    }
    // The last path component is cut to 20 characters, whether the callback or the built-in
    // mapping produced it.
    char *last = std::strrchr(out, '/');
    char *name = last ? last + 1 : out;
    if (std::strlen(name) > 20) name[20] = '\0';
}

int Lumo_VideoSetInternalResolution(int n)
{
    // An out-of-range request keeps the previous resolution, which main detects from the -1.
    if (n < 1 || n > 8) return -1;
    s_resolution = n;
    return 0;
}
int Lumo_VideoGetInternalResolution(void) { return s_resolution; }
// The mode is checked but not stored, as no getter reads it back.
int Lumo_VideoSetAspectMode(int mode) { return (mode == 0 || mode == 1) ? 0 : -1; }
int Lumo_VideoSetDitheringMode(int mode) { return (mode == 0 || mode == 1) ? 0 : -1; }
int Lumo_VideoSetGeometryCorrection(int on) { return flag(&s_geometry, on); }
int Lumo_VideoGetGeometryCorrection(void) { return s_geometry; }
int Lumo_VideoSetAntialiasing(int on) { return flag(&s_antialiasing, on); }
int Lumo_VideoGetAntialiasing(void) { return s_antialiasing; }
int Lumo_VideoSetModelFiltering(int on) { return flag(&s_filtering, on); }
int Lumo_VideoGetModelFiltering(void) { return s_filtering; }
int Lumo_VideoSetDynamicLighting(int on) { return flag(&s_lighting, on); }
int Lumo_VideoGetDynamicLighting(void) { return s_lighting; }
int Lumo_VideoSetEffectGeometryCorrection(int on) { return flag(&s_effect_geometry, on); }
int Lumo_VideoGetEffectGeometryCorrection(void) { return s_effect_geometry; }
int Lumo_VideoSetWidescreen(int on) { return (on == 0 || on == 1) ? 0 : -1; }
int Lumo_VideoGetSpeed(void) { return 1; }

SDL_Window *Lumo_GetWindow_SDL3(void) { return nullptr; }
int Lumo_SetKeyboardBinding_SDL3(int index, int scancode)
{
    // Scancode 41 is refused although it lies within the range; a scancode already bound to
    // another index is accepted.
    if (index < 0 || index > 15 || scancode < 1 || scancode > 511 || scancode == 41) return -1;
    s_keys[index] = scancode;
    return 0;
}
int Lumo_GetKeyboardBinding_SDL3(int index) { return (index < 0 || index > 15) ? -1 : s_keys[index]; }
int Lumo_SetGamepadBinding_SDL3(int index, int control)
{
    // Unlike scancodes, control 0 is a valid binding.
    if (index < 0 || index > 15 || control < 0 || control > 27) return -1;
    s_pads[index] = control;
    return 0;
}
int Lumo_GetGamepadBinding_SDL3(int index) { return (index < 0 || index > 15) ? -1 : s_pads[index]; }
int Lumo_SetFullscreen_SDL3(int) { return 0; }
