// The platform's name as the download and upload servers are told it, and
// whether there is a display to open windows on.
#pragma once

/// "macOS" on Apple systems, else the system's own name ("Linux").
const char *Host_PlatformName(void);

/// True when an interactive run has nowhere to show its windows: no video
/// driver starts, or SDL's choice shows nothing (offscreen, dummy) and
/// SDL_VIDEODRIVER did not name it. When there is a display, the video
/// subsystem is left initialised (the platform's SDL_Quit ends it).
bool Host_NoDisplay(void);
