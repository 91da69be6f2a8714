// The console's two controller ports from the keyboard and up to sixteen
// gamepads: port 0 reads gamepad slot 0 and the keyboard, port 1 gamepad
// slot 1. Slots stay packed, so unplugging the first pad moves the second to
// port 0.
#include "platform/lumo_pads.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_events.h"
#include "lumo/kernel.h"
#include "lumo/lumo_log.h"

#include <SDL3/SDL.h>

#include <cstring>

namespace
{

enum { kSlots = 16, kTriggerLeft = 26, kTriggerRight = 27, kTriggerPressed = 8000 };

struct GamepadSlot {
    SDL_JoystickID id; // 0 = free
    SDL_Gamepad *pad;
    const char *name;
};
GamepadSlot s_slots[kSlots];
int s_count;
bool s_pads_initialised;
bool s_warned_no_init;
// Keys that went down since the pads were last read. The keyboard state
// alone loses a tap whose press and release both arrive between two reads
// (a frame that took longer than the press): it then counts as held once.
enum { kScancodes = 512 };
bool s_tapped[kScancodes];

// Defaults: W E Q R S D X Z, Backspace, 1 2, Return, the arrows.
int s_keys[LUMO_PAD_BINDINGS] = {26, 8, 20, 21, 22, 7, 27, 29, 42, 30, 31, 40, 82, 79, 81, 80};
// Triggers, shoulders, the face buttons, back, the sticks, start, the d-pad.
int s_pads[LUMO_PAD_BINDINGS] = {26, 27, 9, 10, 3, 1, 0, 2, 4, 7, 8, 6, 11, 14, 12, 13};

bool ValidIndex(int index)
{
    return index >= 0 && index < LUMO_PAD_BINDINGS;
}

bool ControlHeld(SDL_Gamepad *pad, int control)
{
    if (control == kTriggerLeft || control == kTriggerRight) {
        const SDL_GamepadAxis axis = control == kTriggerLeft ? SDL_GAMEPAD_AXIS_LEFT_TRIGGER
                                                             : SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
        return SDL_GetGamepadAxis(pad, axis) > kTriggerPressed;
    }
    return SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(control));
}

uint8_t StickByte(SDL_Gamepad *pad, SDL_GamepadAxis axis)
{
    const int value = SDL_GetGamepadAxis(pad, axis);
    return uint8_t(((value >> 8) & 0xFF) ^ 0x80);
}

// The 16 pad buttons held, bit i for binding index i.
uint16_t HeldBits(int port, SDL_Gamepad *pad)
{
    uint16_t bits = 0;
    const bool *keys = port == 0 ? SDL_GetKeyboardState(nullptr) : nullptr;
    for (int i = 0; i < LUMO_PAD_BINDINGS; ++i) {
        const bool key = keys && (keys[s_keys[i]] || s_tapped[s_keys[i]]);
        if (key || (pad && ControlHeld(pad, s_pads[i]))) bits |= uint16_t(1u << i);
    }
    if (keys) std::memset(s_tapped, 0, sizeof s_tapped);
    return bits;
}

// One port's 34-byte reply.
void BuildFrame(int port, uint8_t frame[LUMO_PAD_FRAME_SIZE])
{
    std::memset(frame, 0xFF, LUMO_PAD_FRAME_SIZE);
    const int kind = Lumo_PadsSetKind(port, 0, 0);
    if (kind == 0xFF) return;
    SDL_Gamepad *pad = port < s_count ? s_slots[port].pad : nullptr;
    // The keyboard belongs to port 0, and only where a window can have it.
    const bool keyboard = port == 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!pad && !keyboard) return;
    std::memset(frame, 0, LUMO_PAD_FRAME_SIZE);
    frame[1] = uint8_t(kind);
    switch (kind) {
    case 0x41:
    case 0x53:
    case 0x73: {
        uint16_t bits = 0;
        if (s_pads_initialised) {
            bits = HeldBits(port, pad);
        } else if (!s_warned_no_init) {
            s_warned_no_init = true;
            LUMO_LOGW("PadInit not called");
        }
        if (kind == 0x53) bits &= uint16_t(~(1u << 9 | 1u << 10)); // no L3 or R3
        // Binding order L2 R2 L1 R1 Triangle Circle Cross Square, then Select
        // L3 R3 Start Up Right Down Left: exactly the two reply bytes, active low.
        frame[2] = uint8_t(~(bits >> 8));
        frame[3] = uint8_t(~bits);
        if (kind != 0x41) {
            frame[4] = pad ? StickByte(pad, SDL_GAMEPAD_AXIS_RIGHTX) : 0x80;
            frame[5] = pad ? StickByte(pad, SDL_GAMEPAD_AXIS_RIGHTY) : 0x80;
            frame[6] = pad ? StickByte(pad, SDL_GAMEPAD_AXIS_LEFTX) : 0x80;
            frame[7] = pad ? StickByte(pad, SDL_GAMEPAD_AXIS_LEFTY) : 0x80;
        }
        break;
    }
    case 0x12: // a mouse: no buttons, no motion
        frame[2] = 0xFF;
        frame[3] = 0xFC;
        break;
    case 0x96:
        break;
    default:
        LUMO_LOGW("unknown controller kind 0x%02X", unsigned(kind));
        break;
    }
}

} // namespace

void Pads_NoteKeyDown(SDL_Scancode scancode)
{
    if (scancode > 0 && scancode < kScancodes) s_tapped[scancode] = true;
}

void AddGamepad(SDL_JoystickID id)
{
    for (int i = 0; i < s_count; ++i)
        if (s_slots[i].id == id) return;
    if (s_count == kSlots) {
        LUMO_LOGE("too many gamepads connected");
        return;
    }
    SDL_Gamepad *pad = SDL_OpenGamepad(id);
    if (!pad) {
        LUMO_LOGE("failed to open gamepad %d", int(id));
        return;
    }
    s_slots[s_count++] = {id, pad, SDL_GetGamepadName(pad)};
    LUMO_LOGI("connected %s", s_slots[s_count - 1].name ? s_slots[s_count - 1].name : "gamepad");
}

void RemoveGamepad(SDL_JoystickID id)
{
    for (int i = 0; i < s_count; ++i) {
        if (s_slots[i].id != id) continue;
        SDL_CloseGamepad(s_slots[i].pad);
        for (int k = i; k + 1 < kSlots; ++k)
            s_slots[k] = s_slots[k + 1];
        s_slots[kSlots - 1] = {};
        --s_count;
        return;
    }
    LUMO_LOGW("gamepad already removed");
}

void Pads_Release(void)
{
    for (int i = 0; i < s_count; ++i)
        SDL_CloseGamepad(s_slots[i].pad);
    std::memset(s_slots, 0, sizeof s_slots);
    s_count = 0;
    s_pads_initialised = false;
}

void MyPadInit(void)
{
    if (!SDL_WasInit(SDL_INIT_GAMEPAD) && !SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
        LUMO_LOGE("failed to initialize SDL_INIT_GAMEPAD");
        return;
    }
    int count = 0;
    SDL_JoystickID *ids = SDL_GetGamepads(&count);
    for (int i = 0; ids && i < count; ++i)
        AddGamepad(ids[i]);
    SDL_free(ids);
    s_pads_initialised = true;
}

void Lumo_PadsPoll(void)
{
    PollEvents();
    for (int port = 0; port < 2; ++port) {
        uint8_t frame[LUMO_PAD_FRAME_SIZE];
        BuildFrame(port, frame);
        Lumo_PadsSet(port, frame, LUMO_PAD_FRAME_SIZE);
    }
}

int Lumo_GetKeyboardBinding_SDL3(int index)
{
    return ValidIndex(index) ? s_keys[index] : -1;
}

int Lumo_SetKeyboardBinding_SDL3(int index, int scancode)
{
    if (!ValidIndex(index) || scancode < 1 || scancode > 511 || scancode == SDL_SCANCODE_ESCAPE)
        return -1;
    s_keys[index] = scancode;
    return 0;
}

int Lumo_GetGamepadBinding_SDL3(int index)
{
    return ValidIndex(index) ? s_pads[index] : -1;
}

int Lumo_SetGamepadBinding_SDL3(int index, int control)
{
    if (!ValidIndex(index) || control < 0 || control > 27) return -1;
    s_pads[index] = control;
    return 0;
}
