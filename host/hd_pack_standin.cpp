// STAND-IN for the HD background pack job: no pack is read or fetched, so
// no worker runs and there is nothing to stop.
#include "host/hd_pack.h"

void Host_HdInit(void) {}
void Host_HdStop(void) {}
