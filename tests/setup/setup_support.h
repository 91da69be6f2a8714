// Helpers of the setup window's tests: synthetic events, the dialog script
// and a fresh setup state.
#pragma once

#include "host/setup.h"
#include "overlay_events.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace setuptest
{

using overlaytest::Key;

inline SDL_Event Button(int button)
{
    return overlaytest::Button(button);
}
inline SDL_Event StickY(int value)
{
    return overlaytest::Axis(SDL_GAMEPAD_AXIS_LEFTY, value);
}
/// Pointer at window pixel (x, y): motion, or a press of `button` (1 left, 3 right).
inline SDL_Event Pointer(float x, float y, int button = 0)
{
    SDL_Event e = overlaytest::Pointer(button != 0, x, y);
    if (button) e.button.button = Uint8(button);
    return e;
}

enum { kReturn = 40, kEscape = 41, kBackspace = 42, kSpace = 44, kDown = 81, kUp = 82 };

/// Queues the next answer of the layer's file dialogs. The layer keeps its
/// place in the script for the whole process, so answers are only appended.
inline void Answer(const std::string &script, const std::string &line)
{
    FILE *f = std::fopen(script.c_str(), "a");
    if (f) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
    SDL_setenv_unsafe("SDL3L_FILE_DIALOG_SCRIPT", script.c_str(), 1);
}

/// A first-start setup with the per-user storage current.
inline void OpenFirstStart(void)
{
    unsetenv("VQ_CONFIG_HOME");
    Welcome_Open(1, "/opt/vantor/");
}

} // namespace setuptest
