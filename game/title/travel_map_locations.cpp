/*
 * Builds the destination records by joining a constant table of paths, models, links and depths
 * with two run-time inputs: the points of path 0 and the availability bits in the argument. Row i,
 * record i and point i describe the same destination, so the three orders must stay in step. The
 * path table has to be set before the fill runs.
 */
#include "game/title/travel_map_locations.h"

#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_layout.h"

TravelMapLocation g_FxCommonEffectSetup[10];

namespace
{
struct LocationRow {
    uint8_t paths[4]; // play target, play eye, replay target, replay eye
    int32_t play_length;
    int16_t near_model, far_model, mid_model;
    int16_t heading;
    int16_t near_depth, far_depth;
    uint8_t left, right;
    uint8_t available_bit;
    uint8_t text_page;
    int16_t reflections_off;
};

// The links form one ring (Right: 0, 4, 5, 7, 8, 9, 6, 3, 2, 1, back to 0).
constexpr LocationRow kRows[10] = {
    {{27, 26, 47, 46}, 98, 21, 23, 22, 0, 2000, 3000, 1, 4, 22, 9, 46},
    {{11, 10, 31, 30}, 79, 24, 26, 25, 0, 2500, 5000, 2, 0, 20, 7, 28},
    {{25, 24, 45, 44}, 86, 15, 17, 16, 0, 2500, 5000, 3, 1, 18, 5, 39},
    {{29, 28, 49, 48}, 86, 27, 29, 28, 0, 3500, 5000, 6, 2, 21, 8, 30},
    {{19, 18, 39, 38}, 84, 9, 11, 10, 3072, 3000, 5000, 0, 5, 19, 6, 36},
    {{17, 16, 37, 36}, 84, 0, 2, 1, 0, 4000, 7000, 4, 7, 23, 10, 27},
    {{13, 12, 33, 32}, 102, 3, 5, 4, 2048, 2500, 5000, 9, 3, 14, 1, 50},
    {{23, 22, 43, 42}, 83, 12, 14, 13, 0, 2500, 5000, 5, 8, 15, 2, 11},
    {{15, 14, 35, 34}, 105, 18, 20, 19, 0, 12000, 18000, 7, 9, 17, 4, 53},
    {{21, 20, 41, 40}, 89, 6, 8, 7, 1024, 2500, 5000, 8, 6, 16, 3, 91},
};
} // namespace

void FxCommon_FillLocations(uint32_t variable3)
{
    TravelSpan path = TravelPack_Path(g_FxCommonPathTable, TRAVEL_PATH_DESTINATIONS);
    int count = TravelPack_PathCount(path);
    for (int i = 0; i < TRAVEL_DESTINATIONS; ++i) {
        const LocationRow &row = kRows[i];
        TravelMapLocation &loc = g_FxCommonEffectSetup[i];
        // Clearing first leaves the position at zero for a destination whose index is not below
        // the path's point count.
        loc = {};
        // Points start after 8 bytes and take 8 bytes each; destination 3 reads its coordinates at
        // bytes 32, 34 and 36.
        if (i < count)
            for (int c = 0; c < 3; ++c)
                loc.position[c] = TravelRead16(path.data + 8 + 8 * i + 2 * c);
        loc.play_target_path = row.paths[0];
        loc.play_eye_path = row.paths[1];
        loc.replay_target_path = row.paths[2];
        loc.replay_eye_path = row.paths[3];
        loc.play_length = row.play_length;
        loc.near_model = row.near_model;
        loc.far_model = row.far_model;
        loc.mid_model = row.mid_model;
        loc.heading = row.heading;
        loc.near_depth = row.near_depth;
        loc.far_depth = row.far_depth;
        loc.left = row.left;
        loc.right = row.right;
        // Row 0 names bit 22, so a value of 0x00400000 makes destination 0 available and no other.
        loc.available = uint8_t((variable3 >> row.available_bit) & 1);
        loc.text_page = row.text_page;
        loc.reflections_off = row.reflections_off;
    }
}
