// The platform's name as the download and upload servers are told it.
#pragma once

/// "macOS" on Apple systems, else the system's own name ("Linux").
const char *Host_PlatformName(void);
