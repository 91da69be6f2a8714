// STAND-IN for the overlay installation of the preferences module: the
// settings overlay does not exist yet, so there are no hooks to install.
#include "host/host_options.h"

void Host_InstallSettingsOverlay(void) {}
