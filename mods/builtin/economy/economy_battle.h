// The settings engine's battle payout: a won battle's extra Junk (through a
// payout preview), bonus rare reward and Junk bundle, decided from the
// playstyle and the save's progress. Game thread only.
#pragma once

#include <stdint.h>

#include "mods/builtin/economy/economy_policy.h"
#include "mods/host/registry/vq_records.h"

typedef struct VqEconomyBattleContext {
    uint32_t exp;
    uint32_t room;       /* Junk that still fits in the balance */
    uint32_t generation; /* the content registry's generation */
    uint32_t hits;       /* hits the player took */
    uint32_t super_kits; /* item 54 held in bag and trunk */
    uint32_t permits;    /* item 55 */
    uint32_t tools;      /* item 22 */
    uint8_t boss, won, scavenger, lucky_find, kit_held;
    uint8_t mods_left;        /* bit k: economy mod k not yet unlocked */
    uint8_t econ_guarantee;   /* 0 never */
    uint8_t permit_guarantee; /* 0 never */
    int (*preview)(const VqEconomyEvent *request, VqEconomyPayout *out);
} VqEconomyBattleContext;

typedef struct VqEconomyBattleResult {
    uint32_t junk; /* to credit now */
    uint8_t notify, held, refused;
    VqEconomyEvent request;
    uint32_t preview_junk, preview_carry;
} VqEconomyBattleResult;

enum {
    VQ_ECON_HELD_ITEM = 1,
    VQ_ECON_HELD_MOD = 2,
    VQ_ECON_HELD_PERMIT = 3,
    VQ_ECON_HELD_BUNDLE = 4,
    VQ_ECON_HELD_JUNK = 5
};

/// A draw modulo m from a xorshift32 word, rejecting the uneven top.
uint32_t vq_econ_draw(uint32_t *word, uint32_t m);
/// Decides the payout; progress is updated in place. out is cleared first.
void vq_econ_battle(const VqEconomyPolicy *policy, VqEconomyProgress *progress,
                    const VqEconomyBattleContext *context, VqEconomyBattleResult *out);
