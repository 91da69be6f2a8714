// The host's events: window, keys and pads, drained once per presented frame
// and whenever the pads are polled. Game thread only.
#pragma once

#include <SDL3/SDL.h>

/// Drains SDL's queue: the overlay filter first, then quit, display and
/// window changes, the hotkeys (Escape quits, F6 the VRAM view, F4
/// fullscreen) and gamepads coming and going. Ends the program after a quit
/// request: status 0, or 1 when the GPU stopped or its clean-up was
/// quarantined.
void PollEvents(void);
/// Enters or leaves borderless desktop fullscreen (nothing without a window
/// or when already so).
void SetFullScreen(bool on);

/// A key of the game window went down: the pads' next read counts it as held
/// even when it is up again by then (a tap shorter than a slow frame).
void Pads_NoteKeyDown(SDL_Scancode scancode);
/// Gamepad slots (the pad side keeps them; the event poll adds and removes).
void AddGamepad(SDL_JoystickID id);
void RemoveGamepad(SDL_JoystickID id);
/// Closes every gamepad and empties the slots; MyPadInit fills them again.
/// Before SDL quits, which would leave the slots holding closed gamepads.
void Pads_Release(void);
