// The credits font.
#include "game/render/credits_font.h"
