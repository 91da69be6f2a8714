// The player model, the actor texture banks and the story day of a scene:
// stepped loaders that the scene start runs to completion and the actor
// frame keeps calling, so a change asked for mid-scene loads over frames.
#pragma once

#include <cstdint>

struct FieldActor;

/// GameFlags bits of the player model loaders.
enum : uint32_t {
    GAME_FLAG_SWAP_RUNNING = 0x20000, // a battle-action model swap is running
    GAME_FLAG_SWAP_LOADED = 0x40000,  // the swap's bank was loaded during the action
    GAME_FLAG_SWAP_BANK_14 = 0x80000, // the swap to bank 14 is in effect
    GAME_FLAG_BANK_CHANGE = 0x200000, // the player's model bank must be reloaded
};

/// story_day_flags bits.
enum : uint8_t {
    STORY_DAY_APPLY = 0x1,       // a day's textures are to be loaded
    STORY_DAY_IN_FIELD = 0x2,    // applied in the field: rebuild the overlay
    STORY_DAY_HALF_CHANGED = 0x4 // the bank's half changed: reload the day textures
};

/// The player model's part that holds the gun (the overlay's bone; 18 in
/// the story). Game thread.
extern int16_t g_PlayerGunPart;

/// Player model banks the loaders accept.
enum { PLAYER_BANK_FIRST = 10, PLAYER_BANK_LAST = 14 };

/// The player's special battle action step; above 1 lets a running model
/// swap go on. Game thread.
extern int32_t g_EzuActionStep;

/// Notes a bank change (GameFlags 0x200000) or a change of the bank's half
/// (story_day_flags 0x4) when requested_entity_bank is 10 to 14. No disc is read.
void CdRom_DetectDiscChange(void);
/// One step of the player model loader (model pack and model data of the
/// requested bank): 1 busy, 0 done, -1 a read failed or was refused (the
/// next call starts it again). Game thread.
int Scene_LoadEntityTexture(void);
/// Applies the story day `day` (1 to 8; -1: the pending day) to the scene;
/// other days change nothing but the scene flags.
void Scene_SetStoryDay(int day);
/// One step of loading the day's actor textures and the player overlay: 1
/// busy, 0 done, -1 a read failed or was refused. 0 at once unless the
/// requested bank is 10 to 14. Game thread.
int Scene_LoadEntityTextures(void);
/// One step of the player model swap of the special battle action (swap 1:
/// bank 14, swap 0: back to the saved bank): 1 busy, 0 done, -1 failure.
int Scene_InitEntityPlayer(int swap);
/// The last step of the player set-up: the actor takes the row table's model
/// block and row 21, idles and gets its primitives built again. Game thread.
void Scene_BindPlayerModel(FieldActor *player);
/// Puts the loaded player model pack's model block and rows (rows below
/// model_rows) back into the row table, then the day pack's rows 0 to 47.
/// Nothing before any player bank was loaded. Game thread.
void Scene_RestorePlayerRows(int model_rows);
/// 1 when `block`, an allocation of the model-data area (the player's), is
/// large enough for `model` with its primitive buffers; 0 otherwise or for a
/// block no allocation holds. Game thread.
int Scene_PlayerBlockHolds(const uint8_t *block, const uint8_t *model);
/// Draws the player overlay for this frame when it may be shown.
void Scene_UpdateBgDraw(void);
