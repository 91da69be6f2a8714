// The screenshot upload against the loopback receiver: parts and their
// order, the answer codes, the printed target, and the refusals.
#include "host/host_options.h"
#include "host/screenshot_internal.h"
#include "support/fixtures.h"
#include "support/loopback_server.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

constexpr time_t kNow = 1704164645;

class Upload : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vqtest::ClearProxies();
        home_ = vqtest::NewTempDir("upload");
        saved_ = host_options;
        std::snprintf(host_options.preferences_path, HOST_PATH_MAX, "%s/vantor-qel.toml",
                      home_.c_str());
        host_options.upload_url[0] = '\0';
        host_options.controls[HOST_CONTROL_AUTO_UPLOAD] = 1;
        unsetenv("VQ_SCREENSHOT_UPLOAD_URL");
        std::memset(&shot_, 0, sizeof shot_);
        shot_.width = shot_.height = 2;
        shot_.pixels = static_cast<unsigned char *>(std::calloc(2 * 2, 3));
        shot_.room = 431;
    }
    void TearDown() override
    {
        Host_ScreenshotRelease(&shot_);
        host_options = saved_;
        unsetenv("VQ_SCREENSHOT_UPLOAD_URL");
    }
    // Saves one screenshot and returns what the save and upload printed.
    std::string Save(const char *note = "")
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Host_ScreenshotSaveAt(&shot_, 1, note, kNow), 1);
        Host_ScreenshotJoinUpload();
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t line = err.find('\n');
        return line == std::string::npos ? "" : err.substr(line + 1); // past "Screenshot saved"
    }

    std::string home_;
    HostOptions saved_;
    ScreenshotShot shot_;
};

TEST_F(Upload, PartsInOrderAndAnswerCodes)
{
    vqtest::LoopbackServer server("--status /ok=201 --status /moved=302 --status /bad=400");
    ASSERT_NE(server.port(), 0);
    const std::string target = server.url();
    setenv("VQ_SCREENSHOT_UPLOAD_URL", (target + "/ok").c_str(), 1);
    EXPECT_EQ(Save("seam"), "Screenshot uploaded to " + target + "\n");

    cJSON *upload = cJSON_Parse(vqtest::ReadFile(server.uploads() + "/upload-0.json").c_str());
    ASSERT_NE(upload, nullptr);
    const cJSON *parts = cJSON_GetObjectItem(upload, "parts");
    ASSERT_EQ(cJSON_GetArraySize(parts), 3);
    const struct {
        const char *name, *type;
    } expected[] = {{"payload_json", "application/json"},
                    {"files[0]", "image/png"},
                    {"files[1]", "application/json"}};
    for (int i = 0; i < 3; ++i) {
        const cJSON *part = cJSON_GetArrayItem(parts, i);
        EXPECT_STREQ(cJSON_GetObjectItem(part, "name")->valuestring, expected[i].name);
        EXPECT_STREQ(cJSON_GetObjectItem(part, "type")->valuestring, expected[i].type);
    }
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parts, 0), "text")->valuestring,
                 "{\"content\":\"**[Background hallucination]** seam\\nRoom: `431` | BG: "
                 "`0000000000000000` (group `0`, wide `0000000000000000`) | Pack: `none`\"}");
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parts, 1), "size")->valueint,
              int(vqtest::ReadFile(Host_LastScreenshotPng()).size()));
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parts, 2), "text")->valuestring,
                 vqtest::ReadFile(Host_LastScreenshotJson()).c_str());
    cJSON_Delete(upload);

    for (const char *path : {"/moved", "/bad"}) {
        setenv("VQ_SCREENSHOT_UPLOAD_URL", (target + path).c_str(), 1);
        EXPECT_EQ(Save(), "Screenshot upload failed (" + target + "); local files kept.\n") << path;
    }
}

TEST_F(Upload, TargetShowsSchemeAndHostOnly)
{
    vqtest::LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    const std::string port = std::to_string(server.port());
    setenv("VQ_SCREENSHOT_UPLOAD_URL",
           ("http://user:secret@127.0.0.1:" + port + "/hooks/abc?token=xyz").c_str(), 1);
    EXPECT_EQ(Save(), "Screenshot uploaded to http://127.0.0.1:" + port + "\n");
    EXPECT_NE(server.log().find("\"path\": \"/hooks/abc?token=xyz\""), std::string::npos);
}

TEST_F(Upload, ClearTextToAnotherHostIsRefused)
{
    const struct {
        const char *url, *printed;
        int allowed;
    } cases[] = {
        {"http://example.com/x", "http://example.com", 0},
        {"http://127.0.0.2:80/x", "http://127.0.0.2:80", 0},
        {"ftp://127.0.0.1/x", "ftp://127.0.0.1", 0},
        {"https://user:pw@example.com:8443/x?y=1", "https://example.com:8443", 1},
        {"http://127.0.0.1:9/x", "http://127.0.0.1:9", 1},
    };
    for (const auto &c : cases) {
        char target[256];
        EXPECT_EQ(Host_ScreenshotTarget(c.url, target, sizeof target), c.allowed) << c.url;
        EXPECT_STREQ(target, c.printed) << c.url;
    }
    setenv("VQ_SCREENSHOT_UPLOAD_URL", "http://example.com/x", 1);
    EXPECT_EQ(Save(), "Screenshot upload failed (http://example.com); local files kept.\n");
}

TEST_F(Upload, OnlyWhenConfiguredAndTheVariableWins)
{
    vqtest::LoopbackServer used, unused;
    ASSERT_NE(used.port(), 0);
    ASSERT_NE(unused.port(), 0);
    // No address: nothing is sent.
    EXPECT_EQ(Save(), "");
    // auto_upload off: nothing is sent.
    std::snprintf(host_options.upload_url, HOST_PATH_MAX, "%s/pref", unused.url().c_str());
    host_options.controls[HOST_CONTROL_AUTO_UPLOAD] = 0;
    EXPECT_EQ(Save(), "");
    EXPECT_EQ(unused.log(), "");
    // The variable wins over the preference.
    host_options.controls[HOST_CONTROL_AUTO_UPLOAD] = 1;
    setenv("VQ_SCREENSHOT_UPLOAD_URL", (used.url() + "/env").c_str(), 1);
    EXPECT_EQ(Save(), "Screenshot uploaded to " + used.url() + "\n");
    EXPECT_EQ(unused.log(), "");
    EXPECT_NE(used.log().find("\"path\": \"/env\""), std::string::npos);
}

} // namespace
