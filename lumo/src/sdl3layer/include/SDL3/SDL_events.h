/*
 * Gives the program SDL3's event queue interface on top of SDL2's events. An event is one
 * fixed-size union whose first word holds its type; the type tells which member of the union may
 * be read. Events enter the queue from the platform or through a push, go past the filter and then
 * the watches, and leave by polling, waiting or flushing. The functions and types carry the SDL3L_
 * prefix, and the block at the end maps the SDL_ names onto them unless SDL3LAYER_IMPL is defined.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_video.h>

// Event types in SDL3's numbering. The layer delivers the SDL2 events that
// have an SDL3 form; the others it drops.
typedef enum SDL3L_EventType {
    // Zero lies below the first real type, 0x100, so a zeroed event matches no real type.
    SDL3L_EVENT_FIRST = 0,
    // The enumerators without a value count up from the last explicit one, so inserting a line
    // shifts those after it up to the next explicit value. Here quit is 0x100, terminating 0x101,
    // and the theme change ends the run at 0x108.
    SDL3L_EVENT_QUIT = 0x100,
    SDL3L_EVENT_TERMINATING,
    SDL3L_EVENT_LOW_MEMORY,
    SDL3L_EVENT_WILL_ENTER_BACKGROUND,
    SDL3L_EVENT_DID_ENTER_BACKGROUND,
    SDL3L_EVENT_WILL_ENTER_FOREGROUND,
    SDL3L_EVENT_DID_ENTER_FOREGROUND,
    SDL3L_EVENT_LOCALE_CHANGED,
    SDL3L_EVENT_SYSTEM_THEME_CHANGED,
    // The display types run from 0x151 to 0x157, which lets code recognise them by a range test.
    SDL3L_EVENT_DISPLAY_ORIENTATION = 0x151,
    SDL3L_EVENT_DISPLAY_ADDED,
    SDL3L_EVENT_DISPLAY_REMOVED,
    SDL3L_EVENT_DISPLAY_MOVED,
    SDL3L_EVENT_DISPLAY_DESKTOP_MODE_CHANGED,
    SDL3L_EVENT_DISPLAY_CURRENT_MODE_CHANGED,
    SDL3L_EVENT_DISPLAY_CONTENT_SCALE_CHANGED,
    // The window types run from 0x202 to 0x219. In SDL3 each window change has a type of its own,
    // where SDL2 sends one window event with a sub-code, so a switch on the type is enough here.
    SDL3L_EVENT_WINDOW_SHOWN = 0x202,
    SDL3L_EVENT_WINDOW_HIDDEN,
    SDL3L_EVENT_WINDOW_EXPOSED,
    SDL3L_EVENT_WINDOW_MOVED,
    SDL3L_EVENT_WINDOW_RESIZED,
    SDL3L_EVENT_WINDOW_PIXEL_SIZE_CHANGED,
    // This value keeps its place so that minimized stays 0x209 and the later ones keep their
    // numbers. It has no SDL_ alias in the block at the end, and neither has the safe area value.
    SDL3L_EVENT_WINDOW_METAL_VIEW_RESIZED,
    SDL3L_EVENT_WINDOW_MINIMIZED,
    SDL3L_EVENT_WINDOW_MAXIMIZED,
    SDL3L_EVENT_WINDOW_RESTORED,
    SDL3L_EVENT_WINDOW_MOUSE_ENTER,
    SDL3L_EVENT_WINDOW_MOUSE_LEAVE,
    SDL3L_EVENT_WINDOW_FOCUS_GAINED,
    SDL3L_EVENT_WINDOW_FOCUS_LOST,
    SDL3L_EVENT_WINDOW_CLOSE_REQUESTED,
    SDL3L_EVENT_WINDOW_HIT_TEST,
    SDL3L_EVENT_WINDOW_ICCPROF_CHANGED,
    SDL3L_EVENT_WINDOW_DISPLAY_CHANGED,
    SDL3L_EVENT_WINDOW_DISPLAY_SCALE_CHANGED,
    SDL3L_EVENT_WINDOW_SAFE_AREA_CHANGED,
    SDL3L_EVENT_WINDOW_OCCLUDED,
    SDL3L_EVENT_WINDOW_ENTER_FULLSCREEN,
    SDL3L_EVENT_WINDOW_LEAVE_FULLSCREEN,
    SDL3L_EVENT_WINDOW_DESTROYED,
    SDL3L_EVENT_KEY_DOWN = 0x300,
    SDL3L_EVENT_KEY_UP,
    SDL3L_EVENT_TEXT_EDITING,
    SDL3L_EVENT_TEXT_INPUT,
    SDL3L_EVENT_KEYMAP_CHANGED,
    SDL3L_EVENT_MOUSE_MOTION = 0x400,
    SDL3L_EVENT_MOUSE_BUTTON_DOWN,
    SDL3L_EVENT_MOUSE_BUTTON_UP,
    SDL3L_EVENT_MOUSE_WHEEL,
    // The joystick types start at 0x600 and the gamepad types at 0x650. Ball and hat motion hold
    // 0x601 and 0x602 but have no SDL_ alias, so program code can't name them that way.
    SDL3L_EVENT_JOYSTICK_AXIS_MOTION = 0x600,
    SDL3L_EVENT_JOYSTICK_BALL_MOTION,
    SDL3L_EVENT_JOYSTICK_HAT_MOTION,
    SDL3L_EVENT_JOYSTICK_BUTTON_DOWN,
    SDL3L_EVENT_JOYSTICK_BUTTON_UP,
    SDL3L_EVENT_JOYSTICK_ADDED,
    SDL3L_EVENT_JOYSTICK_REMOVED,
    SDL3L_EVENT_GAMEPAD_AXIS_MOTION = 0x650,
    SDL3L_EVENT_GAMEPAD_BUTTON_DOWN,
    SDL3L_EVENT_GAMEPAD_BUTTON_UP,
    SDL3L_EVENT_GAMEPAD_ADDED,
    SDL3L_EVENT_GAMEPAD_REMOVED,
    SDL3L_EVENT_GAMEPAD_REMAPPED,
    // Program-defined events start at 0x8000, well above the last built-in type, 0x655, so the two
    // ranges do not meet.
    SDL3L_EVENT_USER = 0x8000,
    // Upper end of the range of types. Passing the first and last values to the range flush covers
    // every type listed here.
    SDL3L_EVENT_LAST = 0xFFFF
} SDL3L_EventType;

// These are plain integers, so the compiler won't notice when a keyboard id is passed where a
// mouse id is meant.
typedef Uint32 SDL3L_KeyboardID;
typedef Uint32 SDL3L_MouseID;
// A set of bits, one for each button held. In SDL button n has the bit 1 << (n - 1), so left (1)
// and right (3) held together give 1 + 4 = 5.
typedef Uint32 SDL3L_MouseButtonFlags;

// The header that every event struct here repeats in the same order. Keep these three fields first
// and unchanged in each struct, because code reads them through any member of the union before it
// knows the kind of event.
typedef struct SDL3L_CommonEvent {
    Uint32 type;
    Uint32 reserved;
    // SDL2 stamps its events in milliseconds, so code that compares times must use this scale: 16
    // ms is 16000000 here.
    Uint64 timestamp; // nanoseconds
} SDL3L_CommonEvent;

// The meaning of data1 and data2 depends on the type; for an orientation change SDL3 puts the new
// orientation in data1.
typedef struct SDL3L_DisplayEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_DisplayID displayID;
    Sint32 data1;
    Sint32 data2;
} SDL3L_DisplayEvent;

// The type selects what data1 and data2 hold. For a move they are the new x and y, for a resize
// the new width and height; for types such as focus changes they carry nothing useful.
typedef struct SDL3L_WindowEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    Sint32 data1;
    Sint32 data2;
} SDL3L_WindowEvent;

// Covers both key down and key up. The scancode names the physical key and stays the same under
// any keyboard layout, while the keycode follows the layout, so use the first for positions and
// the second for letters.
typedef struct SDL3L_KeyboardEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    SDL3L_KeyboardID which;
    SDL3L_Scancode scancode;
    SDL3L_Keycode key;
    SDL3L_Keymod mod;
    Uint16 raw;
    bool down;
    // True for the key down events that the system generates while a key is held. Code that must
    // act once per press has to skip these.
    bool repeat;
} SDL3L_KeyboardEvent;

// The struct holds a pointer and not the characters, so copying the event does not copy the text.
// Code that keeps the event for long must duplicate the string itself.
typedef struct SDL3L_TextInputEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    const char *text; // kept by the layer for the next 64 text events
} SDL3L_TextInputEvent;

typedef struct SDL3L_MouseMotionEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    SDL3L_MouseID which;
    SDL3L_MouseButtonFlags state;
    // Positions are floats, unlike SDL2's integers. The first pair is the pointer's position in
    // the window and the second the movement since the last motion event.
    float x, y, xrel, yrel;
} SDL3L_MouseMotionEvent;

typedef struct SDL3L_MouseButtonEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    SDL3L_MouseID which;
    Uint8 button;
    bool down;
    // Counts successive clicks: 1 for a single click, 2 for a double click.
    Uint8 clicks;
    Uint8 padding;
    float x, y;
} SDL3L_MouseButtonEvent;

typedef struct SDL3L_MouseWheelEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    SDL3L_MouseID which;
    // These are the amounts scrolled, not a position; the pointer's place is in mouse_x and
    // mouse_y. In SDL a positive y scrolls away from the user and a positive x to the right.
    float x, y;
    Uint32 direction;
    float mouse_x, mouse_y;
} SDL3L_MouseWheelEvent;

typedef struct SDL3L_JoyDeviceEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    // In SDL3 this is an instance id for both added and removed events. SDL2 gives a device index
    // in its added event, so the two must not be mixed.
    SDL3L_JoystickID which;
} SDL3L_JoyDeviceEvent;

typedef struct SDL3L_GamepadDeviceEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_JoystickID which;
} SDL3L_GamepadDeviceEvent;

typedef struct SDL3L_GamepadButtonEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_JoystickID which;
    // A button number of the standard gamepad layout, not the raw button number of the underlying
    // joystick.
    Uint8 button;
    bool down;
    Uint8 padding1, padding2;
} SDL3L_GamepadButtonEvent;

typedef struct SDL3L_GamepadAxisEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_JoystickID which;
    Uint8 axis;
    Uint8 padding1, padding2, padding3;
    // Sticks range from -32768 to 32767 and triggers from 0 to 32767. Dividing by 32767 gives
    // slightly less than -1 at the lower end, so clamp when an exact range matters.
    Sint16 value;
    Uint16 padding4;
} SDL3L_GamepadAxisEvent;

typedef struct SDL3L_QuitEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
} SDL3L_QuitEvent;

// The code and both pointers belong to the program. Copying the event copies the pointers alone,
// so what they point to must live until the receiver has used it.
typedef struct SDL3L_UserEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL3L_WindowID windowID;
    Sint32 code;
    void *data1;
    void *data2;
} SDL3L_UserEvent;

// Read the type first, then just the member that belongs to it; the others overlay the same bytes.
// Text editing and joystick axis or button events have type numbers but no member for their
// details.
typedef union SDL3L_Event {
    Uint32 type;
    SDL3L_CommonEvent common;
    SDL3L_DisplayEvent display;
    SDL3L_WindowEvent window;
    SDL3L_KeyboardEvent key;
    SDL3L_TextInputEvent text;
    SDL3L_MouseMotionEvent motion;
    SDL3L_MouseButtonEvent button;
    SDL3L_MouseWheelEvent wheel;
    SDL3L_JoyDeviceEvent jdevice;
    SDL3L_GamepadDeviceEvent gdevice;
    SDL3L_GamepadButtonEvent gbutton;
    SDL3L_GamepadAxisEvent gaxis;
    SDL3L_QuitEvent quit;
    SDL3L_UserEvent user;
    // Sets the union's size to 128 bytes, larger than any struct above, so adding a small member
    // does not change the size that callers allocate.
    Uint8 padding[128];
} SDL3L_Event;

/// Return false to drop the event (filter) or ignored (watch).
typedef bool (*SDL3L_EventFilter)(void *userdata, SDL3L_Event *event);

// Gathers waiting input into the queue without taking anything out. As in SDL, call it on the
// thread that set up video.
SDL3L_EXTERN_C void SDL3L_PumpEvents(void);
/// Takes the next event into `event` (null: only tells whether one is waiting).
SDL3L_EXTERN_C bool SDL3L_PollEvent(SDL3L_Event *event);
// Blocks until an event arrives, with no time limit; use the timeout form when the loop has other
// work to do.
SDL3L_EXTERN_C bool SDL3L_WaitEvent(SDL3L_Event *event);
/// False when none came within `timeoutMS` (-1: no limit).
SDL3L_EXTERN_C bool SDL3L_WaitEventTimeout(SDL3L_Event *event, Sint32 timeoutMS);
/// Queues a copy (the filter and the watches see it first); false when the
/// filter dropped it or it has no form the layer can queue.
SDL3L_EXTERN_C bool SDL3L_PushEvent(SDL3L_Event *event);
/// Drops queued events of the given type or range.
SDL3L_EXTERN_C void SDL3L_FlushEvent(Uint32 type);
// In SDL both ends of the range are included, so 0x300 to 0x304 drops the keyboard and text types.
SDL3L_EXTERN_C void SDL3L_FlushEvents(Uint32 minType, Uint32 maxType);
/// True when an event of the type is queued.
SDL3L_EXTERN_C bool SDL3L_HasEvent(Uint32 type);
/// The filter sees every event as it is queued; null removes it. Events already
/// queued are dropped, as in SDL.
SDL3L_EXTERN_C void SDL3L_SetEventFilter(SDL3L_EventFilter filter, void *userdata);
/// Watches see every event that passed the filter, on the thread that queued it.
SDL3L_EXTERN_C bool SDL3L_AddEventWatch(SDL3L_EventFilter filter, void *userdata);
// SDL matches on both the function and the userdata, so pass the same pair that was given when the
// watch was added.
SDL3L_EXTERN_C void SDL3L_RemoveEventWatch(SDL3L_EventFilter filter, void *userdata);

#ifndef SDL3LAYER_IMPL
// Sources that define SDL3LAYER_IMPL skip this block, so there the SDL_ names keep whatever
// meaning another header gives them. Elsewhere the types become aliases and the functions and
// constants become macros.
typedef SDL3L_EventType SDL_EventType;
typedef SDL3L_KeyboardID SDL_KeyboardID;
typedef SDL3L_MouseID SDL_MouseID;
typedef SDL3L_MouseButtonFlags SDL_MouseButtonFlags;
typedef SDL3L_CommonEvent SDL_CommonEvent;
typedef SDL3L_DisplayEvent SDL_DisplayEvent;
typedef SDL3L_WindowEvent SDL_WindowEvent;
typedef SDL3L_KeyboardEvent SDL_KeyboardEvent;
typedef SDL3L_TextInputEvent SDL_TextInputEvent;
typedef SDL3L_MouseMotionEvent SDL_MouseMotionEvent;
typedef SDL3L_MouseButtonEvent SDL_MouseButtonEvent;
typedef SDL3L_MouseWheelEvent SDL_MouseWheelEvent;
typedef SDL3L_JoyDeviceEvent SDL_JoyDeviceEvent;
typedef SDL3L_GamepadDeviceEvent SDL_GamepadDeviceEvent;
typedef SDL3L_GamepadButtonEvent SDL_GamepadButtonEvent;
typedef SDL3L_GamepadAxisEvent SDL_GamepadAxisEvent;
typedef SDL3L_QuitEvent SDL_QuitEvent;
typedef SDL3L_UserEvent SDL_UserEvent;
typedef SDL3L_Event SDL_Event;
typedef SDL3L_EventFilter SDL_EventFilter;
// Because these are macros, they also rewrite matching names in headers included later, so SDL2's
// own event header can't follow this one in the same source.
#define SDL_EVENT_FIRST SDL3L_EVENT_FIRST
#define SDL_EVENT_QUIT SDL3L_EVENT_QUIT
#define SDL_EVENT_TERMINATING SDL3L_EVENT_TERMINATING
#define SDL_EVENT_LOW_MEMORY SDL3L_EVENT_LOW_MEMORY
#define SDL_EVENT_WILL_ENTER_BACKGROUND SDL3L_EVENT_WILL_ENTER_BACKGROUND
#define SDL_EVENT_DID_ENTER_BACKGROUND SDL3L_EVENT_DID_ENTER_BACKGROUND
#define SDL_EVENT_WILL_ENTER_FOREGROUND SDL3L_EVENT_WILL_ENTER_FOREGROUND
#define SDL_EVENT_DID_ENTER_FOREGROUND SDL3L_EVENT_DID_ENTER_FOREGROUND
#define SDL_EVENT_LOCALE_CHANGED SDL3L_EVENT_LOCALE_CHANGED
#define SDL_EVENT_SYSTEM_THEME_CHANGED SDL3L_EVENT_SYSTEM_THEME_CHANGED
#define SDL_EVENT_DISPLAY_ORIENTATION SDL3L_EVENT_DISPLAY_ORIENTATION
#define SDL_EVENT_DISPLAY_ADDED SDL3L_EVENT_DISPLAY_ADDED
#define SDL_EVENT_DISPLAY_REMOVED SDL3L_EVENT_DISPLAY_REMOVED
#define SDL_EVENT_DISPLAY_MOVED SDL3L_EVENT_DISPLAY_MOVED
#define SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED SDL3L_EVENT_DISPLAY_DESKTOP_MODE_CHANGED
#define SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED SDL3L_EVENT_DISPLAY_CURRENT_MODE_CHANGED
#define SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED SDL3L_EVENT_DISPLAY_CONTENT_SCALE_CHANGED
#define SDL_EVENT_WINDOW_SHOWN SDL3L_EVENT_WINDOW_SHOWN
#define SDL_EVENT_WINDOW_HIDDEN SDL3L_EVENT_WINDOW_HIDDEN
#define SDL_EVENT_WINDOW_EXPOSED SDL3L_EVENT_WINDOW_EXPOSED
#define SDL_EVENT_WINDOW_MOVED SDL3L_EVENT_WINDOW_MOVED
#define SDL_EVENT_WINDOW_RESIZED SDL3L_EVENT_WINDOW_RESIZED
#define SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED SDL3L_EVENT_WINDOW_PIXEL_SIZE_CHANGED
#define SDL_EVENT_WINDOW_MINIMIZED SDL3L_EVENT_WINDOW_MINIMIZED
#define SDL_EVENT_WINDOW_MAXIMIZED SDL3L_EVENT_WINDOW_MAXIMIZED
#define SDL_EVENT_WINDOW_RESTORED SDL3L_EVENT_WINDOW_RESTORED
#define SDL_EVENT_WINDOW_MOUSE_ENTER SDL3L_EVENT_WINDOW_MOUSE_ENTER
#define SDL_EVENT_WINDOW_MOUSE_LEAVE SDL3L_EVENT_WINDOW_MOUSE_LEAVE
#define SDL_EVENT_WINDOW_FOCUS_GAINED SDL3L_EVENT_WINDOW_FOCUS_GAINED
#define SDL_EVENT_WINDOW_FOCUS_LOST SDL3L_EVENT_WINDOW_FOCUS_LOST
#define SDL_EVENT_WINDOW_CLOSE_REQUESTED SDL3L_EVENT_WINDOW_CLOSE_REQUESTED
#define SDL_EVENT_WINDOW_HIT_TEST SDL3L_EVENT_WINDOW_HIT_TEST
#define SDL_EVENT_WINDOW_ICCPROF_CHANGED SDL3L_EVENT_WINDOW_ICCPROF_CHANGED
#define SDL_EVENT_WINDOW_DISPLAY_CHANGED SDL3L_EVENT_WINDOW_DISPLAY_CHANGED
#define SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED SDL3L_EVENT_WINDOW_DISPLAY_SCALE_CHANGED
#define SDL_EVENT_WINDOW_OCCLUDED SDL3L_EVENT_WINDOW_OCCLUDED
#define SDL_EVENT_WINDOW_ENTER_FULLSCREEN SDL3L_EVENT_WINDOW_ENTER_FULLSCREEN
#define SDL_EVENT_WINDOW_LEAVE_FULLSCREEN SDL3L_EVENT_WINDOW_LEAVE_FULLSCREEN
#define SDL_EVENT_WINDOW_DESTROYED SDL3L_EVENT_WINDOW_DESTROYED
#define SDL_EVENT_KEY_DOWN SDL3L_EVENT_KEY_DOWN
#define SDL_EVENT_KEY_UP SDL3L_EVENT_KEY_UP
#define SDL_EVENT_TEXT_EDITING SDL3L_EVENT_TEXT_EDITING
#define SDL_EVENT_TEXT_INPUT SDL3L_EVENT_TEXT_INPUT
#define SDL_EVENT_KEYMAP_CHANGED SDL3L_EVENT_KEYMAP_CHANGED
#define SDL_EVENT_MOUSE_MOTION SDL3L_EVENT_MOUSE_MOTION
#define SDL_EVENT_MOUSE_BUTTON_DOWN SDL3L_EVENT_MOUSE_BUTTON_DOWN
#define SDL_EVENT_MOUSE_BUTTON_UP SDL3L_EVENT_MOUSE_BUTTON_UP
#define SDL_EVENT_MOUSE_WHEEL SDL3L_EVENT_MOUSE_WHEEL
#define SDL_EVENT_JOYSTICK_AXIS_MOTION SDL3L_EVENT_JOYSTICK_AXIS_MOTION
#define SDL_EVENT_JOYSTICK_BUTTON_DOWN SDL3L_EVENT_JOYSTICK_BUTTON_DOWN
#define SDL_EVENT_JOYSTICK_BUTTON_UP SDL3L_EVENT_JOYSTICK_BUTTON_UP
#define SDL_EVENT_JOYSTICK_ADDED SDL3L_EVENT_JOYSTICK_ADDED
#define SDL_EVENT_JOYSTICK_REMOVED SDL3L_EVENT_JOYSTICK_REMOVED
#define SDL_EVENT_GAMEPAD_AXIS_MOTION SDL3L_EVENT_GAMEPAD_AXIS_MOTION
#define SDL_EVENT_GAMEPAD_BUTTON_DOWN SDL3L_EVENT_GAMEPAD_BUTTON_DOWN
#define SDL_EVENT_GAMEPAD_BUTTON_UP SDL3L_EVENT_GAMEPAD_BUTTON_UP
#define SDL_EVENT_GAMEPAD_ADDED SDL3L_EVENT_GAMEPAD_ADDED
#define SDL_EVENT_GAMEPAD_REMOVED SDL3L_EVENT_GAMEPAD_REMOVED
#define SDL_EVENT_GAMEPAD_REMAPPED SDL3L_EVENT_GAMEPAD_REMAPPED
#define SDL_EVENT_USER SDL3L_EVENT_USER
#define SDL_EVENT_LAST SDL3L_EVENT_LAST
#define SDL_PumpEvents SDL3L_PumpEvents
#define SDL_PollEvent SDL3L_PollEvent
#define SDL_WaitEvent SDL3L_WaitEvent
#define SDL_WaitEventTimeout SDL3L_WaitEventTimeout
#define SDL_PushEvent SDL3L_PushEvent
#define SDL_FlushEvent SDL3L_FlushEvent
#define SDL_FlushEvents SDL3L_FlushEvents
#define SDL_HasEvent SDL3L_HasEvent
#define SDL_SetEventFilter SDL3L_SetEventFilter
#define SDL_AddEventWatch SDL3L_AddEventWatch
#define SDL_RemoveEventWatch SDL3L_RemoveEventWatch
#endif
