// Entry of the mod vq_lang: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int lang_init(const char *id)
{
    (void)id;
    return 0;
}

void lang_shutdown(void) {}

const VqModDescriptor vq_mod_vq_lang = {"vq_lang", "Language packs", "0.1",
                                        nullptr,   lang_init,        lang_shutdown};
