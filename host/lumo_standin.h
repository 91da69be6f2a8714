// STAND-IN declarations of the Lumo calls the host makes whose headers have
// not landed yet (GPU library, CD layer, audio output, video settings, card
// paths, SDL3 platform). Names and signatures are the final ones; when Lumo's
// own headers land, they replace this file and lumo_standin.cpp goes away.
#pragma once

#include "lumo/kernel.h"

#include <cstdint>

struct SDL_Window;

struct Rect {
    int16_t x, y, w, h;
};
struct DispEnv {
    Rect disp;
    Rect screen;
    uint8_t isinter;
    uint8_t isrgb24;
    uint8_t pad0;
    uint8_t pad1;
};
struct CdReadRequest {
    uint32_t sector;
    int32_t size;
    uint8_t *buffer;
};
typedef int (*CdReadCallback)(CdReadRequest *request);
typedef int (*AdjustPathCallback)(char *out, const char *console_path, int out_size);

enum { CdlStop = 8 };

// GPU library
int SetDispMask(int on);
DispEnv *SetDefDispEnv(DispEnv *env, int x, int y, int w, int h);
DispEnv *PutDispEnv(DispEnv *env);
int ClearImage(Rect *rect, uint8_t r, uint8_t g, uint8_t b);
int DrawSync(int mode);
int Lumo_GpuSetVramCopy(int on);
int Lumo_GpuSetFrameInterpolation(int on);
int Lumo_GpuSetSpriteAtlasesEnabled(int on);
// CD layer
int CdControlB(uint8_t command, const uint8_t *param, uint8_t *result);
CdReadCallback Lumo_CdSetReadCB(CdReadCallback callback);
// Audio output
void Lumo_AudioLock(void);
void Lumo_AudioUnlock(void);
void Lumo_AudioDestroy(void);
int Lumo_AudioSetOutputVolume(int volume);
// Card paths
AdjustPathCallback Lumo_AdjustPathCB(AdjustPathCallback callback);
void Lumo_AdjustPath(char *out, const char *console_path, int out_size);
// Video settings
int Lumo_VideoSetInternalResolution(int n);
int Lumo_VideoGetInternalResolution(void);
int Lumo_VideoSetAspectMode(int mode);
int Lumo_VideoSetDitheringMode(int mode);
int Lumo_VideoSetGeometryCorrection(int on);
int Lumo_VideoGetGeometryCorrection(void);
int Lumo_VideoSetAntialiasing(int on);
int Lumo_VideoGetAntialiasing(void);
int Lumo_VideoSetModelFiltering(int on);
int Lumo_VideoGetModelFiltering(void);
int Lumo_VideoSetDynamicLighting(int on);
int Lumo_VideoGetDynamicLighting(void);
int Lumo_VideoSetEffectGeometryCorrection(int on);
int Lumo_VideoGetEffectGeometryCorrection(void);
int Lumo_VideoSetWidescreen(int on);
int Lumo_VideoGetSpeed(void);
// SDL3 platform
SDL_Window *Lumo_GetWindow_SDL3(void);
int Lumo_SetKeyboardBinding_SDL3(int index, int scancode);
int Lumo_GetKeyboardBinding_SDL3(int index);
int Lumo_SetGamepadBinding_SDL3(int index, int control);
int Lumo_GetGamepadBinding_SDL3(int index);
int Lumo_SetFullscreen_SDL3(int on);
