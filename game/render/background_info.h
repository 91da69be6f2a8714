// What the field background shows right now, for screenshots and their
// metadata.
#pragma once

#include <cstdint>

enum { BACKGROUND_INFO_KEYS = 16, BACKGROUND_INFO_FOLDER = 4096 };

struct BackgroundInfo {
    uint64_t geometry_key;   // current field background, 0 when none is loaded
    uint64_t widescreen_key; // of the active group
    uint64_t
        entry_keys[BACKGROUND_INFO_KEYS];   // visible entries of the active group, in entry order
    uint32_t entry_key_count;               // 0 to 16
    uint32_t total_entries;                 // background entries
    uint32_t active_group;                  // camera index
    int16_t disp_x, disp_y;                 // display offsets
    int32_t hd_enabled;                     // HD sprite atlases on
    char hd_folder[BACKGROUND_INFO_FOLDER]; // VQ_HD_BACKGROUNDS, or empty
};

/// Zeroes `info` and fills it; a null record does nothing. Game thread.
void Render_GetBackgroundInfo(BackgroundInfo *info);
