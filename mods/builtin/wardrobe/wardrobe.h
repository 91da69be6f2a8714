// The wardrobe's costume registry, the costume worn now and the services
// "costumes" and "wardrobe". A costume is either one of the game's player
// model banks or a skin read from files; costume packs add theirs through
// vq_costume_add, the skin swap asks vq_wardrobe_worn. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define VQ_COSTUME_MAX 256
#define VQ_COSTUME_KEY_MAX 64 /* keys are shorter than this */

/// One wearable thing. Owned by whoever registers it: the registry keeps
/// only the address, so it must live until the program ends.
typedef struct VqCostume {
    const char *key;        /* unique, letters, digits and "_-/." only, shorter than 64 */
    const char *label;      /* shown to the player through vq_l10n_ui */
    const char *group;      /* browsing group, or NULL ("Other") */
    uint16_t price;         /* Junk; 0 free */
    int16_t bank;           /* player model bank 10, 12 or 13; -1 for a skin */
    int (*available)(void); /* NULL, or 0 hides the costume everywhere */
    void (*apply)(int on);  /* bank -1 only: the costume changes the look itself */
    const char *skin_key;   /* skin folder under vq_skins, or "@" + pack key */
} VqCostume;

/// The service "costumes" version 1, slots in this order.
typedef struct VqCostumesApi {
    int (*add)(const VqCostume *c); /* registry index, or -1 refused */
    const VqCostume *(*worn)(void); /* the costume worn now, or NULL */
    int (*reload)(void);            /* 1 room reload asked, 0 not possible now */
} VqCostumesApi;

/* ---- wardrobe_registry.cpp ---- */
/// Adds a costume (the "costumes" add slot): its index, or -1 with the log
/// line "wardrobe: costume <key> refused" when the descriptor or its key is
/// unusable, the key is taken, the registry is full, the bank is not 10, 12
/// or 13, or a skin has neither apply nor skin key.
int vq_costume_add(const VqCostume *c);
/// Number of registered costumes and the i-th of them (NULL past the end).
int vq_costume_count(void);
const VqCostume *vq_costume_at(int i);
/// The registered costume with exactly this key, or NULL.
const VqCostume *vq_costume_find(const char *key);
/// Asks the game to reload the room so that a changed costume shows: 1 when
/// asked, 0 when no game runs, a battle runs or the player bank is not 10..14.
int vq_costume_reload(void);
/// Key of built-in row i (1..42), e.g. "vq1/mirelle"; NULL otherwise.
const char *vq_pack_vq1_costume_key(unsigned i);
/// Registers the built-in costumes (40 of the 42 rows).
void vq_pack_vq1_costumes_register(void);

/* ---- wardrobe_wear.cpp ---- */
/// The costume worn now: the profile's worn key when it names a listed
/// costume that is available, whose skin is present and that is owned or
/// free while costume rules are on; else NULL (the player's own clothes).
const VqCostume *vq_wardrobe_worn(void);
/// 1 when c is listed: its available callback passes and a file skin's
/// model.bin is present.
int vq_costume_listed(const VqCostume *c);
/// 1 when c is a file skin: bank -1 and no apply callback.
int vq_costume_file_skin(const VqCostume *c);
/// 1 when choosing c (NULL: own clothes) needs a room reload to show.
int vq_wardrobe_reload_need(const VqCostume *c);
/// The player bank the story chose: 10 or 12 as is, 13 for 13, else 12.
int vq_wardrobe_story_bank(void);
/// Wearable costumes (listed, and owned, free or rules off) and the n-th.
int vq_wardrobe_owned_count(void);
const VqCostume *vq_wardrobe_owned(int n);
/// Stores c as worn and shows it when the menu closes.
void vq_wardrobe_wear_later(const VqCostume *c);
