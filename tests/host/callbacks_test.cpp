// The crash report's game, settings and save-data text, the room snapshots
// behind it, the automation test save and graphics control, and the
// movie-skip question when neither the overlay nor a display can ask it.
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "host/host_callbacks.h"
#include "host/host_cards.h"
#include "host/host_options.h"
#include "lumo/kernel.h"
#include "lumo/lumo_file.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_replace.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"
#include "child_process.h"
#include "replace_steps.h"
#include "scoped_env.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

// The static 64 KiB buffer is overwritten by each call, but the caller gets a std::string copy, so
// texts from two calls can be kept side by side.
std::string Describe()
{
    static char buffer[65536];
    Host_DescribeCrash(buffer, sizeof buffer);
    return buffer;
}

// The text from the speed-up line on (the game section before it reads live game state).
std::string SettingsPart()
{
    const std::string text = Describe();
    const size_t at = text.find("Speed-up: ");
    // When the speed-up line is missing the whole text comes back, so a failing comparison prints
    // what the report did contain.
    return at == std::string::npos ? text : text.substr(at);
}

// Gives the settings the report prints a known value. The ASSERTs in here need a void function,
// and a failing one leaves only this helper: the calling test carries on with half-set options.
void SetKnownOptions()
{
    Host_InitOptions(0);
    HostOptions &o = host_options;
    o.loaded = 1;
    std::strcpy(o.preferences_path, "/home/player/.config/vantor-qel.toml");
    o.internal_resolution = 4;
    o.fullscreen = 1;
    o.square_pixels = 1;
    o.disable_dithering = 1;
    o.geometry_correction = 0;
    o.antialiasing = 1;
    o.model_filtering = 1;
    o.dynamic_lighting = 0;
    o.effect_geometry_correction = 1;
    o.volume = 70;
    o.speed = 3;
    o.speed_toggle = 1;
    o.controls[HOST_CONTROL_RUN_THRESHOLD] = 60;
    // The folder is there to be dropped: the report is expected to show just "Disc 1.chd", and the
    // empty second path becomes "(not set)".
    std::strcpy(o.disc1, "C:\\games\\Disc 1.chd");
    o.disc2[0] = '\0';

    // Pad buttons are read from the platform; the record's copies must not leak in.
    const int keys[16] = {26, 8, 20, 21, 22, 7, 27, 29, 42, 30, 300, 40, 82, 79, 81, 80};
    // Both tables follow the order in which the report lists the pad buttons, L2 first and Left
    // last. The numbers are SDL scancodes and gamepad buttons, with 26 and 27 for the two
    // triggers. Key 300 has no name to show, so R3 is expected as "none".
    const int pads[16] = {26, 27, 9, 10, 3, 1, 0, 2, 4, 7, 8, 6, 11, 14, 12, 13};
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(Lumo_SetKeyboardBinding_SDL3(i, keys[i]), 0);
        ASSERT_EQ(Lumo_SetGamepadBinding_SDL3(i, pads[i]), 0);
        // Decoys: 4 and 5 differ from nearly all the bindings set above, so a report that read the
        // record instead of the platform would repeat one key and one button down both lists.
        o.controls[HOST_CONTROL_KEYS + i] = 4;
        o.controls[HOST_CONTROL_PADS + i] = 5;
    }
    // The host's own buttons, in the order Speed, Screenshot, Settings, Settings2, Mods. An
    // unbound key is 0, but an unbound pad button is -1, because 0 is a real button there (Cross =
    // a above).
    const int host_keys[5] = {225, 0, 58, 224, 44};
    const int host_pads[5] = {-1, 5, 15, 20, 25};
    for (int i = 0; i < 5; ++i) {
        // Unlike the sixteen pad buttons, these five are reported from the options record itself,
        // so the real values go there.
        o.controls[HOST_CONTROL_KEYS + HOST_BUTTON_SPEED + i] = host_keys[i];
        o.controls[HOST_CONTROL_PADS + HOST_BUTTON_SPEED + i] = host_pads[i];
    }
}

TEST(HostCallbacks, CrashReportListsSettingsAndBindings)
{
    SetKnownOptions();
    // The first expected line says normal speed. The option o.speed = 3 is only the configured
    // factor; the running speed is a separate value and has to be 1 here.
    ASSERT_EQ(Lumo_VideoGetSpeed(), 1);
    // The renderer's own resolution is read live, since it need not match the 4x asked for in the
    // options; the report prints both.
    const std::string renderer = std::to_string(Lumo_VideoGetInternalResolution());
    const std::string expected =
        "Speed-up: off at the crash (normal speed)\r\n"
        "\r\n== Settings ==\r\n"
        "Settings file: vantor-qel.toml\r\n"
        "Graphics: render resolution 4x (renderer " +
        renderer +
        "x), fullscreen On, aspect ratio Square pixels, "
        "dithering Off, geometry correction Off, antialiasing 4x SSAA, model textures Bilinear, "
        "dynamic lighting Off, "
        "effect geometry On\r\n"
        "Audio: master volume 70%\r\n"
        "Controls: speed-up 3x while toggled on, field run threshold 60\r\n"
        "Discs: disc 1 Disc 1.chd, disc 2 (not set)\r\n"
        "Keyboard: L2 = W, R2 = E, L1 = Q, R1 = R, Triangle = S, Circle = D, Cross = X, Square = "
        "Z, "
        "Select = Backspace, L3 = 1, R3 = none, Start = Return, Up = Up, Right = Right, Down = "
        "Down, Left = Left, "
        "Speed = Left Shift, Screenshot = none, Settings = F1, Settings2 = Left Ctrl, Mods = "
        "Space\r\n"
        "Controller: L2 = Left trigger, R2 = Right trigger, L1 = leftshoulder, R1 = rightshoulder, "
        "Triangle = y, "
        "Circle = b, Cross = a, Square = x, Select = back, L3 = leftstick, R3 = rightstick, Start "
        "= start, "
        "Up = dpup, Right = dpright, Down = dpdown, Left = dpleft, Speed = none, Screenshot = "
        "guide, "
        "Settings = misc1, Settings2 = touchpad, Mods = misc6\r\n";
    // Compares everything from the speed-up line to the end, so order, wording, CRLF line ends and
    // the absence of any later section are all pinned.
    EXPECT_EQ(SettingsPart(), expected);

    // The other face of every two-valued setting.
    HostOptions &o = host_options;
    o.fullscreen = o.square_pixels = o.disable_dithering = o.antialiasing = o.model_filtering = 0;
    o.geometry_correction = o.dynamic_lighting = 1;
    o.effect_geometry_correction = o.speed_toggle = 0;
    const std::string text = SettingsPart();
    EXPECT_NE(
        text.find(
            "fullscreen Off, aspect ratio Classic 4:3, dithering Original, geometry correction On, "
            "antialiasing Off, model textures Original, dynamic lighting On, effect geometry "
            "Off\r\n"),
        std::string::npos);
    // The factor 3 is left from SetKnownOptions; only speed_toggle changed, which turns "while
    // toggled on" into "while held".
    EXPECT_NE(text.find("Controls: speed-up 3x while held,"), std::string::npos);
}

// Only the last path component may appear, whether the separator is a slash or a backslash. A path
// that ends in a separator has no name left and gives "(not set)", while a record that is not
// loaded, or an empty path, gives the "none" text.
TEST(HostCallbacks, CrashReportSettingsFileName)
{
    struct Case {
        const char *name;
        int loaded;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"unix path", 1, "/a/b/vantor-qel.toml", "vantor-qel.toml"},
        {"windows path", 1, "C:\\Users\\p\\prefs.toml", "prefs.toml"},
        {"bare name", 1, "prefs.toml", "prefs.toml"},
        {"folder only", 1, "/a/b/", "(not set)"},
        {"not in use", 0, "/a/b/vantor-qel.toml", "none (defaults, not saved)"},
        {"empty path", 1, "", "none (defaults, not saved)"},
    };
    for (const Case &c : cases) {
        Host_InitOptions(0);
        host_options.loaded = c.loaded;
        std::strcpy(host_options.preferences_path, c.path);
        // The line breaks on both sides anchor the match to a whole line: for
        // "C:\Users\p\prefs.toml", a report that printed the full path would not match
        // "prefs.toml".
        const std::string line = std::string("\r\nSettings file: ") + c.expected + "\r\n";
        EXPECT_NE(Describe().find(line), std::string::npos) << c.name;
    }
}

// The function is told 200 bytes although the array has 300. The text must fill them as 199
// characters plus the terminator at index 199, and index 200, the first byte past the limit, must
// still hold its 'x'.
TEST(HostCallbacks, CrashReportStaysInsideASmallBuffer)
{
    SetKnownOptions();
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    Host_DescribeCrash(buffer, 200);
    EXPECT_EQ(std::strlen(buffer), 199u);
    EXPECT_EQ(buffer[200], 'x');
}

// A scene token from its six-letter text, built here from the token layout
// (letter 1 in bits 27-31 down to letter 6 in bits 2-6) and the alphabet.
uint32_t Token(const char *text)
{
    // 32 symbols, one for each 5-bit value; j, q, x and z are left out, so a token given to this
    // helper must not contain them, as strchr would return null.
    static const char kAlphabet[] = "0123456789abcdefghiklmnoprstuvwy";
    uint32_t token = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        // The shifts run 27, 22, 17, 12, 7, 2, which leaves the two lowest bits zero. For
        // "M5000I": m is 21, so 21 << 27, plus 5 << 22, plus i as 18 << 2, gives 2839543880.
        token |= uint32_t(std::strchr(kAlphabet, c) - kAlphabet) << (27 - 5 * i);
    }
    return token;
}

// The room is letters 3 to 5 read as a decimal number, so "M1234I" gives 234. A letter in any of
// those three places makes the result -1, while letter 2 may be anything.
TEST(HostCallbacks, RoomNumberIsTheMapNumberOfTheToken)
{
    struct Case {
        const char *token;
        int room;
    };
    const Case cases[] = {
        {"M0431I", 431}, // the room after the credits
        {"M0001I", 1},   {"M0450I", 450}, {"M0353I", 353},
        {"M1234I", 234}, {"M5000I", 0}, // the title: letters 3 to 5 are 000
        {"M8888I", 888},                // the credits
        {"M0000I", 0},                  // the travel map
        {"M9999I", 999}, {"M0a31I", -1},  {"M04b1I", -1},
        {"M043yI", -1},  {"Ma431I", 431}, // letter 2 is not part of the number
    };
    for (const Case &c : cases)
        EXPECT_EQ(Host_TokenRoom(Token(c.token)), c.room) << c.token;
    EXPECT_EQ(Token("M5000I"), 2839543880u) << "the layout the program's JSON lines use";
}

TEST(HostCallbacks, CrashReportNamesTheRoomOfTheScene)
{
    SetKnownOptions();
    g_SceneDispatchToken = Token("M0431I");
    g_SceneDispatchCur = Token("M0431I");
    // rfind with position 0 matches only at the very start, so the room has to be the first thing
    // the report says.
    EXPECT_EQ(Describe().rfind("Game: room 431, scene token 0x", 0), 0u) << Describe();
}

std::string DescribeSaveData()
{
    static char buffer[65536];
    Host_DescribeSaveData(buffer, sizeof buffer);
    return buffer;
}

// The mod host started in a fresh folder with no mods, so the snapshots carry
// the mods' save data.
void StartModHost(const std::string &dir)
{
    // The list of mods ends at its null entry, so this one is empty.
    static const VqModDescriptor *const kNoMods[] = {nullptr};
    // Static so that the pointer handed over in the config stays valid after this function
    // returns.
    static std::string prefs;
    prefs = dir + "/vantor-qel.toml";
    // The save code is bound and the mod list set before vq_host_init; the new-game hook runs
    // last, once the host is up.
    Save_BindModHost();
    vq_host_set_mods(kNoMods);
    const VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr); // the mods' records start as for a new game
}

// Sets the token and the current scene to the same value, then takes the snapshot directly,
// without running a real scene change. The game state to be captured must be set before the call.
void EnterScene(const char *token)
{
    g_SceneDispatchToken = Token(token);
    g_SceneDispatchCur = g_SceneDispatchToken;
    Host_TakeRoomSnapshot();
}

TEST(HostCallbacks, RoomSnapshots)
{
    // -1 means that no snapshot is published. These are process-wide values, so they are reset
    // here rather than relying on the test order.
    host_room_snapshot.store(-1);
    host_room_snapshots_skipped = 0;
    g_GameStateBlock = 0;
    const std::string none = "\r\n== Room snapshot ==\r\nNone: no room had started yet, so there "
                             "is no save data.\r\n";
    EXPECT_EQ(DescribeSaveData(), none) << "before any scene started";

    StartModHost(vqtest::NewTempDir("snap"));
    g_GameState.current_story_day = 3;
    // Elapsed time is counted in VBlanks at 60 a second: from 600 here to 1800 below is 1200,
    // reported as 20 seconds.
    g_BootHostVBlankCount = 600;
    EnterScene("M0431I");
    ASSERT_GE(host_room_snapshot.load(), 0);
    // The published slot, 0 or 1. The steps below use it to tell a kept snapshot from a new one.
    const int32_t first = host_room_snapshot.load();
    g_BootHostVBlankCount = 1800;
    std::string text = DescribeSaveData();
    EXPECT_NE(text.find("Taken when room 431 started, story day 3, 20 seconds before the crash."),
              std::string::npos)
        << text;
    // Both sizes are pinned with an empty mod list, so a change to the size of either part of the
    // snapshot fails here.
    EXPECT_NE(text.find("== Mod recovery snapshot v1 ==\r\nNative bytes: 7052\r\nTail bytes: "
                        "880\r\n"),
              std::string::npos)
        << text;

    // A scene that starts in battle keeps the published snapshot.
    g_GameStateBlock = STATE_BATTLE;
    // The day moves on to 4, so a snapshot wrongly taken in battle would show up in the text as
    // well as in the slot number.
    g_GameState.current_story_day = 4;
    EnterScene("M0120I");
    EXPECT_EQ(host_room_snapshot.load(), first);
    EXPECT_NE(DescribeSaveData().find("Taken when room 431 started, story day 3,"),
              std::string::npos);
    g_GameStateBlock = 0;

    // The mods' data cannot be taken while a save is written: the older
    // complete snapshot stays, with a note.
    ASSERT_EQ(vq_save_begin_write(), 0);
    EnterScene("M0222I");
    // Ends the open write, so that the next room's snapshot can be complete again.
    vq_save_abort_write(-3);
    EXPECT_EQ(host_room_snapshot.load(), first);
    // The count is 1 after two rooms without a new snapshot: the battle scene is passed over
    // without being counted, and only the failed attempt adds to it.
    EXPECT_EQ(host_room_snapshots_skipped, 1u);
    text = DescribeSaveData();
    EXPECT_NE(text.find("Taken when room 431 started, story day 3,"), std::string::npos);
    EXPECT_NE(text.find("Note: this is the last complete snapshot; the mods' data of 1 newer "
                        "room(s) could not be taken.\r\n"),
              std::string::npos)
        << text;

    // The next complete one takes the other slot and clears the count.
    EnterScene("M0222I");
    // New data goes into the slot that is not published, so the old snapshot stays whole until the
    // new one is complete.
    EXPECT_EQ(host_room_snapshot.load(), 1 - first);
    EXPECT_EQ(host_room_snapshots_skipped, 0u);
    text = DescribeSaveData();
    EXPECT_NE(text.find("Taken when room 222 started, story day 4,"), std::string::npos) << text;
    EXPECT_EQ(text.find("Note: this is the last complete snapshot"), std::string::npos);
}

// Card folders under a fresh config folder; returns the test save's path.
std::string MapCards(const std::string &dir)
{
    // The options come first because the card folders are found next to the settings file: with
    // its path in dir, card files land under dir/memory-cards.
    Host_InitOptions(0);
    std::snprintf(host_options.preferences_path, sizeof host_options.preferences_path,
                  "%s/vantor-qel.toml", dir.c_str());
    Lumo_AdjustPathCB(Host_CardPath);
    std::filesystem::create_directories(dir + "/memory-cards/bu00");
    return dir + "/memory-cards/bu00/VEDEZO-049130000000A";
}

// Names in the card folder that look like temporary files.
std::string Temporaries(const std::string &folder)
{
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Matches ".tmp" anywhere in the name, so a temporary name with something after it is
        // found too. Each name is followed by a space, hence the trailing space in the expected
        // texts.
        if (name.find(".tmp") != std::string::npos) names += name + " ";
    }
    return names;
}

// Returns what Host_TestSave returned and puts what it wrote to stderr into err. 0 means the save
// was put off, and 1 means it was attempted; whether the write worked shows only in the message.
int TestSave(std::string *err)
{
    testing::internal::CaptureStderr();
    const int rc = Host_TestSave();
    *err = testing::internal::GetCapturedStderr();
    return rc;
}

TEST(HostCallbacks, TestSaveWaitsForAFreeFieldFrame)
{
    const std::string dir = vqtest::NewTempDir("tsave");
    const std::string card = MapCards(dir);
    struct Case {
        const char *name;
        uint32_t state_block;
        uint32_t game_flags;
        uint8_t block_byte;
    };
    // Each row sets a single blocking condition with the other two fields clear, so every one of
    // them has to be enough to refuse the save by itself.
    const Case refusals[] = {
        {"battle", 0x2, 0, 0},          {"menu open", 0x4, 0, 0},
        {"scene change", 0x2000, 0, 0}, {"movie", 0, 0x200, 0},
        {"limited input", 0, 0x400, 0}, {"menu requested", 0, 0x1000, 0},
        {"script scene", 0, 0x2000, 0}, {"dialogue hold", 0, 0x8000, 0},
        {"test save blocked", 0, 0, 1},
    };
    std::string err;
    for (const Case &c : refusals) {
        g_GameStateBlock = c.state_block;
        g_GameState.flags = c.game_flags;
        g_GameState.test_save_block = c.block_byte;
        // A refusal is silent and leaves no file behind, so a request can wait over many frames
        // without filling stderr.
        EXPECT_EQ(TestSave(&err), 0) << c.name;
        EXPECT_EQ(err, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(card)) << c.name;
    }
    g_GameStateBlock = 0;
    g_GameState.flags = 0;
    g_GameState.test_save_block = 0;
    g_BootHostVBlankCount = 77;
    EXPECT_EQ(TestSave(&err), 1);
    EXPECT_EQ(err, "Test save: wrote " + card + " at VBlank 77\n");
    EXPECT_EQ(vqtest::ReadFile(card).size(), 8192u);
}

// A temporary file that a crash left beside the test save neither stops the
// next saves nor is taken over; a failed write keeps the old save.
TEST(HostCallbacks, TestSavePastALeftoverTemporaryFile)
{
    const std::string dir = vqtest::NewTempDir("tsave");
    const std::string card = MapCards(dir);
    const std::string folder = dir + "/memory-cards/bu00";
    // This is the plain temporary name for the card, so the save has to find another one for its
    // own use.
    vqtest::WriteFile(card + ".tmp", "left by a crash");
    g_GameStateBlock = 0;
    g_GameState.flags = 0;
    g_GameState.test_save_block = 0;
    g_BootHostVBlankCount = 5;
    std::string err;
    // Two rounds, because the first creates the card file and the second has to replace an
    // existing one; the mark shows which save is on disk.
    for (uint8_t mark : {0x11, 0x22}) {
        g_SaveRuntimeState[0] = mark;
        ASSERT_EQ(TestSave(&err), 1);
        EXPECT_EQ(err, "Test save: wrote " + card + " at VBlank 5\n");
        const std::string written = vqtest::ReadFile(card);
        ASSERT_EQ(written.size(), 8192u);
        EXPECT_EQ(uint8_t(written[256]), mark) << "the runtime state sits at 0x100";
    }
    EXPECT_EQ(vqtest::ReadFile(card + ".tmp"), "left by a crash");
    EXPECT_EQ(Temporaries(folder), "VEDEZO-049130000000A.tmp ");

    const std::string kept = vqtest::ReadFile(card);
    // The kept file holds 0x22 at this place, so a save that got through in spite of the forced
    // failure would differ from it.
    g_SaveRuntimeState[0] = 0x33;
    for (const vqtest::ReplaceStep &s : vqtest::kReplaceSteps) {
        // Makes the file replacement fail at one step per round, so the old save is checked
        // against a stop at each step in the list.
        lumo_replace_fail_at(s.step);
        // Still 1, as the save was attempted; only the message tells this failure from a success.
        ASSERT_EQ(TestSave(&err), 1) << s.name;
        EXPECT_EQ(err, "Test save: failed to write " + card + " at VBlank 5\n") << s.name;
        EXPECT_EQ(vqtest::ReadFile(card), kept) << s.name;
        // Only the planted file may remain, so a failed save has to remove its own temporary file.
        EXPECT_EQ(Temporaries(folder), "VEDEZO-049130000000A.tmp ") << s.name;
    }
    // The fail point is process-wide; left set, it would break saves in later tests.
    lumo_replace_fail_at(0);
}

// Host_ControlGraphics takes wanted states, and a setting changes only if its on/off state
// differs. From {0, 1, 0} with {1, 0, 1} wanted, all three flip. A stored 2 already counts as on,
// so it stays 2 and is not rewritten to 1.
TEST(HostCallbacks, GraphicsControlFlipsOnlyWhatDiffers)
{
    struct Case {
        const char *name;
        int start[3]; // geometry correction, antialiasing, model filtering in HostOptions
        int wanted[3];
        int expected[3];
    };
    const Case cases[] = {
        {"geometry already on", {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"geometry stored as 2 counts as on", {2, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {"all off, geometry wanted", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"all on, geometry only wanted", {1, 1, 1}, {1, 0, 0}, {1, 0, 0}},
        {"each flipped", {0, 1, 0}, {1, 0, 1}, {1, 0, 1}},
    };
    for (const Case &c : cases) {
        Host_InitOptions(0);
        HostOptions &o = host_options;
        o.geometry_correction = c.start[0];
        o.antialiasing = c.start[1];
        o.model_filtering = c.start[2];
        Host_ControlGraphics(c.wanted[0], c.wanted[1], c.wanted[2]);
        EXPECT_EQ(o.geometry_correction, c.expected[0]) << c.name;
        EXPECT_EQ(o.antialiasing, c.expected[1]) << c.name;
        EXPECT_EQ(o.model_filtering, c.expected[2]) << c.name;
    }
}

TEST(HostCallbacks, MovieSkipWithoutADisplayKeepsPlayingAndTheClockRunning)
{
    vqtest::EnvGuard env;
    // With neither display variable set there is nowhere to show the question, and with the clock
    // variable unset the kernel time follows the host clock, which the next line confirms.
    env.Unset("DISPLAY").Unset("WAYLAND_DISPLAY").Unset("LUMO_AUDIO_CLOCK");
    ASSERT_EQ(Lumo_KernelAudioClockMode(), 0);
    // 0 means the movie is not skipped, the answer when nobody can be asked.
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    const uint64_t before = Lumo_KernelNowUs();
    usleep(30000);
    // The sleep is 30 ms and only 20 ms are required, which leaves some slack. If the question had
    // left the clock stopped, the difference would stay near zero.
    EXPECT_GE(Lumo_KernelNowUs() - before, 20000u) << "host clock resumed";
}

// The audio clock is decided once a process: this test's choice stays in a
// child of its own.
VQ_PROCESS_TEST(HostCallbacks, MovieSkipLeavesAudioAsItFoundIt)
{
    vqtest::EnvGuard env;
    env.Unset("DISPLAY").Unset("WAYLAND_DISPLAY");
    // Has to be set before Lumo_AudioInit, as the choice of clock cannot be changed afterwards in
    // this process.
    env.Set("LUMO_AUDIO_CLOCK", "video"); // audio output without a device
    ASSERT_EQ(Lumo_AudioInit(), 0);
    ASSERT_EQ(Lumo_AudioIsPaused(), 0);
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), 0) << "running audio resumes";
    // Second half: the question must restore the state it found, not simply resume, or audio
    // paused beforehand would start playing.
    Lumo_AudioPause();
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), 1) << "paused audio stays paused";
    Lumo_AudioDestroy();
}

} // namespace
