// The table of the game areas above the runtime.
#include "game/runtime/game_areas.h"

GameAreas g_GameAreas;

int GameAreas_Bind(const GameAreas *areas)
{
    if (!areas) return -1;
#define GAME_AREA_CALL(result, name, parameters)                                                   \
    if (!areas->name) return -1;
#define GAME_AREA_DATA(type, name) GAME_AREA_CALL(, name, )
#include "game/runtime/game_areas.def"
#undef GAME_AREA_CALL
#undef GAME_AREA_DATA
    g_GameAreas = *areas;
    return 0;
}
