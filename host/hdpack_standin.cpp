// STAND-IN until the HD background pack job lands: no pack is read or fetched.
#include "host/frontend_standin.h"

void Host_HdInit(void) {}
void Host_HdStop(void) {}
