// STAND-IN: Wexler's supplies menu is not built yet. The toggle row exists
// so that its setting is kept; no talk is touched and no menu is offered.
#include "mods/builtin/shops/shops.h"
#include "mods/host/vq_menu.h"

static int s_wexler_on = 1;

int vq_field_diraz_register(const char *mod_id)
{
    (void)mod_id;
    return vq_menu_register_toggle(
        "Economy", "Wexler helps out",
        "Wexler offers storage and the Workshop wherever he stands guard.", &s_wexler_on, nullptr);
}

const uint8_t *vq_field_diraz_text(void)
{
    return nullptr;
}

int vq_wexler_supplies(void)
{
    return 0;
}
