#pragma once

#include <SDL3/SDL_stdinc.h>

// Joystick instance ids never repeat within a run and are never 0.
typedef Uint32 SDL3L_JoystickID;
typedef struct SDL3L_Joystick SDL3L_Joystick;

typedef enum SDL3L_JoystickType {
    SDL3L_JOYSTICK_TYPE_UNKNOWN,
    SDL3L_JOYSTICK_TYPE_GAMEPAD,
    SDL3L_JOYSTICK_TYPE_WHEEL,
    SDL3L_JOYSTICK_TYPE_ARCADE_STICK,
    SDL3L_JOYSTICK_TYPE_FLIGHT_STICK,
    SDL3L_JOYSTICK_TYPE_DANCE_PAD,
    SDL3L_JOYSTICK_TYPE_GUITAR,
    SDL3L_JOYSTICK_TYPE_DRUM_KIT,
    SDL3L_JOYSTICK_TYPE_ARCADE_PAD,
    SDL3L_JOYSTICK_TYPE_THROTTLE,
    SDL3L_JOYSTICK_TYPE_COUNT
} SDL3L_JoystickType;

/// A virtual joystick (tests stand them in for real pads). Set `version` with
/// SDL_INIT_INTERFACE; the layer reads the fields up to `name`. A virtual
/// gamepad's buttons and axes follow SDL's gamepad order (south, east, west,
/// north, ...; left x, left y, right x, right y, left trigger, right trigger).
typedef struct SDL3L_VirtualJoystickDesc {
    Uint32 version;
    Uint16 type;
    Uint16 padding;
    Uint16 vendor_id;
    Uint16 product_id;
    Uint16 naxes;
    Uint16 nbuttons;
    Uint16 nballs;
    Uint16 nhats;
    Uint16 ntouchpads;
    Uint16 nsensors;
    Uint16 padding2[2];
    Uint32 button_mask;
    Uint32 axis_mask;
    const char *name;
} SDL3L_VirtualJoystickDesc;

#define SDL3L_JOYSTICK_AXIS_MAX 32767
#define SDL3L_JOYSTICK_AXIS_MIN -32768

/// The attached joysticks as a 0-terminated array (free with SDL_free); `count` may be null.
SDL3L_EXTERN_C SDL3L_JoystickID *SDL3L_GetJoysticks(int *count);
/// Attaches a virtual joystick: its instance id, or 0 on failure.
SDL3L_EXTERN_C SDL3L_JoystickID SDL3L_AttachVirtualJoystick(const SDL3L_VirtualJoystickDesc *desc);
SDL3L_EXTERN_C bool SDL3L_DetachVirtualJoystick(SDL3L_JoystickID instance_id);
SDL3L_EXTERN_C bool SDL3L_IsJoystickVirtual(SDL3L_JoystickID instance_id);
SDL3L_EXTERN_C SDL3L_Joystick *SDL3L_OpenJoystick(SDL3L_JoystickID instance_id);
SDL3L_EXTERN_C void SDL3L_CloseJoystick(SDL3L_Joystick *joystick);
SDL3L_EXTERN_C SDL3L_JoystickID SDL3L_GetJoystickID(SDL3L_Joystick *joystick);
/// Sets a virtual joystick's input; seen by readers after the next event poll or
/// SDL_UpdateJoysticks.
SDL3L_EXTERN_C bool SDL3L_SetJoystickVirtualAxis(SDL3L_Joystick *joystick, int axis, Sint16 value);
SDL3L_EXTERN_C bool SDL3L_SetJoystickVirtualButton(SDL3L_Joystick *joystick, int button, bool down);
SDL3L_EXTERN_C void SDL3L_UpdateJoysticks(void);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_JoystickID SDL_JoystickID;
typedef SDL3L_Joystick SDL_Joystick;
typedef SDL3L_JoystickType SDL_JoystickType;
typedef SDL3L_VirtualJoystickDesc SDL_VirtualJoystickDesc;
#define SDL_JOYSTICK_TYPE_UNKNOWN SDL3L_JOYSTICK_TYPE_UNKNOWN
#define SDL_JOYSTICK_TYPE_GAMEPAD SDL3L_JOYSTICK_TYPE_GAMEPAD
#define SDL_JOYSTICK_AXIS_MAX SDL3L_JOYSTICK_AXIS_MAX
#define SDL_JOYSTICK_AXIS_MIN SDL3L_JOYSTICK_AXIS_MIN
#define SDL_INIT_INTERFACE(iface)                                                                  \
    do {                                                                                           \
        SDL_memset((iface), 0, sizeof(*(iface)));                                                  \
        (iface)->version = sizeof(*(iface));                                                       \
    } while (0)
#define SDL_GetJoysticks SDL3L_GetJoysticks
#define SDL_AttachVirtualJoystick SDL3L_AttachVirtualJoystick
#define SDL_DetachVirtualJoystick SDL3L_DetachVirtualJoystick
#define SDL_IsJoystickVirtual SDL3L_IsJoystickVirtual
#define SDL_OpenJoystick SDL3L_OpenJoystick
#define SDL_CloseJoystick SDL3L_CloseJoystick
#define SDL_GetJoystickID SDL3L_GetJoystickID
#define SDL_SetJoystickVirtualAxis SDL3L_SetJoystickVirtualAxis
#define SDL_SetJoystickVirtualButton SDL3L_SetJoystickVirtualButton
#define SDL_UpdateJoysticks SDL3L_UpdateJoysticks
#endif
