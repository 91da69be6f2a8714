// The smaller features of vq_economy: Smoke Grenades, the costume rules, the
// Junk counter display and the playstyle rows. Game thread only.
#pragma once

#include <stdint.h>

/// The playstyle rows of "Economy" and its sub-pages.
int vq_econ_menu_register(const char *mod_id);
/// The "Junk counter" toggle and its drawing in the inventory header.
int vq_junk_counter_register(const char *mod_id);
/// The "Junk counter" toggle.
extern int g_vq_junk_counter;

/// The "Costume unlock rules" toggle and the service "costume_rules".
int vq_costume_rules_register(const char *mod_id);
extern int g_vq_costume_rules;

/// Smoke Grenades.
int vq_smoke_register(const char *mod_id);
void vq_smoke_shutdown(void);
void vq_smoke_tick(void);
void vq_buy_smoke(void);
/// The price of one grenade.
uint32_t vq_smoke_price(void);
/// 1 when a live enemy of the battle blocks escape.
int vq_escape_blocked(void);
