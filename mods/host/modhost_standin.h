// STAND-IN until the mod host lands: the calls the host front end makes,
// under their final names. The mod host's own header replaces this one.
#pragma once

#include <cstddef>
#include <cstdint>

struct VqHostConfig {
    int32_t interactive;         // 1 windowed, 0 headless
    const char *preferences_path; // may be empty
};

void vq_mod_bind_native(void);
void vq_host_init(const VqHostConfig *config);
int vq_hook_dispatch(int id, void *payload);
void vq_mod_panel_set_open_binding(int scancode, int gamepad_control);
int vq_mod_snapshot_recovery(const uint8_t *native, size_t length, uint8_t *out);
void vq_mod_crash_describe(char *buffer, size_t size, int crashed_on_game_thread);

enum { VQ_HOOK_NEW_GAME = 39, VQ_HOOK_DISC_READ = 53 };
