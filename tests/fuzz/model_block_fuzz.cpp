// Model blocks as read from a room pack: the size check, set-up with its
// primitive buffer and texture placement, the hierarchy walk, projection,
// marker points, linking and colour copies must stay inside their buffers.
#include "model_fuzz.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> model, block;
    if (!FuzzModelAndBlock(data, size, &model, &block)) return 0;
    static std::vector<PrimTag> table(4096);
    FuzzOrderingTable(table, 0);
    g_ActiveDrawSlot = 0;

    RenderObject ro{};
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 960, 256, 0, 448, 2, nullptr, 1);
    Matrix camera = FuzzCamera();
    Render_TransformVertices(&ro);
    Render_TransformMorphVertices(&ro, &camera);
    Render_TransformSkinnedVertices(&ro, &camera);
    Render_DrawTexturedQuads(&ro, &camera);
    Render_UpdateClutTable(&ro, 0, 0);
    Render_UpdateClutTable(&ro, 1, 1);
    Render_SetEntityBlendMode(&ro, 1);
    Render_FadeEntityColor(&ro, 64, 64, 64);
    int32_t point[3];
    Render_FindAnimEntry(&ro, 1, point);
    return 0;
}
