// STAND-IN: the parts of vq_economy a later stage builds. They register
// nothing and change nothing: the playstyle rows of "Economy" and its
// sub-pages, and the Junk counter in the inventory header.
#include "mods/builtin/economy/economy_extras.h"

int vq_econ_menu_register(const char *)
{
    return 0;
}

int vq_junk_counter_register(const char *)
{
    return 0;
}
