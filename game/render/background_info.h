// What the field background shows right now, for screenshots and their
// metadata.
#pragma once

#include <cstdint>

/// Screenshot metadata of the current background.
struct BackgroundInfo {
    uint64_t scene_key;
    uint64_t wide_atlas; // atlas id of the current camera's wide record
    uint64_t image_keys[16];
    uint32_t key_count;
    uint32_t entry_count;
    uint32_t camera_index;
    int32_t screen_offset[2];
    uint32_t atlases_enabled;
    const char *folder;
};

/// Zeroes `info` and fills it; a null record does nothing. Game thread.
void Render_GetBackgroundInfo(BackgroundInfo *info);
