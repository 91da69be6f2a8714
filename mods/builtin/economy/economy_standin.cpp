// STAND-IN: the Junk counter in the inventory header, which a later stage
// builds. It registers nothing and draws nothing.
#include "mods/builtin/economy/economy_extras.h"

int vq_junk_counter_register(const char *)
{
    return 0;
}
