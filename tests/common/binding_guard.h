// Puts back the platform's key and pad bindings when it goes: tests that
// drive the settings overlay apply their bindings to the platform, and the
// next Host_InitOptions reads them from there.
#pragma once

#include "game/runtime/pad.h"
#include "platform/lumo_platform.h"

#include <array>

namespace vqtest
{

class BindingGuard
{
  public:
    BindingGuard()
    {
        Boot_InitHostBindings(); // the game's own keys, once per process, as at start
        for (int i = 0; i < LUMO_PAD_BINDINGS; ++i) {
            keys_[i] = Lumo_GetKeyboardBinding_SDL3(i);
            pads_[i] = Lumo_GetGamepadBinding_SDL3(i);
        }
    }
    ~BindingGuard()
    {
        for (int i = 0; i < LUMO_PAD_BINDINGS; ++i) {
            Lumo_SetKeyboardBinding_SDL3(i, keys_[i]);
            Lumo_SetGamepadBinding_SDL3(i, pads_[i]);
        }
    }
    BindingGuard(const BindingGuard &) = delete;
    BindingGuard &operator=(const BindingGuard &) = delete;

  private:
    std::array<int, LUMO_PAD_BINDINGS> keys_{}, pads_{};
};

} // namespace vqtest
