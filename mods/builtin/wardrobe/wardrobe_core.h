// The wardrobe's own parts, shared between its files: the cross-game profile
// vq_wardrobe.ini, wearing and buying, the panel rows and the item-menu
// screen. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/builtin/wardrobe/wardrobe.h"

#define VQ_WARD_OWNED_MAX 512
#define VQ_WARD_DOMAIN "vq_wardrobe/ownership"

/* ---- wardrobe_registry.cpp ---- */
/// Forgets the costumes added after the first count (tests: nothing else
/// ever removes a costume).
void vq_costume_truncate(int count);

/* ---- wardrobe_profile.cpp ---- */
/// Reads vq_wardrobe.ini, or builds it once from the collection's files.
void vq_ward_profile_load(void);
/// 1 when key is owned, or a purchase of it waits in the profile purchases.
int vq_ward_profile_owned(const char *key);
void vq_ward_profile_own(const char *key);
/// 1 removed, 0 absent or empty.
int vq_ward_profile_forget(const char *key);
const char *vq_ward_profile_worn(void);
void vq_ward_profile_set_worn(const char *key);
void vq_ward_profile_clear(void);
/// The first phase of a write: the new file, with key owned when given, is
/// written and synced beside the profile. 1, or 0 with nothing left behind.
int vq_ward_profile_prepare_owned(const char *key);
/// The second phase: the prepared file replaces the profile, unless the
/// profile changed since the prepare. 1, or 0 (the temporary file is gone).
int vq_ward_profile_commit_owned(void);
void vq_ward_profile_cancel_owned(void);
/// Writes the profile now: the commit result (0 when the prepare failed).
int vq_ward_profile_save(void);
void vq_ward_profile_tick(void);
/// Registers the ownership product with the host's profile purchases.
void vq_ward_profile_transactions_init(void);
/// For the panel and tests: the owned keys, the import source and flags.
int vq_ward_profile_owned_count(void);
const char *vq_ward_profile_owned_key(int i);
const char *vq_ward_profile_imported(void);
int vq_ward_profile_read_only(void);
int vq_ward_profile_dirty(void);
int vq_ward_profile_retry(void);

/* ---- wardrobe_wear.cpp ---- */
/// Wears c (NULL: own clothes), stores it in the profile and, with now set,
/// shows it at once or from the next room.
void vq_set_worn(const VqCostume *c, int now);
/// 1 when c may be worn now (free, owned, rules off, or just bought); else 0
/// with the reason.
int vq_buy(const VqCostume *c, char *reason, size_t size);
/// The purchase without the host's profile purchases: prepare the profile,
/// spend, commit (refunding when the commit fails).
int vq_ward_buy_direct(const VqCostume *c, char *reason, size_t size);
/// 1 when costume rules are on (costumes must be bought).
int vq_ward_rules(void);
/// 1 when c is wearable: listed, and rules off, owned or free.
int vq_ward_wearable(const VqCostume *c);
int vq_ward_junk_ready(char *msg, size_t size);
uint32_t vq_ward_junk(void);
int vq_ward_spend(uint32_t n);
int vq_ward_refund(uint32_t n);
void vq_ward_say(const char *msg);
const char *vq_ward_last_said(void);
void vq_reload_tick(void);
/// The rules tick, the service "wardrobe" and the player-bank handler.
void vq_ward_wear_register(const char *mod);
/// Takes the id of the named event "wardrobe.worn".
void vq_ward_event_init(void);
/// Registers the panel rows together with the wearing core.
void vq_wardrobe_register(const char *mod);
/// Forgets the process-wide wear state (tests).
void vq_ward_wear_reset(void);

/* ---- wardrobe_panel.cpp ---- */
/// The costume choice of the panel (the reset sets it back to 0).
extern int g_vq_ward_costume_choice;
extern int g_vq_ward_group_choice;

/* ---- wardrobe_screen.cpp ---- */
void vq_wardrobe_menu_register(const char *mod);
