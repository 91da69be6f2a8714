// STAND-IN for loading a room and resolving its room module: no room data or
// room module is read yet; a token is accepted only when its map number is
// one a room may have, and nothing is loaded for it.
#include "game/runtime/scene_load.h"

#include "game/runtime/scene_token.h"

int Scene_LoadRoom(uint32_t token)
{
    char text[7];
    Text_EncodeBase32(text, token);
    const int map = Text_ParseMapNumber(text);
    return map >= 1 && map <= 450 ? 0 : -1;
}
