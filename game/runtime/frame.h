// One field or battle scene frame by frame: the scene start, the frame loop
// with pause and soft reset, the end of the frame on the display side, the
// scene lighting and the field random generator stepped on every vblank.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

/// Scene lighting: light directions, light colours (one column per light), colour triples.
struct RenderLightingBlock {
    int16_t direction[3][3];
    int16_t colour[3][3];
    uint8_t rgb[3][3];
};

/// Display and draw environments of the two draw slots. Game thread.
extern DispEnv g_RenderDispEnvArray[2];
extern DrawEnv g_RenderDrawEnvArray[2];
extern RenderLightingBlock g_RenderLightingBlock;

/// Runs one scene from start to teardown; 0, or the negative code of a failed start.
int Boot_RunFrame(void);
/// The scene start; 0 or a negative code.
int Draw_InitPipeline(void);
/// Ends the drawing of a frame and presents it.
void Draw_RenderFrame(void);
/// The pause overlay and the sound pause and resume.
void Boot_FinishFrame(void);
/// Screen origin y of both display environments (0..15; larger values ignored).
void Draw_SetBaseY(int y);
/// VSync callback: one step of the field random generator, then the game timers.
void Boot_VsyncCallback(void);
/// Seeds the field random generator.
void Draw_InitGpuHwRegs(void);
/// Steps the field random generator and returns the new word.
uint32_t Draw_FlushPrimQueue(void);
/// A value in [lo, hi) from a fresh step (for hi > lo).
int Draw_PackPrimColor(int lo, int hi);
void Boot_SetBackColor(RenderLightingBlock *block, int r, int g, int b);
void Boot_SetLightColor(RenderLightingBlock *block, int light, int r, int g, int b);
