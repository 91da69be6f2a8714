// vq_rewards: the Junk and rare rewards of won battles, by the Enhanced rules
// or the save's settings playstyle. Its saved counters live in vq_economy's
// loot record, reached through the services "junk" and "wallet". Game thread
// only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/builtin/vq_services.h"

enum {
    VQ_RW_TOOL = 22,
    VQ_RW_SUPER_TOOL = 23,
    VQ_RW_TOOL_KIT = 53,
    VQ_RW_SUPER_TOOL_KIT = 54,
    VQ_RW_MOD_PERMIT = 55,
    VQ_RW_ECON = 0x8000, /* reward code of economy mod index 0..3 */
    VQ_RW_ECON_MODS = 4,
};

/// The tuning rows' values ("Debug/Loot tuning").
typedef struct VqRwTuning {
    int junk_floor, exp_per_junk, battle_cap, boss_cap, no_hit_bonus;
    int rare_base, rare_step, rare_guarantee, econ_guarantee, permit_guarantee;
} VqRwTuning;
extern VqRwTuning g_vq_rw_tuning;

/// One economy mod: the armor effect it unlocks, its name and pick weight.
typedef struct VqRwEconMod {
    uint32_t effect;
    const char *name;
    uint32_t weight;
} VqRwEconMod;
extern const VqRwEconMod s_rw_econ_mods[VQ_RW_ECON_MODS];

/// A reward placed in the current reward list.
typedef struct VqRwPlaced {
    uint16_t code; /* item code, 0 none */
    int bag;       /* the bag's count of it at placement */
    int econ;      /* stands for the pending economy mod */
    int policy;    /* placed by the settings playstyle, with its event number */
    uint32_t event;
} VqRwPlaced;

/// The unsaved state of the tick and the delivery memory.
typedef struct VqRwState {
    uint32_t frame = 0;
    int last_active = -1; /* -1 before the first tick */
    int was_in_battle = 0;
    int boss = 0;
    VqRwPlaced first{}, second{};
    int pending_econ = -1; /* economy-mod index waiting as a Mod Permit entry */
    int pending_permits = 0;
    int econ_shown = 0, rare_shown = 0;
    int coloured = 0; /* a reward row changed the 2D colours */
    uint32_t saved_colour = 0, saved_shaded = 0;
    uint8_t name_text[32];
    char path[96]; /* the last pick's path text */
} VqRwState;
extern VqRwState g_vq_rw;

/// When set, answers in place of the service "catalog" (tests); a table
/// with NULL slots stands for an absent service.
extern const VqCatalogApi *g_vq_rw_catalog_test;

/// The services, NULL when absent or unusable (the wallet's size below 64).
const VqJunkApi *vq_rw_junk(void);
const VqWalletApi *vq_rw_wallet(void);
const VqCatalogApi *vq_rw_catalog(void);
/// The rewards buffer from the wallet and back.
void vq_rw_get(VqRewardProgress *out);
void vq_rw_put(const VqRewardProgress *in);

/// Bag slots (all 50) holding the item.
int vq_rw_bag_count_of(int item);
/// The item held in bag and trunk, one per slot.
uint32_t vq_rw_held_slots(int item);
/// 1 when economy mod index i is not yet unlocked (0 without "catalog").
int vq_rw_econ_left(int i);
/// The reward list is shown (the active list is the game's reward list).
int vq_rw_list_shown(void);
/// Forgets the placed codes and drops the pending economy mod.
void vq_rw_forget(void);

/// One draw of the Enhanced engine: the word (seeded from the tick's frame
/// counter when 0) takes one xorshift32 step and is stored.
uint32_t vq_rw_step(uint32_t *word);
/// The rare reward: an item code or VQ_RW_ECON + index; the path text goes
/// to g_vq_rw.path. The pity bytes and the word of the buffer are updated.
uint16_t vq_rw_pick_rare(VqRewardProgress *progress, uint32_t exp);
/// Won battles until a rare is certain, by the Enhanced rules.
int vq_rw_rare_within(void);
/// The "Rare drop within" text.
int vq_rw_rare_text(char *buf, size_t size);

void vq_rw_tick(void);
int vq_rw_on_rewards(void *payload, void *user);
int vq_rw_on_slot_row(void *payload, void *user);
