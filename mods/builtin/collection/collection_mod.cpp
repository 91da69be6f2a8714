// Entry of the mod vq_collection: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int collection_init(const char *id)
{
    (void)id;
    return 0;
}

void collection_shutdown(void) {}

const VqModDescriptor vq_mod_vq_collection = {"vq_collection", "VI Zevovudadiri: collection",
                                              "0.10.0",        nullptr,
                                              collection_init, collection_shutdown};
