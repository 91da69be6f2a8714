// Entry of the mod vq_phone: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int vq_phone_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_phone = {"vq_phone", "Phone Calls", "0.2",
                                         nullptr,    vq_phone_init, nullptr};
