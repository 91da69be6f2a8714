// Screenshots: the dialog (the overlay's state and input) driven by
// synthetic events, then the PNG and its JSON as files in the config home.
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/screenshot_dialog.h"
#include "host/screenshot_internal.h"
#include "host/settings_overlay.h"
#include "host/settings_rows.h"
#include "game/runtime/scene_token.h"
#include "child_process.h"
#include "support/fixtures.h"

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// 2024-01-02 03:04:05 UTC
constexpr time_t kNow = 1704164645;

class Screenshot : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        home_ = vqtest::NewTempDir("shot");
        saved_ = host_options;
        std::snprintf(host_options.preferences_path, HOST_PATH_MAX, "%s/vantor-qel.toml",
                      home_.c_str());
        host_options.loaded = 1; // preferences may be written, as in a window run
        host_options.upload_url[0] = '\0';
        host_options.controls[HOST_CONTROL_AUTO_UPLOAD] = 0;
        unsetenv("VQ_SCREENSHOT_UPLOAD_URL");
        unsetenv("VQ_HD_BACKGROUNDS");
        std::memset(&shot_, 0, sizeof shot_);
        shot_.width = 5;
        shot_.height = 3;
        shot_.pixels = static_cast<unsigned char *>(std::malloc(5 * 3 * 3));
        for (int i = 0; i < 5 * 3 * 3; ++i)
            shot_.pixels[i] = static_cast<unsigned char>(i * 17);
        shot_.scene_token = SceneToken("M0431I");
        shot_.room = 431;
        g_SettingsOverlay = {};
        // Scale 1 at the window's corner: pointer positions are overlay units.
        g_OverlayLayout = {1.0f, 0, 0, 600, 450};
    }
    void TearDown() override
    {
        Host_ScreenshotRelease(&shot_);
        g_SettingsOverlay = {};
        host_options = saved_;
    }
    std::string Dir() const { return home_ + "/screenshots"; }

    std::string home_;
    HostOptions saved_;
    ScreenshotShot shot_;
};

// A zeroed event of `type`, then filled by the caller.
SDL_Event Blank(Uint32 type)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

SDL_Event KeyDown(int scancode)
{
    SDL_Event e = Blank(SDL_EVENT_KEY_DOWN);
    e.key.scancode = SDL_Scancode(scancode);
    return e;
}

SDL_Event Button(int button)
{
    SDL_Event e = Blank(SDL_EVENT_GAMEPAD_BUTTON_DOWN);
    e.gbutton.button = Uint8(button);
    return e;
}

SDL_Event Text(const char *text)
{
    SDL_Event e = Blank(SDL_EVENT_TEXT_INPUT);
    e.text.text = text;
    return e;
}

// One event to the open dialog, as the overlay's loop hands it over.
void Send(SDL_Event e)
{
    Host_ProcessSettingsEvent(&e, nullptr, nullptr);
}

// The dialog's rows.
enum { kRowTag, kRowNote, kRowUpload, kRowSave, kRowCancel };

std::vector<std::string> Keys(const cJSON *object)
{
    std::vector<std::string> keys;
    for (const cJSON *item = object ? object->child : nullptr; item; item = item->next)
        keys.push_back(item->string);
    return keys;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(Screenshot, DialogSavesPngAndJson)
{
    const SettingsOverlayState &d = g_SettingsOverlay;
    Host_ScreenshotDialogOpen(&shot_);
    EXPECT_EQ(std::string(d.background_info), "Room 431   Scene: 0xA80830C8");
    EXPECT_EQ(d.open, 1);
    EXPECT_EQ(d.dialog_active, 1);
    EXPECT_EQ(d.row, kRowNote);
    // Type a note with a byte the note refuses, move up to the tag, step it
    // twice (arrow, d-pad), then Start saves.
    for (const SDL_Event &e : {Text("wall \x01seam"), KeyDown(82), KeyDown(79), Button(14)})
        Send(e);
    EXPECT_EQ(d.open, 1);
    Send(Button(6));
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.dialog_result, 1);
    EXPECT_EQ(d.issue_tag, 2);
    EXPECT_EQ(std::string(d.note), "wall seam");

    ASSERT_EQ(Host_ScreenshotSaveAt(&shot_, d.issue_tag, d.note, kNow), 1);
    const std::string base = Dir() + "/screenshot-20240102-030405-room431-0000000000000000";
    EXPECT_EQ(std::string(Host_LastScreenshotPng()), base + ".png");
    const std::string png = vqtest::ReadFile(base + ".png");
    int w = 0, h = 0, n = 0;
    unsigned char *decoded = stbi_load_from_memory(
        reinterpret_cast<const unsigned char *>(png.data()), int(png.size()), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::memcmp(decoded, shot_.pixels, 5 * 3 * 3), 0);
    stbi_image_free(decoded);

    cJSON *meta = cJSON_Parse(vqtest::ReadFile(base + ".json").c_str());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(Keys(meta),
              (std::vector<std::string>{"version", "build_id", "timestamp_utc", "screenshot_file",
                                        "issue_tag", "note", "background", "game", "graphics"}));
    const cJSON *bg = cJSON_GetObjectItem(meta, "background");
    EXPECT_EQ(Keys(bg),
              (std::vector<std::string>{"hd_geometry_key", "active_group", "widescreen_key",
                                        "active_entry_keys", "total_entries", "disp_x", "disp_y",
                                        "hd_enabled", "hd_pack_version"}));
    EXPECT_EQ(Keys(cJSON_GetObjectItem(meta, "game")),
              (std::vector<std::string>{"room", "scene_token", "story_day", "in_battle", "disc",
                                        "vblank"}));
    EXPECT_EQ(Keys(cJSON_GetObjectItem(meta, "graphics")),
              (std::vector<std::string>{"internal_resolution", "widescreen", "hd_backgrounds",
                                        "geometry_correction", "antialiasing", "model_filtering",
                                        "frame_interpolation", "dynamic_lighting",
                                        "effect_geometry_correction"}));
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "timestamp_utc")->valuestring, "2024-01-02T03:04:05Z");
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "screenshot_file")->valuestring,
                 "screenshot-20240102-030405-room431-0000000000000000.png");
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "issue_tag")->valuestring, "Lighting / tint issue");
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "note")->valuestring, "wall seam");
    EXPECT_STREQ(cJSON_GetObjectItem(bg, "hd_geometry_key")->valuestring, "0000000000000000");
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(bg, "active_entry_keys")), 0);
    EXPECT_STREQ(cJSON_GetObjectItem(bg, "hd_pack_version")->valuestring, "none");
    const cJSON *game = cJSON_GetObjectItem(meta, "game");
    EXPECT_EQ(cJSON_GetObjectItem(game, "room")->valueint, 431);
    EXPECT_STREQ(cJSON_GetObjectItem(game, "scene_token")->valuestring, "0xA80830C8");
    cJSON_Delete(meta);
    // The save writes the preferences (the dialog may change auto_upload).
    EXPECT_TRUE(Exists(home_ + "/vantor-qel.toml"));
}

TEST_F(Screenshot, SceneWithoutRoomNumberAndClampedTags)
{
    shot_.scene_token = SceneToken("M5a00I");
    shot_.room = -1;
    shot_.background.scene_key = 0x0123456789abcdefull;
    shot_.background.camera_index = 3;
    char line[128];
    Host_ScreenshotInfoLine(&shot_, line, sizeof line);
    EXPECT_STREQ(line, "BG: 0123456789abcdef   Group: 3");
    const struct {
        int tag;
        const char *expected;
    } cases[] = {{-3, "None"}, {9, "Geometry / alignment"}};
    for (const auto &c : cases) {
        ASSERT_EQ(Host_ScreenshotSaveAt(&shot_, c.tag, "", kNow), 1);
        cJSON *meta = cJSON_Parse(vqtest::ReadFile(Host_LastScreenshotJson()).c_str());
        ASSERT_NE(meta, nullptr);
        EXPECT_STREQ(cJSON_GetObjectItem(meta, "issue_tag")->valuestring, c.expected);
        EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetObjectItem(meta, "game"), "room")->valueint, -1);
        cJSON_Delete(meta);
    }
    EXPECT_TRUE(Exists(Dir() + "/screenshot-20240102-030405-scene-0123456789abcdef.png"));
}

TEST_F(Screenshot, RoomNumberFromTheToken)
{
    const uint32_t kept = g_SceneDispatchToken;
    const struct {
        const char *token;
        int room;
    } cases[] = {{"M0431I", 431}, {"M5000I", 0}, {"M5a00I", -1}, {"M00a0I", -1}, {"M000aI", -1}};
    for (const auto &c : cases) {
        char lower[7];
        for (int i = 0; i < 6; ++i)
            lower[i] = char(std::tolower(c.token[i]));
        lower[6] = '\0';
        g_SceneDispatchToken = Text_ParseBase32Id(lower);
        ScreenshotShot shot;
        Host_ScreenshotCapture(&shot);
        EXPECT_EQ(shot.room, c.room) << c.token;
        EXPECT_NE(shot.pixels, nullptr);
        Host_ScreenshotRelease(&shot);
    }
    g_SceneDispatchToken = kept;
}

TEST_F(Screenshot, TwoSavesInOneSecondKeepBoth)
{
    ASSERT_EQ(Host_ScreenshotSaveAt(&shot_, 0, "first", kNow), 1);
    ASSERT_EQ(Host_ScreenshotSaveAt(&shot_, 0, "second", kNow), 1);
    const std::string base = Dir() + "/screenshot-20240102-030405-room431-0000000000000000";
    for (const auto &[name, note] :
         {std::pair<std::string, std::string>{base, "first"}, {base + "-2", "second"}}) {
        cJSON *meta = cJSON_Parse(vqtest::ReadFile(name + ".json").c_str());
        ASSERT_NE(meta, nullptr) << name;
        EXPECT_EQ(cJSON_GetObjectItem(meta, "note")->valuestring, note);
        EXPECT_EQ(Dir() + "/" + cJSON_GetObjectItem(meta, "screenshot_file")->valuestring,
                  name + ".png");
        EXPECT_TRUE(Exists(name + ".png"));
        cJSON_Delete(meta);
    }
}

TEST_F(Screenshot, FinishingASavedDialogWritesBothFiles)
{
    // The dialog's own finish: its tag and note reach the files; the
    // overlay's state is cleared and the picture freed.
    Host_ScreenshotDialogOpen(&shot_);
    for (const SDL_Event &e : {Text("seam"), KeyDown(82), KeyDown(80), Button(6)})
        Send(e);
    ASSERT_EQ(g_SettingsOverlay.open, 0);
    EXPECT_EQ(Host_ScreenshotDialogFinish(&shot_), 0) << "no quit asked";
    EXPECT_EQ(shot_.pixels, nullptr);
    EXPECT_EQ(g_SettingsOverlay.dialog_active, 0);
    EXPECT_EQ(g_SettingsOverlay.note[0], 0);
    cJSON *meta = cJSON_Parse(vqtest::ReadFile(Host_LastScreenshotJson()).c_str());
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "issue_tag")->valuestring, "Geometry / alignment");
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "note")->valuestring, "seam");
    cJSON_Delete(meta);
    EXPECT_TRUE(Exists(Host_LastScreenshotPng()));
    EXPECT_TRUE(Exists(home_ + "/vantor-qel.toml"));
}

TEST_F(Screenshot, CancelWritesNothing)
{
    const SettingsOverlayState &d = g_SettingsOverlay;
    Host_ScreenshotDialogOpen(&shot_);
    Send(Text("x"));
    Send(KeyDown(41));
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.dialog_result, 0);
    EXPECT_EQ(Host_ScreenshotDialogFinish(&shot_), 0);
    EXPECT_EQ(shot_.pixels, nullptr);
    EXPECT_FALSE(Exists(Dir()));
    EXPECT_FALSE(Exists(home_ + "/vantor-qel.toml"));
}

TEST_F(Screenshot, FailedSaveLeavesNoFile)
{
    vqtest::WriteFile(Dir(), "a file where the folder goes");
    EXPECT_EQ(Host_ScreenshotSaveAt(&shot_, 0, "", kNow), 0);
    EXPECT_EQ(vqtest::ReadFile(Dir()), "a file where the folder goes");
}

// A screenshots folder the save cannot use is named with the reason, never
// reported as saved, and left as it is. The read-only folder is tried as an
// ordinary user, for root writes into it whatever its mode.
TEST_F(Screenshot, UnusableFolderIsReported)
{
    struct Case {
        const char *name;
        void (*make)(const std::string &dir);
        const char *reason;
    } cases[] = {
        {"a file", [](const std::string &dir) { vqtest::WriteFile(dir, "mine"); },
         "Not a directory"},
        {"a FIFO", [](const std::string &dir) { mkfifo(dir.c_str(), 0600); }, "Not a directory"},
        {"a read-only folder", [](const std::string &dir) { mkdir(dir.c_str(), 0555); },
         "Permission denied"},
    };
    const std::string parent = home_.substr(0, home_.rfind('/'));
    struct stat parent_st;
    ASSERT_EQ(stat(parent.c_str(), &parent_st), 0);
    ASSERT_EQ(chmod(parent.c_str(), parent_st.st_mode | 0011), 0);
    ASSERT_EQ(chmod(home_.c_str(), 0777), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(Dir());
        struct stat before;
        ASSERT_EQ(lstat(Dir().c_str(), &before), 0);
        vqtest::RunInChildProcess([&] {
            alarm(20);
            if (geteuid() == 0) {
                ASSERT_TRUE(setgid(65534) == 0 && setuid(65534) == 0);
            }
            testing::internal::CaptureStderr();
            EXPECT_EQ(Host_ScreenshotSaveAt(&shot_, 0, "", kNow), 0);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("Screenshot not saved in " + Dir() + ": " + c.reason + "\n"),
                      std::string::npos)
                << err;
            EXPECT_EQ(err.find("Screenshot saved"), std::string::npos) << err;
        });
        struct stat after;
        ASSERT_EQ(lstat(Dir().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(vqtest::ReadFile(Dir()), "mine");
        }
        if (S_ISDIR(after.st_mode)) {
            EXPECT_EQ(rmdir(Dir().c_str()), 0) << "the folder stays empty";
        } else {
            EXPECT_EQ(unlink(Dir().c_str()), 0);
        }
    }
    ASSERT_EQ(chmod(parent.c_str(), parent_st.st_mode & 07777), 0);
}

TEST_F(Screenshot, OnScreenKeyboardAndRows)
{
    const SettingsOverlayState &d = g_SettingsOverlay;
    Host_ScreenshotDialogOpen(&shot_);
    // South on Note opens the keyboard; right twice, down once: "m"; then
    // North adds a space, West deletes it, Start closes the keyboard on Save.
    for (int b : {0, 14, 14, 12, 0, 3, 2})
        Send(Button(b));
    EXPECT_EQ(std::string(d.note), "m");
    EXPECT_EQ(d.keyboard_open, 1);
    Send(Button(6));
    EXPECT_EQ(d.keyboard_open, 0);
    EXPECT_EQ(d.row, kRowSave);
    // Auto-upload without an address only explains itself.
    g_SettingsOverlay.row = kRowUpload;
    Host_ApplyScreenshotRowAction(1, 1);
    EXPECT_EQ(d.message, kScreenshotNoUploadMessage);
    EXPECT_EQ(host_options.controls[HOST_CONTROL_AUTO_UPLOAD], 0);
    setenv("VQ_SCREENSHOT_UPLOAD_URL", "https://example.com/up", 1);
    Host_ApplyScreenshotRowAction(1, 0);
    EXPECT_EQ(d.message, nullptr);
    EXPECT_EQ(host_options.controls[HOST_CONTROL_AUTO_UPLOAD], 1);
    unsetenv("VQ_SCREENSHOT_UPLOAD_URL");
    // The tag wraps from 0 back to 6; a click outside cancels.
    g_SettingsOverlay.row = kRowTag;
    Host_ApplyScreenshotRowAction(-1, 0);
    EXPECT_EQ(d.issue_tag, 6);
    Host_ProcessScreenshotPointer(1, nullptr, nullptr, 620, 10);
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.dialog_result, 0);
    // Arrows do not step the tag from the Note row, nor when held.
    Host_ScreenshotDialogOpen(&shot_);
    SDL_Event held = KeyDown(79);
    Send(held);
    g_SettingsOverlay.row = kRowTag;
    held.key.repeat = true;
    Send(held);
    EXPECT_EQ(d.issue_tag, 0);
    Send(Button(14)); // the d-pad steps it
    EXPECT_EQ(d.issue_tag, 1);
    // The on-screen keyboard's last row: Space, Bksp, Clear, Done.
    g_SettingsOverlay.row = kRowNote;
    Send(Button(0));
    ASSERT_EQ(d.keyboard_open, 1);
    const struct {
        const char *name;
        int column;
        const char *before, *after;
        int keyboard_open;
    } keys[] = {
        {"Space", 6, "ab", "ab ", 1},
        {"Bksp", 7, "abc", "ab", 1},
        {"Clear", 8, "abc", "", 1},
        {"Done", 9, "abc", "abc", 0},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        g_SettingsOverlay.keyboard_open = 1;
        std::strcpy(g_SettingsOverlay.note, k.before);
        g_SettingsOverlay.key_row = 3;
        g_SettingsOverlay.key_column = k.column;
        Host_ScreenshotOskActivate();
        EXPECT_STREQ(d.note, k.after);
        EXPECT_EQ(d.keyboard_open, k.keyboard_open);
    }
    // The note holds at most 127 characters.
    Host_ScreenshotDialogOpen(&shot_);
    Host_ScreenshotAppendText(std::string(200, 'q').c_str());
    EXPECT_EQ(std::strlen(d.note), 127u);
}

} // namespace
