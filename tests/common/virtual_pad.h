// A virtual gamepad for the tests that read pads: SDL's virtual joystick
// with the gamepad's fifteen buttons and six axes.
#pragma once

#include <SDL3/SDL.h>

namespace vqtest
{

/// Its instance id, or 0 (see SDL_GetError).
inline SDL_JoystickID AttachVirtualPad(const char *name)
{
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = 15;
    desc.name = name;
    return SDL_AttachVirtualJoystick(&desc);
}

} // namespace vqtest
