// The event queue in SDL3's form: pushed events come back as they went in,
// the filter and the watches see them first, and flushing, peeking and
// waiting behave as SDL3 documents. The keyboard state is read alongside.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

class Sdl3LayerEvents : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
        // Starting up may queue events of its own, such as for connected devices. They must go
        // first, or a test would poll them in place of the event it pushed.
        Drain();
    }
    void TearDown() override
    {
        // The filter may hold a pointer to a test's local counter. Clearing it here also covers a
        // test that stopped at a failed ASSERT before its own clean-up.
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_Quit();
    }
    static void Drain()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
};

// The event is a union, so the whole of it is zeroed rather than one member. Fields that a test
// leaves alone are then zero and can be compared.
SDL_Event Make(Uint32 type)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

// Events go through the queue one at a time: push, poll, check that nothing remains, then compare
// the fields that belong to the type. A failure therefore names the one event that changed on the
// way.
TEST_F(Sdl3LayerEvents, PushedEventsComeBackAsTheyWentIn)
{
    struct Case {
        const char *name;
        SDL_Event event;
    };
    std::vector<Case> cases;
    cases.push_back({"quit", Make(SDL_EVENT_QUIT)});
    cases.push_back({"foreground", Make(SDL_EVENT_DID_ENTER_FOREGROUND)});
    SDL_Event key = Make(SDL_EVENT_KEY_DOWN);
    key.key.scancode = SDL_SCANCODE_F4;
    // Keys without a character have their scancode with the mask bit set as key code: F4 is
    // scancode 61, which gives 0x4000003D.
    key.key.key = SDLK_SCANCODE_MASK | SDL_SCANCODE_F4;
    key.key.mod = SDL_KMOD_LSHIFT;
    key.key.down = true;
    key.key.repeat = true;
    key.key.windowID = 7;
    cases.push_back({"key down, repeat", key});
    // Copied from the key-down event, so scancode, key code, modifiers and window id stay the
    // same, and the type and the two flags differ.
    SDL_Event up = key;
    up.type = SDL_EVENT_KEY_UP;
    up.key.down = false;
    up.key.repeat = false;
    cases.push_back({"key up", up});
    SDL_Event pixels = Make(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED);
    pixels.window.windowID = 3;
    pixels.window.data1 = 1280;
    pixels.window.data2 = 960;
    cases.push_back({"pixel size changed", pixels});
    SDL_Event scale = Make(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED);
    // The two data fields stay zero from Make and are compared as zero below.
    scale.window.windowID = 3;
    cases.push_back({"display scale changed", scale});
    SDL_Event mode = Make(SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED);
    mode.display.displayID = 2;
    cases.push_back({"display mode changed", mode});
    SDL_Event added = Make(SDL_EVENT_GAMEPAD_ADDED);
    added.gdevice.which = 42;
    cases.push_back({"gamepad added", added});
    SDL_Event button = Make(SDL_EVENT_GAMEPAD_BUTTON_DOWN);
    button.gbutton.which = 5;
    button.gbutton.button = SDL_GAMEPAD_BUTTON_START;
    button.gbutton.down = true;
    cases.push_back({"gamepad button", button});
    SDL_Event axis = Make(SDL_EVENT_GAMEPAD_AXIS_MOTION);
    axis.gaxis.which = 5;
    axis.gaxis.axis = SDL_GAMEPAD_AXIS_LEFT_TRIGGER;
    axis.gaxis.value = 8001;
    cases.push_back({"gamepad axis", axis});
    SDL_Event click = Make(SDL_EVENT_MOUSE_BUTTON_DOWN);
    click.button.button = 1;
    click.button.down = true;
    click.button.clicks = 2;
    click.button.x = 10;
    click.button.y = 20;
    cases.push_back({"mouse button", click});
    SDL_Event text = Make(SDL_EVENT_TEXT_INPUT);
    // The event holds a pointer to the text, not the characters. A string literal lives long
    // enough for any use of the queue.
    text.text.text = "abc";
    cases.push_back({"text", text});
    // Types from SDL_EVENT_USER up are for the application, and the offset checks that the exact
    // number survives rather than just the base.
    SDL_Event user = Make(SDL_EVENT_USER + 3);
    user.user.code = -9;
    // The address serves as a recognisable pointer value; nothing reads through it.
    user.user.data1 = &cases;
    cases.push_back({"user", user});

    for (Case &c : cases) {
        ASSERT_TRUE(SDL_PushEvent(&c.event)) << c.name << ": " << SDL_GetError();
        SDL_Event got;
        ASSERT_TRUE(SDL_PollEvent(&got)) << c.name;
        EXPECT_EQ(got.type, c.event.type) << c.name;
        // Polling with null takes nothing and tells whether an event is waiting. False here also
        // means that the next case starts on an empty queue.
        EXPECT_FALSE(SDL_PollEvent(nullptr)) << c.name << ": one event in, one out";
        // Just the union member that matches the type has meaning, so each type compares its own
        // fields. Quit and foreground carry nothing further to check and reach the default.
        switch (c.event.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            EXPECT_EQ(got.key.scancode, c.event.key.scancode) << c.name;
            EXPECT_EQ(got.key.key, c.event.key.key) << c.name;
            EXPECT_EQ(got.key.mod, c.event.key.mod) << c.name;
            EXPECT_EQ(got.key.down, c.event.key.down) << c.name;
            EXPECT_EQ(got.key.repeat, c.event.key.repeat) << c.name;
            EXPECT_EQ(got.key.windowID, c.event.key.windowID) << c.name;
            break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
            EXPECT_EQ(got.window.windowID, c.event.window.windowID) << c.name;
            EXPECT_EQ(got.window.data1, c.event.window.data1) << c.name;
            EXPECT_EQ(got.window.data2, c.event.window.data2) << c.name;
            break;
        case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED:
            EXPECT_EQ(got.display.displayID, c.event.display.displayID) << c.name;
            break;
        case SDL_EVENT_GAMEPAD_ADDED:
            EXPECT_EQ(got.gdevice.which, 42u) << c.name;
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            EXPECT_EQ(got.gbutton.which, 5u) << c.name;
            EXPECT_EQ(got.gbutton.button, SDL_GAMEPAD_BUTTON_START) << c.name;
            EXPECT_TRUE(got.gbutton.down) << c.name;
            break;
        case SDL_EVENT_GAMEPAD_AXIS_MOTION:
            EXPECT_EQ(got.gaxis.which, 5u) << c.name;
            EXPECT_EQ(got.gaxis.axis, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) << c.name;
            EXPECT_EQ(got.gaxis.value, 8001) << c.name;
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            EXPECT_EQ(got.button.button, 1) << c.name;
            EXPECT_EQ(got.button.clicks, 2) << c.name;
            EXPECT_EQ(got.button.x, 10.0f) << c.name;
            EXPECT_EQ(got.button.y, 20.0f) << c.name;
            break;
        case SDL_EVENT_TEXT_INPUT:
            EXPECT_STREQ(got.text.text, "abc") << c.name;
            break;
        case SDL_EVENT_USER + 3:
            EXPECT_EQ(got.user.code, -9) << c.name;
            EXPECT_EQ(got.user.data1, &cases) << c.name;
            break;
        default:
            break;
        }
    }
}

// Returning false drops the event. The counter goes up first, so it counts dropped events too, and
// a key-up of F6 would pass.
bool DropF6(void *userdata, SDL_Event *event)
{
    ++*static_cast<int *>(userdata);
    return !(event->type == SDL_EVENT_KEY_DOWN && event->key.scancode == SDL_SCANCODE_F6);
}

struct Seen {
    std::vector<Uint32> types;
};

// SDL ignores what a watch returns, so this can observe events but not drop them.
bool Record(void *userdata, SDL_Event *event)
{
    static_cast<Seen *>(userdata)->types.push_back(event->type);
    return true;
}

// One push is refused and two are accepted, and the counter and the recorded list together show
// that the filter runs before the watch.
TEST_F(Sdl3LayerEvents, FilterDropsAndWatchesSeeWhatIsQueued)
{
    int filtered = 0;
    Seen seen;
    SDL_SetEventFilter(DropF6, &filtered);
    ASSERT_TRUE(SDL_AddEventWatch(Record, &seen));

    SDL_Event f6 = Make(SDL_EVENT_KEY_DOWN);
    f6.key.scancode = SDL_SCANCODE_F6;
    f6.key.down = true;
    EXPECT_FALSE(SDL_PushEvent(&f6)) << "the filter drops it";
    SDL_Event quit = Make(SDL_EVENT_QUIT);
    EXPECT_TRUE(SDL_PushEvent(&quit));
    SDL_Event mode = Make(SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED);
    EXPECT_TRUE(SDL_PushEvent(&mode));
    // Three pushes reached the filter, including the F6 that it dropped.
    EXPECT_EQ(filtered, 3);
    // F6 is absent, so a dropped event never gets to the watch; the others appear in push order.
    EXPECT_EQ(seen.types,
              (std::vector<Uint32>{SDL_EVENT_QUIT, SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED}));

    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT));
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED));
    EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_KEY_DOWN));

    // A watch is identified by the callback and its user data together, so both must match those
    // given when it was added.
    SDL_RemoveEventWatch(Record, &seen);
    SDL_SetEventFilter(nullptr, nullptr);
    EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_QUIT)) << "a new filter starts on an empty queue";
    // The same event that was refused above is now accepted, which shows that the filter was the
    // reason.
    EXPECT_TRUE(SDL_PushEvent(&f6));
    EXPECT_EQ(seen.types.size(), 2u) << "removed watches see nothing";
    EXPECT_EQ(filtered, 3) << "a removed filter sees nothing";
    SDL_Event got;
    ASSERT_TRUE(SDL_PollEvent(&got));
    EXPECT_EQ(got.type, SDL_EVENT_KEY_DOWN);
}

TEST_F(Sdl3LayerEvents, FlushPeekAndWait)
{
    SDL_Event e = Make(SDL_EVENT_KEY_DOWN);
    // Pushing copies the event into the queue, so the one variable can be refilled for the next
    // push.
    ASSERT_TRUE(SDL_PushEvent(&e));
    e = Make(SDL_EVENT_WINDOW_RESIZED);
    ASSERT_TRUE(SDL_PushEvent(&e));
    e = Make(SDL_EVENT_QUIT);
    ASSERT_TRUE(SDL_PushEvent(&e));
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_WINDOW_RESIZED));
    // The range is inclusive and goes by type number. Window resized lies between these two, while
    // key down and quit lie outside and stay queued.
    SDL_FlushEvents(SDL_EVENT_WINDOW_SHOWN, SDL_EVENT_WINDOW_DESTROYED);
    EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_WINDOW_RESIZED));
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_KEY_DOWN));
    SDL_FlushEvent(SDL_EVENT_KEY_DOWN);
    EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_KEY_DOWN));

    EXPECT_TRUE(SDL_PollEvent(nullptr)) << "a peek";
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT)) << "the peek left it queued";
    SDL_Event got;
    // A timeout of 0 does not wait; the quit event is already there and this call removes it.
    EXPECT_TRUE(SDL_WaitEventTimeout(&got, 0));
    EXPECT_EQ(got.type, SDL_EVENT_QUIT);
    // With the queue empty this waits up to 20 milliseconds and then reports false.
    EXPECT_FALSE(SDL_WaitEventTimeout(&got, 20)) << "nothing left";
    e = Make(SDL_EVENT_USER);
    // The push must come before SDL_WaitEvent, which has no time limit and would hang the test on
    // an empty queue.
    ASSERT_TRUE(SDL_PushEvent(&e));
    EXPECT_TRUE(SDL_WaitEvent(&got));
    EXPECT_EQ(got.type, SDL_EVENT_USER);
}

TEST_F(Sdl3LayerEvents, KeyboardStateHasEveryScancode)
{
    int count = 0;
    // The array belongs to SDL: it is indexed by scancode, stays valid while the program runs and
    // must not be freed.
    const bool *held = SDL_GetKeyboardState(&count);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(count, SDL_SCANCODE_COUNT);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(held[i]) << i;
    // The count is optional, and a caller may keep the pointer instead of asking again.
    EXPECT_EQ(SDL_GetKeyboardState(nullptr), held) << "the same array every time";
    EXPECT_EQ(SDL_GetModState(), SDL_KMOD_NONE);
    EXPECT_TRUE(SDL_HasKeyboard());
}

} // namespace
