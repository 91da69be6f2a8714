// Line layout for right-to-left translations.
#include "game/render/text_layout.h"
