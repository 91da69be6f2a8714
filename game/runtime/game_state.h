// The game's run-time situation: the game-state record with GameFlags at its
// head, the state-block word, the movement lock, the frame counters, the
// script variable bank and the fixed work areas the record points at. Every
// game subsystem reads and writes these directly, on the game thread.
#pragma once

#include "game/runtime/render_record.h"
#include "lumo/libgpu.h"

#include <cstddef>
#include <cstdint>

/// GameFlags bits (the first word of g_GameState) that the runtime core uses.
enum : uint32_t {
    GAME_FLAG_LOAD_COMMON = 0x1,
    GAME_FLAG_NEW_SCENE = 0x2,
    GAME_FLAG_MUSIC_SLOTS = 0xF0, // sound stream and music slot state
    GAME_FLAG_RESTART = 0x100,
    GAME_FLAG_MOVIE_MODE = 0x200,
    GAME_FLAG_LIMITED_INPUT = 0x400,
    GAME_FLAG_LEAVE_AT_ONCE = 0x800,
    GAME_FLAG_MENU_REQUESTED = 0x1000,
    GAME_FLAG_SCRIPT_SCENE = 0x2000,
    GAME_FLAG_DISC_READ_DONE = 0x4000,
    GAME_FLAG_DIALOGUE_HOLD = 0x8000,
    GAME_FLAG_DISC_MISSING = 0x100000,
    GAME_FLAG_SCRIPT_SOUND = 0x400000,
    GAME_FLAG_BATTLE_START = 0x800000,
    GAME_FLAG_DISC_READ_BUSY = 0x1000000,
    GAME_FLAG_ALT_MESSAGES = 0x40000000,
};

/// StateBlockFlags bits (g_GameStateBlock).
enum : uint32_t {
    STATE_PAUSED = 0x1,
    STATE_BATTLE = 0x2,
    STATE_FIELD_MENU = 0x4,
    STATE_PAUSE_EVENT = 0x10,
    STATE_UNPAUSE_EVENT = 0x20,
    STATE_BETWEEN_SCENES = 0x40,
    STATE_PLAYER_SCRIPTS_ONLY = 0x100,
    STATE_SCENE_CHANGE = 0x2000,
    STATE_PAD_LOST = 0x4000,
    STATE_CREDITS_REQUESTED = 0x10000,
};

/// Script variables with a meaning outside the scripts.
enum {
    SCRIPT_VAR_INTERRUPTED_TOKEN = 1, // the scene a soft reset left
    SCRIPT_VAR_STORY_STAGE = 74,
};

/// Bits of the disc byte: which discs of the game the bound image holds.
enum : uint8_t { GAME_DISC_1 = 0x1, GAME_DISC_2 = 0x2 };

/// Story stages past this one are on Disc 2.
enum { STORY_STAGE_LAST_ON_DISC_1 = 599 };

/// Sizes of the fixed work areas.
enum : uint32_t {
    WORK_COMMON_PACK = 6144,
    WORK_MUSIC_BUFFER = 5120,
    WORK_PLAYER_TEXTURE = 57344,
    WORK_ENTITY_TEXTURE = 49152,
    WORK_TRAVEL_MAP = 256 * 2048,
    WORK_OT_ENTRIES = 4096,
    WORK_ROOM_BACKGROUND = 8u << 20,
    WORK_IMAGE_AREA = 256 * 2048,
    WORK_PACKET_ARENA = 16384,
    WORK_EFFECT_PACKETS = 57344, // each draw slot's effect packet buffer
    WORK_SCENE_BUFFER = 65536,
    WORK_ROOM_PACK = 524304,
    WORK_SCRATCH = 131072,
    WORK_TEXTURE_PACK = 64 * 2048,
    WORK_ACTOR_MODELS = 16 * 36800, // the actors' model-data blocks
};

/// The work-area pointers, in the order Boot_InitGameState sets them.
struct GameWorkAreas {
    uint8_t *common_pack;
    uint8_t *music_area;
    uint8_t *player_texture;
    uint8_t *entity_texture;
    uint8_t *travel_map;
    PrimTag *ordering_tables[2];
    uint8_t *room_background; // the third ordering-table slot
    uint8_t *interface_images;
    uint8_t *image_areas[2];
    uint8_t *packet_arenas[2];
    uint8_t *scene_buffers[3];
    uint8_t *room_pack;
    uint8_t *room_pack_body; // 8 bytes in
    uint8_t *scratch;
    uint8_t *interface_textures; // archive entry 4
    uint8_t *overlay_textures;   // archive entry 39
    uint8_t *actor_models;       // 16 blocks of 36800 bytes
    uint8_t *effect_packets[2];  // per draw slot; filled up to g_DrawPacketOffset
};

/// The pause overlay: a draw-mode packet and a grey tile.
struct PauseOverlay {
    DrawTPage mode;
    Tile tile;
};

/// The game-state record; the fields that cross modules, in record order.
struct GameState {
    uint32_t flags; // GameFlags
    int16_t persist_word[2];
    uint8_t room_type;
    uint8_t room_type_loaded;
    uint8_t requested_entity_bank;
    uint8_t entity_bank_loaded;
    int8_t current_story_day;
    int8_t pending_story_day;
    uint8_t story_day_flags;
    uint8_t battle_sound_bank;
    uint8_t sound_bytes[2];
    RenderObject player_overlay;       // drawn over the player with the player's joints
    uint8_t player_overlay_state[224]; // cleared with it
    int8_t base_x;
    uint8_t draw_base_y;
    uint8_t music_key_1, music_key_2;
    int16_t music_id_1, music_id_2;
    uint8_t sound_set_a, sound_set_b;
    uint8_t video_state;
    uint8_t video_depth_flip;
    int16_t movie_frame;
    uint8_t video_entry;
    uint8_t movie;
    int16_t scene_sound_key;
    uint8_t audio_slot_volume[2];
    uint8_t loader_states[8]; // sound key A, B, entity texture, player init, entity textures ...
    uint8_t disc;             // GAME_DISC_* bits of the bound image
    uint8_t test_save_block;  // non-zero while game code must not be interrupted by a test save
    uint8_t pan_min_volume, pan_max_volume;
    int16_t pan_near, pan_far;
    uint32_t archive_lba;
    PauseOverlay pause_overlay;
    void *common_pack_tables[3];
    uint8_t *music_buffers[2];
    uint8_t *common_sound_pack;
    void *effect_tables[3];
    void *startup_tables[2];
    void *startup_block;
    // The battle's range ring, a line model in the start-up block; null without one.
    uint8_t *range_ring_model;
    GameWorkAreas work_areas;
    void *room_block_ptrs[981];
    void *room_script_block;
    void *room_collision_data;
    uint32_t room_collision_size; // bytes from room_collision_data to the pack's end
    void *field_background;
    void *message_blocks[2];
    uint32_t geometry_length, geometry_prims_offset;
    uint8_t step_sound_records[4][8];
    // The room's music track chosen by the scripts: its id, archive index and data.
    uint16_t room_track_id;
    uint8_t room_track_index;
    const uint8_t *room_track_data;
    // Sound loading: the archive entry of the sample bank under each music
    // slot (0xFF none), the coming battle's music and its bank, the block the
    // battle music sequence lies in, the steps of the four sound loaders and
    // the six registered sound entries (slot 0 shot, 1 reload, 3 start-up).
    uint8_t music_slot_banks[2];
    uint8_t battle_music_id, battle_music_bank;
    uint8_t sound_loader_states[4];
    const uint8_t *battle_music_block;
    const uint8_t *registered_sounds[6];
};

/// Loader-state byte indices.
enum {
    LOADER_SOUND_KEY_A,
    LOADER_SOUND_KEY_B,
    LOADER_ENTITY_TEXTURE,
    LOADER_PLAYER_INIT,
    LOADER_ENTITY_TEXTURES,
    LOADER_BATTLE_START,    // the script's battle start (opcode 85)
    LOADER_EFFECT_TEXTURES, // the effect texture pack: 0, '4', '5', '6'
};

/// The game-state record. Game thread.
extern GameState g_GameState;
/// StateBlockFlags. Game thread.
extern uint32_t g_GameStateBlock;
/// Bits that stop player movement. Game thread.
extern uint32_t g_FieldMoveLock;
/// Frames in which the field logic ran; reset by Boot_InitSubsystems.
extern uint32_t g_FrameRngCounter;
/// Frames of the current scene, paused ones included.
extern uint32_t g_GlobalFrameCounter;
/// The 512 script variables (word 1: interrupted token, word 74: story stage).
extern uint32_t g_ScriptVariableBank[512];
/// The draw slot being built (0 or 1).
extern int32_t g_ActiveDrawSlot;
/// Bytes used of the active slot's effect packet buffer; 0 at each frame's start.
extern uint32_t g_DrawPacketOffset;
/// The title and travel-map file directory buffer (the room pack area reused).
extern uint8_t *g_StrFileDirBuffer;
/// The start-up resource block copied from archive entry 3.
extern uint8_t g_StartupResourceBlob[68176];

/// Points the game-state record at the work areas (also used by Draw_InitDisplay).
void Boot_SetWorkAreas(void);
/// First values of the game-state record; once per pass of main's outer loop.
void Boot_InitGameState(void);
