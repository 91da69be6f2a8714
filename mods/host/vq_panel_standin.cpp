// STAND-IN for the mods panel: the mod host's overlay does not exist yet, so
// the panel is never shown.
#include "mods/host/vq_menu.h"

int vq_mod_panel_open(void)
{
    return 0;
}
