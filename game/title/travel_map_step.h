// The travel map's per-frame step: buttons, views, previews, the exit
// countdown, the replay camera, the intro flight with its timed pages, the
// destination's text page and the scene's positional sound. Game thread only.
#pragma once

#include "lumo/src/lumo/libgte.h"

#include <cstdint>

extern uint8_t g_FxCommonPlayAdvance;
extern int32_t g_FxCommonPlayFrame;
extern int32_t g_FxCommonPlayTicks;
extern uint8_t g_FxCommonReplayCamera;
extern int32_t g_FxCommonCameraPathPosition;
extern uint16_t g_FxCommonTailViewEntered;
extern int32_t g_FxCommonPageChanged;
extern int32_t g_FxCommonPageOpen;
extern int32_t g_FxCommonPageId;
extern int16_t g_FxCommonDemoFrame;
extern int32_t g_FxCommonDemoTicks;
extern int32_t g_FxCommonDemoExiting;
extern int32_t g_FxCommonDemoResourceTicks;
extern uint8_t g_FxCommonDemoFadePhase;
extern uint8_t g_FxCommonDemoShade;
extern int32_t g_FxCommonIntroPage; // -1 none
extern uint16_t g_FxCommonExitRequested;
extern int16_t g_FxCommonExitCountdown;
extern int32_t g_FxCommonExitVariant;
extern uint16_t g_FxCommonScreenFade;
extern uint8_t g_FxCommonResetRequested;

/// Buttons the step reads (GameButtons bits).
enum : uint32_t {
    TRAVEL_BUTTON_SELECT = 0x2,
    TRAVEL_BUTTON_RIGHT = 0x10,
    TRAVEL_BUTTON_DOWN = 0x20,
    TRAVEL_BUTTON_LEFT = 0x40,
    TRAVEL_BUTTON_CIRCLE = 1u << 29,
    TRAVEL_BUTTON_CROSS = 1u << 30,
};

/// Resets the state owned by the step (scene start).
void FxCommon_ResetStepState(void);
/// One step; a failure sets the active frame's error to -3.
void FxCommon_StepEffects(void);
/// Positional-sound volume range: maximum 64 when `normal`, else 16.
void FxCommon_SetOrvo3dVolumeRange(int normal);
/// Starts entry `id` of the scene's sound table: the handle, negative when missing.
int FxCommon_SendTableCommand3d(int id);
/// Pans and sets the volume of `handle` from a world position.
void FxCommon_Apply3dPan(int handle, const Vector *position);
