/*
 * Binds one FakeGame record to the host as its game state and save data, with callbacks that reach
 * the record through s_game.
 */
#include "game_fake.h"

#include <gtest/gtest.h>

#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/gameapi/vq_game_state.h"

static FakeGame *s_game;

static const uint8_t *ItemBase(int index)
{
    // Records are 32 bytes each, so index 2 starts at byte 64; an index outside 0 to 254 gives
    // null.
    return index >= 0 && index < 255 ? s_game->items + 32 * index : nullptr;
}

static int SlotLimit(void)
{
    return s_game->slot_limit;
}

// The save calls are not reached by the game-state API.
static int NoCard(const char *)
{
    return -1;
}
static int NoTail(void)
{
    return -1;
}
static void NoHeader(void) {}
static int NoInventoryCheck(const uint8_t *)
{
    return 0;
}
static void NoScene(const uint8_t *) {}

FakeGame::FakeGame()
{
    // Set before the binds because ItemBase and SlotLimit read it. Both tables point into this
    // record, so it must outlive the host's use of them.
    s_game = this;
    const VqGameState state = {
        &scene_token,
        variables,
        &player,
        ItemBase,
        SlotLimit,
        selection_index,
        selection_from_storage,
        &override_limit,
        &active_list_override,
    };
    EXPECT_EQ(vq_game_state_bind(&state), 1);
    const VqGameSave save = {
        card,   runtime, &io_cursor, &flags,           &block,  &running_scene,
        NoCard, NoTail,  NoHeader,   NoInventoryCheck, NoScene,
    };
    EXPECT_EQ(vq_save_bind_game(&save), 1);
}

FakeGame *fake_game(void)
{
    return s_game;
}
