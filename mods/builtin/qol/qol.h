// The conveniences of vq_qol beside the key-item pocket: the bag sort memory,
// the encounter settings, the item menu's Square-to-sort and tips, and the
// movement settings. Game thread only.
#pragma once

#include <stdint.h>

/// The record "vq_qol.sort" (24 bytes, little-endian on disk and in memory).
typedef struct VqSortRecord {
    uint32_t on; /* 1 Auto, 0 Manual */
    uint32_t rank;
    uint32_t category;
    uint32_t weapon;
    uint32_t armor;
    uint32_t reserved;
} VqSortRecord;
static_assert(sizeof(VqSortRecord) == 24, "the sort record is 24 bytes");

enum : uint32_t {
    VQ_SORT_RANK_A = 0x800923F8u, /* tables B, C and D follow 24 bytes apart */
    VQ_SORT_TYPE_A = 0x80092458u, /* type table B follows 16 bytes later */
};

/// The bag slots in use: its capacity, 0 to 50.
int vq_usable_bag_slots(void);
/// The live record.
VqSortRecord *vq_sort_record(void);
/// 1 when the remembered sort is re-applied (Auto), else 0.
int vq_bag_sort_auto(void);
int vq_sort_mode(void);
/// The row's setter: 1 when the mode was taken, 0 for a mode above 1 or
/// without a loaded game.
int vq_set_sort_mode(int mode);
void vq_sort_tick(void);
/// The record's callbacks (the live record when data is the live record).
int vq_sort_check(void *data);
int vq_sort_upgrade(void *data, const uint8_t *old, uint32_t old_len, uint32_t old_version);
void vq_sort_reset(void *data);

/// The legacy SORT section of the card at its tail window.
void vq_sort_write_legacy(uint8_t *card);

/// "Battle frequency" (0 Normal, 1 2x, 2 4x, 3 Every check).
extern int g_vq_battle_frequency;
/// 1 when the bytes at p (avail of them) are the field scripts' encounter
/// check: a random roll, its test, the jump and a battle start.
int vq_encounter_roll(const uint8_t *p, uint32_t avail);
int vq_get_skip(void);
int vq_set_skip(int on);
void vq_encounters_tick(void);

/// "Inventory tips".
extern int g_vq_inventory_tips;
void vq_inventory_menu_shutdown(void);

/// The movement settings.
typedef struct VqMoveSettings {
    int always_run, repeat_interact;
    int run_speed, walk_speed, combat_speed, entry_speed;
} VqMoveSettings;
extern VqMoveSettings g_vq_move;

int vq_move_register(const char *owner);
int vq_bag_sort_register(const char *owner);
int vq_inventory_menu_register(const char *owner);
int vq_encounters_register(const char *owner);
int vq_battle_frequency_register(const char *owner);
