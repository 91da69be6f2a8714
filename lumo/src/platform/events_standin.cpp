// STAND-IN for the event and pad poll until it lands: a headless run has no
// window, so there is nothing to drain.
#include "platform/sdl3_events.h"

void PollEvents(void) {}
