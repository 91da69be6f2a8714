// Shared by the fuzz targets over model blocks: the model as the room pack
// would hold it, the block an actor frame sizes for it, the ordering tables
// and the camera the draws use.
#pragma once

#include "game/render/bone_transform.h"
#include "game/render/render_object.h"
#include "game/runtime/game_state.h"

#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The fuzz bytes as a model cut to the size it declares, and a zeroed block
/// sized as the actor frame sizes one: primitive copies, attachment records,
/// bone matrices. False when the bytes are no model (nothing to run).
inline bool FuzzModelAndBlock(const uint8_t *data, size_t size, std::vector<uint8_t> *model,
                              std::vector<uint8_t> *block)
{
    if (size > (1u << 20)) return false;
    model->assign(data, data + size);
    const uint32_t bytes = Render_ModelBytes(model->data(), uint32_t(model->size()));
    if (bytes == 0) return false;
    model->resize(bytes);
    block->assign(Render_PrimitiveBytes(model->data()) +
                      MODEL_ATTACHMENT_BYTES * (*model)[MODEL_ATTACHMENTS] +
                      sizeof(Matrix) * (*model)[MODEL_GROUP_COUNT],
                  0);
    return true;
}

/// Links `table` as an empty ordering table and makes it slot `slot`'s.
inline void FuzzOrderingTable(std::vector<PrimTag> &table, int slot)
{
    for (size_t i = 1; i < table.size(); ++i)
        table[i].next = reinterpret_cast<uintptr_t>(&table[i - 1]);
    g_GameState.work_areas.ordering_tables[slot] = table.data();
}

/// An unrotated camera 1000 units in front, with the screen set up to match.
inline Matrix FuzzCamera(void)
{
    Matrix camera{};
    camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
    camera.t[2] = 1000;
    SetGeomOffset(160, 120);
    SetGeomScreen(256);
    return camera;
}
