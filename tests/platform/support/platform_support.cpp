/*
 * Puts the platform into a known state for a test and reads back what the test produced.
 * PlatformStateGuard copies the platform's globals on construction and writes them back on
 * destruction, so a test may restart the platform or change settings in between. StartGpuScene
 * builds on StartPlatform and SetDisplay and hands out the renderer operations only after a
 * successful start. Log lines travel through one SDL callback into a single process-wide list,
 * which every LogCapture shares and clears when it is created.
 */
#include "support/platform_support.h"

#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <mutex>

namespace vqtest
{

namespace
{
// Held for every access to s_lines, because SDL may be asked to log from any thread.
std::mutex s_mutex;
std::vector<std::string> s_lines;

void Capture(void *, int, SDL_LogPriority, const char *message)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines.push_back(message);
}
} // namespace

PlatformStateGuard::PlatformStateGuard()
    : m_started(g_Platform.init_attempted), m_vram_view(g_Platform.vram_view), m_video(g_Video),
      m_display(g_Display), m_death_test_style(GTEST_FLAG_GET(death_test_style))
{
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned. An
    // unset variable leaves the optional empty, which the destructor tells apart from an empty
    // value.
    if (const char *headless = std::getenv("LUMO_HEADLESS")) m_headless = headless;
}

// The speed comparison has to come before g_Video is overwritten: afterwards both speeds would be
// equal and the setter would be skipped.
PlatformStateGuard::~PlatformStateGuard()
{
    // The speed through its setter: the kernel's clock and the audio follow it.
    if (g_Video.speed != m_video.speed) Lumo_VideoSetSpeed(int(m_video.speed));
    if (!m_started) Platform_ForgetStart();
    g_Platform.vram_view = m_vram_view;
    g_Video = m_video;
    g_Display = m_display;
    if (m_headless)
        setenv("LUMO_HEADLESS", m_headless->c_str(), 1);
    else
        unsetenv("LUMO_HEADLESS");
    GTEST_FLAG_SET(death_test_style, m_death_test_style);
}

int StartPlatform(const char *headless)
{
    Platform_ForgetStart();
    if (headless)
        setenv("LUMO_HEADLESS", headless, 1);
    else
        unsetenv("LUMO_HEADLESS");
    return InitPlatform();
}

void SetDisplay(int width, int height)
{
    VideoSettings_Reset();
    g_Display.width = width;
    g_Display.height = height;
    g_Display.horizontal_range = 256;
    g_Display.vertical_range = 240;
    g_Display.pal = false;
}

const RendererOps *StartGpuScene(void)
{
    if (StartPlatform("gpu") != 1) return nullptr;
    SetDisplay(320, 240);
    const RendererOps *ops = Renderer_Ops();
    ops->SetAreaStart(0, 0);
    // The end corner is inclusive: 0 to 319 and 0 to 239 make 320 x 240 pixels.
    ops->SetAreaEnd(319, 239);
    return ops;
}

std::vector<uint8_t> ReadTexture(SDL_GPUTexture *texture, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (!copy) return out;
    const SDL_GPUTextureRegion src = {texture, 0,         0,         Uint32(x), Uint32(y),
                                      0,       Uint32(w), Uint32(h), 1};
    // Zero row length and height mean tightly packed rows, so a 2 x 3 rectangle fills 2 x 3 x 4 =
    // 24 bytes from offset 0.
    const SDL_GPUTextureTransferInfo dst = {g_Platform.gpu.download, 0, 0, 0};
    SDL_DownloadFromGPUTexture(copy, &src, &dst);
    SDL_EndGPUCopyPass(copy);
    // The copy has only been recorded so far; the buffer holds the pixels once the GPU has
    // finished. Any failure on the way returns an empty vector.
    if (!SubmitCmdAndWait()) return out;
    const auto *p = static_cast<const uint8_t *>(
        SDL_MapGPUTransferBuffer(g_Platform.device, g_Platform.gpu.download, false));
    if (p) out.assign(p, p + size_t(w) * h * 4);
    SDL_UnmapGPUTransferBuffer(g_Platform.device, g_Platform.gpu.download);
    return out;
}

bool BuildAtlasFixtures(const std::string &dir)
{
    const std::string cmd = std::string(VQ_BINARY_DIR) + "/tools/atlas_fixture '" + dir + "'";
    return std::system(cmd.c_str()) == 0;
}

LogCapture::LogCapture()
{
    Clear();
    SDL_SetLogOutputFunction(Capture, nullptr);
}

LogCapture::~LogCapture()
{
    SDL_SetLogOutputFunction(nullptr, nullptr);
}

std::vector<std::string> LogCapture::Lines(const std::string &text) const
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::vector<std::string> found;
    for (const std::string &line : s_lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines.clear();
}

} // namespace vqtest
