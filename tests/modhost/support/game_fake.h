// A fake game for the mod host's game-state API and services: the state
// and save words live in this record, which binds both tables to the host.
#pragma once

#include <stdint.h>

struct FakeGame {
    uint32_t scene_token = 0;
    uint32_t variables[512] = {};
    uint8_t runtime[4836] = {};
    uint32_t flags = 0;
    uint32_t block = 0;
    void *player = nullptr;
    uint8_t items[255 * 32] = {}; // base item records 0..254
    int selection_index[2] = {};
    int selection_from_storage[2] = {};
    int override_limit = 0;
    uint16_t *active_list_override = nullptr;
    int slot_limit = 20;
    uint8_t card[8192] = {};
    uint8_t *io_cursor = nullptr;
    uint32_t running_scene = 0;

    /// Binds this record as the game's state; one per test process.
    FakeGame();
};

/// The FakeGame bound last, or NULL.
FakeGame *fake_game(void);
