// The travel map's ten destinations: their paths, models, links and pages.
#pragma once

#include <cstdint>

/// One destination, rebuilt at every start-up.
struct TravelMapLocation {
    int16_t position[3];      // point i of path 0
    uint8_t play_target_path; // camera target during the preview
    uint8_t play_eye_path;    // camera eye during the preview
    uint8_t replay_target_path;
    uint8_t replay_eye_path;
    int32_t play_length; // preview path points
    int16_t near_model, far_model, mid_model;
    int16_t heading; // y angle of the LOD node
    int16_t near_depth, far_depth;
    uint8_t left, right; // linked destinations; 255 none
    uint8_t available;   // 1 when it can be chosen
    uint8_t text_page;
    int16_t reflections_off; // preview frame from which mirrored copies are hidden
};

/// The ten destinations. Game thread.
extern TravelMapLocation g_FxCommonEffectSetup[10];

/// Fills the ten destinations from the fixed table: availability from the
/// bits of `variable3`, positions from path 0 (left at 0 when it cannot be read).
void FxCommon_FillLocations(uint32_t variable3);
