// STAND-IN until the platform's pad input lands: no host pads are read, the
// kernel's ports keep the frames they were given. The bindings are kept and
// checked as the real pad input does, so the host's preferences round-trip.
#include "platform/lumo_pads.h"
#include "platform/lumo_platform.h"

namespace
{
// Defaults: W E Q R S D X Z, Backspace, 1 2, Return, the arrows.
int s_keys[LUMO_PAD_BINDINGS] = {26, 8, 20, 21, 22, 7, 27, 29, 42, 30, 31, 40, 82, 79, 81, 80};
// Triggers, shoulders, the face buttons, back, the sticks, start, the d-pad.
int s_pads[LUMO_PAD_BINDINGS] = {26, 27, 9, 10, 3, 1, 0, 2, 4, 7, 8, 6, 11, 14, 12, 13};

bool valid_index(int index)
{
    return index >= 0 && index < LUMO_PAD_BINDINGS;
}
} // namespace

void MyPadInit(void) {}
void Lumo_PadsPoll(void) {}

int Lumo_GetKeyboardBinding_SDL3(int index)
{
    return valid_index(index) ? s_keys[index] : -1;
}

int Lumo_SetKeyboardBinding_SDL3(int index, int scancode)
{
    if (!valid_index(index) || scancode < 1 || scancode > 511 || scancode == 41) return -1;
    s_keys[index] = scancode;
    return 0;
}

int Lumo_GetGamepadBinding_SDL3(int index)
{
    return valid_index(index) ? s_pads[index] : -1;
}

int Lumo_SetGamepadBinding_SDL3(int index, int control)
{
    if (!valid_index(index) || control < 0 || control > 27) return -1;
    s_pads[index] = control;
    return 0;
}
