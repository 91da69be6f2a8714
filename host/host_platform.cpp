// SDL's platform name, for the user agents and X-VQ-Platform. The SDL3
// layer of the Linux build has no platform query, so the name is fixed at
// build time the way SDL fixes it.
#include "host/host_platform.h"

const char *Host_PlatformName(void)
{
#if defined(__APPLE__)
    return "macOS";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}
