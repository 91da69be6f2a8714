// Shared by the platform tests: starting the platform in a chosen run mode,
// and the log lines it writes.
#pragma once

#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RendererOps;

namespace vqtest
{

/// Stops whatever runs, sets LUMO_HEADLESS (null: unset) and starts again;
/// InitPlatform's result.
int StartPlatform(const char *headless);

/// A display `width` x `height` with the default ranges (256 dots, 240
/// lines, NTSC): aspect 4/3. Resets the video settings.
void SetDisplay(int width, int height);

/// A GP0 vertex word: x in the low, y in the high 16 bits.
inline uint64_t Xy(int x, int y)
{
    return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16;
}

/// Starts the GPU renderer with a 320 x 240 display and that drawing area;
/// its operations (null when the start failed).
const RendererOps *StartGpuScene(void);

/// The RGBA bytes of a rectangle of a GPU texture, after all submitted work.
std::vector<uint8_t> ReadTexture(SDL_GPUTexture *texture, int x, int y, int w, int h);

/// Runs tools/atlas_fixture into `dir`: true when it wrote its files.
bool BuildAtlasFixtures(const std::string &dir);

/// Keeps what the platform tests change and puts it back when it goes: a
/// platform the test started is stopped and its start forgotten; the video
/// settings (with the speed the kernel and audio follow), the VRAM view, the display state
/// LUMO_HEADLESS and the death-test style go back to what they were.
class PlatformStateGuard
{
  public:
    PlatformStateGuard();
    ~PlatformStateGuard();
    PlatformStateGuard(const PlatformStateGuard &) = delete;
    PlatformStateGuard &operator=(const PlatformStateGuard &) = delete;

  private:
    bool m_started;
    bool m_vram_view;
    VideoSettings m_video;
    DisplayState m_display;
    std::optional<std::string> m_headless;
    std::string m_death_test_style;
};

/// Fixture of every platform test: each leaves the platform as it found it.
class PlatformTest : public ::testing::Test
{
  private:
    PlatformStateGuard m_guard;
};

/// Collects the log lines written while it lives.
class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    /// The lines that contain `text`.
    std::vector<std::string> Lines(const std::string &text) const;
    int Count(const std::string &text) const { return int(Lines(text).size()); }
    void Clear();
};

} // namespace vqtest
