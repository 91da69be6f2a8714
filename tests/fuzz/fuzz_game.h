// A loaded game outside battle, as the mod host sees it, for fuzz targets
// that drive the host's services: no items, no card, no scene.
#pragma once

#include <cstdint>

#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/gameapi/vq_game_state.h"

struct FuzzGame {
    uint32_t token, variables[512], flags, block, running;
    uint8_t runtime[4836], card[8192], *cursor;
    void *actor, *player;
    int ints[6];
    uint16_t *override_list;
};

inline FuzzGame g_FuzzGame;

namespace fuzz_game
{
inline const uint8_t *NoItem(int)
{
    return nullptr;
}
inline int Twenty(void)
{
    return 20;
}
inline int NoCard(const char *)
{
    return -1;
}
inline int NoTail(void)
{
    return -1;
}
inline void NoHeader(void) {}
inline int NoCheck(const uint8_t *)
{
    return 0;
}
inline void NoScene(const uint8_t *) {}
} // namespace fuzz_game

/// Binds the game state and the save calls to g_FuzzGame: false when the
/// host refuses them.
inline bool FuzzBindGame(void)
{
    using namespace fuzz_game;
    FuzzGame &g = g_FuzzGame;
    g.actor = &g.actor;
    g.player = &g.actor;
    const VqGameState state = {&g.token, g.variables, &g.player,  NoItem,          Twenty,
                               g.ints,   g.ints + 2,  g.ints + 4, &g.override_list};
    const VqGameSave save = {g.card, g.runtime, &g.cursor, &g.flags, &g.block, &g.running,
                             NoCard, NoTail,    NoHeader,  NoCheck,  NoScene};
    g.runtime[38] = 1;
    return vq_game_state_bind(&state) && vq_save_bind_game(&save);
}
