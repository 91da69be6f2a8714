#include "support/platform_support.h"

#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <mutex>

namespace vqtest
{

namespace
{
std::mutex s_mutex;
std::vector<std::string> s_lines;

void Capture(void *, int, SDL_LogPriority, const char *message)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines.push_back(message);
}
} // namespace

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
