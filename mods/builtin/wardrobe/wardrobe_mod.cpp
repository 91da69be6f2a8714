// Entry of the mod vq_wardrobe: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int wardrobe_init(const char *id)
{
    (void)id;
    return 0;
}

void wardrobe_shutdown(void) {}

const VqModDescriptor vq_mod_vq_wardrobe = {"vq_wardrobe", "VI Zevovudadiri: wardrobe",
                                            "0.10.0",      nullptr,
                                            wardrobe_init, wardrobe_shutdown};
