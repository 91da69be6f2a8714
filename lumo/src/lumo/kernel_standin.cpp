// Stands in for the kernel's ResetCallback until the kernel lands, so the GPU
// library links on its own. Remove on integration.
#include "lumo/kernel.h"

long ResetCallback(void) { return 0; }
