// Model blocks as read from a room pack: the size check, set-up with its
// primitive buffer and texture placement, the hierarchy walk, projection,
// marker points, linking and colour copies must stay inside their buffers.
#include "game/render/bone_transform.h"
#include "game/render/render_object.h"
#include "game/runtime/game_state.h"

#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> model(data, data + size);
    const uint32_t bytes = Render_ModelBytes(model.data(), uint32_t(model.size()));
    if (bytes == 0) return 0;
    model.resize(bytes);
    // As the actor frame sizes a block: primitive copies, records, bone matrices.
    std::vector<uint8_t> block(Render_PrimitiveBytes(model.data()) +
                               MODEL_ATTACHMENT_BYTES * model[MODEL_ATTACHMENTS] +
                               sizeof(Matrix) * model[MODEL_GROUP_COUNT]);
    static std::vector<PrimTag> table(4096);
    for (size_t i = 1; i < table.size(); ++i)
        table[i].next = reinterpret_cast<uintptr_t>(&table[i - 1]);
    g_GameState.work_areas.ordering_tables[0] = table.data();
    g_ActiveDrawSlot = 0;

    RenderObject ro{};
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 960, 256, 0, 448, 2, nullptr, 1);
    Matrix camera{};
    camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
    camera.t[2] = 1000;
    SetGeomOffset(160, 120);
    SetGeomScreen(256);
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
