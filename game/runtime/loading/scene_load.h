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
/// Loads the room of a scene token (parts 1 to 3), checks and installs its
/// native modules, geometry and task block: 0; -1 when the token names no
/// room (map numbers 1 to 450), a part does not fit its area or a read
/// fails; -2 when a module is unknown; -3 for invalid geometry or task block.
int Scene_LoadRoom(uint32_t token);
/// Steps of Scene_LoadRoom after the reads: checks the room pack of
/// g_RoomPackBytes bytes in the room pack area (modules, geometry, task
/// block) and publishes it; 0, -2 or -3 as Scene_LoadRoom.
int Scene_InstallRoomPack(int map);
/// Checks a native background geometry block of `size` bytes and returns
/// its owned copy (heap, *copy_size bytes, the 64-byte entry slots at
/// *slots_offset), or null when the block is invalid or memory runs out.
uint8_t *Scene_CopyGeometry(const uint8_t *block, uint32_t size, uint32_t *copy_size,
                            uint32_t *slots_offset);
/// The geometry copy of the last room accepted (owned here), or null.
const uint8_t *Scene_RoomGeometry(void);

/// Bytes of the room pack (part 3) in the room pack area. Game thread.
extern uint32_t g_RoomPackBytes;

/// Directory words of a room pack.
enum {
    ROOM_WORD_HEADER = 0, // byte 1 entity bank, byte 3 streamed texture page
    ROOM_WORD_MODULES = 1,
    ROOM_WORD_MODELS = 3, // the room pack's fourth list
    ROOM_WORD_ACTIONS = 4,
    ROOM_WORD_TASK = 5,
    ROOM_WORD_COLLISION = 6,
    ROOM_WORD_GEOMETRY = 7,
    ROOM_WORD_MESSAGES = 8,
    ROOM_WORD_SOUND_BANKS = 9,
    ROOM_WORD_STEP_SOUNDS = 11,
    ROOM_WORD_SOUND_SETS = 12,
};

/// Keys of the start-up block's and the common pack's tables.
enum : unsigned {
    KEY_STARTUP_TABLE_A = 0x57D40D84u,
    KEY_STARTUP_TABLE_B = 0x57D41D84u,
    KEY_RANGE_RING_MODEL = 0x57D42D84u,
    KEY_FONT_IMAGE_LIST = 0xABADC06Cu,
    KEY_OVERLAY_MODEL = 0xC4B5BA04u,
    KEY_BATTLE_ANIMATIONS = 0xCAAD0704u,
    KEY_SOUND_SETS = 0x5EAF6804u,
};
/// Each start-up table is one 64 x 256 effect image of 16-bit pixels.
enum : unsigned { STARTUP_EFFECT_IMAGE_BYTES = 64 * 256 * 2 };
