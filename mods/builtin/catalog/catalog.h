// The Mod Catalog's shared state and helpers: effect tables, the unlocked
// sets and rebuild list kept in the save record "vq_economy.catalog", the
// bridges to the Junk wallet, the result line, item names and accessors over
// the game's inventory. Side 0 is the gun, side 1 the armor. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum { VQ_CAT_GUN = 0, VQ_CAT_ARMOR = 1 };
enum { VQ_CAT_REBUILD_MAX = 30, VQ_CAT_SLOTS_MAX = 10, VQ_CAT_EFFECT_MAX = 20 };
enum { VQ_ITEM_TOOL = 22, VQ_ITEM_TOOL_KIT = 53, VQ_ITEM_SUPER_TOOL_KIT = 54 };

// Byte offsets inside an EquipmentRecord (32 bytes).
enum {
    VQ_REC_ICON = 0,
    VQ_REC_ITEM = 4,
    VQ_REC_KIND = 6,
    VQ_REC_BASE = 7,
    VQ_REC_BONUS = 14, /* three s16 */
    VQ_REC_TAIL_COUNT = 20,
    VQ_REC_TAIL = 21,
    VQ_REC_SIZE = 32,
};

/// One dismantled piece of gear (10 bytes in the record).
typedef struct VqRebuildEntry {
    uint8_t item;     /* 0: base item code 1..255 */
    uint8_t slots;    /* 1: mod slot count the gear had */
    int16_t bonus[3]; /* 2: its bonus stats */
    uint16_t payout;  /* 8: Junk it was dismantled for */
} VqRebuildEntry;
static_assert(sizeof(VqRebuildEntry) == 10, "a rebuild entry is 10 bytes");

typedef struct VqCatalogState {
    uint32_t unlocked[2];  /* 0: bit n = effect n of the side unlocked */
    uint8_t rebuild_count; /* 8: 0..30 */
    uint8_t zero[3];
    VqRebuildEntry rebuild[VQ_CAT_REBUILD_MAX]; /* 12: entry 0 the newest */
} VqCatalogState;
static_assert(sizeof(VqCatalogState) == 312, "the catalog record is 312 bytes");

/* ---- catalog_state.cpp ---- */
VqCatalogState *vq_catalog_state(void);
int vq_catalog_register(const char *mod_id);
const char *vq_cat_mod(void);
int vq_catalog_is_unlocked(int side, uint32_t code);
int vq_cat_unlocked(int side, uint32_t code);
int vq_catalog_armor_unlocked(uint32_t code);
int vq_catalog_unlock_armor(uint32_t code);
/// The record check after a load: a rebuild count above 30 becomes 0; logs.
int vq_save_check(void *data);
/// Fills the state from a legacy "VQCT" block: 0, or 1 refused (untouched).
int vq_save_upgrade(void *data, const uint8_t *old, uint32_t old_length, uint32_t old_version);

int vq_catw_enabled(void);
uint32_t vq_catw_junk(void);
int vq_catw_spend_junk(uint32_t amount);
void vq_catw_give_junk(uint32_t amount);
int vq_catw_armor_has(uint32_t code);
uint32_t vq_catw_price(uint32_t base);

int vq_cat_record_type(const uint8_t *record);
int vq_cat_effect_tier(int side, uint32_t code);
uint32_t vq_cat_tier_price(int tier);
uint32_t vq_cat_price(int side, uint32_t code);
int vq_cat_needs_tool(int side, uint32_t code);
int vq_cat_is_bag_mod(int side, uint32_t code);
int vq_cat_board_count(int side);
uint32_t vq_cat_board_effect(int side, int position);
const char *vq_cat_effect_name(int side, uint32_t code);
const char *vq_cat_effect_short(int side, uint32_t code);
int vq_cat_rebuild_markup(void);
const char *vq_cat_item_name(uint32_t id);

void vq_cat_say(const char *text);
void vq_cat_note(const char *text);
const char *vq_cat_last_said(void);

int vq_cat_ready(void);
int vq_cat_bag_limit(void);
uint8_t *vq_cat_bag_record(int slot);
int vq_cat_mod_count(const uint8_t *record);
int vq_cat_bonus_sum(const uint8_t *record);
int16_t vq_cat_bonus(const uint8_t *record, int i);
uint8_t *vq_cat_record(int side);
int vq_cat_slots(int side);
uint32_t vq_cat_slot_effect(int side, int slot);
int vq_cat_carried(uint32_t code);

/* ---- catalog_names.cpp ---- */
extern const char *const vq_item_names[235];

/* ---- catalog_install.cpp ---- */
int vq_cat_install(int side, uint32_t slot, uint32_t effect, int dry_run);
int vq_cat_remove(int side, int slot, int dry_run);
int vq_cat_replaces(int side, int slot, uint32_t effect, uint32_t out[], int max);
int vq_cat_take_tool(int dry_run);

/* ---- catalog_dismantle.cpp ---- */
uint32_t vq_catalog_dismantle_preview(const uint8_t *record);
uint32_t vq_catalog_dismantle_reward(uint8_t *record, uint32_t *new_count);
uint32_t vq_salvage(const uint8_t *record, int side, uint32_t *new_count);
void vq_record_salvage(int side, uint32_t item, uint32_t slot_count, const int16_t bonus[3],
                       const uint8_t *mods, int count, uint32_t payout);
/// The payout of mod bytes on a side with a bonus; new_count (may be NULL)
/// receives the effects not yet unlocked.
uint32_t vq_cat_payout(int side, const uint8_t *mods, int count, const int16_t bonus[3],
                       uint32_t *new_count);
int vq_dismantle_list_count(void);
const char *vq_dismantle_list_name(int i);
int *vq_dismantle_choice(void);
uint32_t vq_dismantle_selected_payout(uint32_t *new_count);
int vq_gives_text(char *buf, size_t size);
void vq_dismantle_run(void);
int vq_dismantle_register(const char *mod_id);
int vq_discard_dismantle_register(const char *mod_id);

/* ---- catalog_rebuild.cpp ---- */
uint32_t vq_rebuild_price(const VqRebuildEntry *entry);
int vq_create_item(uint32_t item, uint32_t slots, const int16_t bonus[3], const uint8_t *mods,
                   int count);
int vq_rebuild_count(void);
int vq_rebuild_index(int index, char *text, size_t size);
int vq_rebuild_list_count(void);
const char *vq_rebuild_list_name(int i);
int *vq_rebuild_choice(void);
int vq_cost_text(char *buf, size_t size);
void vq_rebuild_run(void);
extern const void *const vq_rebuild_api;

/* ---- catalog_pages.cpp ---- */
void vq_catalog_pages_register(void);

/* ---- catalog_screen.cpp ---- */
int vq_catalog_menu_register(const char *mod_id);
int vq_armor_effect_display_register(const char *mod_id);
const char *vq_catalog_view_problem(int code);
