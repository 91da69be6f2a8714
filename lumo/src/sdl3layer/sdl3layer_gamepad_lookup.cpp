// Finding an open gamepad by its instance id (SDL3 ids are SDL2's plus one).
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_gamepad.h>

extern "C" SDL3L_Gamepad *SDL3L_GetGamepadFromID(SDL3L_JoystickID instance_id)
{
    if (instance_id == 0) return nullptr;
    SDL_GameController *pad =
        SDL_GameControllerFromInstanceID(static_cast<SDL_JoystickID>(instance_id - 1));
    return reinterpret_cast<SDL3L_Gamepad *>(pad);
}
