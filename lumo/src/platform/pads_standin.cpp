// STAND-IN until the platform's pad input lands: no host pads are read, the
// kernel's ports keep the frames they were given.
#include "platform/lumo_pads.h"

void MyPadInit(void) {}
void Lumo_PadsPoll(void) {}
