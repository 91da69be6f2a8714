// The player model, the actor texture banks and the story day of a scene.
#pragma once

/// Notes a disc change that asks for the player model bank to be reloaded.
void CdRom_DetectDiscChange(void);
/// One step of loading the player's texture: 1 busy, 0 done, negative failure.
int Scene_LoadEntityTexture(void);
/// Applies the story day `day` to the scene.
void Scene_SetStoryDay(int day);
/// One step of loading the scene's actor textures: 1 busy, 0 done, negative failure.
int Scene_LoadEntityTextures(void);
