// Synthetic SDL events for the overlay's input tests, and the queue emptied.
#pragma once

#include <SDL3/SDL.h>

namespace overlaytest
{

inline SDL_Event Key(int scancode, bool down = true, bool repeat = false)
{
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = SDL_Scancode(scancode);
    e.key.down = down;
    e.key.repeat = repeat;
    return e;
}
inline SDL_Event Button(int button, bool down = true, SDL_JoystickID pad = 1)
{
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.which = pad;
    e.gbutton.button = Uint8(button);
    e.gbutton.down = down;
    return e;
}
inline SDL_Event Axis(int axis, int value, SDL_JoystickID pad = 1)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.which = pad;
    e.gaxis.axis = Uint8(axis);
    e.gaxis.value = Sint16(value);
    return e;
}
inline SDL_Event Wheel(float y)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.y = y;
    return e;
}
inline SDL_Event Pointer(bool click, float x, float y)
{
    SDL_Event e = {};
    if (click) {
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = 1;
        e.button.x = x;
        e.button.y = y;
    } else {
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = y;
    }
    return e;
}
inline SDL_Event Text(const char *text)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = text;
    return e;
}

/// Empties SDL's event queue: what a test left queued (pad presses it made,
/// keys nobody read) is not the next test's input.
inline void DrainEvents()
{
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PollEvent(&e)) {
    }
}

} // namespace overlaytest
