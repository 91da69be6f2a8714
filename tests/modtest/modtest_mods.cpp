// The mod table of VantorQel_modtest: the built-in mods, then "vq_test".
// This definition stands in for the built-in table's, so main and every
// library stay the ones the game ships.
#include "mods/builtin/vq_builtin.h"

extern const VqModDescriptor vq_mod_vq_test;

const VqModDescriptor *const g_vq_mods[] = {
#define VQ_MOD(id) &vq_mod_##id,
#include "mods/builtin/vq_mods.def"
#undef VQ_MOD
    &vq_mod_vq_test,
    nullptr,
};
