// The Junk wallet of vq_economy: the loot record "vq_economy.loot", the
// services "junk" and "wallet", the shop price rule and the wallet's panel
// rows. Game thread only.
#pragma once

#include <stdint.h>

#include "mods/builtin/economy/economy_policy.h"

typedef struct VqLootRecord {
    uint32_t balance;     /* 0: 0..99,999 */
    uint16_t zero;        /* 4 */
    uint16_t hits[7];     /* 6: battle scratch of the rewards mod */
    uint16_t dry;         /* 20: rare dry counter of the Enhanced engine */
    uint16_t held_rare;   /* 22 */
    uint32_t random;      /* 24 */
    uint16_t charm;       /* 28 */
    uint8_t preset;       /* 30: 0 Relaxed, 1 Normal, 2 Grind */
    uint8_t flags;        /* 31: bit 0 the economy was off at the save */
    uint8_t economy_pity; /* 32 */
    uint8_t permit_pity;  /* 33 */
    uint8_t zero2[2];     /* 34 */
} VqLootRecord;
static_assert(sizeof(VqLootRecord) == 36, "the loot record is 36 bytes");

enum { VQ_JUNK = 20, VQ_SUPER_JUNK = 11, VQ_DUPER_JUNK = 12, VQ_BARGAIN = 17 };

/// The live record (the host's record buffer) and the wallet state beside it.
VqLootRecord *vq_loot_record(void);
/// The "Junk economy" toggle.
extern int g_vq_loot_enabled;

/// The wallet's unsaved accumulators.
typedef struct VqWalletState {
    uint32_t battle_junk;   /* Junk the rewards mod granted for the current battle */
    uint32_t removed_drops; /* Junk drops taken out of the current reward list */
    uint16_t steal_junk;    /* empty-steal accumulator, at most 65,535 */
    uint8_t diraz_waiting;  /* Diraz waits for the hand-in */
} VqWalletState;
extern VqWalletState g_vq_wallet;

/* Service "junk". */
int vq_loot_enabled(void);
uint32_t vq_loot_junk(void);
int vq_loot_spend_junk(uint32_t price);
void vq_loot_give_junk(uint32_t amount);
int vq_loot_armor_has(int effect);
uint32_t vq_loot_price(uint32_t base);
int vq_loot_diraz_waiting(void);
int vq_loot_handin_blocked(void);
/* Service "wallet". */
int vq_wallet_preset(void);
void vq_wallet_battle_junk(uint32_t amount);
uint32_t vq_wallet_room(void);

void vq_loot_econ_context(VqEconomyContext *out);
int vq_bag_count_of(void);

/* The record's callbacks (the mod's own record when data is NULL). */
int vq_loot_check(void *data);
void vq_loot_reset(void *data);
int vq_loot_upgrade(void *data, const uint8_t *old, uint32_t length, uint32_t version);

/// Rows, services, hooks and the record, in that order.
int vq_loot_register(const char *mod_id);

/* Junk routing and the loot tick (economy_routing.cpp). */
void vq_loot_tick(void);
void vq_take_out_junk(void);
int vq_loot_routing_register(const char *mod_id);
