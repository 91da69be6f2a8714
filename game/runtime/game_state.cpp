// The game-state record, the shared words and the fixed work areas.
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"

#include <cstring>

// Holds the game-wide state and the static buffers it points at. Boot_SetWorkAreas copies the
// buffer addresses into the record; Boot_InitGameState calls it first, then writes the starting
// values and derives further pointers from those addresses. Some pointers share one buffer, so a
// load through one can overwrite what another refers to. Nothing here allocates or frees memory,
// so the buffers stay valid for the whole run.
GameState g_GameState;
uint32_t g_GameStateBlock;
uint32_t g_FieldMoveLock;
uint32_t g_FrameRngCounter;
uint32_t g_GlobalFrameCounter;
uint32_t g_ScriptVariableBank[512];
int32_t g_ActiveDrawSlot;
uint32_t g_DrawPacketOffset;
uint8_t *g_StrFileDirBuffer;
uint8_t g_StartupResourceBlob[68176];

namespace
{

// The work areas themselves: fixed, static, never freed.
alignas(8) uint8_t s_common_pack[WORK_COMMON_PACK];
// Two music buffers back to back; Boot_InitGameState hands out the halves at offsets 0 and 5120.
alignas(8) uint8_t s_music_area[2 * WORK_MUSIC_BUFFER];
alignas(8) uint8_t s_player_texture[WORK_PLAYER_TEXTURE];
alignas(8) uint8_t s_entity_texture[WORK_ENTITY_TEXTURE];
alignas(16) uint8_t s_travel_map[WORK_TRAVEL_MAP]; // also the in-game movie buffer
PrimTag s_ordering_tables[2][WORK_OT_ENTRIES];
alignas(8) uint8_t s_room_background[WORK_ROOM_BACKGROUND];
alignas(8) uint8_t s_interface_images[WORK_IMAGE_AREA];
alignas(8) uint8_t s_image_areas[2][WORK_IMAGE_AREA];
alignas(8) uint8_t s_packet_arenas[2][WORK_PACKET_ARENA];
alignas(8) uint8_t s_scene_buffers[3][WORK_SCENE_BUFFER];
alignas(8) uint8_t s_room_pack[WORK_ROOM_PACK];
alignas(8) uint8_t s_scratch[WORK_SCRATCH];
alignas(8) uint8_t s_interface_textures[WORK_TEXTURE_PACK];
alignas(8) uint8_t s_overlay_textures[WORK_TEXTURE_PACK];
alignas(8) uint8_t s_actor_models[WORK_ACTOR_MODELS];
alignas(8) uint8_t s_effect_packets[2][WORK_EFFECT_PACKETS];

void BuildPauseOverlay(PauseOverlay *overlay)
{
    // Subtractive blending (rate 2), drawing to the displayed area allowed.
    SetDrawTPage(&overlay->mode, 1, 0, GetTPage(0, 2, 0, 0));
    // SetTile writes the primitive's code, so it has to come before SetSemiTrans, which sets a bit
    // in that code.
    SetTile(&overlay->tile);
    SetSemiTrans(&overlay->tile, 1);
    // Under subtractive blending this grey is taken away from each colour channel, so the tile
    // darkens the 320 by 224 picture instead of painting it grey.
    overlay->tile.r0 = overlay->tile.g0 = overlay->tile.b0 = 32;
    overlay->tile.x0 = 0;
    overlay->tile.y0 = 0;
    overlay->tile.w = 320;
    overlay->tile.h = 224;
}

} // namespace

// Writes only pointers and leaves the buffers' contents alone, so calling it again just restores
// the addresses.
void Boot_SetWorkAreas(void)
{
    GameWorkAreas &w = g_GameState.work_areas;
    w.common_pack = s_common_pack;
    w.music_area = s_music_area;
    w.player_texture = s_player_texture;
    w.entity_texture = s_entity_texture;
    w.travel_map = s_travel_map;
    w.ordering_tables[0] = s_ordering_tables[0];
    w.ordering_tables[1] = s_ordering_tables[1];
    w.room_background = s_room_background;
    w.interface_images = s_interface_images;
    w.image_areas[0] = s_image_areas[0];
    w.image_areas[1] = s_image_areas[1];
    w.packet_arenas[0] = s_packet_arenas[0];
    w.packet_arenas[1] = s_packet_arenas[1];
    for (int i = 0; i < 3; ++i)
        w.scene_buffers[i] = s_scene_buffers[i];
    w.room_pack = s_room_pack;
    w.room_pack_body = s_room_pack + 8;
    w.scratch = s_scratch;
    w.interface_textures = s_interface_textures;
    w.overlay_textures = s_overlay_textures;
    w.actor_models = s_actor_models;
    w.effect_packets[0] = s_effect_packets[0];
    w.effect_packets[1] = s_effect_packets[1];
    // The file directory lies in the room pack area, so reading a directory there overwrites a
    // loaded room pack, and the reverse.
    g_StrFileDirBuffer = s_room_pack;
}

// Fields not assigned here, such as archive_lba and disc, keep their values when this runs again.
void Boot_InitGameState(void)
{
    GameState &g = g_GameState;
    Boot_SetWorkAreas();
    g.flags = GAME_FLAG_LOAD_COMMON | GAME_FLAG_NEW_SCENE;
    g.persist_word[0] = 10;
    g.persist_word[1] = -1;
    g.room_type = 2;
    // 255 differs from the room type set above, just as requested bank 11 differs from loaded bank
    // 0 below: wanted and loaded start out unequal.
    g.room_type_loaded = 255;
    g.requested_entity_bank = 11;
    g.entity_bank_loaded = 0;
    g.current_story_day = -1;
    g.pending_story_day = 1;
    g.story_day_flags = 0;
    g_PlayerGunPart = 18;
    g.battle_sound_bank = 0;
    g.sound_bytes[0] = g.sound_bytes[1] = 0;
    g.player_overlay = RenderObject{};
    std::memset(g.player_overlay_state, 0, sizeof g.player_overlay_state);
    g.base_x = 0;
    g.draw_base_y = 8;
    g.music_key_1 = g.music_key_2 = 255;
    g.music_id_1 = g.music_id_2 = -1;
    g.sound_set_a = 39;
    g.sound_set_b = 13;
    g.video_state = 0;
    g.video_depth_flip = 1;
    g.movie_frame = -1;
    g.video_entry = 152;
    g.movie = 255;
    g.scene_sound_key = -1;
    g.audio_slot_volume[0] = g.audio_slot_volume[1] = 127;
    g.pan_min_volume = 48;
    g.pan_max_volume = 127;
    g.pan_near = 256;
    g.pan_far = 2048;
    std::memset(g.loader_states, 0, sizeof g.loader_states);
    // Has to follow the clear above, which would wipe it; the other loader bytes start at 0.
    g.loader_states[LOADER_PLAYER_INIT] = 1; // its first step
    BuildPauseOverlay(&g.pause_overlay);
    for (void *&t : g.common_pack_tables)
        t = nullptr;
    g.music_buffers[0] = g.work_areas.music_area;
    g.music_buffers[1] = g.work_areas.music_area + WORK_MUSIC_BUFFER;
    // The common sound pack has no buffer of its own: it occupies the first scene buffer, so the
    // two contents cannot be held at once.
    g.common_sound_pack = g.work_areas.scene_buffers[0];
    for (void *&t : g.effect_tables)
        t = nullptr;
    g.startup_tables[0] = g.startup_tables[1] = nullptr;
    g.startup_block = nullptr;
    g.range_ring_model = nullptr;
    std::memset(g.step_sound_records, 0, sizeof g.step_sound_records);
    g.music_slot_banks[0] = g.music_slot_banks[1] = 0xFF;
    g.battle_music_id = g.battle_music_bank = 0xFF;
    std::memset(g.sound_loader_states, 0, sizeof g.sound_loader_states);
    g.battle_music_block = nullptr;
    for (const uint8_t *&e : g.registered_sounds)
        e = nullptr;
}
