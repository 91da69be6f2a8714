// STAND-IN for the title images: the title draws no picture yet, so there is
// no reference picture to put an HD backdrop behind.
#include "game/title/title_images.h"

void MenuCard_RefreshHdBackground(void) {}
