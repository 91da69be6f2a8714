// STAND-IN until screenshots land: no upload thread is ever started.
#include "host/frontend_standin.h"

void Host_ScreenshotJoinUpload(void) {}
