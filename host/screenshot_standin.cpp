// STAND-IN for screenshots: none is taken (the binding says so once), so no
// upload thread is ever started and there is none to join.
#include "host/screenshot.h"

#include <cstdio>

void Host_ScreenshotJoinUpload(void) {}
void Host_TakeScreenshot(SDL_Window *)
{
    static bool s_told;
    if (!s_told) std::fprintf(stderr, "Screenshots are not part of this build\n");
    s_told = true;
}
