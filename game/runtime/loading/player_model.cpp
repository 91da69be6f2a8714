// Player model loader, story day, entity textures, the battle-action model
// swap and the player overlay. Every read is a whole archive entry checked
// against the buffer it goes into; a step that starts a read reports busy
// and the next call looks at the result, so a failure is seen once and the
// call after that starts the read again.
#include "game/runtime/loading/player_model.h"

#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_load.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <vq/bytes_le.h>

int32_t g_EzuActionStep;
int16_t g_PlayerGunPart = 18;

namespace
{

enum : uint32_t {
    kMoveLockStoryDay = 0x2,        // movement lock the story day releases
    kOverlayLink = 0x120003,        // transform mode 3 on bone 18 (the story's gun part)
    kPlayerHiddenFlags = 0x20000040 // posed but not drawn, or not posed
};
enum { kModelSlot = 0, kTableSlots = 10, kAnimationSlot = 31, kPlayerRows = 48 };
enum { kWordModels = 3, kWordTables = 4, kWordEffects = 11 };

// One read per loader: the bytes read, or the failure the wait step reports.
struct LoaderRead {
    long result;
};
LoaderRead s_model_read, s_textures_read;
long s_player_data_bytes, s_entity_pack_bytes;
uint8_t s_saved_bank;

bool PlayerBank(int bank)
{
    return bank >= PLAYER_BANK_FIRST && bank <= PLAYER_BANK_LAST;
}

bool InBattle(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

// Reads a whole entry into `buffer`; a refused read (too large for the
// buffer, no such entry) counts as a failed one.
long ReadInto(int entry, uint8_t *buffer, size_t capacity)
{
    return Archive_ReadEntry(entry, buffer, capacity, 1);
}

// The data of a 12-byte directory entry when it lies inside the pack, else null.
void *EntryData(const LoadedPack *pack, uint32_t at)
{
    const uint8_t *entry = pack->data + at;
    const uint32_t offset = vq::ReadU32(entry + 4) & 0xFFFFFF;
    const uint32_t size = vq::ReadU32(entry) & 0xFFFFFF;
    if (uint64_t(offset) + size > pack->size) return nullptr;
    return const_cast<uint8_t *>(pack->data + offset);
}

// Word 4 of a model or entity pack: each entry's data to the per-actor
// table slot named by the top byte of its pointer word, for the table
// numbers below `tables`.
void IndexTables(const LoadedPack *pack, uint32_t tables = 256)
{
    uint32_t at;
    const uint32_t count = Asset_PackTable(pack, kWordTables, 12, &at);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = at + 12 * i;
        const uint32_t table = vq::ReadU32(pack->data + entry + 4) >> 24;
        if (table >= tables) continue;
        const int slot = kTableSlots + int(table);
        uint8_t *data = static_cast<uint8_t *>(EntryData(pack, entry));
        // A clip whose channels run past its entry is left out.
        const uint32_t size = vq::ReadU32(pack->data + entry) & 0xFFFFFF;
        if (data && g_GameAreas.Anim_ClipBytes(data, size) == 0) data = nullptr;
        g_GameState.room_block_ptrs[slot] = data;
    }
}

// The first entry of directory word 3, or null when the word is empty.
void *FirstModel(const LoadedPack *pack)
{
    uint32_t at;
    return Asset_PackTable(pack, kWordModels, 12, &at) ? EntryData(pack, at) : nullptr;
}

LoadedPack PlayerData(void)
{
    return {g_GameState.work_areas.player_texture,
            s_player_data_bytes > 0 ? size_t(s_player_data_bytes) : 0};
}

LoadedPack EntityPack(void)
{
    return {g_GameState.work_areas.entity_texture,
            s_entity_pack_bytes > 0 ? size_t(s_entity_pack_bytes) : 0};
}

// The entity pack's tables and its effect tables (directory word 11).
void IndexEntityPack(void)
{
    GameState &g = g_GameState;
    const LoadedPack pack = EntityPack();
    IndexTables(&pack);
    g.battle_sound_bank = 0;
    for (void *&t : g.effect_tables)
        t = nullptr;
    uint32_t at;
    const uint32_t count = Asset_PackTable(&pack, kWordEffects, 12, &at);
    for (uint32_t i = 0; i < count && i < 3; ++i)
        g.effect_tables[i] = EntryData(&pack, at + 12 * i);
    if (count) g.battle_sound_bank = pack.data[at + 8];
}

// The bank change test shared by the scene start and the model swap.
void TestBankChange(void)
{
    GameState &g = g_GameState;
    const int bank = g.requested_entity_bank;
    if (!PlayerBank(bank)) return;
    if (bank != g.entity_bank_loaded) g.flags |= GAME_FLAG_BANK_CHANGE;
    if ((bank - 10) / 2 != (int(int8_t(g.entity_bank_loaded)) - 10) / 2)
        g.story_day_flags |= STORY_DAY_HALF_CHANGED;
}

// Steps 2 and 3 of the story day: the scene flags, then a changed half asks
// for the day textures again.
void ApplySceneFlags(void)
{
    GameState &g = g_GameState;
    if (InBattle() || (g.flags & GAME_FLAG_NEW_SCENE)) {
        g.story_day_flags |= STORY_DAY_IN_FIELD;
        g_FieldMoveLock &= ~kMoveLockStoryDay;
    }
    if (g.story_day_flags & STORY_DAY_HALF_CHANGED)
        g.story_day_flags =
            uint8_t((g.story_day_flags & 0xF8) | STORY_DAY_APPLY | STORY_DAY_IN_FIELD);
}

void TakeDay(int day)
{
    GameState &g = g_GameState;
    if (day >= 1 && day <= 8 && day != g.pending_story_day) {
        g.current_story_day = g.pending_story_day = int8_t(day);
        g.story_day_flags |= STORY_DAY_APPLY;
    }
}

// The overlay model: the entity pack's first model in battle, else the
// common pack's field overlay model; null when it does not fit its bytes.
uint8_t *OverlayModel(uint32_t *size)
{
    GameState &g = g_GameState;
    if (InBattle()) {
        const LoadedPack pack = EntityPack();
        uint8_t *model = static_cast<uint8_t *>(FirstModel(&pack));
        *size = model ? uint32_t(pack.data + pack.size - model) : 0;
        return model;
    }
    uint8_t *model = static_cast<uint8_t *>(g.common_pack_tables[0]);
    *size = model ? uint32_t(g.work_areas.common_pack + WORK_COMMON_PACK - model) : 0;
    return model;
}

// The overlay follows the part that holds the gun, which a skin may move.
void AttachOverlay(RenderObject *overlay)
{
    if (!overlay->parent) {
        if (!g_PlayerEntity) return;
        overlay->parent = &g_PlayerEntity->render;
        overlay->transform_mode = int16_t(kOverlayLink & 0xFFFF);
    }
    overlay->parent_bone = g_PlayerGunPart;
}

// Step 13: the overlay's primitives from the current overlay model.
void SetUpOverlay(void)
{
    GameState &g = g_GameState;
    RenderObject *overlay = &g.player_overlay;
    uint32_t size = 0;
    uint8_t *model = OverlayModel(&size);
    if (!model || g_GameAreas.Render_ModelBytes(model, size) == 0) {
        *overlay = RenderObject{};
        return;
    }
    void *uv = nullptr;
    g_GameAreas.Render_SetupEntityPrims(overlay, model, g.work_areas.travel_map, 704, 128, 0, 450,
                                        0, &uv, 1);
    AttachOverlay(overlay);
    g_GameAreas.Render_InitRoomPrimState(overlay);
    g_GameAreas.Render_DrawObject(overlay, &g_RenderLightingBlock);
}

// Draws the overlay from a step that reports busy, outside battle.
int BusyWithOverlay(void)
{
    if (!InBattle()) Scene_UpdateBgDraw();
    return 1;
}

int FinishTextures(void)
{
    GameState &g = g_GameState;
    g.loader_states[LOADER_ENTITY_TEXTURES] = 0;
    g.story_day_flags &= uint8_t(~(STORY_DAY_APPLY | STORY_DAY_IN_FIELD));
    return 0;
}

} // namespace

void CdRom_DetectDiscChange(void)
{
    TestBankChange();
}

int Scene_LoadEntityTexture(void)
{
    GameState &g = g_GameState;
    uint8_t &state = g.loader_states[LOADER_ENTITY_TEXTURE];
    vq_hook_dispatch(VQ_HOOK_PLAYER_BANK, nullptr);
    for (;;) {
        switch (state) {
        case 0:
            state = (g.flags & GAME_FLAG_BANK_CHANGE) ? 1 : 6;
            break;
        case 1:
            s_model_read.result =
                ReadInto(g.requested_entity_bank + 3, g.work_areas.scratch, WORK_SCRATCH);
            state = 2;
            return 1;
        case 2:
            if (s_model_read.result < 0) {
                state = 1;
                return -1;
            }
            if (g.flags & GAME_FLAG_SWAP_RUNNING) {
                if (!(g.flags & GAME_FLAG_SWAP_BANK_14) && g_EzuActionStep <= 1) return 1;
                g.flags |= GAME_FLAG_SWAP_LOADED;
            }
            state = 3;
            break;
        case 3: {
            const LoadedPack pack = {g.work_areas.scratch, size_t(s_model_read.result)};
            if (vq_hook_dispatch(VQ_HOOK_PLAYER_TEXTURES, const_cast<uint8_t *>(pack.data)) == 0)
                Asset_LoadPackTextures(&pack);
            state = 4;
            break;
        }
        case 4:
            s_player_data_bytes = 0;
            s_model_read.result = ReadInto(g.requested_entity_bank + 8, g.work_areas.player_texture,
                                           WORK_PLAYER_TEXTURE);
            state = 5;
            return 1;
        case 5:
            if (s_model_read.result < 0) {
                state = 4;
                return -1;
            }
            s_player_data_bytes = s_model_read.result;
            state = 6;
            break;
        default: {
            //! An empty directory word 3 leaves the player without a model rather than
            //! keeping the previous bank's. Before any player bank was loaded there is
            //! no model data at all: the room's own player (bank 9) is kept.
            const LoadedPack pack = PlayerData();
            if (pack.size == 0) {
                state = 0;
                g.flags &= ~GAME_FLAG_BANK_CHANGE;
                vq_hook_dispatch(VQ_HOOK_PLAYER_ROWS, nullptr);
                return 0;
            }
            g.room_block_ptrs[kModelSlot] = FirstModel(&pack);
            IndexTables(&pack);
            state = 0;
            g.entity_bank_loaded = g.requested_entity_bank;
            g.flags &= ~GAME_FLAG_BANK_CHANGE;
            vq_hook_dispatch(VQ_HOOK_PLAYER_ROWS, nullptr);
            return 0;
        }
        }
    }
}

void Scene_SetStoryDay(int day)
{
    GameState &g = g_GameState;
    if (day == -1) {
        g.current_story_day = g.pending_story_day;
        g.story_day_flags |= STORY_DAY_APPLY | STORY_DAY_IN_FIELD;
        day = g.pending_story_day;
    }
    ApplySceneFlags();
    TakeDay(day);
}

int Scene_LoadEntityTextures(void)
{
    GameState &g = g_GameState;
    const int bank = g.requested_entity_bank;
    if (!PlayerBank(bank)) return 0;
    uint8_t &state = g.loader_states[LOADER_ENTITY_TEXTURES];
    const int day = g.current_story_day;
    for (;;) {
        switch (state) {
        case 0:
            if (g.story_day_flags & STORY_DAY_APPLY) {
                state = 1;
            } else if (g.story_day_flags & STORY_DAY_IN_FIELD) {
                state = 11;
            } else {
                Scene_UpdateBgDraw();
                return 0;
            }
            break;
        case 1:
            if (day < 2 || day > 6) {
                state = 4;
                break;
            }
            s_textures_read.result = ReadInto(38 + day, g.work_areas.scratch, WORK_SCRATCH);
            state = 2;
            Scene_UpdateBgDraw();
            return 1;
        case 2:
            if (s_textures_read.result < 0) {
                state = 1;
                return -1;
            }
            state = 3;
            break;
        case 3: {
            const LoadedPack pack = {g.work_areas.scratch, size_t(s_textures_read.result)};
            Asset_LoadPackTextures(&pack);
            state = 4;
            break;
        }
        case 4: {
            s_entity_pack_bytes = 0;
            const long got = ReadInto(22 + 8 * ((bank - 10) / 2) + day, g.work_areas.entity_texture,
                                      WORK_ENTITY_TEXTURE);
            if (got == -1) return -1; // refused: the read could not start
            s_textures_read.result = got;
            state = 5;
            return BusyWithOverlay();
        }
        case 5:
            if (s_textures_read.result < 0) {
                state = 4;
                return -1;
            }
            s_entity_pack_bytes = s_textures_read.result;
            state = 6;
            break;
        case 6:
            IndexEntityPack();
            if (InBattle()) {
                state = 7;
                return 1;
            }
            if (g.story_day_flags & STORY_DAY_IN_FIELD) {
                state = 11;
                break;
            }
            Scene_UpdateBgDraw();
            return FinishTextures();
        case 7: {
            const int rc =
                CdRom_ReadAssetSectors(1, g.battle_sound_bank, 0, g.work_areas.scratch, 33, 0);
            if (rc == 1) return 1;
            state = 11;
            break;
        }
        case 11:
            g.story_day_flags |= STORY_DAY_APPLY;
            state = 12;
            return BusyWithOverlay();
        case 12:
            state = 13;
            return BusyWithOverlay();
        default:
            IndexEntityPack();
            if (!g_PlayerEntity) {
                state = 13;
                return (g.flags & GAME_FLAG_NEW_SCENE) ? 0 : 1;
            }
            SetUpOverlay();
            FinishTextures();
            return 1;
        }
    }
}

int Scene_InitEntityPlayer(int swap)
{
    GameState &g = g_GameState;
    uint8_t &step = g.loader_states[LOADER_PLAYER_INIT];
    if (step < 0x20 || step > 0x27) step = 0x20;
    int rc;
    switch (step) {
    case 0x20:
        g.flags |= GAME_FLAG_SWAP_RUNNING;
        if (swap == 1) {
            s_saved_bank = g.requested_entity_bank;
            g.requested_entity_bank = 14;
        } else {
            g.requested_entity_bank = s_saved_bank;
        }
        ++step;
        return 1;
    case 0x21:
    case 0x22:
        ++step;
        return 1;
    case 0x23:
        TestBankChange();
        ++step;
        return 1;
    case 0x24:
        rc = Scene_LoadEntityTexture();
        if (rc != 0) return rc;
        step = swap == 1 ? 0x27 : 0x25;
        return 1;
    case 0x25:
        g.story_day_flags |= STORY_DAY_HALF_CHANGED;
        if (g.current_story_day == -1) {
            g.current_story_day = g.pending_story_day;
            g.story_day_flags |= 0x7;
        }
        ApplySceneFlags();
        TakeDay(g.current_story_day);
        ++step;
        return 1;
    case 0x26:
        rc = Scene_LoadEntityTextures();
        if (rc < 0) return -1;
        if (rc == 1 && g.loader_states[LOADER_ENTITY_TEXTURES] < 11) return 1;
        ++step;
        return 1;
    default:
        break;
    }
    vq_hook_dispatch(VQ_HOOK_PLAYER_ROWS, nullptr);
    if (FieldActor *player = g_PlayerEntity) Scene_BindPlayerModel(player);
    g.flags &= ~0xE0000u;
    if (swap == 1) g.flags |= GAME_FLAG_SWAP_BANK_14;
    step = 0x20;
    return 0;
}

void Scene_BindPlayerModel(FieldActor *player)
{
    GameState &g = g_GameState;
    player->model = static_cast<uint8_t *>(g.room_block_ptrs[kModelSlot]);
    player->animation = static_cast<uint8_t *>(g.room_block_ptrs[kAnimationSlot]);
    Entity_SetActionMode(player, 21);
    RenderObject *ro = &player->render;
    if (player->model && player->model_block) {
        void *uv = nullptr;
        g_GameAreas.Render_SetupEntityPrims(ro, player->model, player->model_block + 2 * 56, 960,
                                            256, 0, 448, 2, &uv, 1);
        g_GameAreas.Render_InitRoomPrimState(ro);
        g_GameAreas.Render_DrawObject(ro, &g_RenderLightingBlock);
    }
}

void Scene_RestorePlayerRows(int model_rows)
{
    const LoadedPack model = PlayerData();
    if (model.size == 0) return;
    g_GameState.room_block_ptrs[kModelSlot] = FirstModel(&model);
    IndexTables(&model, uint32_t(model_rows));
    const LoadedPack day = EntityPack();
    if (day.size != 0) IndexTables(&day, kPlayerRows);
}

void Scene_UpdateBgDraw(void)
{
    GameState &g = g_GameState;
    FieldActor *player = g_PlayerEntity;
    RenderObject *overlay = &g.player_overlay;
    if (g.flags & (GAME_FLAG_SWAP_LOADED | GAME_FLAG_SWAP_BANK_14)) return;
    if (!player || (player->flags & kPlayerHiddenFlags)) return;
    if (!InBattle() && (g_FieldMoveLock & kMoveLockStoryDay)) return;
    if (!overlay->model) return;
    AttachOverlay(overlay);
    Matrix *camera = g_GameAreas.g_EntityRenderScratch;
    g_GameAreas.Render_SetGteScreenOffset();
    g_GameAreas.Render_TransformVertices(overlay);
    g_GameAreas.Render_TransformMorphVertices(overlay, camera);
    if (InBattle() || player->render.drawn) g_GameAreas.Render_DrawEntity(overlay, camera);
    g_GameAreas.Render_ResetGteScreenOffset();
}
