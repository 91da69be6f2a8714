// A small game for the mod-granted item services: a native inventory block
// the test owns, a test mod "test" whose init declares content, effects,
// catalog entries and shop offers, and the economy mod's wallet. Each test
// runs in its own process, so the host starts once per test.
#pragma once

#include <stdint.h>

#include <functional>

#include "mods/host/services/vq_equipment_effects.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/services/vq_shop.h"

// Offsets in the inventory block.
enum : int {
    W_WEAPON_SLOT = 0,
    W_ARMOR_SLOT = 2,
    W_BAG = 40,
    W_RECORDS = 140,
    W_STORAGE = 4248,
    W_SPECIAL = 4448,
};

struct ItemWorld {
    uint8_t inventory[4612] = {};
    uint8_t base[255][32] = {};
    int loaded = 1, battle = 0, limit = 20;
    int selection_index[2] = {};
    int selection_from_storage[2] = {};
    int override_limit = 0;
    uint16_t *override_list = nullptr;

    // The wallet of the economy mod.
    int wallet_enabled = 1;
    uint32_t balance = 1000;
    int spends = 0;
    std::function<void()> on_junk; // runs inside each balance read

    int bag(int slot) const;
    void set_bag(int slot, int code);
    void set_list(int offset, int slot, int code);
    uint8_t *record(int n) { return inventory + W_RECORDS + 32 * n; }
};

/// The world of this test process; the host is started with the test mod,
/// the wallet published and a new game begun.
ItemWorld &start_item_world(void);

/// Begins a new game: the companion sections are cleared.
void new_game(void);

const VqInventoryActions *actions(void);
const VqEquipmentEffects *effects(void);
const VqCatalogEntries *catalog(void);
const VqEconomyShop *shop(void);
/// Dispatches the inventory guard hook with the game's payload layout.
int guard_hook(uint32_t kind, uint32_t value, const void *record, uint32_t extra);
