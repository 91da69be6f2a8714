// STAND-IN for the HD background pack job: no pack is read or fetched, so
// no worker runs and there is nothing to stop; an action only says so.
#include "host/hd_pack.h"

namespace
{
const char *s_status = "";
}

void Host_HdInit(void) {}
void Host_HdStop(void) {}
void Host_HdAction(int)
{
    s_status = "The background pack job is not part of this build";
}
void Host_HdPoll(void) {}
const char *Host_HdStatusText(void)
{
    return s_status;
}
int Host_HdRunning(void)
{
    return 0;
}
int Host_HdProgress(void)
{
    return 0;
}
const char *Host_HdInstalledVersion(void)
{
    return nullptr;
}
int Host_HdLocalPreview(void)
{
    return 0;
}
const char *Host_HdServerHost(void)
{
    return "downloads.vantorqel.invalid";
}
