// The mod table the host starts from, in start order.
#include "mods/builtin/vq_builtin.h"

const VqModDescriptor *const g_vq_mods[] = {
#define VQ_MOD(id) &vq_mod_##id,
#include "mods/builtin/vq_mods.def"
#undef VQ_MOD
    nullptr,
};
static_assert(sizeof g_vq_mods / sizeof g_vq_mods[0] == VQ_BUILTIN_MOD_COUNT + 1,
              "NULL-terminated table of every built-in mod");
