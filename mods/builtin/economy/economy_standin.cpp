// STAND-IN: the parts of vq_economy a later stage builds. They register
// nothing and change nothing: the playstyle rows, the Junk counter display,
// the costume rules, Smoke Grenades, and Junk routing (the loot tick, the
// "Take out Junk" action and the handlers of the battle rewards, inventory
// command, item add, steal, item count and slot row hooks). Without the
// routing, Junk items stay ordinary items and the balance changes only
// through the services and the debug rows.
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_standin.h"
#include "mods/host/vq_mod.h"

int vq_econ_menu_register(const char *)
{
    return 0;
}

int vq_junk_counter_register(const char *)
{
    return 0;
}

int vq_costume_rules_register(const char *)
{
    return 0;
}

int vq_smoke_register(const char *)
{
    return 0;
}

void vq_smoke_shutdown(void) {}

void vq_loot_tick(void) {}

void vq_take_out_junk(void)
{
    vq_mod_log("vq_economy", "Take out Junk isn't available in this build");
}

int vq_loot_routing_register(const char *)
{
    return 0;
}
