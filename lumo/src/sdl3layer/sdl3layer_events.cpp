// The event queue. Events live in SDL2's queue in SDL2's form and are turned
// into SDL3's form when they are taken, filtered or watched. One SDL2 event
// may give two SDL3 events (a size change is both "resized" and "pixel size
// changed"); the second waits in a small pending list. SDL3 events without an
// SDL2 form are queued as a carrier event of the layer's own type that holds
// the SDL3 type and its fields.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_events.h>

#include <cstring>
#include <new>

namespace
{

// Outside the range SDL_RegisterEvents hands out from the bottom.
constexpr Uint32 kCarrierType = SDL_LASTEVENT - 1;

// SDL3 text events point at their text, while SDL2 events hold it inside. These slots keep the
// text after the SDL2 event is gone. They are reused in turn, so a pointer stays good for the next
// 63 conversions of text events. Filters and watches convert separately from polling and take
// slots of their own.
enum { kTextSlots = 64, kTextBytes = 32 };
char s_texts[kTextSlots][kTextBytes];
SDL_atomic_t s_next_text;

// Two places are enough because one conversion gives at most two events and the list is refilled
// only when empty.
SDL3L_Event s_pending[2];
int s_pending_count;

SDL3L_EventFilter s_filter;
void *s_filter_userdata;

// One registered watch. SDL2 gets the node's address as its user data, so the node has to stay
// where it is until it is removed.
struct Watch {
    SDL3L_EventFilter fn;
    void *userdata;
    Watch *next;
};
Watch *s_watches;

// SDL2 stamps events in milliseconds, SDL3 in nanoseconds. The value is widened first, since 5000
// ms is already 5000000000 ns, more than 32 bits hold.
Uint64 Ns(Uint32 ms)
{
    return static_cast<Uint64>(ms) * 1000000u;
}

// Starts an SDL3 event. It clears the whole union, so it has to run before the type's own fields
// are set.
void Common(SDL3L_Event *out, Uint32 type, Uint32 timestamp_ms)
{
    std::memset(out, 0, sizeof *out);
    out->type = type;
    out->common.timestamp = Ns(timestamp_ms);
}

// SDL2 names joysticks by device index in "added" events and by instance id
// elsewhere; SDL3 ids are SDL2's instance ids plus one, so 0 stays "none".
SDL3L_JoystickID IdFromIndex(int index)
{
    // The index holds only for the current device list. If the device has gone by the time the
    // event is converted, the result is 0.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    return id < 0 ? 0 : static_cast<SDL3L_JoystickID>(id) + 1;
}

int FromWindowEvent(const SDL_WindowEvent &w, SDL3L_Event out[2])
{
    Uint32 type = 0;
    switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN:
        type = SDL3L_EVENT_WINDOW_SHOWN;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        type = SDL3L_EVENT_WINDOW_HIDDEN;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        type = SDL3L_EVENT_WINDOW_EXPOSED;
        break;
    case SDL_WINDOWEVENT_MOVED:
        type = SDL3L_EVENT_WINDOW_MOVED;
        break;
    // The one case with two results; the second is added at the end of this function.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        type = SDL3L_EVENT_WINDOW_RESIZED;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        type = SDL3L_EVENT_WINDOW_MINIMIZED;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        type = SDL3L_EVENT_WINDOW_MAXIMIZED;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        type = SDL3L_EVENT_WINDOW_RESTORED;
        break;
    case SDL_WINDOWEVENT_ENTER:
        type = SDL3L_EVENT_WINDOW_MOUSE_ENTER;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        type = SDL3L_EVENT_WINDOW_MOUSE_LEAVE;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        type = SDL3L_EVENT_WINDOW_FOCUS_GAINED;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        type = SDL3L_EVENT_WINDOW_FOCUS_LOST;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        type = SDL3L_EVENT_WINDOW_CLOSE_REQUESTED;
        break;
    case SDL_WINDOWEVENT_ICCPROF_CHANGED:
        type = SDL3L_EVENT_WINDOW_ICCPROF_CHANGED;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        type = SDL3L_EVENT_WINDOW_DISPLAY_CHANGED;
        break;
    default:
        return 0; // RESIZED is followed by SIZE_CHANGED, which is taken instead
    }
    Common(&out[0], type, w.timestamp);
    out[0].window.windowID = w.windowID;
    out[0].window.data1 = w.data1;
    out[0].window.data2 = w.data2;
    // SDL2 counts displays from 0, while the layer's display ids start at 1, as in the display
    // events below.
    if (w.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) out[0].window.data1 = w.data1 + 1;
    if (w.event != SDL_WINDOWEVENT_SIZE_CHANGED) return 1;
    // The second event starts as a copy and then gets the size in pixels. On a display with scale
    // 2, 800 by 600 can become 1600 by 1200. If the window no longer exists, the copied size
    // stays.
    out[1] = out[0];
    out[1].type = SDL3L_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    if (SDL_Window *window = SDL_GetWindowFromID(w.windowID))
        SDL_GetWindowSizeInPixels(window, &out[1].window.data1, &out[1].window.data2);
    return 2;
}

// Undoes Carrier: code holds the SDL3 type, windowID the id of the display, window or device, and
// the two pointers hold plain numbers. Types outside the groups tested here come back with just
// their type and timestamp.
int FromCarrier(const SDL_UserEvent &u, SDL3L_Event out[2])
{
    const Uint32 type = static_cast<Uint32>(u.code);
    Common(&out[0], type, u.timestamp);
    const Sint32 d1 = static_cast<Sint32>(reinterpret_cast<intptr_t>(u.data1));
    const Sint32 d2 = static_cast<Sint32>(reinterpret_cast<intptr_t>(u.data2));
    if (type >= SDL3L_EVENT_DISPLAY_ORIENTATION &&
        type <= SDL3L_EVENT_DISPLAY_CONTENT_SCALE_CHANGED) {
        out[0].display.displayID = u.windowID;
        out[0].display.data1 = d1;
        out[0].display.data2 = d2;
    } else if (type >= SDL3L_EVENT_WINDOW_SHOWN && type <= SDL3L_EVENT_WINDOW_DESTROYED) {
        out[0].window.windowID = u.windowID;
        out[0].window.data1 = d1;
        out[0].window.data2 = d2;
    } else if (type == SDL3L_EVENT_JOYSTICK_ADDED || type == SDL3L_EVENT_JOYSTICK_REMOVED ||
               (type >= SDL3L_EVENT_GAMEPAD_ADDED && type <= SDL3L_EVENT_GAMEPAD_REMAPPED)) {
        // This id was stored in SDL3's form, so no one is added, unlike for devices in SDL2's own
        // events.
        out[0].gdevice.which = u.windowID;
    }
    return 1;
}

const char *KeepText(const char *text)
{
    // The atomic counter gives threads that convert at the same moment different slots.
    const int slot = SDL_AtomicAdd(&s_next_text, 1) % kTextSlots;
    SDL_strlcpy(s_texts[slot], text, kTextBytes);
    return s_texts[slot];
}

// The SDL3 forms of one SDL2 event: 0, 1 or 2.
int FromSdl2(const SDL_Event &in, SDL3L_Event out[2])
{
    const Uint32 t = in.type;
    // Tested first because the carrier's type also lies in SDL2's user event range, which is
    // handled at the end.
    if (t == kCarrierType) return FromCarrier(in.user, out);
    if (t >= SDL_QUIT && t <= SDL_LOCALECHANGED) {
        // The application events carry the same numbers in both libraries.
        Common(&out[0], t, in.common.timestamp);
        return 1;
    }
    switch (t) {
    case SDL_DISPLAYEVENT: {
        Uint32 type = 0;
        if (in.display.event == SDL_DISPLAYEVENT_ORIENTATION)
            type = SDL3L_EVENT_DISPLAY_ORIENTATION;
        if (in.display.event == SDL_DISPLAYEVENT_CONNECTED) type = SDL3L_EVENT_DISPLAY_ADDED;
        if (in.display.event == SDL_DISPLAYEVENT_DISCONNECTED) type = SDL3L_EVENT_DISPLAY_REMOVED;
        // Display changes of other kinds have no counterpart here and give no event.
        if (!type) return 0;
        Common(&out[0], type, in.display.timestamp);
        out[0].display.displayID = in.display.display + 1;
        out[0].display.data1 = in.display.data1;
        return 1;
    }
    case SDL_WINDOWEVENT:
        return FromWindowEvent(in.window, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Common(&out[0], t == SDL_KEYDOWN ? SDL3L_EVENT_KEY_DOWN : SDL3L_EVENT_KEY_UP,
               in.key.timestamp);
        out[0].key.windowID = in.key.windowID;
        out[0].key.scancode = in.key.keysym.scancode;
        out[0].key.key = static_cast<SDL3L_Keycode>(in.key.keysym.sym);
        out[0].key.mod = in.key.keysym.mod;
        out[0].key.down = in.key.state == SDL_PRESSED;
        out[0].key.repeat = in.key.repeat != 0;
        return 1;
    case SDL_TEXTINPUT:
        Common(&out[0], SDL3L_EVENT_TEXT_INPUT, in.text.timestamp);
        out[0].text.windowID = in.text.windowID;
        out[0].text.text = KeepText(in.text.text);
        return 1;
    case SDL_KEYMAPCHANGED:
        Common(&out[0], SDL3L_EVENT_KEYMAP_CHANGED, in.common.timestamp);
        return 1;
    case SDL_MOUSEMOTION:
        // SDL2 makes these mouse events up from touches. They are dropped, here and for the
        // buttons.
        if (in.motion.which == SDL_TOUCH_MOUSEID) return 0;
        Common(&out[0], SDL3L_EVENT_MOUSE_MOTION, in.motion.timestamp);
        out[0].motion.windowID = in.motion.windowID;
        out[0].motion.which = in.motion.which;
        out[0].motion.state = in.motion.state;
        out[0].motion.x = static_cast<float>(in.motion.x);
        out[0].motion.y = static_cast<float>(in.motion.y);
        out[0].motion.xrel = static_cast<float>(in.motion.xrel);
        out[0].motion.yrel = static_cast<float>(in.motion.yrel);
        return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (in.button.which == SDL_TOUCH_MOUSEID) return 0;
        Common(&out[0],
               t == SDL_MOUSEBUTTONDOWN ? SDL3L_EVENT_MOUSE_BUTTON_DOWN
                                        : SDL3L_EVENT_MOUSE_BUTTON_UP,
               in.button.timestamp);
        out[0].button.windowID = in.button.windowID;
        out[0].button.which = in.button.which;
        out[0].button.button = in.button.button;
        out[0].button.down = in.button.state == SDL_PRESSED;
        out[0].button.clicks = in.button.clicks;
        out[0].button.x = static_cast<float>(in.button.x);
        out[0].button.y = static_cast<float>(in.button.y);
        return 1;
    case SDL_MOUSEWHEEL:
        Common(&out[0], SDL3L_EVENT_MOUSE_WHEEL, in.wheel.timestamp);
        out[0].wheel.windowID = in.wheel.windowID;
        out[0].wheel.which = in.wheel.which;
        // The precise values keep the fractions of smooth scrolling that SDL2's whole-number
        // fields lose.
        out[0].wheel.x = in.wheel.preciseX;
        out[0].wheel.y = in.wheel.preciseY;
        out[0].wheel.direction = in.wheel.direction;
        out[0].wheel.mouse_x = static_cast<float>(in.wheel.mouseX);
        out[0].wheel.mouse_y = static_cast<float>(in.wheel.mouseY);
        return 1;
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
        // SDL2's joystick and controller device events have the same layout, so cdevice can be
        // read for both.
        Common(&out[0],
               t == SDL_JOYDEVICEADDED ? SDL3L_EVENT_JOYSTICK_ADDED : SDL3L_EVENT_GAMEPAD_ADDED,
               in.cdevice.timestamp);
        out[0].gdevice.which = IdFromIndex(in.cdevice.which);
        // An added event whose device can no longer be identified is dropped, since id 0 means
        // none.
        return out[0].gdevice.which ? 1 : 0;
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
        Common(&out[0],
               t == SDL_JOYDEVICEREMOVED          ? SDL3L_EVENT_JOYSTICK_REMOVED
               : t == SDL_CONTROLLERDEVICEREMOVED ? SDL3L_EVENT_GAMEPAD_REMOVED
                                                  : SDL3L_EVENT_GAMEPAD_REMAPPED,
               in.cdevice.timestamp);
        // Unlike in the added events, which is an instance id here, so it needs no lookup.
        out[0].gdevice.which = static_cast<SDL3L_JoystickID>(in.cdevice.which) + 1;
        return 1;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        Common(&out[0],
               t == SDL_CONTROLLERBUTTONDOWN ? SDL3L_EVENT_GAMEPAD_BUTTON_DOWN
                                             : SDL3L_EVENT_GAMEPAD_BUTTON_UP,
               in.cbutton.timestamp);
        out[0].gbutton.which = static_cast<SDL3L_JoystickID>(in.cbutton.which) + 1;
        out[0].gbutton.button = in.cbutton.button;
        out[0].gbutton.down = in.cbutton.state == SDL_PRESSED;
        return 1;
    case SDL_CONTROLLERAXISMOTION:
        Common(&out[0], SDL3L_EVENT_GAMEPAD_AXIS_MOTION, in.caxis.timestamp);
        out[0].gaxis.which = static_cast<SDL3L_JoystickID>(in.caxis.which) + 1;
        out[0].gaxis.axis = in.caxis.axis;
        out[0].gaxis.value = in.caxis.value;
        return 1;
    default:
        break;
    }
    // User events keep their number, code and pointers. The range ends below the carrier's type,
    // so a carrier is not taken for a user event.
    if (t >= SDL_USEREVENT && t < kCarrierType) {
        Common(&out[0], t, in.user.timestamp);
        out[0].user.windowID = in.user.windowID;
        out[0].user.code = in.user.code;
        out[0].user.data1 = in.user.data1;
        out[0].user.data2 = in.user.data2;
        return 1;
    }
    // No SDL3 form. Polling skips such an event, while the filter lets it through unseen.
    return 0;
}

// Packs an SDL3 event into an SDL2 user event. The numbers travel inside the pointer fields and
// come back with their sign, so there is nothing to free. ToSdl2 has cleared the event before.
void Carrier(const SDL3L_Event &in, SDL_Event *out, Uint32 id, Sint32 d1, Sint32 d2)
{
    out->type = kCarrierType;
    out->user.code = static_cast<Sint32>(in.type);
    out->user.windowID = id;
    out->user.data1 = reinterpret_cast<void *>(static_cast<intptr_t>(d1));
    out->user.data2 = reinterpret_cast<void *>(static_cast<intptr_t>(d2));
}

// The SDL2 form an SDL3 event is queued in.
void ToSdl2(const SDL3L_Event &in, SDL_Event *out)
{
    // Clearing first leaves the fields that are not set below at zero. The timestamp is filled in
    // by the push call.
    std::memset(out, 0, sizeof *out);
    const Uint32 t = in.type;
    if (t >= SDL3L_EVENT_QUIT && t <= SDL3L_EVENT_LOCALE_CHANGED) {
        out->type = t;
        return;
    }
    switch (t) {
    case SDL3L_EVENT_KEY_DOWN:
    case SDL3L_EVENT_KEY_UP:
        out->type = t == SDL3L_EVENT_KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
        out->key.windowID = in.key.windowID;
        out->key.state = in.key.down ? SDL_PRESSED : SDL_RELEASED;
        out->key.repeat = in.key.repeat ? 1 : 0;
        out->key.keysym.scancode = static_cast<SDL_Scancode>(in.key.scancode);
        out->key.keysym.sym = static_cast<SDL_Keycode>(in.key.key);
        out->key.keysym.mod = in.key.mod;
        return;
    case SDL3L_EVENT_TEXT_INPUT:
        out->type = SDL_TEXTINPUT;
        out->text.windowID = in.text.windowID;
        // SDL2's text field has a fixed size, so longer text is cut, and null text becomes an
        // empty string.
        SDL_strlcpy(out->text.text, in.text.text ? in.text.text : "", sizeof out->text.text);
        return;
    case SDL3L_EVENT_MOUSE_MOTION:
        out->type = SDL_MOUSEMOTION;
        out->motion.windowID = in.motion.windowID;
        out->motion.which = in.motion.which;
        out->motion.state = in.motion.state;
        // SDL2 positions are whole numbers, so the fraction is lost on the way through the queue:
        // 10.7 comes back as 10.
        out->motion.x = static_cast<Sint32>(in.motion.x);
        out->motion.y = static_cast<Sint32>(in.motion.y);
        out->motion.xrel = static_cast<Sint32>(in.motion.xrel);
        out->motion.yrel = static_cast<Sint32>(in.motion.yrel);
        return;
    case SDL3L_EVENT_MOUSE_BUTTON_DOWN:
    case SDL3L_EVENT_MOUSE_BUTTON_UP:
        out->type = t == SDL3L_EVENT_MOUSE_BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        out->button.windowID = in.button.windowID;
        out->button.which = in.button.which;
        out->button.button = in.button.button;
        out->button.state = in.button.down ? SDL_PRESSED : SDL_RELEASED;
        out->button.clicks = in.button.clicks;
        out->button.x = static_cast<Sint32>(in.button.x);
        out->button.y = static_cast<Sint32>(in.button.y);
        return;
    case SDL3L_EVENT_MOUSE_WHEEL:
        out->type = SDL_MOUSEWHEEL;
        out->wheel.windowID = in.wheel.windowID;
        out->wheel.which = in.wheel.which;
        // Both forms are filled. A scroll of 0.5 gives 0 in the whole-number field, but FromSdl2
        // reads the precise one and returns 0.5.
        out->wheel.preciseX = in.wheel.x;
        out->wheel.preciseY = in.wheel.y;
        out->wheel.x = static_cast<Sint32>(in.wheel.x);
        out->wheel.y = static_cast<Sint32>(in.wheel.y);
        out->wheel.direction = in.wheel.direction;
        out->wheel.mouseX = static_cast<Sint32>(in.wheel.mouse_x);
        out->wheel.mouseY = static_cast<Sint32>(in.wheel.mouse_y);
        return;
    case SDL3L_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL3L_EVENT_GAMEPAD_BUTTON_UP:
        out->type = t == SDL3L_EVENT_GAMEPAD_BUTTON_DOWN ? SDL_CONTROLLERBUTTONDOWN
                                                         : SDL_CONTROLLERBUTTONUP;
        // Takes off the one that FromSdl2 adds. Id 0 becomes -1 in the queue and comes back as 0.
        out->cbutton.which = static_cast<SDL_JoystickID>(in.gbutton.which) - 1;
        out->cbutton.button = in.gbutton.button;
        out->cbutton.state = in.gbutton.down ? SDL_PRESSED : SDL_RELEASED;
        return;
    case SDL3L_EVENT_GAMEPAD_AXIS_MOTION:
        out->type = SDL_CONTROLLERAXISMOTION;
        out->caxis.which = static_cast<SDL_JoystickID>(in.gaxis.which) - 1;
        out->caxis.axis = in.gaxis.axis;
        out->caxis.value = in.gaxis.value;
        return;
    default:
        break;
    }
    if (t >= SDL3L_EVENT_USER && t < kCarrierType) {
        out->type = t;
        out->user.windowID = in.user.windowID;
        out->user.code = in.user.code;
        out->user.data1 = in.user.data1;
        out->user.data2 = in.user.data2;
        return;
    }
    // These keep their SDL3 form in a carrier. Added devices need it because SDL2's event names
    // them by index and the caller has an id. For windows it also means that a pushed resize comes
    // back as one event, without a second one for the pixel size. In the final case only the type
    // survives.
    if (t >= SDL3L_EVENT_DISPLAY_ORIENTATION && t <= SDL3L_EVENT_DISPLAY_CONTENT_SCALE_CHANGED)
        Carrier(in, out, in.display.displayID, in.display.data1, in.display.data2);
    else if (t >= SDL3L_EVENT_WINDOW_SHOWN && t <= SDL3L_EVENT_WINDOW_DESTROYED)
        Carrier(in, out, in.window.windowID, in.window.data1, in.window.data2);
    else if (t == SDL3L_EVENT_JOYSTICK_ADDED || t == SDL3L_EVENT_JOYSTICK_REMOVED ||
             (t >= SDL3L_EVENT_GAMEPAD_ADDED && t <= SDL3L_EVENT_GAMEPAD_REMAPPED))
        Carrier(in, out, in.gdevice.which, 0, 0);
    else
        Carrier(in, out, 0, 0, 0);
}

// SDL2 calls this for new events, and 0 drops the event. Events without an SDL3 form are kept, as
// the filter has no way to judge them. The filter gets converted copies, so changes it makes do
// not reach the queue.
int FilterTrampoline(void *, SDL_Event *event)
{
    // Read once, so that the pointer tested is also the pointer called.
    SDL3L_EventFilter filter = s_filter;
    if (!filter) return 1;
    SDL3L_Event out[2];
    const int n = FromSdl2(*event, out);
    if (n == 0) return 1;
    // The two forms share one SDL2 event, so it stays if the filter wants either of them. The
    // filter is called first in the expression so that it sees both forms.
    bool keep = false;
    for (int i = 0; i < n; ++i)
        keep = filter(s_filter_userdata, &out[i]) || keep;
    return keep ? 1 : 0;
}

// Passes each SDL3 form of the event to one watch. SDL2 ignores what a watch returns.
int WatchTrampoline(void *userdata, SDL_Event *event)
{
    const Watch *watch = static_cast<const Watch *>(userdata);
    SDL3L_Event out[2];
    const int n = FromSdl2(*event, out);
    for (int i = 0; i < n; ++i)
        watch->fn(watch->userdata, &out[i]);
    return 1;
}

// Puts the SDL3 forms of one SDL2 event into the (empty) pending list.
void Keep(const SDL_Event &in)
{
    // This overwrites the list, so callers make sure it is empty first.
    s_pending_count = FromSdl2(in, s_pending);
}

// Fills the pending list from SDL2's queue unless it holds something.
bool Fill(void)
{
    SDL_Event in;
    // Events that give no SDL3 form leave the count at 0, so the loop goes on to the next one
    // until something is pending or SDL2's queue is empty.
    while (s_pending_count == 0 && SDL_PollEvent(&in))
        Keep(in);
    return s_pending_count > 0;
}

void Pop(SDL3L_Event *event)
{
    *event = s_pending[0];
    // Moves the second event up, which keeps the pair in order. The list must not be empty.
    s_pending[0] = s_pending[1];
    --s_pending_count;
}

} // namespace

extern "C" void SDL3L_PumpEvents(void)
{
    SDL_PumpEvents();
}

extern "C" bool SDL3L_PollEvent(SDL3L_Event *event)
{
    // Even a peek moves the event from SDL2's queue to the pending list, which is why the flush
    // and has calls look there too.
    if (!Fill()) return false;
    if (event) Pop(event); // null: a peek, the event stays
    return true;
}

extern "C" bool SDL3L_WaitEventTimeout(SDL3L_Event *event, Sint32 timeoutMS)
{
    const Uint64 start = SDL_GetTicks64();
    // Starts with what is already waiting, so a timeout of 0 works like a poll. The loop is needed
    // because the event that ends a wait may have no SDL3 form.
    while (!Fill()) {
        SDL_Event in;
        if (timeoutMS < 0) {
            if (!SDL_WaitEvent(&in)) return false;
        } else {
            // The time left is worked out again on each round, so skipped events do not lengthen
            // the wait: with a timeout of 100 and 30 ms gone, it waits 70 more.
            const Uint64 elapsed = SDL_GetTicks64() - start;
            if (elapsed >= static_cast<Uint64>(timeoutMS)) return false;
            // When nothing came, the loop looks at the queue once more and then returns false if
            // the time is up.
            if (!SDL_WaitEventTimeout(&in, int(static_cast<Uint64>(timeoutMS) - elapsed))) continue;
        }
        Keep(in);
    }
    if (event) Pop(event);
    return true;
}

extern "C" bool SDL3L_WaitEvent(SDL3L_Event *event)
{
    return SDL3L_WaitEventTimeout(event, -1);
}

extern "C" bool SDL3L_PushEvent(SDL3L_Event *event)
{
    // SDL2's error functions return -1, so comparing with 0 turns the result into false.
    if (!event) return SDL_InvalidParamError("event") == 0;
    SDL_Event out;
    ToSdl2(*event, &out);
    // The caller's timestamp is not used. The event gets the time of the push, in SDL2's
    // milliseconds.
    out.common.timestamp = SDL_GetTicks();
    // SDL_PushEvent gives 1 when the event was queued, 0 when the filter dropped it and a negative
    // number on error, so false covers the last two.
    return SDL_PushEvent(&out) == 1;
}

// Removes waiting events whose SDL3 type lies between minType and maxType, both included.
extern "C" void SDL3L_FlushEvents(Uint32 minType, Uint32 maxType)
{
    // The pending list first, then SDL2's queue event by event, since the
    // SDL2 type of an SDL3 type is not one range.
    int kept = 0;
    // Moves the events to keep to the front, in their order.
    for (int i = 0; i < s_pending_count; ++i)
        if (s_pending[i].type < minType || s_pending[i].type > maxType)
            s_pending[kept++] = s_pending[i];
    s_pending_count = kept;
    SDL_PumpEvents();
    const int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (queued <= 0) return;
    SDL_Event *all = new (std::nothrow) SDL_Event[static_cast<size_t>(queued)];
    // Without memory for the copy SDL2's queue is left as it was.
    if (!all) return;
    // Takes the whole queue out, and the loop then puts back what is to stay, in the same order.
    const int got = SDL_PeepEvents(all, queued, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < got; ++i) {
        SDL3L_Event out[2];
        const int n = FromSdl2(all[i], out);
        // An event without an SDL3 form is put back. A size change is dropped only if the range
        // covers both of its forms, since one queued event stands for the two.
        bool drop = n > 0;
        for (int k = 0; k < n; ++k)
            drop = drop && out[k].type >= minType && out[k].type <= maxType;
        // Adding through SDL_PeepEvents skips the filter and the watches, which have seen these
        // events before.
        if (!drop) SDL_PeepEvents(&all[i], 1, SDL_ADDEVENT, 0, 0);
    }
    delete[] all;
}

extern "C" void SDL3L_FlushEvent(Uint32 type)
{
    SDL3L_FlushEvents(type, type);
}

// Looks without taking anything. The queued events have to be converted one by one, because a
// carrier shows its SDL3 type only then.
extern "C" bool SDL3L_HasEvent(Uint32 type)
{
    for (int i = 0; i < s_pending_count; ++i)
        if (s_pending[i].type == type) return true;
    SDL_PumpEvents();
    const int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (queued <= 0) return false;
    SDL_Event *all = new (std::nothrow) SDL_Event[static_cast<size_t>(queued)];
    if (!all) return false;
    // Peeking copies the events and leaves them in SDL2's queue. If memory for the copy runs out,
    // the answer is false.
    const int got = SDL_PeepEvents(all, queued, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    bool found = false;
    for (int i = 0; i < got && !found; ++i) {
        SDL3L_Event out[2];
        const int n = FromSdl2(all[i], out);
        for (int k = 0; k < n; ++k)
            found = found || out[k].type == type;
    }
    delete[] all;
    return found;
}

extern "C" void SDL3L_SetEventFilter(SDL3L_EventFilter filter, void *userdata)
{
    // As in SDL, a new filter starts on an empty queue.
    s_pending_count = 0;
    s_filter_userdata = userdata;
    s_filter = filter;
    // SDL2 clears its own queue here. The trampoline finds the filter and its user data in the
    // statics, so SDL2 gets null as user data. A null filter turns filtering off.
    SDL_SetEventFilter(filter ? FilterTrampoline : nullptr, nullptr);
}

extern "C" bool SDL3L_AddEventWatch(SDL3L_EventFilter filter, void *userdata)
{
    if (!filter) return SDL_InvalidParamError("filter") == 0;
    // The new watch goes to the front of the list, which owns it until it is removed.
    Watch *watch = new (std::nothrow) Watch{filter, userdata, s_watches};
    if (!watch) return SDL_OutOfMemory() == 0;
    s_watches = watch;
    // The same trampoline serves the watches, and the node passed along tells it which one to
    // call.
    SDL_AddEventWatch(WatchTrampoline, watch);
    return true;
}

extern "C" void SDL3L_RemoveEventWatch(SDL3L_EventFilter filter, void *userdata)
{
    // Following the address of the link lets the first node be unhooked like the others. The
    // search starts with the newest watch and removes one match, so a pair added twice has to be
    // removed twice. No match does nothing.
    for (Watch **link = &s_watches; *link; link = &(*link)->next) {
        Watch *watch = *link;
        if (watch->fn != filter || watch->userdata != userdata) continue;
        // SDL2 finds the entry by trampoline and node address together. It has to go before the
        // node is deleted, or SDL2 would call the trampoline with freed memory.
        SDL_DelEventWatch(WatchTrampoline, watch);
        *link = watch->next;
        delete watch;
        return;
    }
}
