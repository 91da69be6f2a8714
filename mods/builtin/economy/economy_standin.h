// STAND-IN: the parts of vq_economy that are not built yet (economy_standin.cpp).
#pragma once

/// The playstyle rows of "Economy" and its sub-pages.
int vq_econ_menu_register(const char *mod_id);
/// The "Junk counter" toggle.
int vq_junk_counter_register(const char *mod_id);
/// The "Costume unlock rules" toggle and the service "costume_rules".
int vq_costume_rules_register(const char *mod_id);
/// Smoke Grenades.
int vq_smoke_register(const char *mod_id);
void vq_smoke_shutdown(void);
