// STAND-IN for screenshots: none is taken, so no upload thread is ever
// started and there is none to join.
#include "host/screenshot.h"

void Host_ScreenshotJoinUpload(void) {}
