// Function tables the built-in mods publish to each other by name, version
// 1 each. Callers look a table up with vq_service_get on every use and treat
// NULL as absent. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// "junk" (vq_economy): the Junk balance. Its first three slots are the
/// host's VqJunkWallet view and must stay in this order.
typedef struct VqJunkApi {
    int (*enabled)(void);               /* the "Junk economy" toggle, 0 or 1 */
    uint32_t (*junk)(void);             /* the balance */
    int (*spend_junk)(uint32_t price);  /* 1 spent; 0 below price, nothing changed */
    void (*give_junk)(uint32_t amount); /* balance + amount, capped at 99,999 */
    int (*armor_has)(int effect);       /* the equipped armor holds the effect */
    uint32_t (*price)(uint32_t base);   /* shop price of a base price */
    int (*diraz_waiting)(void);
    int (*handin_blocked)(void);
} VqJunkApi;

/// The rewards mod's part of the loot record, lent through "wallet".
typedef struct VqRewardProgress {
    uint16_t hits[7];     /* 0: hit counts per enemy slot */
    uint16_t dry;         /* 14: rare dry counter */
    uint16_t held_rare;   /* 16: held Enhanced rare, 0 none */
    uint8_t untouched[2]; /* 18: left as they are by the copy */
    uint32_t random;      /* 20: random word */
    uint16_t charm;       /* 24: charm battles left */
    uint8_t economy_pity; /* 26 */
    uint8_t permit_pity;  /* 27 */
} VqRewardProgress;
static_assert(sizeof(VqRewardProgress) == 28, "the reward progress is 28 bytes");

/// "wallet" (vq_economy): callers test size for at least 64 first.
typedef struct VqWalletApi {
    uint64_t size; /* 64 */
    void (*get_rewards)(VqRewardProgress *out);
    void (*put_rewards)(const VqRewardProgress *in);
    int (*preset)(void);                  /* Difficulty 0..2 */
    void (*battle_junk)(uint32_t amount); /* battle accumulator, capped at 99,999 */
    void *(*policy)(void);                /* the VqEconomyState in use, or NULL */
    void (*commit)(const void *progress); /* 72-byte progress of the settings engine */
    uint32_t (*room)(void);               /* Junk that still fits under the cap */
} VqWalletApi;
static_assert(sizeof(VqWalletApi) == 64, "the wallet table is 64 bytes");

/// "stacks" (vq_stacks): lists 0 bag, 1 storage, 2 special storage.
typedef struct VqStacksApi {
    uint32_t (*count)(uint32_t list, int32_t slot);
    uint32_t (*total)(uint32_t list, uint32_t code);
    uint32_t (*can_add)(uint32_t list, uint32_t code);
    uint32_t (*add)(uint32_t list, int32_t code, int32_t slot);
    uint32_t (*take)(uint32_t list, int32_t slot);
} VqStacksApi;

/// "catalog" (vq_catalog): armor effects of the Mod Catalog, codes 1..20.
typedef struct VqCatalogApi {
    int (*armor_unlocked)(uint32_t code); /* 1 unlocked */
    int (*unlock_armor)(uint32_t code);   /* 1 newly unlocked; 0 nothing changed */
} VqCatalogApi;

/// "rebuild" (vq_catalog): the rebuild list, newest first; an index outside
/// the list gives 0 from every slot.
typedef struct VqRebuildApi {
    int (*count)(void);
    uint32_t (*item)(int index);
    uint32_t (*bought_slots)(int index);
    uint32_t (*price_index)(int index);
    int (*index)(int index, char *text, size_t size); /* 1 rebuilt; text says what happened */
    int (*preview)(int index, uint8_t out[32]);       /* 1: the record a rebuild makes */
} VqRebuildApi;

/// One line of a phone call.
typedef struct VqPhoneLine {
    uint32_t speaker; /* 1 the caller, 0 Ezu */
    const char *text; /* "{name}" stands for the player's name */
} VqPhoneLine;

/// One phone call; day 0..0, story 0..0 and no rooms mean any.
typedef struct VqPhoneCall {
    const char *key;    /* "pack/name" */
    const char *caller; /* the caller's name as shown */
    uint32_t tone;      /* 0 serious, 1 funny */
    VqPhoneLine *lines;
    int32_t line_count;
    uint32_t weight; /* 1..1000 */
    int32_t once;    /* 0 or 1 */
    uint32_t day_min, day_max;
    uint32_t story_min, story_max;
    const int16_t *rooms;
    int32_t room_count;
    uint32_t priority; /* 0..1000 */
    const char *after; /* key of a call heard first, or NULL */
    const char *needs; /* condition names separated by blanks, or NULL */
} VqPhoneCall;

/// The moment a call is picked for.
typedef struct VqPhoneSituation {
    int32_t room;
    int32_t story;
    int32_t day;
    uint32_t tones; /* bit 1 serious calls, bit 2 funny calls */
} VqPhoneSituation;

/// "phonecalls" (vq_phone): the call list. Records added stay owned by the
/// caller and must stay valid for the run.
typedef struct VqPhoneCallsApi {
    int (*add)(VqPhoneCall *call); /* 0 added, -1 refused (logged) */
    VqPhoneCall *(*find)(const char *key);
    VqPhoneCall *(*pick)(VqPhoneSituation *situation);
    int (*heard)(const char *key); /* 1 in this save's once or recent list */
    void (*reset)(void);           /* zeroes this save's heard record */
    int (*add_condition)(const char *name, int (*holds)(void)); /* 0 offered, -1 refused */
} VqPhoneCallsApi;

struct VqModelRequest;

/// "wardrobe" (vq_wardrobe): index 0 is the player's own clothes, index i
/// >= 1 the i-th listed costume.
typedef struct VqWardrobeApi {
    int (*count)(void);                                /* 1 + listed costumes */
    const char *(*name)(int i);                        /* "" out of range */
    uint32_t (*price)(int i);                          /* Junk; 0 for 0 and out of range */
    int (*state)(int i);                               /* 0 not wearable, 1 wearable, 2 worn */
    int (*pick)(int i, char *msg, size_t size);        /* 1 worn from the next room */
    int (*preview)(int i, struct VqModelRequest *out); /* 1 a model to show */
} VqWardrobeApi;
