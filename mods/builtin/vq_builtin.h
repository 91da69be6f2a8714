// The descriptors of the built-in mods, one per folder.
#pragma once

#include "mods/host/lifecycle/vq_mod.h"

#define VQ_MOD(id) extern const VqModDescriptor vq_mod_##id;
#include "mods/builtin/vq_mods.def"
#undef VQ_MOD

enum {
#define VQ_MOD(id) VQ_MOD_INDEX_##id,
#include "mods/builtin/vq_mods.def"
#undef VQ_MOD
    VQ_BUILTIN_MOD_COUNT
};
static_assert(VQ_BUILTIN_MOD_COUNT == 14, "fourteen built-in mods");

/// NULL-terminated table of the built-in mods in start order, for
/// vq_host_set_mods.
extern const VqModDescriptor *const g_vq_mods[];
