// The quit request. Runs without a window get it from SIGINT and SIGTERM;
// the handler only stores the flag, and the event poll and the automation
// harness end the program at the next vblank, through the normal exit.
#include "platform/lumo_platform.h"
#include "platform/sdl3_video.h"

#include <signal.h>

#include <cstring>

namespace
{

// Nothing but the atomic store: the signal may arrive anywhere.
void OnQuitSignal(int)
{
    g_Platform.quit_requested.store(1);
}

} // namespace

int Lumo_QuitRequested(void)
{
    return g_Platform.quit_requested.load() != 0 ? 1 : 0;
}

void Lumo_RequestQuit(void)
{
    g_Platform.quit_requested.store(1);
}

int Lumo_CatchQuitSignals(void)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read returns and sees the request
    if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0)
        return -1;
    return 0;
}
