// Playstyles of vq_economy: the policy record with its validation, the five
// built-in playstyles, registered playstyles, and the per-save state kept in
// the companion section "vq_economy/policy". Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// Result codes of the economy operations; vq_econ_reason gives their texts.
enum {
    VQ_ECON_OK = 0,
    VQ_ECON_ENGINE = 1,
    VQ_ECON_ROUTE = 2,
    VQ_ECON_FLAGS = 3,
    VQ_ECON_PRICE = 4,
    VQ_ECON_CHANCE = 5,
    VQ_ECON_CHANCE_SUM = 6,
    VQ_ECON_NEEDS_COUNTER = 7,
    VQ_ECON_REDEEM_VALUE = 8,
    VQ_ECON_STEAL_AMOUNT = 9,
    VQ_ECON_BONUS_NEEDS_INCOME = 10,
    VQ_ECON_NEVER_PAYS = 11,
    VQ_ECON_ALGORITHM = 12,
    VQ_ECON_KEY = 13,
    VQ_ECON_UNUSABLE = 14,
    VQ_ECON_DAMAGED = 15,
    VQ_ECON_NOT_FREE = 16,
    VQ_ECON_NO_ROOM = 17,
};

/// Flag bits of a policy.
enum {
    VQ_ECON_EXTRA_INCOME = 0x01,
    VQ_ECON_BONUS_RARES = 0x02,
    VQ_ECON_SUPER_DROPS = 0x04,
    VQ_ECON_DUPER_DROPS = 0x08,
    VQ_ECON_REDEEM_SUPER = 0x10,
    VQ_ECON_REDEEM_DUPER = 0x20,
    VQ_ECON_FEW_HITS = 0x40,
    VQ_ECON_EMPTY_STEAL = 0x80,
};

enum { VQ_ECON_KEY_BYTES = 48, VQ_ECON_BUILTINS = 5 };

typedef struct VqEconomyPolicy {
    uint8_t engine;              /* 0: 0 Enhanced, 1 settings */
    uint8_t route;               /* 1: 0 Counter, 1 Bag */
    uint8_t algorithm;           /* 2: 1 */
    uint8_t reserved;            /* 3: 0 */
    uint16_t flags;              /* 4: VQ_ECON_* bits */
    uint16_t price;              /* 6: 75, 100 or 125 */
    uint16_t income;             /* 8 */
    uint16_t boss_income;        /* 10 */
    uint16_t payment_chance;     /* 12: hundredths of a percent */
    uint16_t rare_chance;        /* 14 */
    uint16_t rare_guarantee;     /* 16: 0 never */
    uint16_t super_chance;       /* 18 */
    uint16_t duper_chance;       /* 20 */
    uint16_t super_value;        /* 22 */
    uint16_t duper_value;        /* 24 */
    uint16_t performance;        /* 26: percent */
    uint16_t steal_junk;         /* 28 */
    char key[VQ_ECON_KEY_BYTES]; /* 30: NUL, then zeros */
} VqEconomyPolicy;
static_assert(sizeof(VqEconomyPolicy) == 78, "the policy is 78 bytes");

/// One held reward of the settings engine.
typedef struct VqEconomyHeld {
    uint8_t kind; /* 0 none */
    uint8_t zero;
    uint16_t zero_a;
    uint16_t code; /* item code, economy-mod index or bundle code */
    uint16_t zero_b;
    uint32_t count; /* 1, or the held Junk amount */
    uint32_t event;
} VqEconomyHeld;
static_assert(sizeof(VqEconomyHeld) == 16, "a held reward is 16 bytes");

typedef struct VqEconomyProgress {
    uint32_t payment_word; /* 0 */
    uint32_t rare_word;    /* 4 */
    uint32_t bundle_word;  /* 8 */
    uint16_t dry_battles;  /* 12 */
    uint8_t economy_pity;  /* 14 */
    uint8_t permit_pity;   /* 15 */
    uint32_t carry;        /* 16: 1/100,000,000 Junk, at most 99,999,999 */
    uint32_t next_event;   /* 20 */
    VqEconomyHeld item;    /* 24: kinds 1..3 */
    VqEconomyHeld bundle;  /* 40: kind 4 */
    VqEconomyHeld junk;    /* 56: kind 5, count = amount */
} VqEconomyProgress;
static_assert(sizeof(VqEconomyProgress) == 72, "the progress is 72 bytes");

typedef struct VqEconomyState {
    VqEconomyPolicy policy;     /* 0 */
    uint8_t zero[2];            /* 78 */
    VqEconomyProgress progress; /* 80 */
    uint8_t active;             /* 152 */
    uint8_t zero2[3];
} VqEconomyState;
static_assert(sizeof(VqEconomyState) == 156, "the state is 156 bytes");

typedef struct VqEconomyPreview {
    uint32_t result;
    uint32_t change; /* 0 none, 1 Enhanced to settings, 2 settings to others, 3 to Enhanced */
    uint32_t super_redeemed;
    uint32_t duper_redeemed;
    uint32_t redeemed_junk;
    uint16_t price_now;
    uint16_t price_after;
    uint8_t held_rare_waits;
    uint8_t first_use;
} VqEconomyPreview;

/// The save side a preview looks at.
typedef struct VqEconomyContext {
    uint32_t super_count;
    uint32_t duper_count;
    uint16_t price_level;
    uint16_t held_rare;
} VqEconomyContext;

const char *vq_econ_reason(int code);
int vq_econ_validate(const VqEconomyPolicy *policy);
/// The settings part of vq_econ_validate (engine and key aside): a result code.
int vq_econ_settings_valid(const VqEconomyPolicy *policy);
int vq_econ_builtin_count(void);
const char *vq_econ_builtin_name(int index);
int vq_econ_builtin(int index, int price, VqEconomyPolicy *out);
/// A registered playstyle's 40-byte settings block.
int vq_econ_from_preset(const char *key, const uint8_t *block, int price, VqEconomyPolicy *out);
int vq_econ_same_settings(const VqEconomyPolicy *a, const VqEconomyPolicy *b);
int vq_econ_match_builtin(const VqEconomyPolicy *policy);

/* The per-save state and its section. */
void vq_econ_state_reset(VqEconomyState *state);
int vq_econ_state_validate(const VqEconomyState *state);
void vq_econ_encode(const VqEconomyState *state, uint8_t *section);
int vq_econ_decode(const uint8_t *section, VqEconomyState *state);
int vq_econ_preview(const VqEconomyState *state, const VqEconomyPolicy *candidate,
                    const VqEconomyContext *context, VqEconomyPreview *out);
int vq_econ_apply(VqEconomyState *state, const VqEconomyPolicy *candidate, int in_free_field,
                  int (*enable)(void));
void vq_econ_seed(VqEconomyProgress *progress, uint32_t seed);

/* The store: the state of the current game. */
int vq_econ_store_register(const char *mod_id);
VqEconomyState *vq_econ_store_state(void);
/// 0 usable, 1 damaged, 2 locked.
int vq_econ_store_status(void);
VqEconomyState *vq_econ_store_active(void);
int vq_econ_store_apply(const VqEconomyPolicy *candidate);
void vq_econ_store_commit(const void *progress);
