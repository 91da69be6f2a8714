// Gamepads and their button names. SDL2 numbers buttons and axes as SDL3
// does up to the touchpad; it has no buttons past it, so those read as
// released, and its button names stop there too, so the layer keeps its own
// table in SDL3's numbering.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_gamepad.h>

#include "sdl3layer_joystick.h"

namespace
{
// clang-format off
const char *const kButtonNames[SDL3L_GAMEPAD_BUTTON_COUNT] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad",
    "misc2", "misc3", "misc4", "misc5", "misc6"};
// clang-format on
} // namespace

// Looks the name up by position, so the table must stay in the enum's order: 20 gives "touchpad"
// and 21 gives "misc2". The text is a constant that the caller must not free.
extern "C" const char *SDL3L_GetGamepadStringForButton(SDL3L_GamepadButton button)
{
    // The signed copy lets one range test turn away negative values as well as those past the
    // table.
    const int index = static_cast<int>(button);
    if (index < 0 || index >= SDL3L_GAMEPAD_BUTTON_COUNT) return nullptr;
    return kButtonNames[index];
}

// An SDL3L_Gamepad is SDL2's controller pointer under another type. The open call casts one way
// and this casts back, so there is no wrapper object to allocate or free.
static SDL_GameController *Sdl2(SDL3L_Gamepad *g)
{
    return reinterpret_cast<SDL_GameController *>(g);
}

extern "C" SDL3L_JoystickID *SDL3L_GetGamepads(int *count)
{
    return Sdl3Layer_ListJoysticks(count, true);
}

extern "C" bool SDL3L_IsGamepad(SDL3L_JoystickID instance_id)
{
    // SDL2 asks about devices by their index in the current list, not by instance id, so the id is
    // translated first; a negative index means no match.
    const int index = Sdl3Layer_JoystickIndex(instance_id);
    return index >= 0 && SDL_IsGameController(index);
}

extern "C" SDL3L_Gamepad *SDL3L_OpenGamepad(SDL3L_JoystickID instance_id)
{
    const int index = Sdl3Layer_JoystickIndex(instance_id);
    if (index < 0) return nullptr;
    if (!SDL_IsGameController(index)) {
        SDL_SetError("Joystick %u is not a gamepad", instance_id);
        return nullptr;
    }
    // SDL2 counts opens of the same controller, so each successful open needs its own close.
    return reinterpret_cast<SDL3L_Gamepad *>(SDL_GameControllerOpen(index));
}

extern "C" void SDL3L_CloseGamepad(SDL3L_Gamepad *gamepad)
{
    if (gamepad) SDL_GameControllerClose(Sdl2(gamepad));
}

extern "C" SDL3L_JoystickID SDL3L_GetGamepadID(SDL3L_Gamepad *gamepad)
{
    if (!gamepad) return 0;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Sdl2(gamepad)));
    // SDL2 instance ids start at 0, which SDL3 reserves for "none", so ids are shifted up by one:
    // 0 becomes 1, and SDL2's error value -1 becomes 0. Code that takes an id back to SDL2 must
    // subtract the one again.
    return id < 0 ? 0 : static_cast<SDL3L_JoystickID>(id) + 1;
}

extern "C" const char *SDL3L_GetGamepadName(SDL3L_Gamepad *gamepad)
{
    return gamepad ? SDL_GameControllerName(Sdl2(gamepad)) : nullptr;
}

extern "C" bool SDL3L_GamepadConnected(SDL3L_Gamepad *gamepad)
{
    return gamepad && SDL_GameControllerGetAttached(Sdl2(gamepad));
}

extern "C" bool SDL3L_GetGamepadButton(SDL3L_Gamepad *gamepad, SDL3L_GamepadButton button)
{
    // Two upper limits apply: the SDL3 count and SDL2's own. "misc2" at 21 passes the first but
    // lies beyond SDL2's last button, so it reads as released instead of reaching SDL2.
    if (!gamepad || button < 0 || button >= SDL3L_GAMEPAD_BUTTON_COUNT ||
        static_cast<int>(button) >= SDL_CONTROLLER_BUTTON_MAX)
        return false;
    return SDL_GameControllerGetButton(Sdl2(gamepad),
                                       static_cast<SDL_GameControllerButton>(button)) != 0;
}

extern "C" Sint16 SDL3L_GetGamepadAxis(SDL3L_Gamepad *gamepad, SDL3L_GamepadAxis axis)
{
    // A missing gamepad or an unknown axis reads as 0, the same value as an axis at rest, so the
    // caller can't tell the two apart.
    if (!gamepad || axis < 0 || axis >= SDL3L_GAMEPAD_AXIS_COUNT) return 0;
    return SDL_GameControllerGetAxis(Sdl2(gamepad), static_cast<SDL_GameControllerAxis>(axis));
}
