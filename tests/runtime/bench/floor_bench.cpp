// Speed of the floor and contact passes: 14 actors walking on a 2000-triangle
// mesh, close enough to touch their neighbours, one frame per iteration
// (smoke run only in the test suite, never timed).
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/actors/contact.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_threads.h"
#include "support/floor_mesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// The render points the drawing would leave: cylinder and body centres.
void FollowPosition(FieldActor *a)
{
    const int16_t x = int16_t(a->position.vx >> 16), z = int16_t(a->position.vz >> 16);
    a->render.top_point[0] = a->render.clip_point[0] = x;
    a->render.top_point[2] = a->render.clip_point[2] = z;
    a->render.clip_point[1] = int16_t((a->position.vy >> 16) - 40);
}

void BM_FloorAndContact14ActorsOn2000Tris(benchmark::State &state)
{
    // A 40 x 25 grid of 32-unit cells: 2000 triangles.
    rt::Mesh mesh;
    mesh.region_heights = {0};
    for (int j = 0; j <= 25; ++j)
        for (int i = 0; i <= 40; ++i) {
            mesh.x.push_back(int16_t(-640 + 32 * i));
            mesh.z.push_back(int16_t(-400 + 32 * j));
        }
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 40; ++i) {
            const uint16_t a = uint16_t(j * 41 + i), b = uint16_t(a + 1), c = uint16_t(a + 42),
                           d = uint16_t(a + 41);
            mesh.triangles.push_back({{a, b, c}, 0, 0, 0, 0});
            mesh.triangles.push_back({{a, c, d}, 0, 0, 0, 0});
        }
    const std::vector<uint8_t> block = rt::BuildCollisionBlock(mesh);
    Entity_ResetStateGlobals();
    if (Entity_BindCollision(block.data(), uint32_t(block.size())) != 0) {
        state.SkipWithError("mesh refused");
        return;
    }
    // Each actor has a model of two attachment spheres and a contact script:
    // neighbours 89 units apart touch through the near margin (no roll-back),
    // and the player's spheres are tested against each actor that reaches it.
    g_ScriptNodeSeqCounter = 1;
    Script_InitNodeFreeList();
    static uint8_t model[MODEL_HEADER_BYTES] = {};
    model[MODEL_ATTACHMENTS] = 2;
    static uint8_t spheres[ENTITY_POOL_SIZE][2 * MODEL_ATTACHMENT_BYTES] = {};
    static uint8_t script[8] = {};
    static FieldActor actors[ENTITY_POOL_SIZE];
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i) {
        FieldActor &a = actors[i];
        a = FieldActor{};
        a.type = uint8_t(i % ENTITY_TYPES);
        a.serial = uint16_t(i + 1);
        a.scale = 4096;
        a.render.radius = 24;
        a.render.clip_value = 60;
        a.model = model;
        a.render.attachments = spheres[i];
        a.contact_script = script;
        a.step_limit = 200;
        a.position = {(-560 + 80 * i) << 16, 0, (-300 + 40 * i) << 16, 0};
        a.next = i + 1 < ENTITY_POOL_SIZE ? &actors[i + 1] : nullptr;
        Entity_FindFloor(&a);
        FollowPosition(&a);
    }
    FieldActor *saved_head = g_FieldActorListHead, *saved_player = g_PlayerEntity;
    g_FieldActorListHead = &actors[0];
    g_PlayerEntity = &actors[0];
    int frame = 0;
    for (auto _ : state) {
        // Each actor walks a diamond of 120 frames at 5 units a frame, bumping
        // into the mesh's walls at its edge.
        const int leg = (frame++ / 30) & 3;
        const int32_t dx = (leg == 0 || leg == 3 ? 5 : -5) << 16, dz = (leg < 2 ? 5 : -5) << 16;
        for (FieldActor &a : actors) {
            a.previous_position = a.position;
            a.position.vx += dx;
            a.position.vz += dz;
        }
        Entity_UpdateList();
        for (FieldActor &a : actors)
            FollowPosition(&a);
        Scene_UpdateEntityPositions();
        benchmark::DoNotOptimize(actors[0].position);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    g_FieldActorListHead = saved_head;
    g_PlayerEntity = saved_player;
    Entity_BindCollision(nullptr, 0);
}
BENCHMARK(BM_FloorAndContact14ActorsOn2000Tris);

} // namespace

BENCHMARK_MAIN();
