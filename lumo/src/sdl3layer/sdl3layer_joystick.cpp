// Joysticks, virtual joysticks and the id rule the layer uses everywhere:
// an SDL3 instance id is SDL2's instance id plus one (SDL2 counts from 0,
// SDL3 keeps 0 for "none"). SDL2 addresses unopened devices by index, so
// each call finds the index that holds the id now.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_joystick.h>

#include "sdl3layer_joystick.h"

// Translates between SDL3 instance ids and SDL2 device indexes, then forwards joystick calls to
// SDL2. Calls on unopened devices first look up the current index through Sdl3Layer_JoystickIndex,
// while calls on opened ones cast the opaque handle back to SDL2's type. Indexes can shift as
// devices come and go, so they are looked up afresh and not stored; the instance id is what
// callers keep.
int Sdl3Layer_JoystickIndex(SDL3L_JoystickID id)
{
    // Id 0 has to be kept out of the search: less one it becomes -1, the value SDL2 returns for an
    // invalid index. Id 3 looks for SDL2 instance 2.
    if (id != 0) {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == static_cast<SDL_JoystickID>(id - 1)) return i;
    }
    SDL_SetError("Joystick %u not found", id);
    return -1;
}

SDL3L_JoystickID Sdl3Layer_JoystickIdAt(int index)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // SDL2's -1 for a bad index becomes 0, and its first id, 0, becomes 1.
    return id < 0 ? 0 : static_cast<SDL3L_JoystickID>(id) + 1;
}

SDL3L_JoystickID *Sdl3Layer_ListJoysticks(int *count, bool gamepads_only)
{
    const int n = SDL_NumJoysticks();
    // One element more than the device count leaves room for the terminating 0. A negative count
    // from SDL2 is treated like no devices and still gives a valid list holding just the 0.
    SDL3L_JoystickID *ids = static_cast<SDL3L_JoystickID *>(
        SDL_malloc(sizeof(SDL3L_JoystickID) * size_t(n > 0 ? n + 1 : 1)));
    if (!ids) {
        SDL_OutOfMemory();
        if (count) *count = 0;
        return nullptr;
    }
    int kept = 0;
    // kept advances only for accepted devices, so the list has no gaps. With three joysticks of
    // which only the second is a gamepad, a gamepads-only call stores one id, then 0, and reports
    // a count of 1.
    for (int i = 0; i < n; ++i)
        if (!gamepads_only || SDL_IsGameController(i)) ids[kept++] = Sdl3Layer_JoystickIdAt(i);
    ids[kept] = 0;
    if (count) *count = kept;
    return ids;
}

static SDL_Joystick *Sdl2(SDL3L_Joystick *j)
{
    return reinterpret_cast<SDL_Joystick *>(j);
}

extern "C" SDL3L_JoystickID *SDL3L_GetJoysticks(int *count)
{
    return Sdl3Layer_ListJoysticks(count, false);
}

extern "C" SDL3L_JoystickID SDL3L_AttachVirtualJoystick(const SDL3L_VirtualJoystickDesc *desc)
{
    if (!desc) {
        SDL_InvalidParamError("desc");
        return 0;
    }
    SDL_VirtualJoystickDesc d;
    // Fields not copied below, such as SDL2's optional callbacks, must be null and not stack
    // garbage.
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = desc->type; // the same numbering in both libraries
    d.naxes = desc->naxes;
    d.nbuttons = desc->nbuttons;
    d.nhats = desc->nhats;
    d.vendor_id = desc->vendor_id;
    d.product_id = desc->product_id;
    d.button_mask = desc->button_mask;
    d.axis_mask = desc->axis_mask;
    d.name = desc->name;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    // SDL2 returns a device index here, which is turned into the lasting id that callers use.
    return index < 0 ? 0 : Sdl3Layer_JoystickIdAt(index);
}

extern "C" bool SDL3L_DetachVirtualJoystick(SDL3L_JoystickID instance_id)
{
    const int index = Sdl3Layer_JoystickIndex(instance_id);
    return index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
}

extern "C" bool SDL3L_IsJoystickVirtual(SDL3L_JoystickID instance_id)
{
    const int index = Sdl3Layer_JoystickIndex(instance_id);
    return index >= 0 && SDL_JoystickIsVirtual(index);
}

// SDL2 counts opens of the same device, so each successful open needs its own SDL3L_CloseJoystick.
extern "C" SDL3L_Joystick *SDL3L_OpenJoystick(SDL3L_JoystickID instance_id)
{
    const int index = Sdl3Layer_JoystickIndex(instance_id);
    if (index < 0) return nullptr;
    return reinterpret_cast<SDL3L_Joystick *>(SDL_JoystickOpen(index));
}

extern "C" void SDL3L_CloseJoystick(SDL3L_Joystick *joystick)
{
    if (joystick) SDL_JoystickClose(Sdl2(joystick));
}

extern "C" SDL3L_JoystickID SDL3L_GetJoystickID(SDL3L_Joystick *joystick)
{
    if (!joystick) return 0;
    const SDL_JoystickID id = SDL_JoystickInstanceID(Sdl2(joystick));
    return id < 0 ? 0 : static_cast<SDL3L_JoystickID>(id) + 1;
}

// The value shows up in the joystick's state at the next SDL3L_UpdateJoysticks, not at once.
extern "C" bool SDL3L_SetJoystickVirtualAxis(SDL3L_Joystick *joystick, int axis, Sint16 value)
{
    if (!joystick) return SDL_InvalidParamError("joystick") == 0;
    return SDL_JoystickSetVirtualAxis(Sdl2(joystick), axis, value) == 0;
}

extern "C" bool SDL3L_SetJoystickVirtualButton(SDL3L_Joystick *joystick, int button, bool down)
{
    if (!joystick) return SDL_InvalidParamError("joystick") == 0;
    return SDL_JoystickSetVirtualButton(Sdl2(joystick), button,
                                        down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

extern "C" void SDL3L_UpdateJoysticks(void)
{
    SDL_JoystickUpdate();
}
