// STAND-IN for the Screenshot binding's dialog loop: the dialog's saving and
// upload are real, but its modal loop over the overlay is not wired yet, so
// the binding says so once.
#include "host/screenshot.h"

#include <cstdio>

void Host_TakeScreenshot(SDL_Window *)
{
    static bool s_told;
    if (!s_told) std::fprintf(stderr, "Screenshots are not part of this build\n");
    s_told = true;
}
