// Model blocks drawn and lit as actors: relighting on both lighting paths,
// the fades, the clip plane and the lighting rebuild must stay inside the
// model, its primitive buffer and the scratch tables, whatever the model says.
#include "model_fuzz.h"

#include "game/render/entity_draw.h"
#include "game/runtime/frame.h"
#include "platform/lumo_video.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> model, block;
    if (!FuzzModelAndBlock(data, size, &model, &block)) return 0;
    static std::vector<PrimTag> tables[2] = {std::vector<PrimTag>(4096),
                                             std::vector<PrimTag>(4096)};
    for (int s = 0; s < 2; ++s)
        FuzzOrderingTable(tables[s], s);
    g_ActiveDrawSlot = 0;

    RenderObject ro{};
    Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 1);
    ro.ambient = uint8_t(size);
    ro.light1_level = 24;
    ro.light2_level = 12;
    ro.plane = int16_t(size & 0x7F) - 64;
    Anim_SetInterpRate(&ro, int(size % 7));
    Matrix camera = FuzzCamera();
    Render_DrawWithAnim(&ro, nullptr, 0, &g_RenderLightingBlock);
    // Each frame a different flag set, on alternate slots and lighting paths.
    const uint16_t flags[] = {0,
                              RENDER_FLAG_FADE_OUT,
                              RENDER_FLAG_FADE_IN,
                              RENDER_FLAG_TINT_BELOW,
                              RENDER_FLAG_COLLAPSE_BELOW | RENDER_FLAG_RELIGHT,
                              RENDER_FLAG_REBUILD_THIS | RENDER_FLAG_RESTORE_BLEND};
    for (int frame = 0; frame < 12; ++frame) {
        g_ActiveDrawSlot = frame & 1;
        Lumo_VideoSetDynamicLighting((frame >> 1) & 1);
        ro.flags = uint16_t(ro.flags | flags[frame % 6]);
        Render_TransformVertices(&ro);
        Render_TransformMorphVertices(&ro, &camera);
        Render_DrawEntity(&ro, &camera);
    }
    Lumo_VideoSetDynamicLighting(0);
    return 0;
}
