// Travel-map scene and model packs with hostile offsets: the start-up checks,
// path sampling and the drawing of every model and of the poly resource must
// stay inside the pack and inside a small packet area.
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_model.h"
#include "game/title/travel_map_pack.h"
#include "lumo/src/lumo/libgte.h"

#include <cstdint>
#include <vector>

namespace
{
void SamplePaths(TravelSpan pack)
{
    TravelSpan table = TravelPack_Entry(pack, TRAVEL_SCENE_PATHS);
    for (int n = 0; n < TRAVEL_PATH_COUNT; ++n) {
        Vector pos{};
        SVector angles{};
        FxCommon_SamplePath(0, n, table, &pos, &angles);
        FxCommon_SamplePath(0xFFFFFFFFu, n, table, &pos, &angles);
    }
}

void DrawModels(TravelSpan pack, uint8_t bias_byte)
{
    // A small packet area so that running out of space is reached too.
    static std::vector<uint8_t> area(4096);
    static std::vector<PrimTag> ot(TRAVEL_OT_ENTRIES);
    for (size_t i = 1; i < ot.size(); ++i) // linked as ClearOTagR links them
        ot[i] = {reinterpret_cast<uintptr_t>(&ot[i - 1]), 0};
    TravelMapFrame frame{};
    frame.ot = ot.data();
    Matrix view{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, int32_t(bias_byte) * 64 + 200}};
    SetRotMatrix(&view);
    SetTransMatrix(&view);
    SetGeomOffset(160, 120);
    SetGeomScreen(768);
    TravelSpan table = TravelPack_Entry(pack, TRAVEL_MODEL_TABLE);
    g_FxCommonDepthBias = bias_byte * 16;
    for (int n = 0; n < TRAVEL_MODEL_COUNT; ++n) {
        for (int mode = 0; mode < 3; ++mode) {
            frame.cursor = area.data();
            frame.end = area.data() + area.size();
            frame.error = 0;
            if (mode == 0) FxCommon_DrawModel(&frame, table, n);
            if (mode == 1) FxCommon_DrawModelTinted(&frame, table, n);
            if (mode == 2) FxCommon_DrawModelFlat(&frame, table, n);
        }
        FxCommon_GetOffsetTableValue(table, n);
    }
    frame.cursor = area.data();
    frame.error = 0;
    g_FxCommonDepthBase = 500;
    FxCommon_DrawPolyResource(&frame, TravelPack_Entry(pack, TRAVEL_MODEL_POLY));
}
} // namespace

// Byte 0: bit 0 scene or model pack, the rest a depth bias; then the pack.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size); // exactly the bytes read
    TravelSpan pack{bytes.data(), uint32_t(bytes.size())};
    if (data[0] & 1) {
        TravelPack_CheckScene(pack);
        SamplePaths(pack);
    } else {
        TravelPack_CheckModels(pack);
        DrawModels(pack, uint8_t(data[0] >> 1));
    }
    return 0;
}
