// Loads from the game archive that booting and every scene start need: the
// start-up data, the common packs, the per-scene reset and the room's
// streamed texture page.
#pragma once

#include <cstdint>

/// Start-up loads once per outer-loop pass: 0, or -1 to -10.
int Scene_LoadSceneData(void);
/// The common packs when GameFlags 0x1 asks for them: 0, or -1 to -6 (the
/// read that failed every try).
int Scene_LoadFieldBg(void);
/// Per-scene reset of the room state (first step of the scene start).
void Orvo_LoadVoiceBankAlt(void);
/// The room's streamed texture page: 0, or -1 to -4.
int Scene_StreamTexturePage(void);
/// Loads the room of a scene token and installs its room module: 0, or
/// negative when the token names no room (map numbers 1 to 450).
int Scene_LoadRoom(uint32_t token);

/// Keys of the start-up block's and the common pack's tables.
enum : unsigned {
    KEY_STARTUP_TABLE_A = 0x57D40D84u,
    KEY_STARTUP_TABLE_B = 0x57D41D84u,
    KEY_FONT_IMAGE_LIST = 0xABADC06Cu,
    KEY_OVERLAY_MODEL = 0xC4B5BA04u,
    KEY_BATTLE_ANIMATIONS = 0xCAAD0704u,
    KEY_SOUND_SETS = 0x5EAF6804u,
};
