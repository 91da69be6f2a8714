#pragma once

#include <SDL3/SDL_stdinc.h>

// Subsystem flags (the same bits in both libraries).
typedef Uint32 SDL3L_InitFlags;
#define SDL3L_INIT_AUDIO 0x00000010u
#define SDL3L_INIT_VIDEO 0x00000020u
#define SDL3L_INIT_JOYSTICK 0x00000200u
#define SDL3L_INIT_HAPTIC 0x00001000u
#define SDL3L_INIT_GAMEPAD 0x00002000u
#define SDL3L_INIT_EVENTS 0x00004000u
#define SDL3L_INIT_SENSOR 0x00008000u

/// Starts the given subsystems; false on failure (see SDL_GetError).
SDL3L_EXTERN_C bool SDL3L_Init(SDL3L_InitFlags flags);
SDL3L_EXTERN_C bool SDL3L_InitSubSystem(SDL3L_InitFlags flags);
SDL3L_EXTERN_C void SDL3L_QuitSubSystem(SDL3L_InitFlags flags);
/// The subset of `flags` that is running (all running subsystems for 0).
SDL3L_EXTERN_C SDL3L_InitFlags SDL3L_WasInit(SDL3L_InitFlags flags);
SDL3L_EXTERN_C void SDL3L_Quit(void);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_InitFlags SDL_InitFlags;
#define SDL_INIT_AUDIO SDL3L_INIT_AUDIO
#define SDL_INIT_VIDEO SDL3L_INIT_VIDEO
#define SDL_INIT_JOYSTICK SDL3L_INIT_JOYSTICK
#define SDL_INIT_HAPTIC SDL3L_INIT_HAPTIC
#define SDL_INIT_GAMEPAD SDL3L_INIT_GAMEPAD
#define SDL_INIT_EVENTS SDL3L_INIT_EVENTS
#define SDL_INIT_SENSOR SDL3L_INIT_SENSOR
#define SDL_Init SDL3L_Init
#define SDL_InitSubSystem SDL3L_InitSubSystem
#define SDL_QuitSubSystem SDL3L_QuitSubSystem
#define SDL_WasInit SDL3L_WasInit
#define SDL_Quit SDL3L_Quit
#endif
