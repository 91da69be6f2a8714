// The background palette fade: the field background's palette strip is
// captured once and recoloured step by step toward a dim negative (and back),
// the cleared screen background moving to a matching grey.
#pragma once

#include <cstdint>

enum {
    FADE_LUT_MAX = 16,  // entries of the fade curve
    FADE_STRIP_X = 0,   // the palette strip in video memory
    FADE_STRIP_Y = 480, //
    FADE_STRIP_WIDTH = 256,
    FADE_STRIP_ROWS = 32, // rows at most
    FADE_TINT = 72,       // strength of the negative and of the grey
};

/// The fade's states, in the order a fade runs through them.
enum : int32_t {
    FADE_IDLE = 0,
    FADE_STARTED = 1,
    FADE_WAITING = 2,
    FADE_CAPTURE = 3,
    FADE_CAPTURED = 4,
    FADE_STEP_DUE = 5,
    FADE_STEP_SHOWN = 6, // the frame renderer uploads the recoloured strip
    FADE_HELD = 7,       // fully faded, until the way back starts
    FADE_STATES = 8,
};

/// The fade's state (FADE_*), its direction (+1 in, -1 back, 0 at rest), its
/// place in the curve, the strip rows it handles (0..32), the curve
/// (strengths 0..255, entry 0 always 0), the entries in use (1..16) and the
/// tint. Game thread.
extern int32_t g_MenuSaveBgFadeState;
extern int32_t g_MenuSaveBgFadeStep;
extern int32_t g_MenuSaveBgFadeIndex;
extern int32_t g_MenuSaveBgFadeHeight;
extern uint8_t g_MenuSaveBgFadeLut[FADE_LUT_MAX];
extern int32_t g_MenuSaveBgFadeLutLen;
extern int32_t g_MenuSaveBgFadeTint;
/// The captured strip and its recoloured copy (32 rows of 256 pixels each).
/// Game thread.
extern uint16_t g_MenuSaveBgCapturedStrip[FADE_STRIP_ROWS * FADE_STRIP_WIDTH];
extern uint16_t g_MenuSaveBgFadedStrip[FADE_STRIP_ROWS * FADE_STRIP_WIDTH];

/// The defaults (start-up, new game): idle, 32 rows, the curve 0, 144, 207,
/// 234, 246, 251, 253, 254, 255, tint 72. Game thread.
void Menu_SaveBgInitFade(void);
/// A new curve: entry 0 is 0; with limit >= 1 entry 1 is a's low byte, and
/// each next entry moves the last toward 256 by a / 256 of the way, until
/// one reaches limit (unsigned) or 16 entries exist. Game thread.
void Menu_ComputeGammaLut(int32_t a, int32_t limit);
/// Starts a fade in, sized by the field background's palette rows (at most
/// 32). The argument is not used. Game thread.
void MemCard_InitSlotState(int n);
/// Starts the way back. Game thread.
void Menu_SaveBgStartFadeOut(void);
/// 1 while a fade runs (any state but idle), else 0. Game thread.
int Menu_SaveBgIsFadeActive(void);
/// One frame of the fade's states; the menu frame calls it instead of its
/// own work while the fade is active. Game thread.
void Menu_SaveBgAdvanceFade(void);
/// Once per displayed frame after the drawing sync: uploads the recoloured
/// strip while a step is shown. Game thread.
void Menu_DrawSaveBg(void);
/// One step along the curve: moves the index, recolours the captured strip
/// and sets the background grey of both drawing environments. Game thread.
void Menu_SaveBgApplyFadeStep(void);
