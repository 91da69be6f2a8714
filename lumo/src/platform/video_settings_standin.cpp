// STAND-IN for the video settings until they land: the values are checked and
// stored as the real setters do, but nothing is applied. Without the GPU
// renderer there is no scaled target, so the effective internal resolution
// stays 1 and a larger request reads back as unavailable.
#include "lumo/lumo_log.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_video.h"

namespace
{
unsigned s_dithering_mode = 0;
unsigned s_aspect_mode = 0;
int s_scale = 1;
bool s_antialiasing, s_geometry, s_effect_geometry, s_filtering, s_lighting, s_widescreen;

// The settings a GPU failure locks.
int store_flag(bool *slot, int on)
{
    if (g_Platform.gpu_stopped) return -1;
    *slot = on != 0;
    return 0;
}
} // namespace

int Lumo_VideoSetDitheringMode(unsigned mode)
{
    if (mode > 1) return -1;
    s_dithering_mode = mode;
    return 0;
}

unsigned Lumo_VideoGetDitheringMode(void)
{
    return s_dithering_mode;
}

int Lumo_VideoGetSpeed(void)
{
    return 1;
}

int Lumo_VideoSetInternalResolution(int scale)
{
    if (scale <= 0 || g_Platform.gpu_stopped) return -1;
    if (scale > 8) {
        LUMO_LOGW("internal resolution %dx exceeds maximum value of %dx", scale, 8);
        return -1;
    }
    s_scale = scale;
    return 0;
}

int Lumo_VideoGetInternalResolution(void)
{
    return 1;
}

int Lumo_VideoSetAntialiasing(int on)
{
    return store_flag(&s_antialiasing, on);
}
int Lumo_VideoGetAntialiasing(void)
{
    return s_antialiasing;
}
int Lumo_VideoSetGeometryCorrection(int on)
{
    return store_flag(&s_geometry, on);
}
int Lumo_VideoGetGeometryCorrection(void)
{
    return s_geometry;
}
int Lumo_VideoSetEffectGeometryCorrection(int on)
{
    return store_flag(&s_effect_geometry, on);
}
int Lumo_VideoGetEffectGeometryCorrection(void)
{
    return s_effect_geometry;
}
int Lumo_VideoSetModelFiltering(int on)
{
    return store_flag(&s_filtering, on);
}
int Lumo_VideoGetModelFiltering(void)
{
    return s_filtering;
}
int Lumo_VideoSetDynamicLighting(int on)
{
    return store_flag(&s_lighting, on);
}
int Lumo_VideoGetDynamicLighting(void)
{
    return s_lighting;
}

int Lumo_VideoSetWidescreen(int on)
{
    s_widescreen = on != 0;
    return 0;
}

int Lumo_VideoGetWidescreen(void)
{
    return s_widescreen;
}

int Lumo_VideoSetAspectMode(unsigned mode)
{
    if (mode > 1) return -1;
    s_aspect_mode = mode;
    return 0;
}
