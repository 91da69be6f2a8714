// STAND-IN: the skin swap on the player. Only the toggle row exists; no hook
// puts a skin on the player yet, and the log says so once.
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/host/vq_menu.h"
#include "mods/host/vq_mod.h"

static int s_instant;

int vq_skin_instant(void)
{
    return s_instant;
}

void vq_skin_register(const char *mod)
{
    vq_menu_register_toggle("Collection/Wardrobe", "Instant swap (experimental)",
                            "Swap skins in place, no room reload. Off: the room reloads, as the "
                            "recomp did.",
                            &s_instant, nullptr);
    vq_mod_log(mod, "skin swap not built yet: skins are not worn on the player");
}
