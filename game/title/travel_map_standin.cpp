// STAND-IN for the travel-map scene: it is not built yet, so running it
// reports failure.
#include "game/title/travel_map.h"

int FxCommon_RunFrameLoop(void)
{
    return -1;
}
