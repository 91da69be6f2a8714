// Every test of this program runs the software renderer without a window:
// set before anything starts the platform.
#include <cstdlib>

static const int s_headless = setenv("LUMO_HEADLESS", "1", 1);
