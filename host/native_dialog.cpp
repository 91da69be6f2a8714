// Quit signals while a native dialog waits for an answer.
#include "host/native_dialog.h"

#include "host/crash.h"

#include <signal.h>

namespace
{

int s_depth;                 // dialogs up, nested
struct sigaction s_saved[2]; // SIGINT's and SIGTERM's handlers before
const int kSignals[2] = {SIGINT, SIGTERM};

// The dialog cannot be answered from here, and the queued quit would wait
// for it: end the process as the signal's default would, tidily.
void EndBySignal(int signal)
{
    CrashReport_FinishInSignal();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Blocked while this handler runs: delivered, by default, on return.
    raise(signal);
}

} // namespace

void Host_DialogSignalsBegin(void)
{
    if (s_depth++ > 0) return;
    struct sigaction action = {};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &s_saved[i]);
}

void Host_DialogSignalsEnd(void)
{
    if (s_depth == 0 || --s_depth > 0) return;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &s_saved[i], nullptr);
}

bool Host_ShowMessageBox(const SDL_MessageBoxData *box, int *pressed)
{
    Host_DialogSignalsBegin();
    const bool shown = SDL_ShowMessageBox(box, pressed);
    Host_DialogSignalsEnd();
    return shown;
}

bool Host_ShowSimpleMessageBox(SDL_MessageBoxFlags flags, const char *title, const char *message,
                               SDL_Window *window)
{
    Host_DialogSignalsBegin();
    const bool shown = SDL_ShowSimpleMessageBox(flags, title, message, window);
    Host_DialogSignalsEnd();
    return shown;
}
