// The bestiary of vq_collection: the creature registry and its service
// "bestiary", the cross-game profile kept in vq_collection.ini, kill counting
// and Scan, tier purchases and NEW marks, the built-in creature pack, the
// item-menu screen and the panel rows. Game thread only, no locks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/host/previews/vq_preview.h"

enum {
    VQ_CREATURE_MAX = 512,
    VQ_CREATURE_MAP_MAX = 2048,
    VQ_RESOLVER_MAX = 8,
    VQ_CREATURE_MODELS = 8,
    VQ_PROFILE_MAX = 1024,
};
// Tier bits.
enum { VQ_TIER_MET = 1, VQ_TIER_WEAK = 2, VQ_TIER_LOOT = 4, VQ_TIER_ALL = 7 };
// Element bits.
enum {
    VQ_ELEM_HEAT = 1,
    VQ_ELEM_FROST = 2,
    VQ_ELEM_CYANIDE = 4,
    VQ_ELEM_ACID = 8,
    VQ_ELEM_TRANQ = 16
};

/// One creature; the registering code owns the record and keeps it alive.
typedef struct VqCreature {
    const char *key;  /* unique, non-empty */
    const char *name; /* interface text */
    const char *area; /* NULL: "Other" in the panel, empty on the screen */
    uint8_t boss;
    uint8_t ex; /* the EX area: names get "EX " */
    uint16_t hp;
    uint16_t defence;
    uint8_t weak; /* element bits */
    uint8_t strong;
    const char *drop;  /* NULL: "nothing" */
    const char *steal; /* NULL: "nothing" */
    uint16_t weak_price;
    uint16_t loot_price;
} VqCreature;

typedef struct VqCreatureMapEntry {
    uint16_t room;
    uint16_t enemy_type;
    int16_t creature;
} VqCreatureMapEntry;

/// A creature index for (room, enemy type, enemy combat record), or < 0.
typedef int (*VqCreatureResolver)(int room, int enemy_type, const void *record);

/// Payload of the named event "bestiary.unlock".
typedef struct VqUnlockEvent {
    int32_t creature;
    int32_t bits; /* newly known */
    const char *reason;
} VqUnlockEvent;

/// The service "bestiary" version 1.
typedef struct VqBestiaryApi {
    int (*add)(const VqCreature *creature);
    int (*find)(const char *key);
    const VqCreature *(*info)(int index);
    int (*replace)(int index, const VqCreature *creature);
    int (*map)(uint32_t room, int enemy_type, int creature);
    int (*add_resolver)(VqCreatureResolver resolver);
    int (*state)(int index);
    int (*kills)(int index);
    void (*unlock)(int index, int bits);
    int (*set_model)(int index, uint32_t slot, const VqModelRequest *request);
    int (*model)(int index, uint32_t slot, VqModelRequest *out);
} VqBestiaryApi;

/* ---- collection_registry.cpp ---- */
extern const VqBestiaryApi g_vq_bestiary_api;
extern const char *g_vq_col_mod;
int vq_creature_count(void);
const VqCreature *vq_creature(int index);
int vq_creature_find(const char *key);
int vq_creature_map_count(void);
const VqCreatureMapEntry *vq_creature_map_entry(int i);
int vq_resolver_count(void);
VqCreatureResolver vq_resolver(int i);
/// Profile tiers OR the bits pending in a staged purchase.
int vq_known_bits(int index);
/// Every unlock: stores met plus the given tiers, toasts, logs and emits.
void vq_unlock_why(int index, int bits, const char *reason);
/// The event id of "bestiary.unlock" (taken at init), or -1.
extern int g_vq_unlock_event;

/* ---- collection_profile.cpp ---- */
typedef struct VqProfileEntry {
    uint8_t kind; /* 0 creature, 1 costume */
    char key[64];
    uint8_t tiers;
    uint8_t kills;
    uint8_t seen; /* looked-at bits, a subset of tiers */
} VqProfileEntry;

typedef struct VqProfile {
    VqProfileEntry entries[VQ_PROFILE_MAX];
    int count;
    char worn[64];
    int read_only;
    int dirty;
    int retry; /* frames before the tick may write again */
} VqProfile;
extern VqProfile g_vq_profile;

unsigned vq_profile_creature(const char *key, unsigned *kills);
void vq_profile_set_creature(const char *key, unsigned tiers, unsigned kills);
unsigned vq_profile_creature_seen(const char *key);
void vq_profile_set_creature_seen(const char *key, unsigned bits);
void vq_profile_clear(void);
int vq_profile_save(void);
/// Saves after a user's action and toasts `done` (NULL: nothing), or that
/// the save failed. 1 saved, 0 failed.
int vq_profile_save_said(const char *done);
int vq_profile_save_checked(void);
void vq_profile_tick(void);
void vq_profile_load(void);
/// The profile's text as vq_profile_save_checked writes it.
size_t vq_profile_text(char *out, size_t size, int wardrobe_imported);
void vq_profile_transactions_init(void);
int vq_transaction_admit(const char *key, uint32_t bits);
uint8_t vq_transaction_owned(const char *key);
int vq_transaction_promote(const char *key, uint32_t bits);
extern const char kVqCollectionDomain[];

/* ---- collection_battle.cpp ---- */
typedef struct VqKillTrack {
    int32_t state; /* 0 idle, 1 tracked, 2+ boss credit pending for creature state - 2 */
    uint8_t serial;
    uint16_t type;
    int32_t hp;
} VqKillTrack;
extern VqKillTrack g_vq_kill_track[7];
int vq_on_battle(void *payload, void *user);
int vq_on_spell(void *payload, void *user);
void vq_field_tick(void);
/// The creature of (room, enemy type, record): resolvers newest first, then
/// the first static map entry; -1 when none.
int vq_lookup_creature(int room, int type, const void *record);
/// Credits one kill and unlocks by count.
void vq_credit_kill(int creature);
/// The field actor whose combat record is record, or NULL.
struct FieldActor *vq_actor_of(const void *record);

/* ---- collection_tiers.cpp ---- */
uint32_t vq_bestiary_next_price(int index, int *tier);
int vq_bestiary_buy(int index);
void vq_bestiary_seen(int index);
int vq_bestiary_new(int index);
void vq_bestiary_reset(void);
int vq_col_junk_ready(char *buf, size_t size);
uint32_t vq_col_junk(void);
int vq_col_spend(uint32_t amount);
void vq_col_give(uint32_t amount);
void vq_col_say(const char *text);
const char *vq_col_last_said(void);
/// Tests: non-zero makes the mod act as if "profile_transactions" were absent.
extern int g_vq_col_direct_buy;

/* ---- collection_pack.cpp ---- */
void vq_pack_vq1_register(void);
const char *vq_pack_vq1_creature_key(int i);
int vq_enemy_creature(int room, int type, const void *record);
/// The registry index of built-in row i, or -1.
int vq_pack_vq1_index(int row);

/* ---- collection_pack_data.cpp ---- */
enum { VQ1_CREATURES = 75, VQ1_ENEMY_KEYS = 371, VQ1_MODELS = 101 };
typedef struct VqPackCreatureRow {
    const char *name;
    uint8_t ex;
    uint8_t boss;
    uint8_t weak_price;
    uint8_t loot_price;
    const char *area;
    uint16_t hp;
    uint16_t defence;
    uint8_t weak;
    uint8_t strong;
    const char *drop;
    const char *steal;
} VqPackCreatureRow;
typedef struct VqPackEnemyKey {
    uint16_t room;
    uint16_t enemy_type;
    uint8_t model_slot;
    uint8_t creature;
} VqPackEnemyKey;
typedef struct VqPackModelRow {
    uint8_t creature;
    uint16_t room;
    uint8_t model_slot;
} VqPackModelRow;
/// The built-in tables (built on first use): 75 creature rows, 371 enemy
/// keys ordered by room, 101 model rows ordered by creature.
const VqPackCreatureRow *vq_pack_vq1_rows(void);
const VqPackEnemyKey *vq_pack_vq1_enemy_keys(void);
const VqPackModelRow *vq_pack_vq1_models(void);

/* ---- collection_pages.cpp ---- */
void vq_collection_junk_rows(void);
void vq_bestiary_rows(void);
void vq_collection_reset_row(void);
/// Area names of the panel: "All areas", then the distinct labels.
int vq_panel_area_count(void);
const char *vq_panel_area_name(int i);
extern int g_vq_panel_creature;
/// Joins the names of the element bits with ", " (at most limit
/// characters); "none" when no bit is set.
void vq_col_element_names(char *buf, size_t size, unsigned bits, const char *const names[5],
                          size_t limit);

/* ---- collection_screen.cpp ---- */
void vq_bestiary_menu_register(void);
int vq_row_shown(void);
int vq_view_mode(int creature);
void vq_set_area(int area);
void vq_buy_answer(int answer);
void vq_row(int index);
void vq_info_row(int line);
struct MenuWidgetNode;
void vq_open(struct MenuWidgetNode *parent);
void vq_draw_list(struct MenuWidgetNode *node);
void vq_draw_info(struct MenuWidgetNode *node);
int vq_input(struct MenuWidgetNode *node, uint32_t buttons);
int vq_on_help_text(void *payload, void *user);
int vq_on_frame(void *payload, void *user);
