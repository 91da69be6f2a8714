// The skin swap on the player on the real host: skins written by
// tools/skin_build.py are worn through the profile, the player model load's
// hooks (bank, textures, rows) run as the game dispatches them, and the row
// table, VRAM, the gun part and the play log show what the player wears.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "lumo/libgpu.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/wardrobe/skin_file.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"

#include <vq/bytes_le.h>

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr int kSkinColour = 0x7C1F, kGameColour = 0x03E0; // the texture's pixels
constexpr int kTexX = 640, kTexY = 0;                     // where skin_build puts them
constexpr int kRows = 48, kSlots = 10 + 256;
constexpr const char *kInstant = "VI Zevovudadiri/Collection/Wardrobe/Instant swap (experimental)";

// A row of mode 2 for parts parts: every channel constant (skin_build's row).
Bytes const_row(int parts, uint8_t value)
{
    Bytes r = {2, uint8_t(parts - 1), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3 + 3 * (parts - 1) + 3; i++)
        r.insert(r.end(), {1, 0, value, 0});
    return r;
}

Bytes slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint16_t vram_at(int x, int y)
{
    uint16_t pixel = 0;
    const Rect r = {int16_t(x), int16_t(y), 1, 1};
    StoreImage(&r, &pixel);
    DrawSync(0);
    return pixel;
}

class SkinSwap : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        GameState &g = g_GameState;
        if (g.work_areas.scratch == nullptr) Boot_SetWorkAreas(); // the texture file's buffer
        static const int graphics = ResetGraph(0);                // uploads go to VRAM
        (void)graphics;
        saved_game_ = {g.requested_entity_bank, g.entity_bank_loaded, g.current_story_day,
                       g.story_day_flags,       g_PlayerGunPart,      g.loader_states[2]};
        const char *worn = vq_ward_profile_worn();
        saved_worn_ = worn != nullptr ? worn : "";
        memcpy(saved_slots_, g.room_block_ptrs, sizeof saved_slots_);
        memcpy(saved_sectors_, g_VqImageSectorTable, sizeof saved_sectors_);
        saved_costumes_ = vq_costume_count();
        saved_rules_ = g_vq_costume_rules;
        g_vq_costume_rules = 0;
        skins_ = dir_path("vq_skins");
        ASSERT_EQ(system(("rm -rf '" + skins_ + "'").c_str()), 0);
        vq_skin_swap_reset();
        vq_ward_wear_reset();
        // The game's own model and rows: a 29-part block and its rows.
        game_model_.assign(64, 0);
        game_model_[2] = 29;
        game_row_ = const_row(29, 0);
        for (int n = 0; n < kRows; n++)
            g.room_block_ptrs[10 + n] = game_row_.data();
        g.room_block_ptrs[0] = game_model_.data();
        g.requested_entity_bank = g.entity_bank_loaded = 12;
        g.current_story_day = 3;
        g.story_day_flags = 0;
        g_PlayerGunPart = 18;
        g.loader_states[LOADER_ENTITY_TEXTURE] = 0;
    }
    void TearDown() override
    {
        GameState &g = g_GameState;
        if (VqSettingsRow *toggle = row(kInstant); toggle != nullptr && vq_skin_instant())
            vq_menu_row_step(toggle, -1);
        vq_skin_swap_reset();
        vq_skins_forget();
        vq_ward_profile_set_worn(saved_worn_.c_str());
        vq_costume_truncate(saved_costumes_);
        g_vq_costume_rules = saved_rules_;
        memcpy(g.room_block_ptrs, saved_slots_, sizeof saved_slots_);
        memcpy(g_VqImageSectorTable, saved_sectors_, sizeof saved_sectors_);
        g.requested_entity_bank = uint8_t(saved_game_[0]);
        g.entity_bank_loaded = uint8_t(saved_game_[1]);
        g.current_story_day = int8_t(saved_game_[2]);
        g.story_day_flags = uint8_t(saved_game_[3]);
        g_PlayerGunPart = int16_t(saved_game_[4]);
        g.loader_states[LOADER_ENTITY_TEXTURE] = uint8_t(saved_game_[5]);
        EXPECT_EQ(system(("rm -rf '" + skins_ + "'").c_str()), 0);
        FieldGame::TearDown();
    }
    // The builder runs once: "hero" (a row numbered 200 too) and "rooms12".
    static void SetUpTestSuite()
    {
        const std::string script =
            "import sys; sys.path.insert(0, '" VQ_SOURCE_DIR "/tools'); import skin_build as b; "
            "b.build('" +
            source("hero") + "', 'row200'); b.build('" + source("rooms12") + "', None)";
        ASSERT_EQ(system(("python3 -c \"" + script + "\"").c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(system(("rm -rf '" + source("") + "'").c_str()), 0);
    }
    static std::string source(const char *name) { return dir_path("skin_sources/") + name; }
    void put_skin(const char *name)
    {
        const std::string cmd = "mkdir -p '" + skins_ + "' && cp -r '" + source(name) + "' '" +
                                skins_ + "/" + name + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Puts skin `name` in vq_skins and wears a costume naming it.
    void wear_skin(const char *name)
    {
        put_skin(name);
        costume_ = VqCostume{"t/skin", "Skin", nullptr, 0, -1, nullptr, nullptr, nullptr};
        key_ = name;
        costume_.skin_key = key_.c_str();
        ASSERT_GE(vq_costume_add(&costume_), 0);
        vq_ward_profile_set_worn("t/skin");
        ASSERT_EQ(vq_wardrobe_worn(), &costume_);
    }
    // The game's player model load: the bank hook, then (when the bank is
    // read again) the texture file in the scratch buffer, then the rows.
    static int model_load()
    {
        g_GameState.loader_states[LOADER_ENTITY_TEXTURE] = 0;
        vq_hook_dispatch(VQ_HOOK_PLAYER_BANK, nullptr);
        int handled = -1;
        if (g_GameState.flags & GAME_FLAG_BANK_CHANGE) {
            handled = vq_hook_dispatch(VQ_HOOK_PLAYER_TEXTURES, g_GameState.work_areas.scratch);
            g_GameState.flags &= ~uint32_t(GAME_FLAG_BANK_CHANGE);
        }
        vq_hook_dispatch(VQ_HOOK_PLAYER_ROWS, nullptr);
        return handled;
    }
    // The game's texture file for bank 12 in the scratch buffer (one sector):
    // the skin's texture.bin with every pixel kGameColour.
    void game_textures_in_scratch(const char *skin)
    {
        Bytes t = slurp(skins_ + "/" + skin + "/texture.bin");
        ASSERT_LE(t.size(), 2048u);
        const uint32_t list = vq::ReadU32(t.data() + vq::ReadU32(t.data() + 4) + 40) & 0x3FFFFF;
        const uint32_t data = vq::ReadU32(t.data() + list + 4) & 0xFFFFFF;
        for (uint32_t at = data; at + 2 <= t.size(); at += 2)
            vq::WriteU16(t.data() + at, kGameColour);
        memset(g_GameState.work_areas.scratch, 0, 2048);
        memcpy(g_GameState.work_areas.scratch, t.data(), t.size());
        g_VqImageSectorTable[15] = 100;
        g_VqImageSectorTable[16] = 101;
    }
    static void *slot(int row) { return g_GameState.room_block_ptrs[10 + row]; }
    VqSkin *skin() { return vq_skin_find(key_.c_str()); }
    bool ours(int row) { return vq_ours(skin(), slot(row)) == 1; }
    static bool in_file(const VqSkinFile &f, const void *p)
    {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        return f.data != nullptr && b >= f.data && b < f.data + f.size;
    }

    std::string skins_, key_, saved_worn_;
    VqCostume costume_{};
    Bytes game_model_, game_row_;

  private:
    std::vector<int> saved_game_;
    void *saved_slots_[kSlots] = {};
    uint16_t saved_sectors_[ARCHIVE_ENTRIES + 1] = {};
    int saved_costumes_ = 0, saved_rules_ = 0;
};

TEST_F(SkinSwap, AModelLoadPutsTheSkinOnTheRowTableAndVram)
{
    wear_skin("hero");
    void *const past_rows = slot(200);
    mark_play();
    EXPECT_EQ(model_load(), 1) << "the skin's textures replace the game's";
    const std::string log = play_since();
    EXPECT_NE(log.find("skin model load: bank 12 (loaded 12) new=0 wanted=hero vram=unknown\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("skin hero loaded: model "), std::string::npos) << log;
    EXPECT_NE(log.find("skin hero textures in\n"), std::string::npos) << log;
    EXPECT_NE(log.find("skin player rows: bank 12 flags 0 vram=hero -> hero\n"), std::string::npos)
        << log;
    EXPECT_EQ(vram_at(kTexX, kTexY), kSkinColour);
    EXPECT_EQ(g_GameState.room_block_ptrs[0], vq_skin_model_block(skin()));
    // Model rows 0, 1, 2, 21, 30; day rows 0, 1, 2, 21 of day 3; row 200 is
    // not a row slot and the table past row 47 is left alone.
    for (int n : {0, 1, 2, 21, 30})
        EXPECT_TRUE(ours(n)) << "row " << n;
    EXPECT_TRUE(in_file(skin()->day[2], slot(21))) << "the day's row wins over the model's";
    EXPECT_EQ(slot(3), game_row_.data());
    EXPECT_EQ(slot(200), past_rows);
    // Every room row is the game's 29-part row, which rooms.bin replaces.
    for (int n = 24; n < kRows; n++)
        ASSERT_TRUE(ours(n)) << "room row " << n;
    EXPECT_EQ(static_cast<const uint8_t *>(slot(40))[14], 7);
    EXPECT_EQ(g_PlayerGunPart, 5);

    // The next load finds the skin's textures in VRAM: no bank load.
    g_GameState.flags = 0;
    mark_play();
    EXPECT_EQ(model_load(), -1);
    EXPECT_NE(play_since().find("new=0 wanted=hero vram=hero\n"), std::string::npos);

    // Taken off: the game's textures come back from the copy (none here), so
    // the bank is read again; the rows, the room rows and the gun go back.
    vq_ward_profile_set_worn("");
    mark_play();
    EXPECT_EQ(model_load(), 0);
    EXPECT_NE(play_since().find("skin the game's own model and rows back\n"), std::string::npos);
    for (int n : {24, 40, 47}) // the model's own rows come back from its pack
        EXPECT_EQ(slot(n), game_row_.data()) << "row " << n;
    EXPECT_EQ(g_PlayerGunPart, 18);
}

TEST_F(SkinSwap, RowAndGunRulesOfTheStory)
{
    wear_skin("hero");
    struct Case {
        const char *what;
        int bank, day, gun, flags;
        bool shown;    // the skin's model is installed
        bool row30;    // row 30 is the skin model's
        int gun_after; // the game state's gun part afterwards
        int day_file;  // whose day rows fill row 1 (0: none)
    } kCases[] = {
        {"bank 12, day 0", 12, 0, 18, 0, true, true, 5, 1},
        {"bank 12, day 9", 12, 9, 18, 0, true, true, 5, 1},
        {"bank 11 takes rows 0 to 23", 11, 5, 18, 0, true, false, 5, 5},
        {"a gun part the story changed", 13, 2, 20, 0, true, true, 20, 2},
        {"bank 14", 14, 1, 18, 0, false, false, 18, 0},
        {"a battle action switches the model", 12, 1, 18, GAME_FLAG_SWAP_RUNNING, false, false, 18,
         0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        vq_skin_swap_reset();
        GameState &g = g_GameState;
        g.requested_entity_bank = uint8_t(c.bank);
        g.current_story_day = int8_t(c.day);
        g_PlayerGunPart = int16_t(c.gun);
        g.flags = uint32_t(c.flags);
        g.room_block_ptrs[0] = game_model_.data();
        for (int n = 0; n < kRows; n++)
            g.room_block_ptrs[10 + n] = game_row_.data();
        model_load();
        EXPECT_EQ(g.room_block_ptrs[0] == vq_skin_model_block(skin()), c.shown);
        EXPECT_EQ(in_file(skin()->model, slot(30)), c.row30);
        EXPECT_EQ(g_PlayerGunPart, c.gun_after);
        if (c.day_file == 0) continue;
        EXPECT_TRUE(in_file(skin()->day[c.day_file - 1], slot(1)));
    }
    // Taking the skin off puts 18 back only over the value written.
    vq_skin_swap_reset();
    GameState &g = g_GameState;
    g.requested_entity_bank = 12;
    g.flags = 0;
    g_PlayerGunPart = 18;
    model_load();
    ASSERT_EQ(g_PlayerGunPart, 5);
    g_PlayerGunPart = 7; // the story moved the gun meanwhile
    vq_keep(nullptr);
    EXPECT_EQ(g_PlayerGunPart, 7);
}

TEST_F(SkinSwap, ABankCostumeBringsItsRoomRows)
{
    put_skin("rooms12");
    static const VqCostume outfit = {"t/outfit", "Outfit", nullptr, 0,
                                     12,         nullptr,  nullptr, "rooms12"};
    ASSERT_GE(vq_costume_add(&outfit), 0);
    vq_ward_profile_set_worn("t/outfit");
    mark_play();
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_NE(play_since().find("skin rooms12 room pack loaded: rooms 1\n"), std::string::npos)
        << play_since();
    const VqSkin *r = vq_skin_find("rooms12");
    ASSERT_NE(r, nullptr);
    for (int n : {24, 35, 47})
        EXPECT_EQ(vq_ours(r, slot(n)), 1) << "room row " << n;
    EXPECT_EQ(slot(23), game_row_.data()) << "only room rows";
    EXPECT_EQ(g_GameState.room_block_ptrs[0], game_model_.data());

    // Her own clothes: the game's room rows come back.
    vq_ward_profile_set_worn("");
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    for (int n : {24, 35, 47})
        EXPECT_EQ(slot(n), game_row_.data()) << "room row " << n;
}

TEST_F(SkinSwap, InstantSwapInFreeFieldWithoutARoomReload)
{
    wear_skin("hero");
    game_textures_in_scratch("hero");
    vq_ward_profile_set_worn("");
    // The first load of the game's bank keeps a copy of its textures.
    g_GameState.flags = 0;
    model_load();
    VqSettingsRow *toggle = row(kInstant);
    ASSERT_NE(toggle, nullptr);
    vq_menu_row_step(toggle, 1);
    ASSERT_EQ(vq_skin_instant(), 1);
    EXPECT_EQ(vq_wardrobe_reload_need(&costume_), 0);

    vq_ward_profile_set_worn("t/skin");
    mark_play();
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_NE(play_since().find("skin wearing hero (instant)\n"), std::string::npos)
        << play_since();
    EXPECT_EQ(vram_at(kTexX, kTexY), kSkinColour);
    EXPECT_EQ(g_GameState.room_block_ptrs[0], vq_skin_model_block(skin()));

    // Back to her own clothes: the copy is of the loaded bank, so in place.
    vq_ward_profile_set_worn("");
    mark_play();
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_NE(play_since().find("skin wearing Ezu's own (instant)\n"), std::string::npos)
        << play_since();
    EXPECT_EQ(vram_at(kTexX, kTexY), kGameColour);
    EXPECT_EQ(g_PlayerGunPart, 18);

    // In battle nothing is swapped in place.
    vq_ward_profile_set_worn("t/skin");
    in_battle(true);
    mark_play();
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(play_since().find("(instant)"), std::string::npos);
    in_battle(false);
}

// The bank handler asks for a bank load while it does not know whose
// textures are in VRAM, but only of a player bank: a room whose player is
// its own (no player bank) keeps it, costume or not.
TEST_F(SkinSwap, ARoomsOwnPlayerIsLeftAlone)
{
    put_skin("hero");
    costume_ = VqCostume{"t/skin", "Skin", nullptr, 0, -1, nullptr, nullptr, "hero"};
    ASSERT_GE(vq_costume_add(&costume_), 0);
    const struct {
        const char *what;
        int bank, loaded;
        const char *worn;
        bool bank_load;
    } kCases[] = {
        {"own player, nothing worn", 9, 0, "", false},
        {"own player, a skin worn", 9, 0, "t/skin", false},
        {"own player after a player bank", 9, 12, "", false},
        {"bank 12, textures unknown", 12, 12, "", true},
        {"bank 14, textures unknown", 14, 12, "", true},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        vq_skin_swap_reset();
        vq_ward_profile_set_worn(c.worn);
        GameState &g = g_GameState;
        g.requested_entity_bank = uint8_t(c.bank);
        g.entity_bank_loaded = uint8_t(c.loaded);
        g.flags = 0;
        g.story_day_flags = 0;
        g_PlayerGunPart = 18;
        g.room_block_ptrs[0] = game_model_.data();
        for (int n = 0; n < kRows; n++)
            g.room_block_ptrs[10 + n] = game_row_.data();
        g.loader_states[LOADER_ENTITY_TEXTURE] = 0;
        vq_hook_dispatch(VQ_HOOK_PLAYER_BANK, nullptr);
        EXPECT_EQ((g.flags & GAME_FLAG_BANK_CHANGE) != 0, c.bank_load);
        EXPECT_EQ((g.story_day_flags & STORY_DAY_APPLY) != 0, c.bank_load);
        g.flags = 0;
        vq_hook_dispatch(VQ_HOOK_PLAYER_ROWS, nullptr);
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        EXPECT_EQ(g.room_block_ptrs[0], game_model_.data());
        for (int n = 0; n < kRows; n++)
            ASSERT_EQ(slot(n), game_row_.data()) << "row " << n;
        EXPECT_EQ(g_PlayerGunPart, 18);
    }
}

} // namespace
