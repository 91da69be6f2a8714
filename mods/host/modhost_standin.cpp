// STAND-IN until the mod host lands: no mods are built, so nothing is bound,
// no hook has a handler and no recovery snapshot can be taken.
#include "mods/host/modhost_standin.h"

#include <cstdio>

void vq_mod_bind_native(void) {}
void vq_host_init(const VqHostConfig *) {}
int vq_hook_dispatch(int, void *) { return 0; }
void vq_mod_panel_set_open_binding(int, int) {}
int vq_mod_snapshot_recovery(const uint8_t *, size_t, uint8_t *) { return -1; }
void vq_mod_crash_describe(char *buffer, size_t size, int)
{
    if (buffer && size) std::snprintf(buffer, size, "Mods: not part of this build\r\n");
}
