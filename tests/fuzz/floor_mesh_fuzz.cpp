// Collision data as a room pack might carry it: the first 8 bytes are a
// start point and a step (s16 x, z, dx, dz), the rest the collision block.
// The block is bound as at scene start, an actor is placed on it and walked
// 16 steps, then the player is held by a boundary polygon.
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

int16_t S16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    const int32_t x = S16(data), z = S16(data + 2), dx = S16(data + 4), dz = S16(data + 6);
    // A copy the exact size of the block, so reads past it are caught.
    auto fixed = [](int32_t v) { return int32_t(uint32_t(v) << 16); };
    std::vector<uint8_t> block(data + 8, data + size);
    Entity_ResetStateGlobals();
    if (Entity_BindCollision(block.data(), uint32_t(block.size())) != 0) return 0;
    static FieldActor actor;
    actor = FieldActor{};
    actor.scale = 4096;
    actor.render.radius = int16_t(dx & 0xFF);
    actor.step_limit = 200;
    actor.position = {fixed(x), 0, fixed(z), 0};
    Entity_FindFloor(&actor);
    FieldActor *saved = g_PlayerEntity;
    g_PlayerEntity = (dz & 1) ? &actor : nullptr;
    for (int i = 0; i < 16; ++i) {
        actor.previous_position = actor.position;
        actor.position.vx = int32_t(uint32_t(actor.position.vx) + uint32_t(dx * 4096));
        actor.position.vz = int32_t(uint32_t(actor.position.vz) + uint32_t(dz * 4096));
        Entity_UpdateAndRender(&actor);
    }
    const int32_t polygon[] = {fixed(x), fixed(z), fixed(x + dx),
                               fixed(z), fixed(x), fixed(z + dz)};
    Entity_SetBoundaryPolygon(polygon, 3);
    Entity_ApplyCollisionResponse();
    Entity_SetBoundaryPolygon(nullptr, 0);
    for (uint32_t t = 0; t < Geo_TriangleCount() && t < 64; ++t)
        Entity_ResolvePosition(&actor, uint16_t(t));
    g_PlayerEntity = saved;
    Entity_BindCollision(nullptr, 0);
    return 0;
}
