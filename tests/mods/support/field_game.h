// A running game in free field for the mods' frame work: the game state is
// bound to the host, a stand-in player actor makes the game count as loaded,
// and the state words are put back afterwards.
#pragma once

#include <stdint.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/mod_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "support/mods_fixture.h"

class FieldGame : public ModsTest
{
  protected:
    void SetUp() override
    {
        ModsTest::SetUp();
        ModState_BindModHost();
        saved_flags_ = g_GameState.flags;
        saved_block_ = g_GameStateBlock;
        saved_player_ = g_PlayerEntity;
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
        g_PlayerEntity = &player_;
    }
    void TearDown() override
    {
        g_PlayerEntity = saved_player_;
        g_GameState.flags = saved_flags_;
        g_GameStateBlock = saved_block_;
        g_InvActiveListOverride = nullptr;
        g_InvActiveListCount = 0;
        ModsTest::TearDown();
    }
    static void in_battle(bool on)
    {
        g_GameStateBlock =
            on ? (g_GameStateBlock | STATE_BATTLE) : (g_GameStateBlock & ~STATE_BATTLE);
    }
    /// Shows a found-items list as the game does after a battle.
    static void show_list(const std::initializer_list<int> &items)
    {
        int n = 0;
        for (int v : items)
            Inv_ListSet(g_InvActiveListItems, n++, v);
        for (int i = n; i < INV_FOUND_SLOTS; i++)
            Inv_ListSet(g_InvActiveListItems, i, 0);
        g_InvActiveListOverride = reinterpret_cast<uint16_t *>(g_InvActiveListItems);
        g_InvActiveListCount = n;
    }
    static void close_list()
    {
        g_InvActiveListOverride = nullptr;
        g_InvActiveListCount = 0;
    }
    /// The play log written since the mark.
    std::string play_since() const
    {
        std::ifstream in(dir_path("vq_play.log"));
        std::stringstream s;
        s << in.rdbuf();
        const std::string all = s.str();
        return all.size() > mark_ ? all.substr(mark_) : std::string();
    }
    void mark_play()
    {
        std::ifstream in(dir_path("vq_play.log"), std::ios::ate);
        mark_ = in ? size_t(in.tellg()) : 0;
    }
    /// Fills the bag's first n slots with a plain item.
    static void fill_bag(int n, int code = 1)
    {
        for (int s = 0; s < n; s++)
            set_bag(s, code);
    }

  private:
    uint32_t saved_flags_ = 0, saved_block_ = 0;
    FieldActor *saved_player_ = nullptr;
    FieldActor player_{};
    size_t mark_ = 0;
};
