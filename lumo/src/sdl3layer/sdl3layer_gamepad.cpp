// Gamepad button names. SDL2 has no names for the buttons past the touchpad,
// so the layer keeps its own table in SDL3's numbering.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_gamepad.h>

namespace
{
// clang-format off
const char *const kButtonNames[SDL3L_GAMEPAD_BUTTON_COUNT] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad",
    "misc2", "misc3", "misc4", "misc5", "misc6"};
// clang-format on
} // namespace

extern "C" const char *SDL3L_GetGamepadStringForButton(SDL3L_GamepadButton button)
{
    const int index = static_cast<int>(button);
    if (index < 0 || index >= SDL3L_GAMEPAD_BUTTON_COUNT) return nullptr;
    return kButtonNames[index];
}
