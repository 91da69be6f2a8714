// STAND-IN for the setup window: no window is shown; the run keeps the
// current storage.
#include "host/setup.h"

#include <cstdio>

int Host_RunSetupWindow(void)
{
    std::fprintf(stderr, "Setup window is not part of this build; using the current storage\n");
    return 1;
}
int Welcome_SwitchStorage(void)
{
    return 0;
}
