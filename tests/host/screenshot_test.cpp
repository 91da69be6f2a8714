// Screenshots: the dialog driven by synthetic events, then the PNG and its
// JSON as files in the config home.
#include "host/host_options.h"
#include "host/screenshot_dialog.h"
#include "host/screenshot_internal.h"
#include "game/runtime/scene_token.h"
#include "support/fixtures.h"

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/stat.h>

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
    }
    void TearDown() override
    {
        Host_ScreenshotRelease(&shot_);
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

void Send(ScreenshotDialogState *d, SDL_Event e)
{
    Host_ScreenshotDialogEvent(d, &e);
}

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
    ScreenshotDialogState d;
    Host_ScreenshotDialogOpen(&d, &shot_);
    EXPECT_EQ(std::string(d.background), "Room 431   Scene: 0xA80830C8");
    EXPECT_EQ(d.row, SCREENSHOT_ROW_NOTE);
    // Type a note with a byte the note refuses, move up to the tag, step it
    // twice (arrow, d-pad), then Start saves.
    for (const SDL_Event &e : {Text("wall \x01seam"), KeyDown(82), KeyDown(79), Button(14)})
        Host_ScreenshotDialogEvent(&d, &e);
    EXPECT_EQ(d.open, 1);
    const SDL_Event start = Button(6);
    Host_ScreenshotDialogEvent(&d, &start);
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(d.tag, 2);
    EXPECT_EQ(std::string(d.note), "wall seam");

    ASSERT_EQ(Host_ScreenshotSaveAt(&shot_, d.tag, d.note, kNow), 1);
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

TEST_F(Screenshot, CancelWritesNothing)
{
    ScreenshotDialogState d;
    Host_ScreenshotDialogOpen(&d, &shot_);
    const SDL_Event text = Text("x"), escape = KeyDown(41);
    Host_ScreenshotDialogEvent(&d, &text);
    Host_ScreenshotDialogEvent(&d, &escape);
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.result, 0);
    Host_ScreenshotFinish(&shot_, &d);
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

TEST_F(Screenshot, OnScreenKeyboardAndRows)
{
    ScreenshotDialogState d;
    Host_ScreenshotDialogOpen(&d, &shot_);
    // South on Note opens the keyboard; right twice, down once: "m"; then
    // North adds a space, West deletes it, Start closes the keyboard on Save.
    for (int b : {0, 14, 14, 12, 0, 3, 2})
        Send(&d, Button(b));
    EXPECT_EQ(std::string(d.note), "m");
    EXPECT_EQ(d.keyboard_open, 1);
    Send(&d, Button(6));
    EXPECT_EQ(d.keyboard_open, 0);
    EXPECT_EQ(d.row, SCREENSHOT_ROW_SAVE);
    // Auto-upload without an address only explains itself.
    d.row = SCREENSHOT_ROW_UPLOAD;
    Host_ApplyScreenshotRowAction(&d, 1, 1);
    EXPECT_EQ(d.message, kScreenshotNoUploadMessage);
    EXPECT_EQ(host_options.controls[HOST_CONTROL_AUTO_UPLOAD], 0);
    setenv("VQ_SCREENSHOT_UPLOAD_URL", "https://example.com/up", 1);
    Host_ApplyScreenshotRowAction(&d, 1, 0);
    EXPECT_EQ(d.message, nullptr);
    EXPECT_EQ(host_options.controls[HOST_CONTROL_AUTO_UPLOAD], 1);
    unsetenv("VQ_SCREENSHOT_UPLOAD_URL");
    // The tag wraps from 0 back to 6; a click outside cancels.
    d.row = SCREENSHOT_ROW_TAG;
    Host_ApplyScreenshotRowAction(&d, -1, 0);
    EXPECT_EQ(d.tag, 6);
    Host_ProcessScreenshotPointer(&d, 1, 620, 10);
    EXPECT_EQ(d.open, 0);
    EXPECT_EQ(d.result, 0);
    // Arrows do not step the tag from the Note row, nor when held.
    Host_ScreenshotDialogOpen(&d, &shot_);
    SDL_Event held = KeyDown(79);
    Send(&d, held);
    d.row = SCREENSHOT_ROW_TAG;
    held.key.repeat = true;
    Send(&d, held);
    EXPECT_EQ(d.tag, 0);
    Send(&d, Button(14)); // the d-pad steps it
    EXPECT_EQ(d.tag, 1);
    // The note holds at most 127 characters.
    Host_ScreenshotDialogOpen(&d, &shot_);
    Host_ScreenshotAppendText(&d, std::string(200, 'q').c_str());
    EXPECT_EQ(std::strlen(d.note), 127u);
}

} // namespace
