// Skins on the player: the hooks around the player model load put a loaded
// skin's textures, model and rows in place of the game's and take them off
// again; the frame and battle hooks keep the row table pointing at them; a
// bank costume's rooms.bin brings its room rows; the instant swap changes
// the skin in free field without a room reload. Game thread only.
#include "mods/builtin/wardrobe/skin_swap.h"

#include <stdlib.h>
#include <string.h>

#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "mods/builtin/wardrobe/skin_file.h"
#include "mods/builtin/wardrobe/wardrobe.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_skin.h"

#include <vq/bytes_le.h>

using vq::ReadU32;

namespace
{

enum {
    kModelSlot = 0,   // the row table's model block
    kRowSlot = 10,    // row n sits in element 10 + n
    kRoomRow = 24,    // rows 24 to 47 are the room rows
    kStoryGun = 18,   // the gun part the story's model uses
    kBank11Rows = 24, // bank 11 takes only the skin's rows 0 to 23
    kSector = 2048,
};

int s_known;            // whose textures are in VRAM is known
VqSkin *s_texture_skin; // the skin whose textures are in VRAM; NULL the game's
VqSkin *s_kept;         // the skin installed in the row table
VqSkin *s_room_skin;    // the bank costume's room rows installed
void *s_saved[VQ_SKIN_ROW_SLOTS];
uint8_t *s_copy; // the game's last player texture file
uint32_t s_copy_size;
int s_copy_bank = -1;
int s_gun_written = -1;
int s_instant;

void *&row_slot(int row)
{
    return g_GameState.room_block_ptrs[kRowSlot + row];
}

uint8_t *model_block(void)
{
    return static_cast<uint8_t *>(g_GameState.room_block_ptrs[kModelSlot]);
}

bool heroine_bank(int bank)
{
    return bank >= 10 && bank <= 13;
}

// A skin may show: a game is loaded, the story's bank is one of the
// heroine's outfits and no battle action switches her model.
bool may_show(void)
{
    const GameState &g = g_GameState;
    return vq_save_loaded() && heroine_bank(g.requested_entity_bank) &&
           (g.flags & GAME_FLAG_SWAP_RUNNING) == 0;
}

VqSkin *wanted_skin(void)
{
    return may_show() ? vq_wanted() : nullptr;
}

const char *vram_text(void)
{
    return !s_known ? "unknown" : s_texture_skin != nullptr ? s_texture_skin->key : "game";
}

// 1 when p lies in any loaded cache entry.
bool in_cache(const void *p)
{
    for (int i = 0; vq_skin_at(i) != nullptr; i++)
        if (vq_skin_at(i)->loaded && vq_ours(vq_skin_at(i), p)) return true;
    return false;
}

// Every 20-byte texture descriptor of directory word 10 goes to VRAM.
void upload(const uint8_t *data, uint32_t size)
{
    if (data == nullptr || size < 8 || uint64_t(ReadU32(data + 4)) + 52 > size) return;
    const LoadedPack pack = {data, size};
    uint32_t at = 0;
    const uint32_t count = Asset_PackTable(&pack, 10, 20, &at);
    for (uint32_t i = 0; i < count; i++)
        Draw_LoadTimAsset(data + at + 20 * i, &pack);
}

// Keeps a copy of the texture file the game has just read, so that taking a
// skin off in place can put the game's textures back.
void copy_game_textures(const uint8_t *buffer)
{
    const int bank = g_GameState.requested_entity_bank;
    const int sectors = Archive_EntrySectors(bank + 3);
    if (sectors <= 0) return;
    const uint64_t size = uint64_t(sectors) * kSector;
    if (size > VQ_SKIN_FILE_MAX || size > WORK_SCRATCH) return;
    if (size != s_copy_size || s_copy == nullptr) {
        void *grown = realloc(s_copy, size_t(size));
        if (grown == nullptr) return; // the old copy stays
        s_copy = static_cast<uint8_t *>(grown);
    }
    memcpy(s_copy, buffer, size_t(size));
    s_copy_size = uint32_t(size);
    s_copy_bank = bank;
}

// fn(row number, row data) for each row of a pack's list (directory word 4);
// the list and its rows were checked against the file when the skin loaded.
template <typename Fn> void each_row(const VqSkinFile *f, Fn fn)
{
    uint32_t at = 0, count = 0;
    if (!vq_skin_rows(f, &at, &count)) return;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t word = ReadU32(f->data + at + 12 * i + 4);
        fn(int(word >> 24), f->data + (word & 0xFFFFFF));
    }
}

void restore_gun(void)
{
    if (s_gun_written >= 0 && g_PlayerGunPart == s_gun_written) g_PlayerGunPart = kStoryGun;
    s_gun_written = -1;
}

void put_game_model_back(void)
{
    if (s_kept != nullptr) {
        vq_restore_rows();
        Scene_RestorePlayerRows(g_GameState.requested_entity_bank == 11 ? kBank11Rows
                                                                        : VQ_SKIN_ROW_SLOTS);
        vq_log("skin", "the game's own model and rows back");
    }
    restore_gun();
    s_kept = nullptr;
}

void rebind_player(void)
{
    FieldActor *player = g_PlayerEntity;
    uint8_t *model = model_block();
    if (player == nullptr || model == nullptr) return;
    // The actor's block was sized for the model it was made with.
    if (player->model_block != nullptr && !Scene_PlayerBlockHolds(player->model_block, model)) {
        vq_log("skin", "instant swap: the model needs more room than the player's block");
        return;
    }
    Scene_BindPlayerModel(player);
}

int on_player_bank(void *payload, void *user)
{
    (void)payload;
    (void)user;
    GameState &g = g_GameState;
    if (!vq_save_loaded() || g.loader_states[LOADER_ENTITY_TEXTURE] != 0) return 0;
    // A room with a player of its own (no player bank) loads no bank: asking
    // for one would put files that are no player model in place of hers.
    if (g.requested_entity_bank < PLAYER_BANK_FIRST || g.requested_entity_bank > PLAYER_BANK_LAST)
        return 0;
    VqSkin *s = wanted_skin();
    vq_log("skin", "model load: bank %d (loaded %d) new=%d wanted=%s vram=%s",
           int(g.requested_entity_bank), int(g.entity_bank_loaded),
           (g.flags & GAME_FLAG_BANK_CHANGE) != 0 ? 1 : 0, s != nullptr ? s->key : "own",
           vram_text());
    if (g.flags & GAME_FLAG_BANK_CHANGE) return 0;
    if (s_known && (s == s_texture_skin || vq_textures(s))) return 0;
    // Whose textures are in VRAM is unknown or cannot be changed in place:
    // the game reads the bank's files again.
    g.flags |= GAME_FLAG_BANK_CHANGE;
    g.story_day_flags |= STORY_DAY_APPLY;
    return 0;
}

int on_player_textures(void *payload, void *user)
{
    (void)user;
    if (!vq_save_loaded() || payload == nullptr || payload != g_GameState.work_areas.scratch)
        return 0;
    copy_game_textures(static_cast<const uint8_t *>(payload));
    s_known = 1;
    if (!may_show()) {
        s_texture_skin = nullptr;
        return 0;
    }
    VqSkin *s = vq_wanted();
    s_texture_skin = s;
    if (s == nullptr) return 0;
    upload(s->texture.data, s->texture.size);
    vq_log("skin", "%s textures in", s->key);
    return 1;
}

int on_player_rows(void *payload, void *user)
{
    (void)payload;
    (void)user;
    if (!vq_save_loaded()) return 0;
    const GameState &g = g_GameState;
    VqSkin *s = s_known && heroine_bank(g.requested_entity_bank) ? s_texture_skin : nullptr;
    vq_log("skin", "player rows: bank %d flags %X vram=%s -> %s", int(g.requested_entity_bank),
           unsigned(g.flags), vram_text(), s != nullptr ? s->key : "game's model");
    vq_keep(s);
    vq_keep_rooms();
    return 0;
}

int on_frame(void *payload, void *user)
{
    (void)payload;
    (void)user;
    if (!vq_game_loaded()) return 0;
    VqSkin *s = wanted_skin();
    vq_keep_rooms();
    if (!s_known && s == nullptr) return 0;
    if (s_instant && !(s_known && s == s_texture_skin) && !vq_in_battle() && vq_free_field() &&
        g_PlayerEntity != nullptr && vq_textures(s)) {
        vq_keep(s);
        rebind_player();
        vq_log("skin", "wearing %s (instant)", s != nullptr ? s->key : "Ezu's own");
        return 0;
    }
    // The game changes rooms and rows on its own: keep ours installed.
    if (s_kept != nullptr || s != nullptr) vq_keep(s == s_texture_skin ? s : s_kept);
    return 0;
}

int on_battle(void *payload, void *user)
{
    (void)payload;
    (void)user;
    if (s_kept != nullptr && may_show()) vq_keep(s_kept);
    vq_keep_rooms();
    return 0;
}

// After a save is read the game builds its player again: forget everything.
int on_save_read(void *payload, void *user)
{
    (void)payload;
    (void)user;
    s_known = 0;
    s_kept = s_room_skin = s_texture_skin = nullptr;
    s_gun_written = -1;
    memset(s_saved, 0, sizeof s_saved);
    return 0;
}

} // namespace

int vq_skin_instant(void)
{
    return s_instant;
}

int vq_textures(VqSkin *s)
{
    if (s_known && s == s_texture_skin) return 1;
    if (s != nullptr) {
        upload(s->texture.data, s->texture.size);
    } else {
        if (s_copy == nullptr || s_copy_bank != g_GameState.entity_bank_loaded) return 0;
        upload(s_copy, s_copy_size);
    }
    s_texture_skin = s;
    s_known = 1;
    return 1;
}

void vq_restore_rows(void)
{
    for (int n = 0; n < VQ_SKIN_ROW_SLOTS; n++)
        if (s_saved[n] != nullptr && in_cache(row_slot(n))) row_slot(n) = s_saved[n];
    memset(s_saved, 0, sizeof s_saved);
    s_room_skin = nullptr;
}

void vq_keep(VqSkin *s)
{
    if (s == nullptr) {
        put_game_model_back();
        return;
    }
    GameState &g = g_GameState;
    if (s != s_kept) vq_restore_rows();
    g.room_block_ptrs[kModelSlot] = vq_skin_model_block(s);
    // A row number is a byte; only 48 rows exist (24 on bank 11).
    const int model_rows = g.requested_entity_bank == 11 ? kBank11Rows : VQ_SKIN_ROW_SLOTS;
    each_row(&s->model, [&](int n, uint8_t *row) {
        if (n < model_rows) row_slot(n) = row;
    });
    each_row(vq_skin_day(s, g.current_story_day), [&](int n, uint8_t *row) {
        if (n >= VQ_SKIN_ROW_SLOTS || row_slot(n) == row) return;
        // A slot that already shows one of ours keeps the game's row saved.
        if (!in_cache(row_slot(n))) s_saved[n] = row_slot(n);
        row_slot(n) = row;
    });
    vq_room_rows(s);
    vq_running_row(s);
    if (s->gun_part >= 0) {
        if (s->gun_part != g_PlayerGunPart &&
            (g_PlayerGunPart == kStoryGun || g_PlayerGunPart == s_gun_written)) {
            g_PlayerGunPart = int16_t(s->gun_part);
            s_gun_written = s->gun_part;
        }
    } else {
        restore_gun();
    }
    s_kept = s;
}

void vq_room_rows(VqSkin *s)
{
    const uint8_t *block = model_block();
    if (s == nullptr || s->room_count == 0 || block == nullptr) return;
    for (int n = kRoomRow; n < VQ_SKIN_ROW_SLOTS; n++) {
        const uint8_t *row = static_cast<const uint8_t *>(row_slot(n));
        if (row == nullptr || vq_ours(s, row)) continue;
        const uint8_t *copy = vq_room_copy(s, row);
        if (copy == nullptr || copy[1] + 1 != block[2]) continue;
        s_saved[n] = row_slot(n);
        row_slot(n) = const_cast<uint8_t *>(copy);
    }
}

void vq_running_row(VqSkin *s)
{
    FieldActor *player = g_PlayerEntity;
    if (s == nullptr || player == nullptr || player->animation == nullptr ||
        vq_ours(s, player->animation))
        return;
    const uint8_t *candidate = nullptr;
    for (int n = 0; n < VQ_SKIN_ROW_SLOTS && candidate == nullptr; n++)
        if (s_saved[n] == player->animation && vq_ours(s, row_slot(n)))
            candidate = static_cast<const uint8_t *>(row_slot(n));
    if (candidate == nullptr && s->room_count != 0) candidate = vq_room_copy(s, player->animation);
    const uint8_t *block = model_block();
    if (candidate == nullptr || block == nullptr) return;
    if (candidate[2] == player->animation[2] && candidate[1] + 1 == block[2])
        player->animation = const_cast<uint8_t *>(candidate);
}

void vq_keep_rooms(void)
{
    if (s_kept != nullptr) return;
    VqSkin *r = nullptr;
    const VqCostume *c = may_show() ? vq_wardrobe_worn() : nullptr;
    if (c != nullptr && (c->bank == 10 || c->bank == 12 || c->bank == 13) &&
        c->bank == g_GameState.entity_bank_loaded && c->skin_key != nullptr &&
        c->skin_key[0] != '\0') {
        VqSkin *e = vq_skin_find(c->skin_key);
        if (e != nullptr && !e->tried) {
            e->tried = 1;
            e->gun_part = -1;
            vq_read_rooms(e);
            e->loaded = e->room_count != 0;
            if (e->loaded)
                vq_log("skin", "%s room pack loaded: rooms %u", e->key, unsigned(e->room_count));
            else
                vq_log("skin",
                       "%s: rooms.bin missing or unreadable (room animations stay the "
                       "game's)",
                       e->key);
        }
        if (e != nullptr && e->loaded) r = e;
    }
    if (s_room_skin != nullptr && s_room_skin != r) vq_restore_rows();
    if (r == nullptr) return;
    s_room_skin = r;
    vq_room_rows(r);
    vq_running_row(r);
}

void vq_skin_swap_reset(void)
{
    on_save_read(nullptr, nullptr);
    free(s_copy);
    s_copy = nullptr;
    s_copy_size = 0;
    s_copy_bank = -1;
}

void vq_skin_register(const char *mod)
{
    vq_hook_add(VQ_HOOK_PLAYER_BANK, on_player_bank, nullptr, 100, mod);
    vq_hook_add(VQ_HOOK_PLAYER_TEXTURES, on_player_textures, nullptr, 0, mod);
    vq_hook_add(VQ_HOOK_PLAYER_ROWS, on_player_rows, nullptr, 0, mod);
    vq_menu_register_toggle("Collection/Wardrobe", "Instant swap (experimental)",
                            "Swap skins in place, no room reload. Off: the room reloads, as the "
                            "recomp did.",
                            &s_instant, nullptr);
    vq_hook_add(VQ_HOOK_FRAME, on_frame, nullptr, 100, mod);
    vq_hook_add(VQ_HOOK_BATTLE_UPDATE, on_battle, nullptr, 100, mod);
    vq_hook_add(VQ_HOOK_SAVE_READ, on_save_read, nullptr, 0, mod);
}
