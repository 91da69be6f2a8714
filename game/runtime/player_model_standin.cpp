// STAND-IN for the player model and texture loaders: no actor textures are
// read yet, so each loader is done at once and the story day changes nothing.
#include "game/runtime/player_model.h"

void CdRom_DetectDiscChange(void) {}
int Scene_LoadEntityTexture(void)
{
    return 0;
}
void Scene_SetStoryDay(int) {}
int Scene_LoadEntityTextures(void)
{
    return 0;
}
