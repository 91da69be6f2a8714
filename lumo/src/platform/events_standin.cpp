// STAND-IN for the event and pad poll until it lands: there is no window
// whose events could be drained yet, so the poll only acts on a quit request
// (a quit signal in a run without a window).
#include "platform/sdl3_events.h"
#include "platform/lumo_platform.h"

#include <cstdlib>

void PollEvents(void)
{
    // No device or window exists to release; exit runs the host's clean-up.
    if (Lumo_QuitRequested()) std::exit(0);
}
