// The settings overlay's event filter (hotkeys, fast-forward, focus pause) and
// its modal loop, through the GPU presenter or a window of its own.
#include "host/hd_pack.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/screenshot.h"
#include "host/native_dialog.h"
#include "host/settings_overlay.h"
#include "mods/host/panel/vq_menu.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <cstring>

// Decides which events the host consumes and runs the overlay modally. The filter returns true for
// a consumed event: with an overlay open it feeds the overlay's input handler, otherwise it tries
// focus loss, Escape, the settings chords, the screenshot control and fast-forward, in that order.
// Opening the panel blocks in a session that begins by pausing the clock and audio, steps until
// the state's `open` drops, and ends by restoring them. What is held down lives in one static set
// of latches, so single events can be judged as presses or releases.
int (*host_mod_panel_open)(void) = vq_mod_panel_open;

namespace
{

constexpr int kPads = 16;
constexpr int kTriggerPress = 16000, kTriggerRelease = 8000;

// An id of 0 marks a free entry; SDL never gives that id to a device.
struct PadEntry {
    SDL_JoystickID id;
    int held;
};

// The host's input edge state.
struct HostInputLatches {
    int speed_key_held;
    // Used only in toggle mode, together with the hold seen at the previous event, which lets a
    // new press be recognised.
    int speed_toggled_on;
    int speed_previously_held;
    // Set while the key chord is down, so auto-repeat cannot open the panel again.
    int chord_key_latch;
    PadEntry speed[kPads];
    PadEntry chord[kPads];
    PadEntry screenshot[kPads];
};
HostInputLatches s_latches;

// The pad's entry: its own, else the first free one, else null.
PadEntry *Entry(PadEntry *table, SDL_JoystickID id)
{
    // The whole table is searched for the pad first; taking a free entry earlier could give one
    // pad two entries.
    for (int i = 0; i < kPads; ++i)
        if (table[i].id == id) return &table[i];
    for (int i = 0; i < kPads; ++i)
        if (table[i].id == 0) return &table[i];
    return nullptr;
}
// Unlike Entry it claims nothing, so a trigger that merely drifts takes up no place in the table.
PadEntry *Find(PadEntry *table, SDL_JoystickID id)
{
    for (int i = 0; i < kPads; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}
void Forget(PadEntry *table, SDL_JoystickID id)
{
    for (int i = 0; i < kPads; ++i)
        if (table[i].id == id) table[i] = {};
}

int Binding(bool controller, int button)
{
    return host_options.controls[(controller ? HOST_CONTROL_PADS : HOST_CONTROL_KEYS) + button];
}

bool IsTriggerAxis(int axis, int binding)
{
    return (binding == 26 && axis == 4) || (binding == 27 && axis == 5);
}

// Whether control `binding` (button, or 26/27 trigger) is pressed on `pad`.
bool PadPressed(SDL_Gamepad *pad, int binding)
{
    // 26 and 27 stand for the triggers, which SDL reports as axes and not buttons, so they must
    // not reach SDL_GetGamepadButton.
    if (binding == 26)
        return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > kTriggerPress;
    if (binding == 27)
        return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > kTriggerPress;
    return SDL_GetGamepadButton(pad, SDL_GamepadButton(binding));
}

// Trigger hysteresis: a press needs more than 16000, a release 8000 or less.
bool TriggerPressed(int value, bool was)
{
    return value > (was ? kTriggerRelease : kTriggerPress);
}

// Covers the keyboard, text and mouse ranges plus the axes and buttons of pads and joysticks. Pad
// added and removed events stay outside, since WaitForFocus has to keep those.
bool IsInputEvent(Uint32 type)
{
    return (type >= SDL_EVENT_KEY_DOWN && type < SDL_EVENT_MOUSE_MOTION + 0x100) ||
           type == SDL_EVENT_GAMEPAD_AXIS_MOTION || type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
           type == SDL_EVENT_GAMEPAD_BUTTON_UP ||
           (type >= SDL_EVENT_JOYSTICK_AXIS_MOTION && type <= SDL_EVENT_JOYSTICK_BUTTON_UP);
}

// Blocks while the game window is unfocused. Input is dropped; pad and window
// events wait in a list and are handled once focus is back.
void WaitForFocus(SDL_Window *window)
{
    // Remembered so that audio paused before the focus was lost stays paused afterwards.
    const int audio_was_paused = Lumo_AudioIsPaused();
    Lumo_PauseHostClock_SDL3(1);
    Lumo_AudioPause();
    const SDL_WindowID id = SDL_GetWindowID(window);
    enum { kKept = 64 };
    SDL_Event kept[kKept];
    int count = 0;
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_EVENT_WINDOW_FOCUS_GAINED && e.window.windowID == id) break;
        // A quit or close ends the wait as well, and goes into the same list for the usual
        // handling.
        if (e.type == SDL_EVENT_QUIT ||
            (e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && e.window.windowID == id)) {
            if (count < kKept) kept[count++] = e;
            break;
        }
        if (IsInputEvent(e.type)) continue;
        if (count < kKept) kept[count++] = e;
    }
    //! Pad and window events that came while waiting go back on the queue in
    //! their order, so the platform's pad slots follow plugs and unplugs.
    for (int i = 0; i < count; ++i)
        SDL_PushEvent(&kept[i]);
    SDL_ResetKeyboard();
    Host_ForceSpeedOne();
    Lumo_PauseHostClock_SDL3(0);
    if (!audio_was_paused) Lumo_AudioUnpause();
}

// Opens the panel when both bound keys are down; a code of 0 or less means unbound and counts as
// held, so one key can serve alone. The event only prompts the check, the answer comes from SDL's
// current key state.
bool KeyboardChord(const SDL_Event *e, SDL_Window *window)
{
    const int a = Binding(false, HOST_BUTTON_SETTINGS), b = Binding(false, HOST_BUTTON_SETTINGS2);
    if (a <= 0 && b <= 0) return false;
    const int code = int(e->key.scancode);
    if (code != a && code != b) return false;
    const bool *keys = SDL_GetKeyboardState(nullptr);
    const bool held = (a <= 0 || keys[a]) && (b <= 0 || keys[b]);
    if (e->type == SDL_EVENT_KEY_DOWN && held && !s_latches.chord_key_latch) {
        // Set before the call, because Host_Settings returns only after the panel has closed.
        s_latches.chord_key_latch = 1;
        Host_Settings(window);
        return true;
    }
    s_latches.chord_key_latch = held;
    return false;
}

// Pad codes treat only negatives as unbound, as button 0 is a real button. Both parts must be held
// on the same pad, and a pad that is gone reads as not held, which frees its entry.
bool PadChord(const SDL_Event *e, SDL_Window *window)
{
    const int a = Binding(true, HOST_BUTTON_SETTINGS), b = Binding(true, HOST_BUTTON_SETTINGS2);
    if (a < 0 && b < 0) return false;
    SDL_JoystickID id;
    if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
        if (!IsTriggerAxis(e->gaxis.axis, a) && !IsTriggerAxis(e->gaxis.axis, b)) return false;
        id = e->gaxis.which;
    } else {
        if (e->gbutton.button != a && e->gbutton.button != b) return false;
        id = e->gbutton.which;
    }
    SDL_Gamepad *pad = SDL_GetGamepadFromID(id);
    const bool held = pad && (a < 0 || PadPressed(pad, a)) && (b < 0 || PadPressed(pad, b));
    PadEntry *entry = Entry(s_latches.chord, id);
    const bool was = entry && entry->id == id && entry->held;
    if (entry) *entry = held ? PadEntry{id, 1} : PadEntry{};
    if (held && !was) {
        Host_Settings(window);
        return true;
    }
    return false;
}

// Screenshot binding; true when consumed.
bool Screenshot(const SDL_Event *e, SDL_Window *window)
{
    const int key = Binding(false, HOST_BUTTON_SCREENSHOT);
    const int pad = Binding(true, HOST_BUTTON_SCREENSHOT);
    if ((e->type == SDL_EVENT_KEY_DOWN || e->type == SDL_EVENT_KEY_UP) && key > 0 &&
        int(e->key.scancode) == key) {
        if (e->type == SDL_EVENT_KEY_DOWN && !e->key.repeat) Host_TakeScreenshot(window);
        return true;
    }
    if ((e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || e->type == SDL_EVENT_GAMEPAD_BUTTON_UP) &&
        pad >= 0 && e->gbutton.button == pad) {
        if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) Host_TakeScreenshot(window);
        return true;
    }
    if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION && IsTriggerAxis(e->gaxis.axis, pad)) {
        // A pull to 17000 takes one picture; 12000 still counts as held, and only 8000 or less
        // re-arms it. Motion is not consumed, so FastForward can still use the same axis.
        PadEntry *entry = Find(s_latches.screenshot, e->gaxis.which);
        const bool was = entry && entry->held;
        const bool now = TriggerPressed(e->gaxis.value, was);
        if (now && !entry) entry = Entry(s_latches.screenshot, e->gaxis.which);
        if (entry) *entry = now ? PadEntry{e->gaxis.which, 1} : PadEntry{};
        if (now && !was) Host_TakeScreenshot(window);
    }
    return false;
}

// Fast-forward from the Speed binding; true when consumed.
bool FastForward(const SDL_Event *e)
{
    if (Lumo_VideoGetSpeed() != host_speed) Host_ForceSpeedOne();
    const int key = Binding(false, HOST_BUTTON_SPEED);
    const int pad = Binding(true, HOST_BUTTON_SPEED);
    bool consumed = false;
    if ((e->type == SDL_EVENT_KEY_DOWN || e->type == SDL_EVENT_KEY_UP) && key > 0 &&
        int(e->key.scancode) == key) {
        if (!e->key.repeat) s_latches.speed_key_held = e->type == SDL_EVENT_KEY_DOWN;
        consumed = true;
    } else if ((e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
                e->type == SDL_EVENT_GAMEPAD_BUTTON_UP) &&
               pad >= 0 && e->gbutton.button == pad) {
        PadEntry *entry = Entry(s_latches.speed, e->gbutton.which);
        if (entry)
            *entry = e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ? PadEntry{e->gbutton.which, 1}
                                                              : PadEntry{};
        consumed = true;
    } else if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION && IsTriggerAxis(e->gaxis.axis, pad)) {
        PadEntry *entry = Find(s_latches.speed, e->gaxis.which);
        const bool now = TriggerPressed(e->gaxis.value, entry && entry->held);
        if (now && !entry) entry = Entry(s_latches.speed, e->gaxis.which);
        if (entry) *entry = now ? PadEntry{e->gaxis.which, 1} : PadEntry{};
    } else if (e->type == SDL_EVENT_GAMEPAD_REMOVED) {
        // Drops the hold of an unplugged pad, which could otherwise keep fast-forward on.
        Forget(s_latches.speed, e->gdevice.which);
    } else {
        return false;
    }
    // Keyboard and pads are merged into one hold: outside toggle mode, fast-forward goes on until
    // the last of them lets go.
    bool held = s_latches.speed_key_held != 0;
    for (const PadEntry &entry : s_latches.speed)
        held = held || entry.held;
    bool effective = held;
    // Only the change from nothing held to something held flips the switch: a press turns it on,
    // the release keeps it, the next press turns it off. A second pad pressed meanwhile changes
    // nothing.
    if (host_options.speed_toggle) {
        if (held && !s_latches.speed_previously_held)
            s_latches.speed_toggled_on = !s_latches.speed_toggled_on;
        s_latches.speed_previously_held = held;
        effective = s_latches.speed_toggled_on != 0;
    }
    const int factor = effective ? host_options.speed : 1;
    if (factor != host_speed || factor != Lumo_VideoGetSpeed()) {
        host_speed = factor;
        Lumo_VideoSetSpeed(factor);
    }
    return consumed;
}

// Waits while a key that closes the panel is still down on the focused game
// window, for at most 3 s. The keyboard reset that follows forgets held keys,
// so a held key's auto-repeat would otherwise arrive as a fresh press: Escape
// would open the panel again.
void WaitForClosingKeys(SDL_Window *window)
{
    if (!window) return;
    const int keys[] = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE,
                        88 /* keypad Enter */};
    const Uint64 deadline = SDL_GetTicks() + 3000;
    while (SDL_GetTicks() < deadline) {
        SDL_PumpEvents();
        // Losing the keyboard focus resets the keyboard anyway.
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) return;
        const bool *state = SDL_GetKeyboardState(nullptr);
        bool held = false;
        for (int key : keys)
            held = held || state[key];
        if (!held) return;
        SDL_Delay(10);
    }
}

// Starts from a zeroed state, so results, messages and selection of the last overlay are gone;
// mode flags such as `prompt_active` must be set after this call.
void ResetOverlay()
{
    SettingsOverlayState &s = g_SettingsOverlay;
    s = {};
    s.open = 1;
    s.repaint = 1;
}

void RunSetupAgain()
{
    if (!host_executable[0]) return;
    const char *args[] = {host_executable, "--setup", nullptr};
    SDL_Process *process = SDL_CreateProcess(args, false);
    // Frees only the handle; the started process goes on.
    if (process) SDL_DestroyProcess(process);
}

} // namespace

// Paints the current overlay into the fallback window and shows it.
void Host_OverlayRenderFallback(SDL_Renderer *renderer, SDL_Window *window, SDL_Texture **texture,
                                int *tw, int *th)
{
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w < 1) w = 640;
    if (h < 1) h = 600;
    OverlayLayout layout;
    OverlayComputeStateLayout(w, h, &layout);
    // Published for ToOverlay, which has to map the mouse with the same scale and offset as this
    // picture.
    g_OverlayLayout = layout;
    int painted = 0;
    if (OverlayFontReady() && Host_OverlaySizeSurface(layout.width, layout.height + 1)) {
        Host_OverlayPaintCurrent(layout.scale);
        painted = 1;
    }
    Host_PresentOverlaySurface(renderer, &layout, painted, texture, tw, th);
}

// Clears the fast-forward holds only; the chord and screenshot latches keep their state.
void Host_ResetInputLatches(void)
{
    s_latches.speed_key_held = s_latches.speed_toggled_on = s_latches.speed_previously_held = 0;
    std::memset(s_latches.speed, 0, sizeof s_latches.speed);
}

// Prefers the GPU presenter in the game window and opens a window of its own when there is no game
// window or device. On false nothing has been paused and the session is empty, so
// Host_OverlaySessionEnd must not follow: it would unpause the audio.
bool Host_OverlaySessionBegin(HostOverlaySession *session, SDL_Window *window, const char *title,
                              int width, int height)
{
    HostOverlaySession &o = *session;
    o = {};
    o.window = window;
    o.device = window ? Host_OverlayDevice() : nullptr;
    if (!o.device) {
        o.fallback = SDL_CreateWindow(title, width, height, SDL_WINDOW_HIGH_PIXEL_DENSITY);
        o.renderer = o.fallback ? SDL_CreateRenderer(o.fallback, nullptr) : nullptr;
        if (!o.renderer) {
            if (o.fallback) SDL_DestroyWindow(o.fallback);
            o = {};
            return false;
        }
        // The new window's own events are not the user's input.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_WINDOW_SHOWN, SDL_EVENT_WINDOW_DESTROYED);
    }
    Lumo_PauseHostClock_SDL3(1);
    o.audio_was_paused = Lumo_AudioIsPaused();
    Lumo_AudioPause();
    Host_ForceSpeedOne();
    return true;
}

// With the presenter no events are read here: while `open` is set, Host_SettingsEvent passes them
// on. The fallback reads its own, at most one per step, and waits up to 20 ms for it so the loop
// does not spin.
void Host_OverlaySessionStep(HostOverlaySession *session)
{
    HostOverlaySession &o = *session;
    if (o.device) {
        Host_OverlayRefreshGPU(o.device, o.window);
        Lumo_VideoVSync(0);
        return;
    }
    Host_OverlayRenderFallback(o.renderer, o.fallback, &o.texture, &o.texture_width,
                               &o.texture_height);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 20)) Host_ProcessSettingsEvent(&e, o.window, o.fallback);
}

void Host_OverlaySessionEnd(HostOverlaySession *session)
{
    HostOverlaySession &o = *session;
    // Texture before renderer before window, as each depends on the next.
    if (o.texture) SDL_DestroyTexture(o.texture);
    if (o.renderer) SDL_DestroyRenderer(o.renderer);
    if (o.fallback) SDL_DestroyWindow(o.fallback);
    SDL_ResetKeyboard();
    Lumo_PauseHostClock_SDL3(0);
    if (!o.audio_was_paused) Lumo_AudioUnpause();
    o = {};
}

void Host_PushQuit(void)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
}

void Host_Settings(SDL_Window *window)
{
    // Takes the window's real state, which may have changed outside the panel, so that the save
    // below does not store a stale value.
    if (window) host_options.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    HostOverlaySession session;
    if (!Host_OverlaySessionBegin(&session, window, "Vantor Qel - Settings", 640, 600)) return;
    ResetOverlay();

    SettingsOverlayState &state = g_SettingsOverlay;
    while (state.open) {
        // Read before and after the poll: a run that ends during it still gets one last repaint.
        const int running = Host_HdRunning();
        Host_HdPoll();
        if (running || Host_HdRunning()) state.repaint = 1;
        Host_OverlaySessionStep(&session);
    }
    const int quit = state.quit;
    state.open = 0;
    WaitForClosingKeys(session.fallback ? session.fallback : window);
    const int saved = Host_SaveOptions();
    // Comes after the save, so the new process can find the saved choices.
    if (host_rerun_setup) RunSetupAgain();
    // Shown before the session ends, because the box may have the fallback window as its parent.
    if (!saved)
        Host_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantor Qel",
                                  "Could not save preferences. Changes apply for this session.",
                                  session.fallback ? session.fallback : window);
    Host_OverlaySessionEnd(&session);

    // During first start the loop in Host_SettingsEvent opens the mods panel itself, so the
    // request is left set for it. A quit takes priority over the panel.
    if (host_open_mods_panel && !host_settings_startup) {
        host_open_mods_panel = 0;
        if (!quit) {
            host_mod_panel_open();
            return;
        }
    }
    if (quit) Host_PushQuit();
}

bool Host_SettingsEvent(const SDL_Event *event)
{
    SDL_Window *window = Lumo_GetWindow_SDL3();
    SettingsOverlayState &state = g_SettingsOverlay;
    // Cleared before the panel opens, since events from inside the modal loop come back through
    // this function. Settings and mods panel then alternate until no mods panel is asked for or it
    // returns 0.
    if (host_setup_pending && window && !state.open) {
        host_setup_pending = 0;
        host_settings_startup = 1;
        for (;;) {
            host_open_mods_panel = 0;
            Host_Settings(window);
            if (!host_open_mods_panel || !host_mod_panel_open()) break;
        }
        host_open_mods_panel = 0;
        host_settings_startup = 0;
    }

    const Uint32 type = event->type;
    if (state.open) {
        // Returned as not consumed, so the platform can still react to the new size or pad.
        if (type == SDL_EVENT_WINDOW_RESIZED || type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED ||
            type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED || type == SDL_EVENT_GAMEPAD_ADDED ||
            type == SDL_EVENT_GAMEPAD_REMOVED) {
            state.repaint = 1;
            return false;
        }
        Host_ProcessSettingsEvent(event, window, nullptr);
        return true;
    }

    if (window && type == SDL_EVENT_WINDOW_FOCUS_LOST &&
        event->window.windowID == SDL_GetWindowID(window)) {
        WaitForFocus(window);
        return true;
    }
    if (type == SDL_EVENT_KEY_DOWN && event->key.scancode == SDL_SCANCODE_ESCAPE) {
        if (!event->key.repeat) Host_Settings(window);
        return true;
    }
    if ((type == SDL_EVENT_KEY_DOWN || type == SDL_EVENT_KEY_UP) && KeyboardChord(event, window))
        return true;
    if ((type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || type == SDL_EVENT_GAMEPAD_BUTTON_UP ||
         type == SDL_EVENT_GAMEPAD_AXIS_MOTION) &&
        PadChord(event, window))
        return true;
    if (type == SDL_EVENT_GAMEPAD_REMOVED) {
        Forget(s_latches.chord, event->gdevice.which);
        Forget(s_latches.screenshot, event->gdevice.which);
    }
    if (Screenshot(event, window)) return true;
    return FastForward(event);
}

// Asks only through the presenter; -1 means it could not ask. Row 1 is preselected, so a hasty
// Enter answers 0, and so does a quit, whose event is pushed once the state is cleared. No session
// is opened, so the clock and audio are not paused here.
int Host_OverlayShowSkipPrompt(void)
{
    SDL_Window *window = Lumo_GetWindow_SDL3();
    SDL_GPUDevice *device = Host_OverlayDevice();
    if (!window || !device) return -1;
    ResetOverlay();
    SettingsOverlayState &state = g_SettingsOverlay;
    state.prompt_active = 1;
    state.row = 1;
    while (state.open) {
        Host_OverlayRefreshGPU(device, window);
        Lumo_VideoVSync(0);
    }
    const int answer = state.prompt_result;
    const int quit = state.quit;
    state = {};
    if (quit) Host_PushQuit();
    return answer;
}

void Host_InstallSettingsOverlay(void)
{
    static bool s_installed;
    // A second call must not install the hooks and the filter again.
    if (s_installed) return;
    s_installed = true;
    Host_OverlayInstallHooks();
    Lumo_SetOverlayEventFilter_SDL3(Host_SettingsEvent);
}
